#pragma once
// A drawing surface for tests: it records every drawing call with the state
// (pen, brush, font, text colour) in force, builds counted font objects with
// simple metrics, and can be told to refuse fonts, pens or brushes.
//
// Metrics, in pixels, for a font of height h (|request height|, 16 for 0):
//   line height h; every character advances ⌈h / 2⌉; an italic character
//   overhangs by ⌈h / 8⌉; a text's width is the sum of its characters' advances.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "libplot/pl_surface.h"

namespace pltest {

// A font object that counts how many of its kind are alive, so that tests see
// every object deleted exactly once.
class CountedFont : public pl_font_object {
public:
    CountedFont(const pl_font_request& request, int* alive)
        : pl_font_object(request), m_alive(alive) {
        ++*m_alive;
    }
    ~CountedFont() override { --*m_alive; }

private:
    int* m_alive;
};

// One recorded drawing call.
struct Call {
    enum class Op {
        pen,
        brush,
        font,
        text_color,
        move,
        line,
        polygon,
        rect,
        ellipse,
        fill,
        text_box,
        text_at
    };
    Op op;
    // move: the point; line: from, to; polygon: its points; rect, ellipse,
    // fill, text_box: (left, top), (right, bottom); text_at: the point.
    std::vector<pl_ipoint> points;
    std::u16string text;  // text_box, text_at
    unsigned align = 0;   // text_box
    pl_color color;       // fill: its colour; text_color: the colour set
    // The state in force when the call was made (for pen, brush and font: the
    // state just selected).
    pl_pen pen;
    pl_brush brush;
    pl_font_request font;
    pl_color ink;  // text colour
};

class RecordingSurface : public pl_surface {
public:
    RecordingSurface(int width = 640, int height = 480) : width(width), height(height) {}

    int device_width() const override { return width; }
    int device_height() const override { return height; }
    int pixels_per_inch_x() const override { return 96; }
    int pixels_per_inch_y() const override { return 96; }
    int screen_pixels_per_inch_y() const override { return screen_ppi; }
    pl_font_ref create_font(const pl_font_request& request) override {
        if (fail_fonts) return {};
        requests.push_back(request);
        return std::make_shared<CountedFont>(request, &alive);
    }

    bool select_pen(const pl_pen& p) override {
        if (fail_pens) return false;
        m_pen = p;
        record(Call::Op::pen);
        return true;
    }
    bool select_brush(const pl_brush& b) override {
        if (fail_brushes) return false;
        m_brush = b;
        record(Call::Op::brush);
        return true;
    }
    bool select_font(const pl_font_object& f) override {
        if (fail_select_font) return false;
        m_font = f.request();
        record(Call::Op::font);
        return true;
    }
    void set_text_color(pl_color c) override {
        m_ink = c;
        record(Call::Op::text_color).color = c;
    }
    void move_to(int x, int y) override {
        m_at = {x, y};
        record(Call::Op::move).points = {m_at};
    }
    void line_to(int x, int y) override {
        record(Call::Op::line).points = {m_at, {x, y}};
        m_at = {x, y};
    }
    void polygon(const pl_ipoint* p, int n) override {
        record(Call::Op::polygon).points.assign(p, p + std::max(n, 0));
    }
    void rectangle(int l, int t, int r, int b) override {
        record(Call::Op::rect).points = {{l, t}, {r, b}};
    }
    void ellipse(int l, int t, int r, int b) override {
        record(Call::Op::ellipse).points = {{l, t}, {r, b}};
    }
    void fill_rect(int l, int t, int r, int b, pl_color c) override {
        Call& call = record(Call::Op::fill);
        call.points = {{l, t}, {r, b}};
        call.color = c;
    }
    void draw_text_in_box(std::u16string_view s, int l, int t, int r, int b, unsigned a) override {
        Call& call = record(Call::Op::text_box);
        call.points = {{l, t}, {r, b}};
        call.text = std::u16string(s);
        call.align = a;
    }
    void draw_text_at(int x, int y, std::u16string_view s) override {
        Call& call = record(Call::Op::text_at);
        call.points = {{x, y}};
        call.text = std::u16string(s);
    }
    pl_extent text_extent(std::u16string_view s) override {
        long long w = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] >= 0xDC00 && s[i] <= 0xDFFF && i > 0) continue;  // second half of a pair
            w += advance();
        }
        return {static_cast<int>(std::min<long long>(w, INT32_MAX)), lineHeight()};
    }
    pl_char_width char_width(std::u16string_view) override {
        return {advance(), m_font.italic ? static_cast<int>((lineHeight() + 7LL) / 8) : 0};
    }

    // ---- what was recorded ----
    std::vector<const Call*> all(Call::Op op) const {
        std::vector<const Call*> out;
        for (const Call& c : calls)
            if (c.op == op) out.push_back(&c);
        return out;
    }
    // The texts drawn (in boxes and at points), in order.
    std::vector<std::u16string> texts() const {
        std::vector<std::u16string> out;
        for (const Call& c : calls)
            if (c.op == Call::Op::text_box || c.op == Call::Op::text_at) out.push_back(c.text);
        return out;
    }
    void clear() { calls.clear(); }

    int width;
    int height;
    int screen_ppi = 96;
    bool fail_fonts = false;        // create_font returns no object
    bool fail_select_font = false;  // select_font refuses
    bool fail_pens = false;         // select_pen refuses
    bool fail_brushes = false;      // select_brush refuses
    int alive = 0;                  // font objects built here and not yet deleted
    std::vector<pl_font_request> requests;
    std::vector<Call> calls;

    // (A record may ask for any height; the double builds it as asked.)
    int lineHeight() const {
        const long long h = std::llabs(static_cast<long long>(m_font.height));
        return h == 0 ? 16 : static_cast<int>(std::min<long long>(h, INT32_MAX));
    }
    int advance() const { return static_cast<int>((lineHeight() + 1LL) / 2); }

private:
    Call& record(Call::Op op) {
        Call c;
        c.op = op;
        c.pen = m_pen;
        c.brush = m_brush;
        c.font = m_font;
        c.ink = m_ink;
        calls.push_back(std::move(c));
        return calls.back();
    }

    pl_pen m_pen;
    pl_brush m_brush;
    pl_font_request m_font;
    pl_color m_ink;
    pl_ipoint m_at;
};

}  // namespace pltest
