/*
 * Puts the plot library's drawing surface and font objects on a QPainter. Pen, brush and font
 * choices are applied to the painter or kept in members; consecutive line_to calls gather into one
 * polyline that flush draws, and each other drawing or selection call flushes first, so strokes
 * keep their order. Text is drawn with the kept font and text colour between save and restore,
 * leaving the line pen in place. The destructor flushes, so a gathered polyline is drawn before
 * the surface goes away.
 */
#include "platform/qt_plot_surface.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

namespace {

QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Always opaque.
QColor toQColor(pl_color c) {
    return QColor(c.r, c.g, c.b);
}

Qt::PenStyle toQt(pl_dash dash) {
    switch (dash) {
        case pl_dash::dash:
            return Qt::DashLine;
        case pl_dash::dot:
            return Qt::DotLine;
        case pl_dash::dash_dot:
            return Qt::DashDotLine;
        case pl_dash::dash_dot_dot:
            return Qt::DashDotDotLine;
        case pl_dash::solid:
        default:
            // Any other dash value draws solid.
            return Qt::SolidLine;
    }
}

// A box (left, top, right, bottom) excluding its right column and bottom row,
// as the rectangle whose 1-pixel outline covers exactly those pixels (Qt's
// outline of a QRect covers one column and row more than the QRect).
QRect outlineRect(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // Box 10..20 gives width 9, whose outline covers columns 10 to 19; a box one pixel wide or
    // less gives width 0.
    return QRect(left, top, std::max(right - left - 1, 0), std::max(bottom - top - 1, 0));
}

}  // namespace

// ---------------------------------------------------------------------------
// Fonts

QFont QtPlotFont::fontFor(const pl_font_request& request) {
    QFont font(toQString(request.face));
    // Only a fallback hint for when the named face is not found.
    font.setStyleHint(QFont::SansSerif);
    // Height 0 means 16 pixels; a negative height counts by its size, -12 giving 12; the result is
    // clamped to 1..PL_FONT_PIXELS_MAX.
    const int height = request.height == 0 ? 16 : std::abs(request.height);
    font.setPixelSize(std::clamp(height, 1, static_cast<int>(PL_FONT_PIXELS_MAX)));
    // Weights of 700 and above are bold, all others normal.
    font.setWeight(request.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(request.italic);
    font.setUnderline(request.underline);
    font.setKerning(false);
    return font;
}

// The Qt font is built once per font object and reused by select_font.
QtPlotFont::QtPlotFont(const pl_font_request& request)
    : pl_font_object(request), m_font(fontFor(request)) {}

int screenPixelsPerInchY() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Rounds to nearest; without a GUI application or a primary screen, or with a
            // non-positive value, 96 is used.
            const int ppi = static_cast<int>(screen->logicalDotsPerInchY() + 0.5);
            if (ppi > 0) return ppi;
        }
    }
    return 96;
}

// ---------------------------------------------------------------------------
// Surface

QtPlotSurface::QtPlotSurface(QPainter& painter, int width, int height, int screenPpiY)
    : m_painter(painter),
      m_width(width),
      m_height(height),
      m_screenPpi(screenPpiY > 0 ? screenPpiY : 96) {
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_pen = QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    m_painter.setPen(m_pen);
    m_painter.setBrush(Qt::NoBrush);
}

QtPlotSurface::~QtPlotSurface() {
    flush();
}

int QtPlotSurface::pixels_per_inch_x() const {
    // A positive m_ppiX wins; otherwise the device's logical dpi, or 96 when there is no device or
    // it reports none.
    if (m_ppiX > 0) return m_ppiX;
    const QPaintDevice* d = m_painter.device();
    return d != nullptr && d->logicalDpiX() > 0 ? d->logicalDpiX() : 96;
}

int QtPlotSurface::pixels_per_inch_y() const {
    if (m_ppiY > 0) return m_ppiY;
    const QPaintDevice* d = m_painter.device();
    return d != nullptr && d->logicalDpiY() > 0 ? d->logicalDpiY() : 96;
}

pl_font_ref QtPlotSurface::create_font(const pl_font_request& request) {
    return std::make_shared<QtPlotFont>(request);
}

bool QtPlotSurface::select_pen(const pl_pen& pen) {
    flush();
    // Pen width at least 1 pixel.
    m_pen = QPen(toQColor(pen.color), std::max(pen.width, 1), toQt(pen.dash), Qt::RoundCap,
                 Qt::RoundJoin);
    m_painter.setPen(m_pen);
    return true;
}

bool QtPlotSurface::select_brush(const pl_brush& brush) {
    flush();
    m_painter.setBrush(brush.hollow ? QBrush(Qt::NoBrush) : QBrush(toQColor(brush.color)));
    return true;
}

bool QtPlotSurface::select_font(const pl_font_object& font) {
    flush();
    const auto* own = dynamic_cast<const QtPlotFont*>(&font);
    // A font object of another kind is rebuilt from its request.
    m_font = own != nullptr ? own->font() : QtPlotFont::fontFor(font.request());
    m_escapement = font.request().escapement;
    return true;
}

void QtPlotSurface::set_text_color(pl_color color) {
    // No flush: the text colour is used only inside the text calls.
    m_textColor = toQColor(color);
}

void QtPlotSurface::flush() {
    // A single point draws nothing.
    if (m_path.size() >= 2) m_painter.drawPolyline(m_path);
    m_path.clear();
}

void QtPlotSurface::move_to(int x, int y) {
    flush();
    m_at = QPoint(x, y);
}

void QtPlotSurface::line_to(int x, int y) {
    // move_to(0,0), line_to(5,0), line_to(5,5) gather one polyline of three points, starting from
    // the current point.
    if (m_path.isEmpty()) m_path << m_at;
    m_at = QPoint(x, y);
    m_path << m_at;
}

void QtPlotSurface::polygon(const pl_ipoint* points, int count) {
    flush();
    // Fewer than two points draw nothing.
    if (points == nullptr || count < 2) return;
    QPolygon poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
    m_painter.drawPolygon(poly);
}

void QtPlotSurface::rectangle(int left, int top, int right, int bottom) {
    flush();
    m_painter.drawRect(outlineRect(left, top, right, bottom));
}

void QtPlotSurface::ellipse(int left, int top, int right, int bottom) {
    flush();
    m_painter.drawEllipse(outlineRect(left, top, right, bottom));
}

void QtPlotSurface::fill_rect(int left, int top, int right, int bottom, pl_color color) {
    flush();
    // The fill leaves out the right column and bottom row; an empty or inverted box is ignored.
    if (right <= left || bottom <= top) return;
    m_painter.fillRect(QRect(left, top, right - left, bottom - top), toQColor(color));
}

void QtPlotSurface::draw_text_in_box(std::u16string_view text, int left, int top, int right,
                                     int bottom, unsigned align) {
    flush();
    // One line, not clipped to the box.
    int flags = Qt::TextSingleLine | Qt::TextDontClip;
    // Centre wins over right when both bits are set; with neither, left and top.
    flags |= (align & PL_ALIGN_CENTER)  ? Qt::AlignHCenter
             : (align & PL_ALIGN_RIGHT) ? Qt::AlignRight
                                        : Qt::AlignLeft;
    flags |= (align & PL_ALIGN_VCENTER)  ? Qt::AlignVCenter
             : (align & PL_ALIGN_BOTTOM) ? Qt::AlignBottom
                                         : Qt::AlignTop;
    // The text colour is set as the pen, so save and restore keep the line pen for later strokes.
    m_painter.save();
    m_painter.setFont(m_font);
    m_painter.setPen(m_textColor);
    m_painter.drawText(QRect(left, top, right - left, bottom - top), flags, toQString(text));
    m_painter.restore();
}

void QtPlotSurface::draw_text_at(int x, int y, std::u16string_view text) {
    flush();
    m_painter.save();
    m_painter.setFont(m_font);
    m_painter.setPen(m_textColor);
    m_painter.translate(x, y);
    // Escapement counts tenths of a degree anticlockwise; Qt turns clockwise.
    if (m_escapement != 0) m_painter.rotate(-m_escapement / 10.0);
    const QFontMetrics metrics(m_font, m_painter.device());
    // The point is the text's top left, so the baseline sits one ascent below it.
    m_painter.drawText(QPoint(0, metrics.ascent()), toQString(text));
    m_painter.restore();
}

pl_extent QtPlotSurface::text_extent(std::u16string_view text) {
    const QFontMetrics metrics(m_font, m_painter.device());
    // The height is the font's line height, the same for every string.
    return {metrics.horizontalAdvance(toQString(text)), metrics.height()};
}

pl_char_width QtPlotSurface::char_width(std::u16string_view character) {
    const QFontMetrics metrics(m_font, m_painter.device());
    const QString s = toQString(character);
    pl_char_width w;
    w.advance = metrics.horizontalAdvance(s);
    // Only for a single UTF-16 unit: a negative right bearing, where the glyph reaches past its
    // advance, becomes a positive overhang.
    if (s.size() == 1) w.overhang = std::max(0, -metrics.rightBearing(s.front()));
    return w;
}
