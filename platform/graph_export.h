#pragma once
// Drawing a graph to a file: a bitmap (".bmp", the program's own 32-bit
// bitmap writer), a PNG image (".png", through QImage), or vector graphics
// (".svg" through QSvgGenerator, ".pdf" through QPdfWriter), all drawn by the
// plot library's routines on a QtPlotSurface. Used by `junctiometer-cli
// render`, the graph window's Export Graph and Copy, and the analysis's graph
// export.

#include <QByteArray>
#include <QImage>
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

// The resolutions an export takes (dots per inch); 96 is the screen's.
inline constexpr int GRAPH_EXPORT_MIN_DPI = 24;
inline constexpr int GRAPH_EXPORT_MAX_DPI = 2400;
inline constexpr int GRAPH_EXPORT_SCREEN_DPI = 96;

// The size of an exported graph: `width` × `height` pixels (each 1..32767) at
// `dpi` dots per inch. The graph is laid out as a graph window of `width` ×
// `height` pixels at 96 dots per inch shows it, so a higher resolution gives
// the same graph with more pixels: at 300 dpi a 2400 × 1800 image holds the
// graph of a window of 768 × 576 pixels.
struct GraphExportSize {
    int width = 800;
    int height = 600;
    int dpi = GRAPH_EXPORT_SCREEN_DPI;

    // The window size the graph is laid out for (each side at least 1).
    int layoutWidth() const;
    int layoutHeight() const;
};

// Why a size cannot be exported as `kind`: "Invalid plot frame." (a side
// outside 1..32767 or a resolution outside 24..2400), "Image too large: W x H
// pixels (at most 100 megapixels)." (a bitmap or PNG image above the limit);
// empty when it can.
QString graphExportSizeProblem(GraphFileKind kind, const GraphExportSize& size);

// The graph as an image of the size (white around the graph frame), its dots
// per metre set from the resolution; a null image when it cannot be had.
// Checks nothing: callers check the size first.
QImage renderGraphImage(pl_graph& graph, const GraphExportSize& size, GraphDrawing* drawing);

// The graph as an SVG document of the size (a view box of the layout size),
// drawn by the same routines as the screen; empty when drawing failed.
QByteArray renderGraphSvg(pl_graph& graph, const GraphExportSize& size, GraphDrawing* drawing);

// Draws `graph` at `size` into the file `path`, of the kind its extension
// names: a bitmap and a PNG image of width × height pixels (at most
// GRAPH_EXPORT_MAX_PIXELS), an SVG drawing of that size, a PDF page of
// width ÷ dpi by height ÷ dpi inches, the last two as vector graphics. The
// area around the graph frame is white. The file replaces one of that name
// only when complete (core/safe_file.h). Failures: "Unknown file type."
// (extension), the size problems above, "Insufficient memory" (no image),
// the bitmap writer's messages, "Cannot open file." (the file cannot be
// created), "Cannot write file." (writing it failed; a file of that name stays
// as it was). The command line's render and the graph window's Export Graph
// both come here.
GraphExport exportGraph(pl_graph& graph, const QString& path, const GraphExportSize& size);
// The same at 96 dots per inch.
GraphExport exportGraph(pl_graph& graph, const QString& path, int width, int height);
