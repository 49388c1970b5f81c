// The graph view's export and its printed page, headless: the files the
// export writes (bitmap, PNG, SVG, PDF) and what it logs, the clipboard's
// image and SVG, the page's bands, texts and graph, and the print and preview
// dialogs around the page.

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QSpinBox>
#include <QRadioButton>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"
#include "graph/graph_interaction.h"
#include "graph/widgets/export_graph_dialog.h"
#include "graph/widgets/graph_print.h"
#include "graph/widgets/graph_view.h"
#include "libmath/ml_vector.h"
#include "platform/widgets/qt_services.h"

namespace {

// A document with a drawable characteristic and its graph view, shown at a
// known size; the output log records through a scripted user interface.
struct Environment {
    RecordingServices ui;
    BasicDocumentHost host;
    OutputLog log{&ui, &host.status()};
    ScopedOutputLog scope{&log};
    std::unique_ptr<Document> doc;
    std::unique_ptr<GraphView> view;

    explicit Environment(QSize size = QSize(300, 200)) {
        doc = std::make_unique<Document>(host);
        if (!doc->onNewDocument()) return;
        fillColumns();
        view = std::make_unique<GraphView>(doc.get());
        view->setWindowTitle(QStringLiteral("cell : Graph"));
        view->setFixedSize(size);
        // The export's size dialog: what `onDialog` sets, then OK (or `dialogResult`).
        view->setDialogRunner([this](QDialog& dialog) {
            ++dialogs;
            if (onDialog) onDialog(dialog);
            return dialogResult;
        });
        view->attach();
        doc->rescaleRequest = 1;
        view->documentUpdated();
        view->show();
    }
    ~Environment() {
        view.reset();
        if (doc) doc->onCloseDocument();
    }

    void fillColumns() {
        ml_status st;
        ml_status_reset(st);
        for (int c = 0; c < 2; ++c) {
            vector_t& column = doc->data()->data[c];
            for (int k = 0; k < column.count; ++k) {
                const double v = 0.6 * k / (column.count - 1);
                column.values[k] = c == 0 ? v : 0.76 - 1e-6 * (std::exp(v / 0.035) - 1);
                column.masks[k] = 0;
            }
            column.status = 0;
        }
    }
    QStringList lines() const { return log.lines(); }

    std::function<void(QDialog&)> onDialog;
    int dialogResult = QDialog::Accepted;
    int dialogs = 0;
};

// The size dialog set to a custom size.
std::function<void(QDialog&)> customSize(int width, int height, int dpi) {
    return [=](QDialog& d) {
        auto* dialog = qobject_cast<ExportGraphDialog*>(&d);
        QVERIFY(dialog != nullptr);
        dialog->customButton()->setChecked(true);
        dialog->keepProportionsBox()->setChecked(false);
        dialog->widthBox()->setValue(width);
        dialog->heightBox()->setValue(height);
        dialog->dpiBox()->setValue(dpi);
    };
}

// The texts of an SVG drawing, one after the other (the axis titles are drawn
// a character at a time, each its own text element).
QString svgTexts(const QByteArray& svg) {
    static const QRegularExpression text(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    QString out;
    for (const QRegularExpressionMatch& m : text.globalMatch(QString::fromUtf8(svg)))
        out += m.captured(1);
    return out;
}

// The streams of a PDF file, inflated where they are compressed.
QByteArray pdfStreams(const QByteArray& pdf) {
    QByteArray out;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        qsizetype begin = at + 6;
        if (pdf.mid(begin, 2) == "\r\n") {
            begin += 2;
        } else if (pdf.at(begin) == '\n') {
            begin += 1;
        } else {
            at = begin;
            continue;
        }
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0) break;
        const QByteArray raw = pdf.mid(begin, end - begin);
        // qUncompress wants the length first; zlib data as a PDF keeps it.
        QByteArray sized(4, '\0');
        const quint32 hint = quint32(raw.size() * 50 + 1024);
        sized[0] = char(hint >> 24);
        sized[1] = char(hint >> 16);
        sized[2] = char(hint >> 8);
        sized[3] = char(hint);
        const QByteArray inflated = qUncompress(sized + raw);
        out += inflated.isEmpty() ? raw : inflated;
        out += '\n';
        at = end + 9;
    }
    return out;
}

// A device whose engine records the texts drawn and where their baselines
// start (device coordinates), and nothing else.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        QPointF at;
        QFont font;
        qreal scale = 1;  //!< device pixels per unit of the font
        // The right end of the text in device pixels.
        qreal right() const { return at.x() + QFontMetricsF(font).horizontalAdvance(text) * scale; }
    };

    TextRecorder(QSize size, int dpi) : m_size(size), m_dpi(dpi), m_engine(this) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<Text>& texts() const { return m_texts; }
    const Text* find(const QString& text) const {
        for (const Text& t : m_texts)
            if (t.text == text) return &t;
        return nullptr;
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return m_size.width();
            case PdmHeight:
                return m_size.height();
            case PdmWidthMM:
                return m_size.width() * 254 / (10 * m_dpi);
            case PdmHeightMM:
                return m_size.height() * 254 / (10 * m_dpi);
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return m_dpi;
            case PdmNumColors:
                return 0x7fffffff;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyTransform) m_transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&,
                       Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            m_owner->m_texts.push_back(
                {item.text(), m_transform.map(p), item.font(), m_transform.m22()});
        }
        Type type() const override { return User; }

    private:
        TextRecorder* m_owner;
        QTransform m_transform;
    };

    QSize m_size;
    int m_dpi;
    mutable Engine m_engine;
    std::vector<Text> m_texts;
};

QColor pixel(const QImage& image, QPointF at) {
    return image.pixelColor(at.toPoint());
}

}  // namespace

class GraphExportPrintTest : public QObject {
    Q_OBJECT

    // Acts on the next modal dialog of the type as soon as it is shown.
    template <class Dialog>
    void onNextDialog(std::function<void(Dialog*)> act) {
        auto* timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [timer, act] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            timer->stop();
            timer->deleteLater();
            act(dialog);
        });
        timer->start();
    }

private slots:
    // A 300 x 200 window on a 32-bit screen: 14 + 40 + 300 x 4 x 200 bytes.
    void exportWritesTheWindowAsABitmapAndLogs() {
        // The export's grab paints the window again, never from inside a paint.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("[Rr]ecursive")));
        Environment env;
        QVERIFY(env.view && QTest::qWaitForWindowExposed(env.view.get()));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("graph.bmp"));
        env.ui.chosenFiles.push_back(path);
        env.view->onExportGraph();

        QCOMPARE(env.ui.fileDialogs.size(), size_t(1));
        const FileDialogRequest& request = env.ui.fileDialogs[0];
        QCOMPARE(request.kind, FileDialogRequest::Kind::Save);
        QVERIFY(!request.mustExist);
        QVERIFY(request.overwritePrompt);
        QCOMPARE(request.defaultExtension, QStringLiteral("bmp"));
        QCOMPARE(request.initialName, QStringLiteral("*.bmp"));
        QCOMPARE(request.filter,
                 QStringLiteral("Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png|SVG Drawing "
                                "(*.svg)|*.svg|PDF Document (*.pdf)|*.pdf|All Files (*.*)|*.*||"));
        // The size dialog offered the window's size, which was kept.
        QCOMPARE(env.dialogs, 1);

        QVERIFY(!env.view->exportPending());
        QCOMPARE(QFileInfo(path).size(), qint64(240054));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        // The pixels are the window as painted (rows bottom-up, blue, green, red).
        const QImage shown = env.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int differing = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const char* p = bytes.constData() + 54 + (199 - y) * 1200 + 4 * x;
                const QRgb c = shown.pixel(x, y);
                if (uchar(p[0]) != qBlue(c) || uchar(p[1]) != qGreen(c) || uchar(p[2]) != qRed(c))
                    ++differing;
            }
        QCOMPARE(differing, 0);
        // The graph is there: its curve is drawn in another colour than the frame's.
        QVERIFY(shown.pixel(150, 100) != shown.pixel(2, 2) ||
                shown.pixel(100, 50) != shown.pixel(2, 2));
        // One stamped line, however often the export's grab painted the window.
        QCOMPARE(env.lines().filter(QStringLiteral("Graph exported.")).size(), 1);
        QVERIFY(env.lines().last().endsWith(QStringLiteral("] Graph exported.")));
        QVERIFY(env.log.text().endsWith(QStringLiteral("Graph exported.\r\n")));
        QVERIFY(env.ui.messageBoxes.empty());
    }

    // Failures are logged with a time stamp and shown in an error box; no
    // export stays pending and nothing is written.
    void failedExportLogsTheReasonAndClearsTheRequest() {
        QTemporaryDir dir;
        const struct {
            const char* name;
            QString path;
        } cases[] = {
            {"folder that does not exist", dir.filePath(QStringLiteral("missing/graph.bmp"))},
            // A shortened path would name another file.
            {"path over 255 characters", dir.filePath(QString(260, u'g') + QStringLiteral(".bmp"))},
        };
        for (const auto& c : cases) {
            Environment env;
            QVERIFY2(env.view && QTest::qWaitForWindowExposed(env.view.get()), c.name);
            env.ui.chosenFiles.push_back(c.path);
            env.view->onExportGraph();
            QVERIFY2(!env.view->exportPending(), c.name);
            QVERIFY2(!QFileInfo::exists(c.path), c.name);
            QVERIFY2(env.log.text().endsWith(
                         QStringLiteral("] Cannot export graph: Cannot open file.\r\n")),
                     c.name);
            QCOMPARE(env.ui.messageBoxes.size(), size_t(1));
            QCOMPARE(env.ui.messageBoxes[0].text,
                     QStringLiteral("Cannot export graph: Cannot open file."));
            QCOMPARE(env.ui.messageBoxes[0].icon, MessageIcon::Error);
        }
    }

    void cancelledDialogLeavesNoPendingExport() {
        Environment env;
        QVERIFY(env.view && QTest::qWaitForWindowExposed(env.view.get()));
        env.view->onExportGraph();  // no scripted file: the dialog is cancelled
        QCOMPARE(env.ui.fileDialogs.size(), size_t(1));
        QCOMPARE(env.dialogs, 0);
        QVERIFY(!env.view->exportPending());
        QVERIFY(env.view->exportPath().isEmpty());
        env.view->repaint();
        QVERIFY(env.lines().filter(QStringLiteral("export")).isEmpty());

        // Cancel in the size dialog writes nothing either.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("graph.png"));
        env.ui.chosenFiles.push_back(path);
        env.dialogResult = QDialog::Rejected;
        env.view->onExportGraph();
        QCOMPARE(env.dialogs, 1);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(env.lines().filter(QStringLiteral("export")).isEmpty());
    }

    // Each file type holds the graph: the PNG image its pixels (at the
    // window's size the very pixels the window shows; at a custom size and
    // resolution that many pixels with the resolution recorded), the SVG and
    // PDF drawings their texts as text and their shapes as vectors.
    void exportFormatsHoldTheGraph() {
        Environment env;
        QVERIFY(env.view && QTest::qWaitForWindowExposed(env.view.get()));
        QTemporaryDir dir;
        const QImage shown = env.view->grab().toImage().convertToFormat(QImage::Format_RGB32);

        // PNG at the window's size.
        const QString png = dir.filePath(QStringLiteral("graph.png"));
        env.ui.chosenFiles.push_back(png);
        env.view->onExportGraph();
        QImage image(png);
        QCOMPARE(image.size(), QSize(300, 200));
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), shown);

        // PNG of 900 x 600 pixels at 288 dpi: the same graph three times larger.
        const QString big = dir.filePath(QStringLiteral("big.png"));
        env.ui.chosenFiles.push_back(big);
        env.onDialog = customSize(900, 600, 288);
        env.view->onExportGraph();
        QImageReader reader(big);
        QCOMPARE(reader.format(), QByteArray("png"));
        image = reader.read();
        QCOMPARE(image.size(), QSize(900, 600));
        QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 288);
        // The data points (blue) are where the window has them, three times as far out.
        int blue = 0, matching = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.blue() < 200 || c.red() > 60) continue;
                ++blue;
                const QColor d = image.pixelColor(3 * x + 1, 3 * y + 1);
                if (d.blue() >= 150 && d.red() <= 100) ++matching;
            }
        QVERIFY(blue > 20);
        QVERIFY2(matching > blue * 0.8, qPrintable(QStringLiteral("%1 of %2").arg(matching).arg(blue)));

        // SVG: a drawing of the size with the texts as text.
        const QString svg = dir.filePath(QStringLiteral("graph.svg"));
        env.ui.chosenFiles.push_back(svg);
        env.onDialog = customSize(600, 400, 192);
        env.view->onExportGraph();
        QFile svgFile(svg);
        QVERIFY(svgFile.open(QIODevice::ReadOnly));
        const QByteArray svgText = svgFile.readAll();
        QVERIFY(svgText.contains("<svg"));
        QVERIFY(svgText.contains("viewBox=\"0 0 300 200\""));
        QVERIFY(svgTexts(svgText).contains(QStringLiteral("Voltage (V)")));
        QVERIFY(svgTexts(svgText).contains(QStringLiteral("Current (A)")));
        QVERIFY(svgText.contains("<path") || svgText.contains("<polyline"));
        QVERIFY(!svgText.contains("<image"));

        // PDF: a page of 600 x 400 pixels at 192 dpi (225 x 150 points), text
        // objects and no picture.
        const QString pdf = dir.filePath(QStringLiteral("graph.pdf"));
        env.ui.chosenFiles.push_back(pdf);
        env.view->onExportGraph();
        QFile pdfFile(pdf);
        QVERIFY(pdfFile.open(QIODevice::ReadOnly));
        const QByteArray pdfBytes = pdfFile.readAll();
        QVERIFY(pdfBytes.startsWith("%PDF"));
        QVERIFY(pdfBytes.contains("/MediaBox [0 0 225.000000 150.000000]"));
        QVERIFY(!pdfBytes.contains("/Subtype /Image"));
        const QByteArray content = pdfStreams(pdfBytes);
        QVERIFY(content.contains("BT"));
        QVERIFY(content.contains("Tj") || content.contains("TJ"));
        QCOMPARE(env.lines().filter(QStringLiteral("Graph exported.")).size(), 4);
        QVERIFY(env.ui.messageBoxes.empty());
    }

    // A size the file type cannot take is refused by the dialog's OK.
    void sizeDialogRefusesTooLargeImages() {
        ExportGraphDialog png(GraphExportSize{300, 200, 96}, GraphFileKind::Png);
        png.customButton()->setChecked(true);
        png.keepProportionsBox()->setChecked(false);
        png.widthBox()->setValue(20000);
        png.heightBox()->setValue(10000);
        png.accept();
        QCOMPARE(png.result(), int(QDialog::Rejected));
        QVERIFY(png.infoLabel()->text().startsWith(QStringLiteral("Image too large: 20000 x 10000")));
        // A vector drawing of that size is fine.
        ExportGraphDialog svg(GraphExportSize{300, 200, 96}, GraphFileKind::Svg);
        svg.customButton()->setChecked(true);
        svg.widthBox()->setValue(20000);
        QCOMPARE(svg.heightBox()->value(), 13333);  // the window's proportions
        svg.accept();
        QCOMPARE(svg.result(), int(QDialog::Accepted));
        QCOMPARE(svg.exportSize().width, 20000);
    }

    // Copy puts the graph on the clipboard as an image and as SVG.
    void copyPutsImageAndSvgOnTheClipboard() {
        Environment env;
        QVERIFY(env.view && QTest::qWaitForWindowExposed(env.view.get()));
        QtPlatformServices platform;
        env.view->setClipboard([&platform](const QImage& image, const QByteArray& svg) {
            platform.setClipboardGraph(image, svg);
        });
        QVERIFY(env.view->copyToClipboard());
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);
        QVERIFY(data->hasImage());
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QCOMPARE(image.size(), QSize(300, 200));
        const QImage shown = env.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), shown);
        QVERIFY(data->hasFormat(QStringLiteral("image/svg+xml")));
        const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
        QVERIFY(svg.contains("<svg"));
        QVERIFY(svgTexts(svg).contains(QStringLiteral("Current (A)")));
        // Without a clipboard seam nothing is copied.
        env.view->setClipboard({});
        QVERIFY(!env.view->copyToClipboard());
    }

    // A page of 150 dpi: the header line under the title and date, the graph
    // with the window's 3:2 ratio in the band between, the footer line above
    // the program's line; nothing of the graph outside its place.
    void pageHasItsBandsAndTheGraphBetween() {
        Environment env(QSize(600, 400));
        QVERIFY(env.view && QTest::qWaitForWindowExposed(env.view.get()));
        env.doc->graph().image.frame_color = {255, 255, 0};  // yellow: easy to find
        const int dpi = 150;
        QImage page(QSize(8 * dpi, 11 * dpi), QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        page.fill(Qt::white);
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
        QPainter painter(&page);
        const GraphPageResult result =
            printGraphPage(painter, page.rect(), *env.view, QStringLiteral("cell : Graph"), when);
        painter.end();
        QVERIFY(result.printed);
        QVERIFY(result.paint.drawn && result.paint.valid);

        // The logical page: 8 x 11 inches at 96 ppi, three quarters.
        const GraphPageLayout& l = result.layout;
        QCOMPARE(l.page, QSizeF(576, 792));
        QCOMPARE(l.scale, 150.0 / 72);
        QVERIFY(l.charWidth > 1 && l.lineHeight > l.charWidth);

        // The graph fills the band's width with the window's ratio.
        const QRectF area = l.graphArea();
        const QRect graph = result.graphRect;
        QVERIFY(area.contains(QRectF(graph)));
        QVERIFY(graph.width() >= area.width() - 1);
        QVERIFY(std::abs(graph.width() / double(graph.height()) - 1.5) < 0.01);
        // The view's record keeps the window's size.
        QCOMPARE(env.doc->graph().image.width_px, 600.0);
        QCOMPARE(env.doc->graph().image.height_px, 400.0);

        // Frame colour only inside the graph's place (device pixels).
        const QRectF device(graph.left() * l.scale, graph.top() * l.scale, graph.width() * l.scale,
                            graph.height() * l.scale);
        QCOMPARE(pixel(page, device.topLeft() + QPointF(3, 3)), QColor(255, 255, 0));
        QCOMPARE(pixel(page, device.bottomRight() - QPointF(3, 3)), QColor(255, 255, 0));
        int strays = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixelColor(x, y) == QColor(255, 255, 0) &&
                    !device.adjusted(-1, -1, 1, 1).contains(QPointF(x, y)))
                    ++strays;
        QCOMPARE(strays, 0);

        // The black lines under the header and over the footer, between the
        // margins, and none beyond them.
        const QRectF header = l.headerBand();
        const QRectF footer = l.footerBand();
        for (qreal y : {header.bottom(), footer.top()}) {
            const int row = qRound(y * l.scale);
            QCOMPARE(pixel(page, QPointF((header.left() + 2) * l.scale, row)), QColor(Qt::black));
            QCOMPARE(pixel(page, QPointF((header.right() - 2) * l.scale, row)), QColor(Qt::black));
            QCOMPARE(pixel(page, QPointF((header.left() - 2) * l.scale, row)), QColor(Qt::white));
            QCOMPARE(pixel(page, QPointF((header.right() + 2) * l.scale, row)), QColor(Qt::white));
        }
        QVERIFY(header.bottom() + l.lineHeight <= graph.top() + 0.5);
        QVERIFY(graph.bottom() + l.lineHeight <= footer.top() + 0.5);
    }

    // The texts of the page and where they stand: the title at the left and
    // the date at the right on the header's bottom line, the program's line
    // right-aligned on the footer's top line.
    void pageCarriesTitleDateAndFooter() {
        Environment env(QSize(600, 400));
        QVERIFY(env.view && QTest::qWaitForWindowExposed(env.view.get()));
        const int dpi = 300;
        TextRecorder recorder(QSize(8 * dpi, 11 * dpi), dpi);
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
        QPainter painter(&recorder);
        const GraphPageResult result =
            printGraphPage(painter, QRect(0, 0, 8 * dpi, 11 * dpi), *env.view,
                           graphWindowTitle(env.view.get()), when);
        painter.end();
        QVERIFY(result.printed);
        const GraphPageLayout& l = result.layout;

        const TextRecorder::Text* title = recorder.find(QStringLiteral("cell : Graph"));
        const TextRecorder::Text* date = recorder.find(QStringLiteral("05/03/24 - 14:07:09"));
        const TextRecorder::Text* footer = recorder.find(
            QStringLiteral("Generated by Junctiometer - Current-Voltage Characteristic Analysis "
                           "Software - https://junctiometer.org"));
        QVERIFY(title && date && footer);
        const qreal s = l.scale;
        const QRectF header = l.headerBand();
        const QRectF band = l.footerBand();
        // Baselines inside the right line of their band.
        for (const TextRecorder::Text* t : {title, date})
            QVERIFY(t->at.y() > (header.bottom() - l.lineHeight) * s &&
                    t->at.y() <= header.bottom() * s);
        QVERIFY(footer->at.y() > band.top() * s &&
                footer->at.y() <= (band.top() + l.lineHeight) * s);
        // Title at the left margin, date and footer ending at the right one.
        const QFontMetricsF metrics(l.font, &recorder);
        auto right = [&](const TextRecorder::Text* t) {
            return t->at.x() + metrics.horizontalAdvance(t->text) * s;
        };
        QVERIFY(std::abs(title->at.x() - header.left() * s) < 2 * s);
        QVERIFY(std::abs(right(date) - header.right() * s) < 2 * s);
        QVERIFY(std::abs(footer->right() - band.right() * s) < 2 * s);
        // The graph's own texts were drawn too (axis labels), inside its place.
        QVERIFY(recorder.texts().size() > 3);
    }

    // On a narrow page the program's line is drawn whole between the
    // margins (smaller when it must be), and a text annotation keeps its size
    // relative to the plot, as in the window.
    void footerIsWholeAndAnnotationsKeepTheirSizeOnANarrowPage() {
        Environment env(QSize(600, 400));
        QVERIFY(env.view && QTest::qWaitForWindowExposed(env.view.get()));
        plot_t& plot = env.doc->graph().image;
        const int note = addTextAnnotation(plot, u"Note", QPoint(240, 160), QSize(60, 40));
        QVERIFY(note >= 0);
        plot.texts[note].font.size = 12;
        env.view->attach();  // builds the new text's font
        const int dpi = 100;
        TextRecorder recorder(QSize(6 * dpi, 11 * dpi), dpi);
        QPainter painter(&recorder);
        const GraphPageResult result = printGraphPage(
            painter, QRect(0, 0, 6 * dpi, 11 * dpi), *env.view, QStringLiteral("cell : Graph"),
            QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        painter.end();
        QVERIFY(result.printed);
        const GraphPageLayout& l = result.layout;
        const qreal s = l.scale;
        const QRectF band = l.footerBand();
        const TextRecorder::Text* footer = recorder.find(graphPageFooterText());
        QVERIFY(footer);
        QVERIFY(footer->at.x() >= band.left() * s - 1);
        QVERIFY(footer->right() <= band.right() * s + 2);
        QVERIFY(std::abs(footer->right() - band.right() * s) < 2 * s);

        // Annotations are drawn a character at a time.
        const TextRecorder::Text* text = recorder.find(QStringLiteral("N"));
        QVERIFY(text);
        const qreal onScreen = QFontMetricsF(text->font).height() / 400.0;
        const qreal onPaper =
            QFontMetricsF(text->font).height() * text->scale / (result.graphRect.height() * s);
        QVERIFY2(std::abs(onPaper / onScreen - 1) < 0.05,
                 qPrintable(QStringLiteral("%1 vs %2").arg(onPaper).arg(onScreen)));
    }

    void pageNeedsAReadableResolution() {
        Environment env;
        QVERIFY(env.view);
        TextRecorder recorder(QSize(100, 100), 0);
        QPainter painter(&recorder);
        const GraphPageResult result =
            printGraphPage(painter, QRect(0, 0, 100, 100), *env.view, QString(), QDateTime());
        painter.end();
        QVERIFY(!result.printed);
        QVERIFY(recorder.texts().empty());
    }

    void graphKeepsTheWindowRatioInsideItsPlace() {
        const struct {
            double w, h;
            QSize area, expected;
        } cases[] = {
            {600, 400, QSize(500, 700), QSize(500, 333)},   // wide window, tall place
            {400, 600, QSize(500, 700), QSize(466, 700)},   // tall window, tall place
            {600, 500, QSize(1000, 700), QSize(840, 700)},  // wide window, wider place
            {300, 600, QSize(200, 700), QSize(200, 400)},   // tall window, narrow place
            {0, 0, QSize(500, 700), QSize(500, 700)},       // never drawn: the place
        };
        for (const auto& c : cases) QCOMPARE(fitGraphSize(c.w, c.h, c.area), c.expected);
    }

    // Print: the standard dialog for page 1 to 1 while the document is marked
    // as printing; OK prints the page, Cancel nothing.
    void printDialogPrintsOnePage() {
        Environment env(QSize(600, 400));
        QVERIFY(env.view && QTest::qWaitForWindowExposed(env.view.get()));
        QTemporaryDir dir;
        for (bool accept : {false, true}) {
            const QString path = dir.filePath(accept ? "ok.pdf" : "cancel.pdf");
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            int printing = -1;
            int minPage = 0, maxPage = 0;
            onNextDialog<QPrintDialog>([&](QPrintDialog* d) {
                printing = env.doc->printing;
                minPage = d->minPage();
                maxPage = d->maxPage();
                if (accept)
                    d->accept();
                else
                    d->reject();
            });
            const bool printed = printGraph(*env.view, printer, nullptr);
            QCOMPARE(printed, accept);
            QCOMPARE(printing, 1);
            QCOMPARE(minPage, 1);
            QCOMPARE(maxPage, 1);
            QCOMPARE(env.doc->printing, 0);
            QCOMPARE(QFileInfo(path).size() > 0, accept);
        }
    }

    void previewShowsThePageWhileMarkedAsPrinting() {
        Environment env(QSize(600, 400));
        QVERIFY(env.view && QTest::qWaitForWindowExposed(env.view.get()));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        int printing = -1;
        int pages = -1;
        onNextDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
            printing = env.doc->printing;
            if (auto* preview = d->findChild<QPrintPreviewWidget*>()) pages = preview->pageCount();
            d->reject();
        });
        printPreviewGraph(*env.view, printer, nullptr);
        QCOMPARE(printing, 1);
        QCOMPARE(pages, 1);
        QCOMPARE(env.doc->printing, 0);
    }
};

QTEST_MAIN(GraphExportPrintTest)
#include "graph_export_print_test.moc"
