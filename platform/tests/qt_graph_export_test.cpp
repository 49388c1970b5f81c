// Graphs drawn to images and files: the new-document graph, a characteristic,
// a logarithmic graph with absolute values, checked by structure and colours
// at chosen pixels; the bitmap, PNG, SVG and PDF files and their failures.

#include "platform/graph_export.h"

#include <QFile>
#include <QImage>
#include <cmath>
#include <cstring>
#include <random>

#include "core/document_host.h"
#include "core/document.h"
#include "libmath/ml_number.h"
#include "platform/bitmap_export.h"
#include "platform/tests/qt_test_support.h"
#include "tests/support/test_support.h"

namespace {

using qttest::inkBox;
using qttest::inkCount;
using qttest::whiteImage;

const QRgb kGrid = qRgb(203, 203, 190);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// Whether a pixel within `reach` of (x, y) has the colour.
bool near(const QImage& image, int x, int y, QRgb color, int reach = 1) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (image.valid(x + dx, y + dy) && image.pixel(x + dx, y + dy) == color) return true;
    return false;
}

QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

class GraphTest : public qttest::GuiTest {
protected:
    void SetUp() override {
        qttest::GuiTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(doc.onNewDocument());
    }
    pl_graph& graph() { return doc.graph(); }
    plot_t& p() { return doc.graph().image; }
    QImage draw(int w = 800, int h = 600) {
        QImage image = whiteImage(w, h);
        QPainter painter(&image);
        drawing = drawGraph(graph(), painter, w, h);
        painter.end();
        return image;
    }
    // Fills a column pair with I = slope · V over the document's 51 voltages
    // from -1 to 1 V.
    void fill(vector_t& v, vector_t& i, double slope) {
        for (int k = 0; k < v.count; ++k) {
            v.values[k] = -1 + 2.0 * k / (v.count - 1);
            i.values[k] = slope * v.values[k];
            v.masks[k] = i.masks[k] = 0;
        }
        v.status = i.status = 0;
    }
    // Pixel of a value on the bottom and left axes (linear).
    int xPx(double v) const {
        const pl_axis& a = doc.graph().image.axes[PL_AXIS_BOTTOM];
        return left + static_cast<int>(std::ceil((v - a.min) * width / (a.max - a.min)));
    }
    int yPx(double v) const {
        const pl_axis& a = doc.graph().image.axes[PL_AXIS_LEFT];
        return top + height - static_cast<int>(std::ceil((v - a.min) * height / (a.max - a.min)));
    }

    BasicDocumentHost host;
    Document doc{host};
    GraphDrawing drawing;
    // The default plot area 0.14..0.86 of 800 × 600 pixels, as the drawing
    // computes it (⌈0.14 · 800⌉ is 113 in floating point).
    const int left = static_cast<int>(std::ceil(0.14 * 800));
    const int top = static_cast<int>(std::ceil(0.14 * 600));
    const int width = static_cast<int>(std::ceil((0.86 - 0.14) * 800));
    const int height = static_cast<int>(std::ceil((0.86 - 0.14) * 600));
};

TEST_F(GraphTest, NewDocumentGraphHasItsAxesGridReferenceLinesLegendAndTitles) {
    const QImage image = draw();
    ASSERT_TRUE(drawing.complete) << drawing.message.toStdString();
    const int right = left + width, bottom = top + height;

    EXPECT_EQ(image.pixel(5, 5), kWhite);                              // frame
    EXPECT_EQ(image.pixel(left + 60, top + 130), kWhite);              // plot area
    EXPECT_TRUE(near(image, (left + right) / 2 + 30, bottom, kGrid));  // axis lines
    EXPECT_TRUE(near(image, left, (top + bottom) / 2 + 30, kGrid));
    EXPECT_TRUE(near(image, right, (top + bottom) / 2 + 30, kGrid));
    EXPECT_TRUE(near(image, left + width / 5, top + 20, kGrid));  // a major grid line
    // V = 0 and I = 0: reference lines 2 pixels wide across the plot area.
    EXPECT_TRUE(near(image, xPx(0), top + 60, kGrid));
    EXPECT_TRUE(near(image, xPx(0) + 1, top + 60, kGrid));
    EXPECT_TRUE(near(image, left + 70, yPx(0), kGrid));
    // The data curve's legend: its blue square and its text right of it.
    const pl_rect& entry = p().legend_entry_px[0];
    const int middle = (entry.top + entry.bottom + 1) / 2;
    EXPECT_TRUE(near(image, entry.left + 5, middle, kBlue));
    EXPECT_GT(inkCount(image, QRect(entry.left + 17, entry.top, 30, entry.bottom - entry.top)), 10);
    // Tick labels below and left of the plot area.
    EXPECT_GT(inkCount(image, QRect(left - 20, bottom + 3, 40, 20)), 10);
    EXPECT_GT(inkCount(image, QRect(left - 60, top - 10, 56, 20)), 10);
    // Axis titles: "Voltage (V)" across, "Current (A)" reading upwards.
    const QRect across = inkBox(image.copy(300, bottom + 30, 200, 600 - bottom - 30));
    ASSERT_FALSE(across.isNull());
    EXPECT_GT(across.width(), 3 * across.height());
    const QRect upwards = inkBox(image.copy(0, top + 60, 40, height - 120));
    ASSERT_FALSE(upwards.isNull());
    EXPECT_GT(upwards.height(), 3 * upwards.width());
    // No title: the default graph does not show it.
    EXPECT_EQ(inkCount(image, QRect(0, 0, 800, top - 20)), 0);
}

TEST_F(GraphTest, CurvesAreDrawnInTheirColoursWithGapsAtMaskedPoints) {
    doc_data_t& d = *doc.data();
    fill(d.data[0], d.data[1], -0.0005);
    fill(d.fit[0], d.fit[1], 0.0008);
    ASSERT_EQ(pl_curve_add(&graph(), &d.fit[0], &d.fit[1]), 1);  // red, 2 pixels wide
    d.fit[1].masks[40] = ML_MASK_MASKED;                         // V = 0.6
    const QImage image = draw();
    ASSERT_TRUE(drawing.complete) << drawing.message.toStdString();

    for (double v : {-0.8, -0.2, 0.2, 0.52}) {  // data points lie 0.04 V apart
        SCOPED_TRACE(v);
        EXPECT_TRUE(near(image, xPx(v), yPx(0.0008 * v), kRed, 2));
        EXPECT_TRUE(near(image, xPx(v), yPx(-0.0005 * v), kBlue, 2));
    }
    // The segments into and out of the masked point are missing.
    EXPECT_FALSE(near(image, xPx(0.59), yPx(0.0008 * 0.59), kRed, 1));
    EXPECT_FALSE(near(image, xPx(0.61), yPx(0.0008 * 0.61), kRed, 1));
    EXPECT_TRUE(near(image, xPx(0.7), yPx(0.0008 * 0.7), kRed, 2));
    // Two legend entries, the second in the fit's colour with its line sample.
    const pl_rect& second = p().legend_entry_px[1];
    EXPECT_GT(second.top, p().legend_entry_px[0].top);
    EXPECT_TRUE(near(image, second.left + 4, (second.top + second.bottom + 1) / 2, kRed, 1));
}

TEST_F(GraphTest, LogarithmicAxisShowsAbsoluteCurrents) {
    doc_data_t& d = *doc.data();
    fill(d.data[0], d.data[1], 0);
    for (int k = 0; k < d.data[1].count; ++k) d.data[1].values[k] = -1e-3;
    pl_axis& y = p().axes[PL_AXIS_LEFT];
    y.scale = PL_SCALE_LOG;
    y.min = 1e-4;
    y.max = 1e-2;
    QImage image = draw();
    ASSERT_TRUE(drawing.complete);
    EXPECT_FALSE(near(image, xPx(0.52), top + height / 2, kBlue, 3));  // negative: not shown

    y.absolute = 1;
    image = draw();
    // Decades -4..-2: 1e-3 lies half way up.
    EXPECT_TRUE(near(image, xPx(0.52), top + height / 2, kBlue, 2));
    EXPECT_EQ(y.major_divisions, 2);
}

TEST_F(GraphTest, DrawingRestoresTheGraphsSurfaceAndReportsAnIncompleteGraph) {
    const QImage image = draw(100, 80);  // a plot area below 128 × 96 pixels
    EXPECT_FALSE(drawing.complete);
    EXPECT_EQ(drawing.message, QStringLiteral("Invalid plot frame."));
    EXPECT_EQ(graph().run.surface, nullptr);
    EXPECT_EQ(graph().run.window, nullptr);
    EXPECT_EQ(image.width(), 100);

    // The next drawing starts afresh.
    draw();
    EXPECT_TRUE(drawing.complete);
}

// ---------------------------------------------------------------------------
// Files

TEST_F(GraphTest, BitmapExportWrites32BitsPerPixelBottomUp) {
    jmtest::TempDir dir;
    const auto file = dir.file("g.bmp");
    const GraphExport out = exportGraph(graph(), qpath(file), 300, 200);
    ASSERT_TRUE(out.written) << out.failure.toStdString();
    const std::string bytes = jmtest::readFile(file);
    ASSERT_EQ(bytes.size(), 240054u);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(u32(2), 240054u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 300u);
    EXPECT_EQ(u32(22), 200u);
    EXPECT_EQ(u16(26), 1);
    EXPECT_EQ(u16(28), 32);
    EXPECT_EQ(u32(34), 240000u);
    EXPECT_EQ(u32(46), 0u);

    // The same pixels as the drawing, the last file row being the image's top.
    const QImage drawn = draw(300, 200);
    for (int y : {0, 57, 199}) {
        for (int x : {0, 33, 150, 299}) {
            const size_t at = 54 + (static_cast<size_t>(199 - y) * 300 + x) * 4;
            const QRgb c = drawn.pixel(x, y);
            EXPECT_EQ(static_cast<uint8_t>(bytes[at]), qBlue(c));
            EXPECT_EQ(static_cast<uint8_t>(bytes[at + 1]), qGreen(c));
            EXPECT_EQ(static_cast<uint8_t>(bytes[at + 2]), qRed(c));
            EXPECT_EQ(bytes[at + 3], 0);
        }
    }
    // Qt reads the file back as the same image.
    const QImage back(qpath(file));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), drawn);
}

TEST_F(GraphTest, PngSvgAndPdfFilesHoldTheGraph) {
    jmtest::TempDir dir;
    const GraphExport png = exportGraph(graph(), qpath(dir.file("g.png")), 640, 480);
    ASSERT_TRUE(png.written);
    const QImage image(qpath(dir.file("g.png")));
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), draw(640, 480));

    ASSERT_TRUE(exportGraph(graph(), qpath(dir.file("g.svg")), 640, 480).written);
    const std::string svg = jmtest::readFile(dir.file("g.svg"));
    EXPECT_NE(svg.find("viewBox=\"0 0 640 480\""), std::string::npos);
    EXPECT_NE(svg.find(">-0.6</text>"), std::string::npos);  // tick labels stay text
    EXPECT_NE(svg.find("</svg>"), std::string::npos);

    ASSERT_TRUE(exportGraph(graph(), qpath(dir.file("g.pdf")), 640, 480).written);
    const std::string pdf = jmtest::readFile(dir.file("g.pdf"));
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/MediaBox [0 0 480"), std::string::npos);  // 640 × 480 at 96 ppi
    EXPECT_NE(pdf.find(" 360"), std::string::npos);
}

TEST_F(GraphTest, ExportFailuresAreReported) {
    jmtest::TempDir dir;
    struct Case {
        std::string name;
        int w, h;
        const char* failure;
    };
    const Case cases[] = {
        {"missing/g.bmp", 300, 200, "Cannot open file."},
        {"missing/g.png", 300, 200, "Cannot open file."},
        {"missing/g.svg", 300, 200, "Cannot open file."},
        {"missing/g.pdf", 300, 200, "Cannot open file."},
        {"g.gif", 300, 200, "Unknown file type."},
        {"g.png", 0, 200, "Invalid plot frame."},
        {"g.png", 300, 40000, "Invalid plot frame."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GraphExport out = exportGraph(graph(), qpath(dir.file(c.name)), c.w, c.h);
        EXPECT_FALSE(out.written);
        EXPECT_EQ(out.failure.toStdString(), c.failure);
        EXPECT_EQ(graph().run.surface, nullptr);
    }
}

TEST_F(GraphTest, ImageBitmapsFollowTheStatusConvention) {
    jmtest::TempDir dir;
    QImage image = whiteImage(3, 2);
    image.setPixel(0, 0, qRgb(10, 20, 30));
    ml_status status{};
    status.code = 1;
    writeImageBitmap(image, qpath(dir.file("a.bmp")), status);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.bmp")));  // an error was pending

    status.code = 0;
    writeImageBitmap(QImage(), qpath(dir.file("a.bmp")), status);
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(ml_status_message(status), u"Cannot create bitmap.");

    status.code = 0;
    writeImageBitmap(image, qpath(dir.file("a.bmp")), status);
    ASSERT_EQ(status.code, 0);
    const std::string bytes = jmtest::readFile(dir.file("a.bmp"));
    ASSERT_EQ(bytes.size(), 54u + 3 * 2 * 4);
    // The top-left pixel is the first of the second (last) row in the file.
    EXPECT_EQ(bytes.substr(54 + 12, 4), std::string("\x1e\x14\x0a\x00", 4));
}

}  // namespace

namespace {

// Records of random bytes, with huge fonts, widths and sizes among them, are
// drawn on an image without failing or running away.
TEST_F(GraphTest, RecordsOfAnyBytesDrawOnAnImage) {
    std::mt19937 rng(11);
    doc_data_t& d = *doc.data();
    fill(d.data[0], d.data[1], 0.001);
    plot_t saved;
    std::memcpy(static_cast<void*>(&saved), &p(), sizeof saved);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::memcpy(static_cast<void*>(&p()), &saved, sizeof saved);
        uint8_t* bytes = pl_image_bytes(p());
        for (int k = 0; k < 200 + round * 100; ++k)
            bytes[rng() % PL_PLOT_SIZE] = static_cast<uint8_t>(rng());
        p().curve_count = 1;
        p().text_count = 16;
        for (pl_text& t : p().texts) {
            ml_u16_copy(t.text, PL_TEXT_LEN, std::u16string(200, u'W') + u"^-3");
            t.box = {0.1, 0.1, 0.2, 0.2};
            t.font.size = (round % 2) ? 100000 : 2000000000;
            t.font.orientation = round % 3 == 0 ? 9 : 0;
        }
        const QImage image = draw(320, 240);
        EXPECT_EQ(image.size(), QSize(320, 240));
        EXPECT_EQ(graph().run.surface, nullptr);
    }
}

}  // namespace
