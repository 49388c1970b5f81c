#pragma once
// JSON forms of a document's records, shared by the commands that describe
// documents (info, import, analyse, stats). Keys as listed in CLI.md:
//   COLUMN {"id", "xId", "partnerId", "companionId", "role", "name", "label",
//           "format", "count", "rangeFirst", "rangeLast", "status",
//           "headingMode", "values": [...], "masks": [...]}
//   STATS  {"computed", "sorted", "points", "min", "max", "sum", "mean",
//           "median", "rms", "variance", "stdDev", "varCoeff", "skewness",
//           "kurtosis"}
//   FIT    {"id", "modelId", "paramCount", "params": [8], "errors": [8],
//           "free": [8], "extra": [8], "iterations", "damping", "chi", "points"}
//   GRAPH  {"curves", "activeCurve", "title", "showTitle", "maxPoints",
//           "axes": [AXIS x4: bottom, left, top, right], "vlines": [LINE...],
//           "hlines": [LINE...], "texts": [TEXT...], "lines", "rectangles",
//           "ellipses"} with AXIS {"min", "max", "scale", "format", "title",
//           "majorDivisions", "minorDivisions", "hidden"}, LINE {"x0", "y0",
//           "x1", "y1", "hidden"}, TEXT {"text", "ownerTag", "x0", "y0", "x1",
//           "y1"}; only the lines and texts within their counts (0..16).
// Flags ("computed", "sorted", "showTitle", "hidden") are booleans; numbers
// that are not finite are null.

#include <string>

#include "cli/cli.h"
#include "libmath/ml_fit_record.h"
#include "libmath/ml_stats.h"
#include "libmath/ml_vector.h"
#include "libplot/pl_plot.h"

namespace cli {

// A fixed UTF-16 text field as UTF-8, cut at its capacity when unterminated.
std::string fieldText(const char16_t* field, int capacity);

void writeColumn(Json& json, const vector_t& column);
void writeStats(Json& json, const stats_t& stats);
void writeFitRecord(Json& json, const fit_t& fit);
void writeGraph(Json& json, const plot_t& graph);

}  // namespace cli
