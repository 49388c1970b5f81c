// The plot surface on QPainter: pens and dashes, brushes, the box conventions
// of rectangles, ellipses and fills, text placement and rotation, metrics,
// fonts by face with fallback, and the devices it draws on.

#include "platform/qt_plot_surface.h"

#include <QFile>
#include <QFontInfo>
#include <QPdfWriter>
#include <QPixmap>
#ifdef JM_HAVE_PRINT_SUPPORT
#include <QPrinter>
#endif
#include <QSvgGenerator>

#include "libplot/tests/pl_recording_surface.h"
#include "platform/tests/qt_test_support.h"
#include "tests/support/test_support.h"

namespace {

using qttest::inkBox;
using qttest::inkCount;
using qttest::whiteImage;

// Colours in pl_color form; the pixel checks compare against the same components through qRgb, so
// green is 128, not 255.
constexpr pl_color kRed{255, 0, 0};
constexpr pl_color kGreen{0, 128, 0};
constexpr pl_color kBlack{0, 0, 0};

// A Tahoma request of |height| pixels; when Tahoma is missing, Qt substitutes a face. The
// escapement turns the text: 900 upwards, 2700 downwards.
pl_font_request sans(int height, int escapement = 0) {
    pl_font_request r;
    r.face = u"Tahoma";
    r.height = height;
    r.escapement = escapement;
    return r;
}

class SurfaceTest : public qttest::GuiTest {
protected:
    // Runs `draw` on a surface over a fresh white image and returns the image.
    template <typename F>
    QImage paint(int w, int h, F draw) {
        QImage image = whiteImage(w, h);
        QPainter painter(&image);
        // The logical size equals the image's, so the painter needs no transform.
        QtPlotSurface surface(painter, w, h);
        draw(surface);
        // Lines since the last move_to are drawn only by flush or the next surface call, so
        // without this the last polyline of a drawing would never reach the image.
        surface.flush();
        painter.end();
        return image;
    }
};

TEST_F(SurfaceTest, PensDrawTheFiveDashStyles) {
    struct Case {
        pl_dash dash;
        int min, max;  // red pixels along a 200-pixel line
    };
    // Loose bounds: a solid line from x 0 to 199 covers all 200 pixels, and each dashed style's
    // gaps bring it lower by different amounts.
    const Case cases[] = {
        {pl_dash::solid, 200, 201},   {pl_dash::dash, 100, 190},        {pl_dash::dot, 60, 140},
        {pl_dash::dash_dot, 80, 180}, {pl_dash::dash_dot_dot, 70, 170},
    };
    QList<QImage> images;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dash));
        const QImage image = paint(220, 10, [&](QtPlotSurface& s) {
            // An ASSERT in the lambda only leaves the lambda, so the painter still ends properly
            // while the failure is recorded.
            ASSERT_TRUE(s.select_pen({c.dash, 1, kRed}));
            s.move_to(0, 5);
            s.line_to(199, 5);
        });
        int red = 0;
        for (int x = 0; x < 220; ++x) red += image.pixel(x, 5) == qRgb(255, 0, 0) ? 1 : 0;
        EXPECT_GE(red, c.min);
        EXPECT_LE(red, c.max);
        // No ink above row 5: a pen of width 1 stays on its row.
        EXPECT_EQ(inkCount(image, QRect(0, 0, 220, 5)), 0);  // one pixel wide
        images << image;
    }
    // Each style must differ from the one before it, so neighbouring styles do not end up with the
    // same Qt pattern.
    for (int i = 1; i < images.size(); ++i) EXPECT_NE(images[i], images[i - 1]) << i;
}

TEST_F(SurfaceTest, ConsecutiveLinesJoinIntoOnePathAndWidePensAreWide) {
    const QImage image = paint(60, 60, [](QtPlotSurface& s) {
        s.select_pen({pl_dash::solid, 5, kGreen});
        s.move_to(10, 10);
        s.line_to(50, 10);
        s.line_to(50, 50);
    });
    // A 5-pixel pen reaches 2 pixels to either side of the y = 10 segment (rows 8 and 12) and of
    // the x = 50 segment (column 52). The inside of the corner stays white, so the polyline is not
    // closed or filled.
    EXPECT_EQ(image.pixel(30, 8), qRgb(0, 128, 0));
    EXPECT_EQ(image.pixel(30, 12), qRgb(0, 128, 0));
    EXPECT_EQ(image.pixel(52, 30), qRgb(0, 128, 0));
    EXPECT_EQ(image.pixel(30, 30), qRgb(255, 255, 255));
}

TEST_F(SurfaceTest, RectanglesAndFillsCoverTheirBoxWithoutItsLastRowAndColumn) {
    const QImage image = paint(60, 60, [](QtPlotSurface& s) {
        s.select_pen({pl_dash::solid, 1, kBlack});
        // A first field of true gives a hollow brush, so its colour does not matter; the next
        // brush is solid green.
        s.select_brush({true, {}});
        s.rectangle(10, 10, 20, 20);
        s.select_brush({false, kGreen});
        s.rectangle(30, 10, 40, 20);
        s.fill_rect(10, 30, 20, 40, kRed);
    });
    // The box 10..20 is drawn on pixels 10..19: right and bottom are exclusive, as the white pixel
    // at (20, 20) shows.
    for (QPoint p : {QPoint(10, 10), QPoint(19, 10), QPoint(10, 19), QPoint(19, 19)})
        EXPECT_EQ(image.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(15, 15), qRgb(255, 255, 255));  // hollow
    EXPECT_EQ(image.pixel(35, 15), qRgb(0, 128, 0));      // solid brush inside
    EXPECT_EQ(image.pixel(39, 19), qRgb(0, 0, 0));
    // fill_rect uses its own colour instead of the brush, draws no outline (its corner is red, not
    // black), and also leaves out the last column and row.
    EXPECT_EQ(image.pixel(10, 30), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(19, 39), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(20, 39), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(19, 40), qRgb(255, 255, 255));
}

TEST_F(SurfaceTest, EllipsesAndPolygonsAreFilledWithTheBrush) {
    const QImage image = paint(80, 40, [](QtPlotSurface& s) {
        s.select_pen({pl_dash::solid, 1, kBlack});
        s.select_brush({false, kGreen});
        // The outline passes through the middle of the left edge at (0, 15); the box's corner (1,
        // 1) lies outside the curve.
        s.ellipse(0, 0, 30, 30);
        // The apex is at the top (55, 0): (55, 20) lies inside, and (42, 5) lies left of the
        // rising left edge.
        const pl_ipoint triangle[3] = {{40, 30}, {70, 30}, {55, 0}};
        s.polygon(triangle, 3);
    });
    EXPECT_EQ(image.pixel(15, 15), qRgb(0, 128, 0));
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));  // outside the ellipse
    EXPECT_EQ(image.pixel(0, 15), qRgb(0, 0, 0));       // its outline
    EXPECT_EQ(image.pixel(55, 20), qRgb(0, 128, 0));
    EXPECT_EQ(image.pixel(42, 5), qRgb(255, 255, 255));
}

TEST_F(SurfaceTest, TextIsPlacedInItsBoxByTheAlignment) {
    struct Case {
        unsigned align;
        bool nearLeft, nearRight, nearTop, nearBottom;
    };
    const QRect box(20, 20, 160, 60);
    const Case cases[] = {
        {PL_ALIGN_LEFT | PL_ALIGN_TOP, true, false, true, false},
        {PL_ALIGN_RIGHT | PL_ALIGN_BOTTOM, false, true, false, true},
        {PL_ALIGN_CENTER | PL_ALIGN_VCENTER, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        const QImage image = paint(200, 100, [&](QtPlotSurface& s) {
            const pl_font_ref font = s.create_font(sans(-13));
            ASSERT_TRUE(s.select_font(*font));
            s.set_text_color(kRed);
            // QRect(20, 20, 160, 60) has right 179 and bottom 79, so the surface gets 180 and 80
            // as its exclusive edges.
            s.draw_text_in_box(u"Voltage", box.left(), box.top(), box.right() + 1, box.bottom() + 1,
                               c.align);
        });
        const QRect ink = inkBox(image);
        ASSERT_FALSE(ink.isNull());
        EXPECT_TRUE(box.contains(ink));
        EXPECT_EQ(ink.left() - box.left() < 4, c.nearLeft);
        EXPECT_EQ(box.right() - ink.right() < 4, c.nearRight);
        // Text counts as touching an edge within 4 pixels across and 6 up or down; the larger
        // vertical margin leaves room for the font's space above and below the glyphs.
        EXPECT_EQ(ink.top() - box.top() < 6, c.nearTop);
        EXPECT_EQ(box.bottom() - ink.bottom() < 6, c.nearBottom);
        if (!c.nearLeft && !c.nearRight) {
            // QRect's centre rounds down: for this box it is (99, 49), and centred ink must lie
            // within 3 and 4 pixels of it.
            EXPECT_NEAR(ink.center().x(), box.center().x(), 3);
            EXPECT_NEAR(ink.center().y(), box.center().y(), 4);
        }
        // The text colour is the one set.
        int red = 0;
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 100) ++red;
        EXPECT_GT(red, 10);
    }
}

TEST_F(SurfaceTest, TurnedFontsDrawAlongTheirDirectionFromThePoint) {
    struct Case {
        int escapement;
        bool upwards;
    };
    // Each case draws "Current" from (100, 100): turned up, turned down, and not turned.
    for (const Case c : {Case{900, true}, Case{2700, false}, Case{0, false}}) {
        SCOPED_TRACE(c.escapement);
        const QImage image = paint(200, 200, [&](QtPlotSurface& s) {
            const pl_font_ref font = s.create_font(sans(-16, c.escapement));
            ASSERT_TRUE(s.select_font(*font));
            s.set_text_color(kBlack);
            s.draw_text_at(100, 100, u"Current");
        });
        const QRect ink = inkBox(image);
        ASSERT_FALSE(ink.isNull());
        if (c.escapement == 0) {
            EXPECT_GT(ink.width(), ink.height());
            // Unturned text starts at the point and hangs below it, because the point is the
            // text's top-left corner.
            EXPECT_GE(ink.left(), 99);
            EXPECT_GE(ink.top(), 99);
        } else if (c.upwards) {
            EXPECT_GT(ink.height(), 2 * ink.width());
            EXPECT_LE(ink.bottom(), 101);  // text runs up from the point
            EXPECT_GE(ink.left(), 99);     // its top faces left: the cell lies right
        } else {
            EXPECT_GT(ink.height(), 2 * ink.width());
            // Turned down, the text runs down from the point with its top facing right, so it lies
            // left of x 100.
            EXPECT_GE(ink.top(), 99);
            EXPECT_LE(ink.right(), 101);
        }
    }
}

TEST_F(SurfaceTest, MetricsComeFromTheSelectedFont) {
    QImage image = whiteImage(10, 10);
    QPainter painter(&image);
    // Only metrics are asked for, so the tiny image is never drawn on.
    QtPlotSurface s(painter, 10, 10);
    const pl_font_ref small = s.create_font(sans(-11));
    const pl_font_ref large = s.create_font(sans(-22));
    pl_font_request italic = sans(-22);
    italic.italic = true;
    const pl_font_ref slanted = s.create_font(italic);

    ASSERT_TRUE(s.select_font(*small));
    const pl_extent a = s.text_extent(u"WWW");
    const pl_extent b = s.text_extent(u"iii");
    EXPECT_GT(a.cx, b.cx);
    // The height of an extent comes from the font, not from the characters, so both strings share
    // it.
    EXPECT_EQ(a.cy, b.cy);
    // For one character, the advance equals the width its extent reports.
    EXPECT_EQ(s.char_width(u"W").advance, s.text_extent(u"W").cx);
    ASSERT_TRUE(s.select_font(*large));
    EXPECT_GT(s.text_extent(u"WWW").cx, a.cx);
    EXPECT_GT(s.text_extent(u"W").cy, a.cy);
    ASSERT_TRUE(s.select_font(*slanted));
    // The slanted font's overhang only has to be non-negative.
    EXPECT_GE(s.char_width(u"f").overhang, 0);
    EXPECT_GT(s.char_width(u"\U0001D400").advance, 0);  // a surrogate pair is one character
}

TEST_F(SurfaceTest, FontsFallBackByFaceAndStayWithinTheLimit) {
    pl_font_request missing = sans(-13);
    missing.face = u"No Such Face Here";
    const QFont fallback = QtPlotFont::fontFor(missing);
    // QFontInfo reports the face that is actually used; a positive pixel size shows that a
    // substitute was found.
    EXPECT_GT(QFontInfo(fallback).pixelSize(), 0);
    // A height of -100000 is clamped to PL_FONT_PIXELS_MAX, and a height of 0 gives 16 pixels.
    EXPECT_EQ(QtPlotFont::fontFor(sans(-100000)).pixelSize(), PL_FONT_PIXELS_MAX);
    EXPECT_EQ(QtPlotFont::fontFor(sans(0)).pixelSize(), 16);
    pl_font_request bold = sans(-13);
    bold.weight = 700;
    bold.underline = true;
    EXPECT_TRUE(QtPlotFont::fontFor(bold).bold());
    EXPECT_TRUE(QtPlotFont::fontFor(bold).underline());

    // A missing face still draws text.
    const QImage image = paint(100, 30, [&](QtPlotSurface& s) {
        const pl_font_ref font = s.create_font(missing);
        ASSERT_TRUE(s.select_font(*font));
        s.draw_text_at(2, 2, u"Text");
    });
    EXPECT_GT(inkCount(image, image.rect()), 10);
}

TEST_F(SurfaceTest, FontObjectsOfOtherSurfacesCanBeSelected) {
    pltest::RecordingSurface other;
    // The font object comes from a recording surface, not from a QtPlotSurface, and select_font
    // must still accept it and draw with it.
    const pl_font_ref foreign = other.create_font(sans(-13));
    const QImage image = paint(100, 30, [&](QtPlotSurface& s) {
        ASSERT_TRUE(s.select_font(*foreign));
        s.draw_text_at(2, 2, u"Text");
    });
    EXPECT_GT(inkCount(image, image.rect()), 10);
}

// The same drawing on each device the program paints on.
void drawSample(QPainter& painter, int w, int h) {
    QtPlotSurface s(painter, w, h);
    // The fill gives a white background on devices whose contents start undefined, such as a new
    // QPixmap.
    s.fill_rect(0, 0, w, h, {255, 255, 255});
    // A dashed pen, so the SVG output has to carry a dash array.
    s.select_pen({pl_dash::dash, 2, kRed});
    s.move_to(10, 10);
    s.line_to(190, 90);
    s.line_to(190, 10);
    const pl_font_ref font = s.create_font(sans(-13));
    // The result is not checked here; the font tests above cover select_font.
    s.select_font(*font);
    s.set_text_color(kBlack);
    // Drawing the text first draws the pending polyline. The surface is destroyed at the end of
    // this function, before the caller's painter ends.
    s.draw_text_in_box(u"Voltage (V)", 0, 80, 200, 100, PL_ALIGN_CENTER | PL_ALIGN_TOP);
}

TEST_F(SurfaceTest, DrawsOnPixmapsSvgPdfAndPrinters) {
    jmtest::TempDir dir;

    QPixmap pixmap(200, 100);
    {
        QPainter painter(&pixmap);
        drawSample(painter, 200, 100);
    }
    EXPECT_GT(inkCount(pixmap.toImage(), QRect(0, 0, 200, 100)), 100);

    const QString svgPath = QString::fromStdString(dir.file("g.svg").string());
    {
        QSvgGenerator svg;
        // The file name, size and view box all have to be set before painting begins.
        svg.setFileName(svgPath);
        svg.setSize(QSize(200, 100));
        svg.setViewBox(QRect(0, 0, 200, 100));
        QPainter painter(&svg);
        drawSample(painter, 200, 100);
    }
    const std::string svg = jmtest::readFile(dir.file("g.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Voltage (V)"), std::string::npos);  // text stays text
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);

    const QString pdfPath = QString::fromStdString(dir.file("g.pdf").string());
    {
        QPdfWriter pdf(pdfPath);
        QPainter painter(&pdf);
        drawSample(painter, 200, 100);
    }
    EXPECT_EQ(jmtest::readFile(dir.file("g.pdf")).rfind("%PDF-", 0), 0u);

#ifdef JM_HAVE_PRINT_SUPPORT
    const QString printed = QString::fromStdString(dir.file("p.pdf").string());
    {
        // Only a PDF of more than 500 bytes is checked for; the printer's page layout is not.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        QPainter painter(&printer);
        drawSample(painter, 200, 100);
    }
    EXPECT_GT(jmtest::readFile(dir.file("p.pdf")).size(), 500u);
#endif
}

}  // namespace
