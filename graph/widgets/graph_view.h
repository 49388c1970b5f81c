#pragma once
// GraphView: the graph view of a document. It paints the document's
// graph (its plot record) through the plot library on an off-screen image
// that is copied to the window (flicker-free and sharp on high-density
// screens), scales the axes to the data when asked, and reads out the data
// coordinates under the mouse for the status bar.
//
// Painting follows paintPlot (graph/plot_painting.h): a graph that fails
// validation still gets its frame painted, and its message goes to the output
// log once per paint.
//
// "&Export Graph..." asks for a file (bitmap, PNG, SVG or PDF, chosen by its
// type) and for the size and resolution (the window's at first), then draws
// the graph into it with the routines of the screen (exportGraph, the path
// the command line's render takes too) and logs the outcome. Copy puts the
// graph on the clipboard as an image and as SVG. Printing draws the graph
// with the same routine on a printer page (graph/widgets/graph_print.h).
//
// The mouse wheel zooms about the cursor (Ctrl: the bottom axis only,
// Ctrl+Shift: the left axis only) and a drag with the middle button pans,
// within the zoom limits (graph/graph_interaction.h); both mark the document
// modified, as the other zoom commands do.
//
// A view normally shows its document's graph. A view given a graph of its
// own (the residuals, the semi-log view) shows that one instead; changes to
// it do not mark the document modified, since it is not saved.
//
// Interaction (graph/graph_interaction.h holds the rules): a press selects the
// first item under the mouse and a drag moves or resizes it (annotations, the
// legend, the axis titles, the plot area's edges and the whole area); the
// tool modes draw a zoom rectangle or a new line, rectangle or ellipse, or
// place a new text; a double click opens an annotation's dialog, makes a
// legend entry's curve active, or asks for the graph options of an axis; the
// right button opens the item, curve or graph menu. From the keyboard: Delete
// removes the selected annotation, the arrow keys move the selection (Shift:
// 10 pixels), Tab and Shift+Tab cycle through the annotations, Enter opens
// the selected annotation's dialog or, in a tool mode, adds in the middle of
// the plot area (or zooms into its middle half), Escape cancels a drag, then
// the mode, then the selection. Every change marks the document modified and
// repaints.

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <functional>
#include <memory>

#include "graph/coordinate_readout.h"
#include "graph/graph_interaction.h"
#include "graph/plot_painting.h"
#include "graph/widgets/annotation_dialogs.h"
#include "platform/graph_export.h"

class Document;
class QAction;
class QMenu;

// The graph as the clipboard takes it.
struct GraphClipboard {
    QImage image;
    QByteArray svg;
};

class GraphView : public QWidget {
    Q_OBJECT

public:
    explicit GraphView(Document* doc, QWidget* parent = nullptr);
    ~GraphView() override;

    Document* document() const { return m_doc; }
    // The graph shown: the view's own when it has one, else the document's
    // (a view without a document has none: call only with a document).
    pl_graph& graph() const;
    // Shows `graph` instead of the document's graph (null: the document's
    // again); the view keeps it alive.
    void setOwnGraph(std::shared_ptr<pl_graph> graph);
    bool ownsGraph() const { return m_own != nullptr; }
    // Forgets the document (it is closing); the view paints nothing more.
    void detach();

    // The first update: the fonts of the record are built and the reference
    // ranges of zoom out start at the current axis ranges.
    void attach();
    // The document changed: its rescale request becomes the view's, and the
    // view repaints.
    void documentUpdated();

    // The graph has at least one curve (zoom, auto scale and the add
    // commands need one).
    bool hasCurves() const;
    // "A&uto Scale": the next paint fits the axes to the data.
    void requestAutoScale();
    // "Zoom Out": widens the ranges around the reference ranges and repaints.
    void zoomOut();

    // ---- tool modes and selection ----
    enum class ToolMode { None, ZoomIn, AddText, AddLine, AddRectangle, AddEllipse };
    // Switches a mode on, or off when it is on; the selection is cleared.
    // Ignored while a rectangle is being drawn.
    void toggleMode(ToolMode mode);
    ToolMode mode() const { return m_mode; }
    // A zoom or add rectangle is being drawn.
    bool rubberBandActive() const { return m_band; }
    const GraphSelection& selection() const { return m_selection; }
    void setSelection(const GraphSelection& selection);
    // "&Remove": removes the selected annotation (false when none is selected).
    bool canRemoveSelection() const;
    bool removeSelection();
    // "&Set Active": the curve becomes the active curve (marked in the legend).
    void setActiveCurve(int curve);
    // Opens the dialog of an annotation (text, line, rectangle, ellipse) with
    // its corner at `at` (view coordinates); a new text when `selection` is a
    // text with index -1. Returns the dialog's result (QDialog::Accepted),
    // or -1 when no dialog opened.
    int openAnnotationDialog(const GraphSelection& selection, QPoint at);

    // The pixel boxes of the last paint, for hit-testing.
    const GraphHitBoxes& hitBoxes() const { return m_boxes; }

    // Seams: how a modal dialog and a context menu run (tests answer them
    // without an event loop).
    void setDialogRunner(std::function<int(QDialog&)> runner) { m_runDialog = std::move(runner); }
    void setMenuRunner(std::function<QAction*(QMenu&, const QPoint&)> runner) {
        m_runMenu = std::move(runner);
    }

    // The evaluation of the axis link formulas (the line interpreter in its
    // calculations-only mode) and the check that it may run now (no
    // datasheet adjusting its rows); none: no link results.
    void setLinkEvaluator(ReadoutEvaluator evaluator) { m_evaluator = std::move(evaluator); }
    void setEvaluationAllowed(std::function<bool()> allowed) { m_allowed = std::move(allowed); }

    // "&Export Graph...": a save dialog through the document's user-interface
    // services (bitmap, PNG, SVG, PDF), then the size dialog (ExportGraphDialog,
    // run through the dialog runner); on OK of both the export runs.
    void onExportGraph();
    // Exports the graph to `path` at `size` (the window's size when none is
    // given) through exportGraph and logs "Graph exported." or "Cannot export
    // graph: " and the reason (time stamp, error box). A path longer than
    // kMaxExportPath characters is refused (logged as a failed export).
    void requestExport(const QString& path);
    void requestExport(const QString& path, const GraphExportSize& size);
    // Nothing waits for a paint any more: an export is written at once.
    bool exportPending() const { return false; }
    QString exportPath() const { return m_exportPath; }
    static constexpr int kMaxExportPath = 255;
    static inline const QString kExportFilter = QStringLiteral(
        "Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png|SVG Drawing (*.svg)|*.svg|"
        "PDF Document (*.pdf)|*.pdf|All Files (*.*)|*.*||");
    // The window's size at 96 dots per inch.
    GraphExportSize windowExportSize() const;

    // "&Copy": the graph at the window's size as an image and as SVG, handed
    // to the clipboard seam; false without a document or a seam.
    bool copyToClipboard();
    GraphClipboard clipboardGraph();
    void setClipboard(std::function<void(const QImage&, const QByteArray&)> setter) {
        m_setClipboard = std::move(setter);
    }
    // A middle-button drag is panning the graph.
    bool panning() const { return m_panning; }

    // The view's drawing routine: draws the graph on `painter` as a window of
    // `width` × `height` pixels, starting at the painter's origin (the
    // record's size becomes that size; automatic scaling on request,
    // validation, drawing and the report of an invalid record as on the
    // screen). Nothing without a document.
    PlotPaintResult drawGraph(QPainter& painter, int width, int height);

    // The result of the last paint.
    const PlotPaintResult& lastPaint() const { return m_lastPaint; }
    int paintCount() const { return m_paints; }

    // The texts the read-out shows for a point of the view (empty outside
    // the plot area).
    std::pair<QString, QString> readoutAt(const QPoint& position);

    QSize sizeHint() const override { return QSize(600, 420); }
    QSize minimumSizeHint() const override { return QSize(240, 160); }

signals:
    // The coordinate read-out: texts for the first and second status-bar
    // panes (both empty outside the plot area).
    void readoutChanged(const QString& x, const QString& y);
    // The graph options are wanted on `page` (0 Curve, 1 Axes, 2 Line, 3
    // Scale, 4 General) with `curve` and `axis` selected: a double click on an
    // axis title or the left tick labels, "&Properties" and "Graph
    // &Options..." of the context menus.
    void graphOptionsRequested(int page, int curve, int axis);
    // "View &Data" of the graph menu: the document's data window.
    void viewDataRequested();
    // The tool mode or the selection changed (for the command states).
    void interactionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The shape a tool mode draws.
    static GraphItem modeItem(ToolMode mode);
    // The record after a change: the document is marked modified and the
    // view repainted.
    void graphChanged();
    bool recordValid() const { return m_lastPaint.valid; }
    void drawSelectionMarks(QPainter& painter) const;
    void drawDragFeedback(QPainter& painter) const;
    void updateHoverCursor(QPoint position);
    void cancelDrag();
    void addInTheMiddle();
    void finishBand(QPoint release);
    int runDialog(QDialog& dialog);
    QAction* runMenu(QMenu& menu, const QPoint& globalPosition);
    void showGraphMenu(const QPoint& globalPosition);
    AnnotationDialogContext dialogContext(QPoint at);


    Document* m_doc;
    PlotViewState m_state;
    PlotPaintResult m_lastPaint;
    int m_paints = 0;
    QElapsedTimer m_lastReadout;
    ReadoutEvaluator m_evaluator;
    std::function<bool()> m_allowed;
    QString m_exportPath;
    std::shared_ptr<pl_graph> m_own;  // a graph of the view's own, or null
    std::function<void(const QImage&, const QByteArray&)> m_setClipboard;
    int m_wheelRemainder = 0;  // eighths of a degree short of a notch
    bool m_panning = false;    // the middle button is down
    bool m_panMoved = false;   // the pan changed the ranges
    QPoint m_panPress;
    PanStart m_panStart;

    ToolMode m_mode = ToolMode::None;
    GraphSelection m_selection;
    GraphHitBoxes m_boxes;
    bool m_haveBoxes = false;
    QPoint m_press;
    QPoint m_last;
    bool m_band = false;         // a zoom or add rectangle follows the mouse
    bool m_dragging = false;     // the button is down on a movable selection
    bool m_dragStarted = false;  // the drag has moved more than 3 pixels
    bool m_overlayOnly = false;  // the next paint only redraws the drag feedback
    QImage m_image;              // the last painted graph
    std::function<int(QDialog&)> m_runDialog;
    std::function<QAction*(QMenu&, const QPoint&)> m_runMenu;
};
