/*
 * Checks and draws graphs for export: the file kind comes from the extension, the size is checked,
 * and the plot library draws through drawGraph onto a QPainter over an image, an SVG buffer or a
 * PDF page. paintGraph lays the graph out at the 96-dpi layout size and scales it to the device,
 * so the resolution changes the pixel count but not the layout. drawGraph swaps the record's
 * window and surface for the drawing and puts them back. PNG, SVG and PDF files go through
 * SafeFile and are committed only after writing succeeded.
 */
#include "platform/graph_export.h"

#include <algorithm>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "core/safe_file.h"
#include "libmath/ml_number.h"
#include "libplot/pl_draw.h"
#include "platform/bitmap_export.h"
#include "platform/qt_plot_surface.h"

namespace {

// The largest side accepted, both for the pixel size and for the layout size.
constexpr int kMaxSide = 32767;

const QString kCannotOpen = QStringLiteral("Cannot open file.");
const QString kCannotWrite = QStringLiteral("Cannot write file.");

QString fromU16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

int layoutSide(int side, int dpi) {
    // Rounds to nearest: 2400 pixels at 300 dpi gives (230400 + 150) / 300 = 768. A dpi of 0 is
    // divided as 1, and the result is clamped to 1..32767.
    const qint64 scaled = (qint64(side) * GRAPH_EXPORT_SCREEN_DPI + dpi / 2) / std::max(dpi, 1);
    return static_cast<int>(std::clamp<qint64>(scaled, 1, kMaxSide));
}

// Draws the graph over the whole device of `size` pixels: white, then the
// graph laid out for the layout size and scaled up to the device.
GraphDrawing paintGraph(pl_graph& graph, QPainter& painter, const GraphExportSize& size,
                        double deviceWidth, double deviceHeight) {
    const int w = size.layoutWidth();
    const int h = size.layoutHeight();
    // Filled in device coordinates before the scale, so the whole device is white even when the
    // scaled layout rounds short of it.
    painter.fillRect(QRectF(0, 0, deviceWidth, deviceHeight), Qt::white);
    // At 2400 × 1800 pixels and 300 dpi the layout is 768 × 576, a scale of 3.125 each way.
    painter.scale(deviceWidth / w, deviceHeight / h);
    return drawGraph(graph, painter, w, h);
}

}  // namespace

int GraphExportSize::layoutWidth() const {
    return layoutSide(width, dpi);
}

int GraphExportSize::layoutHeight() const {
    return layoutSide(height, dpi);
}

GraphFileKind graphFileKind(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("bmp")) return GraphFileKind::Bitmap;
    if (suffix == QLatin1String("png")) return GraphFileKind::Png;
    if (suffix == QLatin1String("svg")) return GraphFileKind::Svg;
    if (suffix == QLatin1String("pdf")) return GraphFileKind::Pdf;
    return GraphFileKind::Unknown;
}

GraphDrawing drawGraph(pl_graph& graph, QPainter& painter, int width, int height) {
    // The surface gets the screen's vertical pixels per inch, whatever the export's resolution.
    QtPlotSurface surface(painter, width, height, screenPixelsPerInchY());
    // Saved so the caller's record points at its own window and surface again on return; this
    // surface lives only for this call.
    pl_surface* const oldWindow = graph.run.window;
    pl_surface* const oldSurface = graph.run.surface;

    graph.run.window = nullptr;
    graph.run.surface = &surface;
    graph.image.width_px = width;
    graph.image.height_px = height;
    pl_build_fonts(&graph);
    // Cleared so `complete` reflects only this validation and drawing.
    graph.image.invalid = 0;
    if (pl_validate(&graph, PL_VALIDATE_DRAW) == 0) pl_draw(&graph);
    // Draws a polyline still gathered in the surface before the caller ends the painter.
    surface.flush();

    GraphDrawing result;
    result.complete = graph.image.invalid == 0;
    if (!result.complete) result.message = fromU16(pl_message(graph.image));

    graph.run.window = oldWindow;
    graph.run.surface = oldSurface;
    return result;
}

QString graphExportSizeProblem(GraphFileKind kind, const GraphExportSize& size) {
    if (size.width < 1 || size.height < 1 || size.width > kMaxSide || size.height > kMaxSide ||
        size.dpi < GRAPH_EXPORT_MIN_DPI || size.dpi > GRAPH_EXPORT_MAX_DPI) {
        return fromU16(PL_MSG_INVALID_FRAME);
    }
    // The product is taken in 64 bits, as 32767 × 32767 exceeds int; 12000 × 9000 = 108 million
    // pixels fails, while SVG and PDF have no pixel limit.
    if ((kind == GraphFileKind::Bitmap || kind == GraphFileKind::Png) &&
        qint64(size.width) * size.height > GRAPH_EXPORT_MAX_PIXELS) {
        return QStringLiteral("Image too large: %1 x %2 pixels (at most %3 megapixels).")
            .arg(size.width)
            .arg(size.height)
            .arg(GRAPH_EXPORT_MAX_PIXELS / 1000000);
    }
    return {};
}

QImage renderGraphImage(pl_graph& graph, const GraphExportSize& size, GraphDrawing* drawing) {
    // Four bytes a pixel; the image is null when it cannot be allocated, and the caller reports
    // that.
    QImage image(size.width, size.height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    // 96 dpi gives 3780 dots per metre.
    const int dotsPerMeter = qRound(size.dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    const GraphDrawing drawn = paintGraph(graph, painter, size, size.width, size.height);
    painter.end();
    if (drawing != nullptr) *drawing = drawn;
    return image;
}

QByteArray renderGraphSvg(pl_graph& graph, const GraphExportSize& size, GraphDrawing* drawing) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(size.width, size.height));
    // The device size given to paintGraph below is the layout size too, so the drawing is unscaled
    // and the document's width and height stretch the view box.
    svg.setViewBox(QRect(0, 0, size.layoutWidth(), size.layoutHeight()));
    svg.setResolution(size.dpi);
    svg.setTitle(QStringLiteral("Junctiometer graph"));
    QPainter painter;
    // A failed begin or end gives an empty array, which exportGraph reports as "Cannot write
    // file.".
    if (!painter.begin(&svg)) return {};
    const GraphDrawing drawn =
        paintGraph(graph, painter, size, size.layoutWidth(), size.layoutHeight());
    if (!painter.end()) return {};
    if (drawing != nullptr) *drawing = drawn;
    return buffer.data();
}

GraphExport exportGraph(pl_graph& graph, const QString& path, int width, int height) {
    return exportGraph(graph, path, GraphExportSize{width, height, GRAPH_EXPORT_SCREEN_DPI});
}

GraphExport exportGraph(pl_graph& graph, const QString& path, const GraphExportSize& size) {
    GraphExport out;
    const GraphFileKind kind = graphFileKind(path);
    if (kind == GraphFileKind::Unknown) {
        out.failure = QStringLiteral("Unknown file type.");
        return out;
    }
    // An empty string means the size can be exported.
    out.failure = graphExportSizeProblem(kind, size);
    if (!out.failure.isEmpty()) return out;

    switch (kind) {
        case GraphFileKind::Bitmap:
        case GraphFileKind::Png: {
            const QImage image = renderGraphImage(graph, size, &out.drawing);
            if (image.isNull()) {
                out.failure = QStringLiteral("Insufficient memory");
                return out;
            }
            if (kind == GraphFileKind::Png) {
                SafeFile file(path);
                if (!file.open()) {
                    out.failure = kCannotOpen;
                    return out;
                }
                QImageWriter writer(&file, "png");
                if (!writer.write(image) || !file.commit()) {
                    out.failure = kCannotWrite;
                    return out;
                }
            } else {
                // Zeroed, since writeImageBitmap returns at once when the code is already set.
                ml_status status{};
                writeImageBitmap(image, path, status);
                if (status.code != 0) {
                    out.failure = fromU16(ml_status_message(status));
                    return out;
                }
            }
            break;
        }
        case GraphFileKind::Svg: {
            // Opened before drawing, so a path that cannot be created fails without rendering.
            SafeFile file(path);
            if (!file.open()) {
                out.failure = kCannotOpen;
                return out;
            }
            const QByteArray svg = renderGraphSvg(graph, size, &out.drawing);
            if (svg.isEmpty() || file.write(svg) != svg.size() || !file.commit()) {
                out.failure = kCannotWrite;
                return out;
            }
            break;
        }
        case GraphFileKind::Pdf: {
            SafeFile file(path);
            if (!file.open()) {
                out.failure = kCannotOpen;
                return out;
            }
            QPdfWriter pdf(&file);
            pdf.setResolution(size.dpi);
            // Page size in points: 2400 × 1800 pixels at 300 dpi gives 576 × 432 points, 8 × 6
            // inches.
            pdf.setPageSize(QPageSize(QSizeF(size.width * 72.0 / size.dpi,
                                             size.height * 72.0 / size.dpi),
                                      QPageSize::Point, QString(), QPageSize::ExactMatch));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setCreator(QStringLiteral("Junctiometer"));
            QPainter painter;
            if (!painter.begin(&pdf)) {
                out.failure = kCannotOpen;
                return out;
            }
            // The page in device pixels may differ from the size by rounding.
            out.drawing = paintGraph(graph, painter, size, pdf.width(), pdf.height());
            if (!painter.end() || !file.commit()) {
                out.failure = kCannotWrite;
                return out;
            }
            break;
        }
        // Not reached: an unknown kind returned above.
        case GraphFileKind::Unknown:
            break;
    }
    out.written = true;
    return out;
}
