#pragma once
// A document's windows: the three child frames of the multi-document area
// (datasheet, fit datasheet, graph) and the two data views, thin hosts of a
// CDatasheet.
//
// A frame's close box does not close it by itself: the main window decides,
// by the closing rules, whether the frame is only hidden or the whole
// document closes (CMainFrame::frameCloseRequested).

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "shell/window_rules.h"

class CDatasheet;
class CKovraDoc;
class CKovraViewPlot;

// A data view: hosts the datasheet of one column set (kind 0 data, editable;
// kind 1 fit, read-only) filling its client area.
class CKovraViewDataBase : public QWidget {
    Q_OBJECT

public:
    CKovraViewDataBase(CKovraDoc* doc, int table, QWidget* parent);
    CDatasheet* sheet() const { return m_sheet; }
    CKovraDoc* document() const { return m_doc; }
    FrameKind kind() const { return m_table == 0 ? FrameKind::Data : FrameKind::Fit; }
    // Forgets the document (it is closing): the sheet shows nothing more.
    void detach();
    // The document changed: counts and cells follow it.
    void documentUpdated();

private:
    CKovraDoc* m_doc;
    int m_table;
    CDatasheet* m_sheet;
};

// The child frames. Each holds one view, has its own kind and the document,
// a minimum size of 320 x 240, and forwards its close box to `onClose`.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT

public:
    using CloseHandler = std::function<void(CChildFrame*)>;

    CChildFrame(FrameKind kind, CKovraDoc* doc, QWidget* view, CloseHandler onClose);
    FrameKind kind() const { return m_kind; }
    CKovraDoc* document() const { return m_doc; }
    void detach() { m_doc = nullptr; }
    // Sets the caption from the document's title (without its "*").
    void updateCaption();
    // Closes the frame for good (the document is closing).
    void destroyFrame();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FrameKind m_kind;
    CKovraDoc* m_doc;
    CloseHandler m_onClose;
    bool m_destroying = false;
};

class CChildFramePlot : public CChildFrame {
    Q_OBJECT

public:
    // `kind` Graph for the document's graph, Residuals or SemiLog for a view
    // with a graph of its own.
    CChildFramePlot(CKovraDoc* doc, CKovraViewPlot* view, CloseHandler onClose,
                    FrameKind kind = FrameKind::Graph);
    CKovraViewPlot* view() const;
};
