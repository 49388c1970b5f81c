#pragma once
// Shared by the fuzz targets: the bytes of an input as a file that the
// program's readers open by path, a folder for what they write, and a small
// drawing surface for the plot library.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

#include "libplot/pl_plot.h"
#include "libplot/pl_surface.h"

namespace fuzz {

// A file in memory (memfd) reached by the path "/proc/self/fd/N": each input
// rewrites it, so the readers run on a regular file without touching a disk.
class InputFile {
public:
    InputFile();
    void set(const uint8_t* data, size_t size);
    const QString& path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

// A folder of its own for the process (in /dev/shm when there is one),
// removed at exit.
const std::string& scratchFolder();
QString scratchPath(const char* name);

// Installs a link `name` in the scratch folder pointing to `file`, so that a
// reader that takes a folder and a fixed file name reads the input.
void linkInFolder(const char* name, const InputFile& file);

// A surface that draws nothing and measures text by simple rules (line height
// the font's height up to PL_FONT_PIXELS_MAX as a platform surface builds it,
// each character half of that): the plot library's layout, clipping and
// arithmetic run as on a screen, at a fuzzer's speed.
class NullSurface : public pl_surface {
public:
    NullSurface(int width, int height) : m_width(width), m_height(height) {}
    int device_width() const override { return m_width; }
    int device_height() const override { return m_height; }
    int pixels_per_inch_x() const override { return 96; }
    int pixels_per_inch_y() const override { return 96; }
    int screen_pixels_per_inch_y() const override { return 96; }
    pl_font_ref create_font(const pl_font_request& request) override;
    bool select_pen(const pl_pen&) override { return true; }
    bool select_brush(const pl_brush&) override { return true; }
    bool select_font(const pl_font_object& font) override;
    void set_text_color(pl_color) override {}
    void move_to(int, int) override {}
    void line_to(int, int) override {}
    void polygon(const pl_ipoint*, int) override {}
    void rectangle(int, int, int, int) override {}
    void ellipse(int, int, int, int) override {}
    void fill_rect(int, int, int, int, pl_color) override {}
    void draw_text_in_box(std::u16string_view, int, int, int, int, unsigned) override {}
    void draw_text_at(int, int, std::u16string_view) override {}
    pl_extent text_extent(std::u16string_view text) override;
    pl_char_width char_width(std::u16string_view character) override;

private:
    int m_width;
    int m_height;
    int m_line = 16;
    bool m_italic = false;
};

// Draws a graph as a graph window of that size draws it (the record's size
// set, its fonts built, validated for drawing, drawn) on a NullSurface.
void drawAsWindow(pl_graph& graph, int width, int height);

}  // namespace fuzz
