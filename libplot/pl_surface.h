#pragma once
// The drawing surface as libplot sees it: a device with a size and a
// resolution that can build font objects. The platform layer implements it
// (on QPainter: a window, an image, a printer page); tests use a recording
// double. The drawing operations (pens, brushes, lines, text) join this
// interface with the renderer.
//
// Fonts: the plot record keeps a font as plain fields (pl_font in pl_plot.h).
// A font object is what a surface builds from those fields; libplot holds it
// through a shared reference and deletes it by dropping that reference, so a
// font object must not depend on the lifetime of the surface that built it.

#include <cstdint>
#include <memory>
#include <string>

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
};

// The platform's multiply-divide: a × b ÷ c in 64 bits, rounded to the nearest
// integer with halves away from zero; -1 when c is 0 or the result does not
// fit in 32 bits.
int32_t pl_mul_div(int32_t a, int32_t b, int32_t c);

// Font height for a size in points at `pixels_per_inch`:
// −(size × pixels per inch ÷ 72, rounded as pl_mul_div rounds).
int32_t pl_font_height(int32_t size_points, int32_t pixels_per_inch);

// Escapement for a stored orientation: 0 → 0, 9 → 900 (reads upwards), any
// other value → 2700.
int32_t pl_escapement(int32_t orientation);
