#pragma once
// The plot library's drawing surface on a QPainter: a widget, a QImage, a
// QPrinter page, a QSvgGenerator or a QPdfWriter, whichever device the
// painter was begun on.
//
// The surface draws in logical pixels of `width` × `height` (the size libplot
// computes with); the caller maps them onto the device with the painter's
// transform (an image of that size needs none). Font heights are pixels of
// that logical space, computed by libplot from the screen's vertical pixels
// per inch. Fonts are found by face name; a face missing here falls back to
// what Qt substitutes (a sans-serif face, as the stored fonts are of the Swiss
// family). Shapes are drawn without antialiasing, as on the screen the graphs
// were designed for; text keeps the device's text antialiasing.
//
// A QGuiApplication must exist (fonts need it). The painter must stay active
// while the surface is used.

#include <QFont>
#include <QPainter>
#include <QPolygon>

#include "libplot/pl_surface.h"

// A font object built by QtPlotSurface: the QFont of a request.
class QtPlotFont : public pl_font_object {
public:
    explicit QtPlotFont(const pl_font_request& request);
    const QFont& font() const { return m_font; }

    // The QFont for a request: the face (Qt's substitute when missing), pixel
    // size |height| limited to 1..PL_FONT_PIXELS_MAX (16 for height 0), bold
    // for weight 700 and above, italic, underline, sans-serif hint.
    static QFont fontFor(const pl_font_request& request);

private:
    QFont m_font;
};

class QtPlotSurface : public pl_surface {
public:
    // `painter` must be active on its device. `width` and `height` are the
    // logical size in pixels; `screenPpiY` the screen's vertical pixels per
    // inch for font heights (96 when 0 or negative).
    QtPlotSurface(QPainter& painter, int width, int height, int screenPpiY = 96);
    ~QtPlotSurface() override;
    QtPlotSurface(const QtPlotSurface&) = delete;
    QtPlotSurface& operator=(const QtPlotSurface&) = delete;

    int device_width() const override { return m_width; }
    int device_height() const override { return m_height; }
    int pixels_per_inch_x() const override;
    int pixels_per_inch_y() const override;
    int screen_pixels_per_inch_y() const override { return m_screenPpi; }
    pl_font_ref create_font(const pl_font_request& request) override;

    bool select_pen(const pl_pen& pen) override;
    bool select_brush(const pl_brush& brush) override;
    bool select_font(const pl_font_object& font) override;
    void set_text_color(pl_color color) override;

    void move_to(int x, int y) override;
    void line_to(int x, int y) override;
    void polygon(const pl_ipoint* points, int count) override;
    void rectangle(int left, int top, int right, int bottom) override;
    void ellipse(int left, int top, int right, int bottom) override;
    void fill_rect(int left, int top, int right, int bottom, pl_color color) override;

    void draw_text_in_box(std::u16string_view text, int left, int top, int right, int bottom,
                          unsigned align) override;
    void draw_text_at(int x, int y, std::u16string_view text) override;
    pl_extent text_extent(std::u16string_view text) override;
    pl_char_width char_width(std::u16string_view character) override;

    // Draws the lines collected since the last move_to (consecutive line_to
    // calls are drawn as one polyline). Every other call does it first.
    void flush();

    // The logical pixels per inch to report (the device's when 0).
    void setResolution(int ppiX, int ppiY) {
        m_ppiX = ppiX;
        m_ppiY = ppiY;
    }

private:
    QPainter& m_painter;
    int m_width;
    int m_height;
    int m_screenPpi;
    int m_ppiX = 0;
    int m_ppiY = 0;
    QPen m_pen;
    QColor m_textColor = Qt::black;
    QFont m_font;
    int m_escapement = 0;
    QPoint m_at;
    QPolygon m_path;  // pending polyline: the current position and the points reached
};

// The screen's vertical logical pixels per inch (96 without a screen).
int screenPixelsPerInchY();
