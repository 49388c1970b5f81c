#include "platform/graph_export.h"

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

constexpr int kMaxSide = 32767;

const QString kCannotOpen = QStringLiteral("Cannot open file.");
const QString kCannotWrite = QStringLiteral("Cannot write file.");

QString fromU16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Draws on an image of the size and returns it (white where nothing is drawn).
QImage drawImage(pl_graph& graph, int width, int height, GraphDrawing& drawing) {
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    drawing = drawGraph(graph, painter, width, height);
    painter.end();
    return image;
}

}  // namespace

GraphFileKind graphFileKind(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("bmp")) return GraphFileKind::Bitmap;
    if (suffix == QLatin1String("png")) return GraphFileKind::Png;
    if (suffix == QLatin1String("svg")) return GraphFileKind::Svg;
    if (suffix == QLatin1String("pdf")) return GraphFileKind::Pdf;
    return GraphFileKind::Unknown;
}

GraphDrawing drawGraph(pl_graph& graph, QPainter& painter, int width, int height) {
    QtPlotSurface surface(painter, width, height, screenPixelsPerInchY());
    pl_surface* const oldWindow = graph.run.window;
    pl_surface* const oldSurface = graph.run.surface;

    graph.run.window = nullptr;
    graph.run.surface = &surface;
    graph.image.width_px = width;
    graph.image.height_px = height;
    pl_build_fonts(&graph);
    graph.image.invalid = 0;
    if (pl_validate(&graph, PL_VALIDATE_DRAW) == 0) pl_draw(&graph);
    surface.flush();

    GraphDrawing result;
    result.complete = graph.image.invalid == 0;
    if (!result.complete) result.message = fromU16(pl_message(graph.image));

    graph.run.window = oldWindow;
    graph.run.surface = oldSurface;
    return result;
}

GraphExport exportGraph(pl_graph& graph, const QString& path, int width, int height) {
    GraphExport out;
    const GraphFileKind kind = graphFileKind(path);
    if (kind == GraphFileKind::Unknown) {
        out.failure = QStringLiteral("Unknown file type.");
        return out;
    }
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        out.failure = fromU16(PL_MSG_INVALID_FRAME);
        return out;
    }

    if (kind == GraphFileKind::Bitmap || kind == GraphFileKind::Png) {
        if (qint64(width) * height > GRAPH_EXPORT_MAX_PIXELS) {
            out.failure = QStringLiteral("Image too large: %1 x %2 pixels (at most %3 megapixels).")
                              .arg(width)
                              .arg(height)
                              .arg(GRAPH_EXPORT_MAX_PIXELS / 1000000);
            return out;
        }
    }

    switch (kind) {
        case GraphFileKind::Bitmap:
        case GraphFileKind::Png: {
            const QImage image = drawImage(graph, width, height, out.drawing);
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
            SafeFile file(path);
            if (!file.open()) {
                out.failure = kCannotOpen;
                return out;
            }
            QSvgGenerator svg;
            svg.setOutputDevice(&file);
            svg.setSize(QSize(width, height));
            svg.setViewBox(QRect(0, 0, width, height));
            svg.setResolution(96);
            svg.setTitle(QStringLiteral("Junctiometer graph"));
            QPainter painter;
            if (!painter.begin(&svg)) {
                out.failure = kCannotOpen;
                return out;
            }
            painter.fillRect(QRect(0, 0, width, height), Qt::white);
            out.drawing = drawGraph(graph, painter, width, height);
            if (!painter.end() || !file.commit()) {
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
            pdf.setResolution(96);
            pdf.setPageSize(QPageSize(QSizeF(width * 72.0 / 96, height * 72.0 / 96),
                                      QPageSize::Point, QString(), QPageSize::ExactMatch));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setCreator(QStringLiteral("Junctiometer"));
            QPainter painter;
            if (!painter.begin(&pdf)) {
                out.failure = kCannotOpen;
                return out;
            }
            // The page in device pixels may differ from the size by rounding.
            painter.scale(static_cast<double>(pdf.width()) / width,
                          static_cast<double>(pdf.height()) / height);
            painter.fillRect(QRect(0, 0, width, height), Qt::white);
            out.drawing = drawGraph(graph, painter, width, height);
            if (!painter.end() || !file.commit()) {
                out.failure = kCannotWrite;
                return out;
            }
            break;
        }
        case GraphFileKind::Unknown:
            break;
    }
    out.written = true;
    return out;
}
