/*
 * Paints a graph's record onto a drawing surface and keeps the reference ranges a view zooms out
 * to. paintPlot attaches the surface, runs a requested automatic scaling, validates, draws a valid
 * record and logs the message of an invalid one, then detaches the surface. recordReferences fills
 * the view state; paintPlot calls it after every automatic scaling, and initReferenceRanges only
 * while nothing is recorded, so the first recorded ranges last until the next automatic scaling.
 */
#include "graph/plot_painting.h"

#include "core/output.h"

namespace {

// Copies the bottom and left axis ranges of the image into the state and marks them recorded, so
// initReferenceRanges leaves them alone from then on.
void recordReferences(const pl_graph& graph, PlotViewState& state) {
    const plot_t& p = graph.image;
    state.bottomReference = {p.axes[PL_AXIS_BOTTOM].min, p.axes[PL_AXIS_BOTTOM].max};
    state.leftReference = {p.axes[PL_AXIS_LEFT].min, p.axes[PL_AXIS_LEFT].max};
    state.haveReferences = true;
}

}  // namespace

PlotPaintResult paintPlot(pl_graph& graph, pl_surface* surface, pl_surface* window,
                          PlotViewState& state, PlotDrawFunction draw) {
    PlotPaintResult result;
    if (surface == nullptr) return result;
    graph.run.surface = surface;
    if (window != nullptr) graph.run.window = window;
    plot_t& image = graph.image;

    // The invalid mark is cleared before pl_auto_scale, and its status is discarded: only the
    // validation below decides what is reported.
    if (state.autoScaleRequest) {
        image.invalid = 0;
        ml_status status{};
        pl_auto_scale(&graph, &status);
        recordReferences(graph, state);
        state.autoScaleRequest = false;
    }
    // Cleared again so that validation judges the record afresh, whatever the scaling left behind.
    image.invalid = 0;
    ml_status status{};
    const int invalidAfterValidation = pl_validate(&graph, PL_VALIDATE_DRAW, &status);
    result.painted = true;

    bool report = false;
    if (invalidAfterValidation == 0) {
        if (draw != nullptr) {
            draw(&graph);
            result.drawn = true;
        }
        report = image.invalid != 0;
    } else {
        // A record that fails validation is reported only when curve slot 0 has both an x and a y
        // column, so a graph without data paints its frame silently.
        report = graph.run.curves[0].x != nullptr && graph.run.curves[0].y != nullptr;
    }
    result.valid = image.invalid == 0;
    if (report) {
        const QString message = QString::fromStdU16String(pl_message(image));
        if (!message.isEmpty()) {
            logLine(message);
            logContinuation(QStringLiteral("\r\n"));
            result.logged = message;
        }
    }
    // The record holds the surface only during the paint; run.window keeps whatever was set.
    graph.run.surface = nullptr;
    return result;
}

void zoomOutPlot(pl_graph& graph, PlotViewState& state) {
    initReferenceRanges(graph, state);
    ml_status status{};
    pl_zoom_out(&graph, state.bottomReference, state.leftReference, &status);
}

void initReferenceRanges(const pl_graph& graph, PlotViewState& state) {
    if (!state.haveReferences) recordReferences(graph, state);
}
