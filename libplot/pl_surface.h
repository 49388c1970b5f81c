#pragma once
// The drawing surface as libplot sees it: a device with a size and a
// resolution that builds font objects and offers the few drawing operations
// the renderer needs. The platform layer implements it (on QPainter: a
// window, an image, a printer page, an SVG or PDF file); tests use a
// recording double. Nothing in libplot knows which device it draws on.
//
// Fonts: the plot record keeps a font as plain fields (pl_font in pl_plot.h).
// A font object is what a surface builds from those fields; libplot holds it
// through a shared reference and deletes it by dropping that reference, so a
// font object must not depend on the lifetime of the surface that built it.
//
// Drawing state: like the platform's 2-D drawing interface, a surface has a
// current pen (lines and outlines), a current brush (insides of polygons,
// rectangles and ellipses), a current font and a text colour. Text is always
// drawn with a transparent background. Coordinates are device pixels from
// the top-left corner; a box (left, top, right, bottom) excludes its right
// column and bottom row, as the platform's rectangles do.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The attributes from which a font object is built (what the platform's
// "create a font" call takes).
struct pl_font_request {
    std::u16string face;     //!< face name ("Tahoma")
    int32_t height = 0;      //!< character height in pixels, negative as the rule gives it
    int32_t weight = 400;    //!< 700 bold, 400 regular
    bool italic = false;     //!< style bit 0
    bool underline = false;  //!< style bit 1
    int32_t escapement = 0;  //!< text direction in tenths of a degree: 0, 900 or 2700
    bool operator==(const pl_font_request&) const = default;
};

// A font object built by a surface. The platform derives from it and keeps
// its own font in the derived object; libplot reads back the attributes it
// was built from (to derive rotated and smaller variants).
class pl_font_object {
public:
    explicit pl_font_object(pl_font_request request) : m_request(std::move(request)) {}
    virtual ~pl_font_object() = default;
    pl_font_object(const pl_font_object&) = delete;
    pl_font_object& operator=(const pl_font_object&) = delete;

    const pl_font_request& request() const { return m_request; }

private:
    pl_font_request m_request;
};

// A held font object; empty = none. Dropping the last reference deletes it.
using pl_font_ref = std::shared_ptr<pl_font_object>;

// A colour: red, green, blue.
struct pl_color {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const pl_color&) const = default;
};

// Dash styles of a pen.
enum class pl_dash : uint8_t {
    solid,         //!< continuous line
    dash,          //!< -------
    dot,           //!< .......
    dash_dot,      //!< _._._._
    dash_dot_dot,  //!< _.._.._
};

// A pen: dash style, width in pixels (at least 1), colour.
struct pl_pen {
    pl_dash dash = pl_dash::solid;
    int width = 1;
    pl_color color;
    bool operator==(const pl_pen&) const = default;
};

// A brush: a solid colour, or hollow (the inside is left as it is).
struct pl_brush {
    bool hollow = true;
    pl_color color;
    bool operator==(const pl_brush&) const = default;
};

// A point in device pixels.
struct pl_ipoint {
    int x = 0, y = 0;
    bool operator==(const pl_ipoint&) const = default;
};

// Width and height of a text in pixels.
struct pl_extent {
    int cx = 0, cy = 0;
    bool operator==(const pl_extent&) const = default;
};

// Advance of a character and the overhang of its glyph beyond the advance
// (italic fonts lean over into the next cell).
struct pl_char_width {
    int advance = 0;
    int overhang = 0;
};

// Placement of text in a box (draw_text_in_box): one horizontal flag and one
// vertical flag, combined with |. Text is always a single line.
inline constexpr unsigned PL_ALIGN_LEFT = 0x0;     //!< at the left edge
inline constexpr unsigned PL_ALIGN_CENTER = 0x1;   //!< centred horizontally
inline constexpr unsigned PL_ALIGN_RIGHT = 0x2;    //!< at the right edge
inline constexpr unsigned PL_ALIGN_TOP = 0x0;      //!< at the top edge
inline constexpr unsigned PL_ALIGN_VCENTER = 0x4;  //!< centred vertically
inline constexpr unsigned PL_ALIGN_BOTTOM = 0x8;   //!< at the bottom edge

// A device that libplot draws on.
class pl_surface {
public:
    virtual ~pl_surface() = default;

    // Size of the drawing area in pixels (for a window: its client area).
    virtual int device_width() const = 0;
    virtual int device_height() const = 0;
    // Resolution of the device in pixels per inch.
    virtual int pixels_per_inch_x() const = 0;
    virtual int pixels_per_inch_y() const = 0;
    // Vertical pixels per inch of the screen, by which every font height is
    // computed whatever the device (the screen's logical DPI; 96 in tests).
    virtual int screen_pixels_per_inch_y() const = 0;

    // Builds a font object; returns an empty reference when it cannot.
    virtual pl_font_ref create_font(const pl_font_request& request) = 0;

    // ---- drawing state ----
    // Each returns false when the object cannot be made or selected; the
    // renderer then ends the family of items it was drawing.
    virtual bool select_pen(const pl_pen& pen) = 0;
    virtual bool select_brush(const pl_brush& brush) = 0;
    // Selects a font object for the text calls below. A surface accepts font
    // objects built by any surface (it may rebuild them from request()).
    virtual bool select_font(const pl_font_object& font) = 0;
    virtual void set_text_color(pl_color color) = 0;

    // ---- drawing ----
    // Sets the current position.
    virtual void move_to(int x, int y) = 0;
    // A line in the current pen from the current position to (x, y), which
    // becomes the current position.
    virtual void line_to(int x, int y) = 0;
    // A closed polygon: outline in the current pen, inside in the current brush.
    virtual void polygon(const pl_ipoint* points, int count) = 0;
    // A rectangle covering left..right-1, top..bottom-1: outline in the
    // current pen, inside in the current brush.
    virtual void rectangle(int left, int top, int right, int bottom) = 0;
    // An ellipse inscribed in the box, outline and inside as for rectangle().
    virtual void ellipse(int left, int top, int right, int bottom) = 0;
    // Fills left..right-1, top..bottom-1 with a colour (no outline).
    virtual void fill_rect(int left, int top, int right, int bottom, pl_color color) = 0;

    // ---- text (current font and text colour, transparent background) ----
    // One line of text placed in the box by `align` (PL_ALIGN_* flags); text
    // reaching beyond the box is not clipped.
    virtual void draw_text_in_box(std::u16string_view text, int left, int top, int right,
                                  int bottom, unsigned align) = 0;
    // One line of text whose cell has its top-left corner at (x, y) in the
    // font's own direction: a font with escapement 900 turns the text about
    // that point to read upwards, one with 2700 to read downwards.
    virtual void draw_text_at(int x, int y, std::u16string_view text) = 0;
    // Width and height of one line of text in the current font, unrotated
    // (the height is the font's line height, whatever the text).
    virtual pl_extent text_extent(std::u16string_view text) = 0;
    // Advance and overhang of one character (a UTF-16 unit or surrogate pair)
    // in the current font.
    virtual pl_char_width char_width(std::u16string_view character) = 0;
};

// The platform's multiply-divide: a × b ÷ c in 64 bits, rounded to the nearest
// integer with halves away from zero; -1 when c is 0 or the result does not
// fit in 32 bits.
int32_t pl_mul_div(int32_t a, int32_t b, int32_t c);

// Font height for a size in points at `pixels_per_inch`:
// −(size × pixels per inch ÷ 72, rounded as pl_mul_div rounds).
int32_t pl_font_height(int32_t size_points, int32_t pixels_per_inch);

// The tallest font a surface builds, in pixels: a record may carry any point
// size, and a taller request is built at this height (a glyph that size already
// covers any surface; anything larger only costs memory).
inline constexpr int32_t PL_FONT_PIXELS_MAX = 1024;

// Escapement for a stored orientation: 0 → 0, 9 → 900 (reads upwards), any
// other value → 2700.
int32_t pl_escapement(int32_t orientation);
