#pragma once
// Painting a document's graph, the steps that need no window: attaching the
// drawing surface, automatic scaling on request, validation, drawing, and the
// report of an invalid record to the output log.
//
// A graph that fails validation still has its frame drawn by the validation
// (pl_validate draws it), and its message is logged once per paint: with a
// time stamp and no message box, then a bare line end. Nothing here repaints,
// so a failing graph never loops.

#include <QString>

#include "libplot/pl_axis.h"
#include "libplot/pl_plot.h"

// What a graph view keeps between paints.
struct PlotViewState {
    bool autoScaleRequest = false;    //!< the next paint fits the axes to the data
    bool haveReferences = false;      //!< reference ranges recorded
    pl_range bottomReference{-1, 1};  //!< bottom range at the last automatic scaling
    pl_range leftReference{-1, 1};    //!< left range at the last automatic scaling
};

// The renderer (pl_draw); a seam so that tests count the calls.
using PlotDrawFunction = void (*)(pl_graph*);

struct PlotPaintResult {
    bool painted = false;  //!< a surface was there and the record was validated
    bool drawn = false;    //!< the renderer ran on a valid record
    bool valid = false;    //!< the record was valid after drawing
    QString logged;        //!< the message written to the output log (empty: none)
};

// Paints `graph` on `surface` (the view's off-screen image, or a printer page):
//   1. the surface goes into the record (run.surface; run.window when
//      `window` is given); without a surface nothing happens;
//   2. a requested automatic scaling clears the invalid mark, runs
//      pl_auto_scale, records the bottom and left ranges as the reference
//      ranges and drops the request; then the invalid mark is cleared and the
//      record validated (PL_VALIDATE_DRAW);
//   3. a valid record is drawn with `draw`;
//   4. a record invalid after validation (when curve slot 0 has both columns)
//      or after drawing, with a message, has the message logged through
//      logLine (time stamp, no box) followed by "\r\n" as logContinuation.
// The record's surface reference is dropped again before returning.
PlotPaintResult paintPlot(pl_graph& graph, pl_surface* surface, pl_surface* window,
                          PlotViewState& state, PlotDrawFunction draw);

// Zoom out with the view's reference ranges (the axis ranges when the view
// has not auto-scaled yet).
void zoomOutPlot(pl_graph& graph, PlotViewState& state);

// Records the current bottom and left ranges as reference ranges when none
// are recorded yet (a view attaching to its graph).
void initReferenceRanges(const pl_graph& graph, PlotViewState& state);
