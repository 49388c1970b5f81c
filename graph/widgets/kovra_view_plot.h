#pragma once
// CKovraViewPlot: the graph view of a document. It paints the document's
// graph (its plot record) through the plot library on an off-screen image
// that is copied to the window (flicker-free and sharp on high-density
// screens), scales the axes to the data when asked, and reads out the data
// coordinates under the mouse for the status bar. Graph windows are always
// made as CKovraViewPlotA, which adds nothing but its own class.
//
// Painting follows PaintPlot (graph/plot_painting.h): a graph that fails
// validation still gets its frame painted, and its message goes to the output
// log once per paint.
//
// "&Export Graph..." asks for a bitmap file and marks an export as pending;
// the next paint, once the window is painted, writes the window's client area
// to that file (fl_export_bitmap) and logs the outcome. Printing draws the
// graph with the same routine on a printer page (graph/widgets/graph_print.h).

#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>
#include <functional>

#include "graph/coordinate_readout.h"
#include "graph/plot_painting.h"

class CKovraDoc;

class CKovraViewPlot : public QWidget {
    Q_OBJECT

public:
    explicit CKovraViewPlot(CKovraDoc* doc, QWidget* parent = nullptr);
    ~CKovraViewPlot() override;

    CKovraDoc* document() const { return m_doc; }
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
    bool autoScaleRequested() const { return m_state.autoScaleRequest; }
    // "Zoom Out": widens the ranges around the reference ranges and repaints.
    void zoomOut();
    const PlotViewState& viewState() const { return m_state; }

    // The evaluation of the axis link formulas (the line interpreter in its
    // calculations-only mode) and the check that it may run now (no
    // datasheet adjusting its rows); none: no link results.
    void setLinkEvaluator(ReadoutEvaluator evaluator) { m_evaluator = std::move(evaluator); }
    void setEvaluationAllowed(std::function<bool()> allowed) { m_allowed = std::move(allowed); }

    // "&Export Graph...": a save dialog for a bitmap file through the
    // document's user-interface services; on OK the export is requested.
    void OnExportGraph();
    // Marks an export to `path` as pending, brings the view's window to the
    // front and repaints it; the paint writes the file. A path longer than
    // kMaxExportPath characters is refused (logged as a failed export).
    void requestExport(const QString& path);
    bool exportPending() const { return m_exportPending; }
    QString exportPath() const { return m_exportPath; }
    static constexpr int kMaxExportPath = 255;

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Writes the pending export (after a paint) and logs the outcome.
    void writePendingExport();
    void bringWindowToFront();

    CKovraDoc* m_doc;
    PlotViewState m_state;
    PlotPaintResult m_lastPaint;
    int m_paints = 0;
    QElapsedTimer m_lastReadout;
    ReadoutEvaluator m_evaluator;
    std::function<bool()> m_allowed;
    bool m_exportPending = false;
    bool m_exporting = false;        // the export's own grab paints the window again
    bool m_exportScheduled = false;  // a paint has asked for the pending export
    QString m_exportPath;
};

class CKovraViewPlotA : public CKovraViewPlot {
    Q_OBJECT

public:
    using CKovraViewPlot::CKovraViewPlot;
};
