#pragma once
// A document's windows: the three child frames of the multi-document area
// (datasheet, fit datasheet, graph) and the two data views, thin hosts of a
// Datasheet.
//
// A frame's close box does not close it by itself: the main window decides,
// by the closing rules, whether the frame is only hidden or the whole
// document closes (MainWindow::frameCloseRequested).

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "shell/window_rules.h"

class Datasheet;
class Document;
class GraphView;

// A data view: hosts the datasheet of one column set (kind 0 data, editable;
// kind 1 fit, read-only) filling its client area.
class DataView : public QWidget {
    Q_OBJECT

public:
    DataView(Document* doc, int table, QWidget* parent);
    Datasheet* sheet() const { return m_sheet; }
    Document* document() const { return m_doc; }
    FrameKind kind() const { return m_table == 0 ? FrameKind::Data : FrameKind::Fit; }
    // Forgets the document (it is closing): the sheet shows nothing more.
    void detach();
    // The document changed: counts and cells follow it.
    void documentUpdated();

private:
    Document* m_doc;
    int m_table;
    Datasheet* m_sheet;
};

// The child frames. Each holds one view, has its own kind and the document,
// a minimum size of 320 x 240, and forwards its close box to `onClose`.
class ChildWindow : public QMdiSubWindow {
    Q_OBJECT

public:
    using CloseHandler = std::function<void(ChildWindow*)>;

    ChildWindow(FrameKind kind, Document* doc, QWidget* view, CloseHandler onClose);
    FrameKind kind() const { return m_kind; }
    Document* document() const { return m_doc; }
    void detach() { m_doc = nullptr; }
    // Sets the caption from the document's title (without its "*").
    void updateCaption();
    // Closes the frame for good (the document is closing).
    void destroyFrame();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FrameKind m_kind;
    Document* m_doc;
    CloseHandler m_onClose;
    bool m_destroying = false;
};

class GraphWindow : public ChildWindow {
    Q_OBJECT

public:
    // `kind` Graph for the document's graph, Residuals or SemiLog for a view
    // with a graph of its own.
    GraphWindow(Document* doc, GraphView* view, CloseHandler onClose,
                    FrameKind kind = FrameKind::Graph);
    GraphView* view() const;
};
