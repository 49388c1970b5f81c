#pragma once
// Drawing a graph to a file: a bitmap (".bmp", the program's own 32-bit
// bitmap writer), a PNG image (".png", through QImage), or vector graphics
// (".svg" through QSvgGenerator, ".pdf" through QPdfWriter), all drawn by the
// plot library's routines on a QtPlotSurface. Used by `junctiometer-cli
// render` and by the analysis's graph export.

#include <QPainter>
#include <QString>

#include "libplot/pl_plot.h"

// The file kinds a graph can be exported as, chosen by the file's extension.
enum class GraphFileKind {
    Unknown,  //!< any other extension
    Bitmap,   //!< ".bmp"
    Png,      //!< ".png"
    Svg,      //!< ".svg"
    Pdf,      //!< ".pdf"
};

// The kind of a path's extension (case-insensitive).
GraphFileKind graphFileKind(const QString& path);

// What drawing a graph reported: the record's message when it was found
// invalid (validation drew the frame without curves) or drawing stopped (a
// plot area too small); empty when the whole graph was drawn.
struct GraphDrawing {
    bool complete = false;  //!< the record was valid and drawn
    QString message;        //!< the record's message when not complete
};

// Draws `graph` on the active `painter` as a graph window of `width` ×
// `height` pixels shows it: the record's size becomes that size, the font
// objects are built, the record is validated (mode 0) with its invalid mark
// cleared and, when valid, drawn. The graph's window and drawing surface are
// restored afterwards (the record keeps the pixel boxes of this drawing).
// The painter's transform maps the logical pixels onto its device.
GraphDrawing drawGraph(pl_graph& graph, QPainter& painter, int width, int height);

// The outcome of exporting a graph to a file.
struct GraphExport {
    bool written = false;  //!< the file was written
    QString failure;       //!< why not: the program's message ("Cannot open file.")
    GraphDrawing drawing;  //!< what the drawing reported
};

// The most pixels a bitmap or PNG export draws: an image costs 4 bytes a
// pixel in memory (and a bitmap file as much on the disk).
inline constexpr qint64 GRAPH_EXPORT_MAX_PIXELS = 100000000;

// Draws `graph` at `width` × `height` pixels (each 1..32767) into the file
// `path`, of the kind its extension names. A bitmap and a PNG image are
// `width` × `height` pixels (at most GRAPH_EXPORT_MAX_PIXELS); an SVG drawing
// has that size and view box; a PDF page is that size at 96 pixels per inch.
// The area around the graph frame is white. The file replaces one of that
// name only when complete (core/safe_file.h). Failures: "Unknown file type."
// (extension), "Invalid plot frame." (a size outside 1..32767), "Image too
// large: W x H pixels (at most 100 megapixels)." (a bitmap or PNG image above
// the limit), the bitmap writer's messages, "Cannot open file." (the file
// cannot be created), "Cannot write file." (writing it failed; a file of that
// name stays as it was).
GraphExport exportGraph(pl_graph& graph, const QString& path, int width, int height);
