/*
 * Gives the fuzz targets an in-memory input file, a per-process scratch folder and a surface that
 * measures text without painting. InputFile's memfd is reachable by a /proc path, so code that
 * opens files by name reads the input, and linkInFolder names it inside the scratch folder.
 * drawAsWindow attaches a NullSurface to a graph only for one validate-and-draw.
 */
#include "fuzz/fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "libplot/pl_draw.h"

namespace fuzz {

InputFile::InputFile() {
    // Any failure aborts, since a target cannot run without its input file.
    m_fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (m_fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    // Opening this path reaches the memfd, so readers that take a file name see the bytes last
    // set.
    m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

void InputFile::set(const uint8_t* data, size_t size) {
    // Truncating first drops the tail of a longer previous input; the loop resumes after short
    // writes.
    if (::ftruncate(m_fd, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
}

namespace {

struct Scratch {
    std::string folder;
    Scratch() {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/jm-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        // Errors go into ec, so the cleanup at exit never throws.
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

const std::string& scratchFolder() {
    // Created on first use and removed at process exit.
    static Scratch scratch;
    return scratch.folder;
}

QString scratchPath(const char* name) {
    return QString::fromStdString(scratchFolder() + "/" + name);
}

void linkInFolder(const char* name, const InputFile& file) {
    const std::string link = scratchFolder() + "/" + name;
    ::unlink(link.c_str());
    if (::symlink(QFile::encodeName(file.path()).constData(), link.c_str()) != 0) std::abort();
}

pl_font_ref NullSurface::create_font(const pl_font_request& request) {
    return std::make_shared<pl_font_object>(request);
}

bool NullSurface::select_font(const pl_font_object& font) {
    const long long h = std::llabs(static_cast<long long>(font.request().height));
    // The requested height of -12 gives 12; zero gives 16, and the maximum is PL_FONT_PIXELS_MAX.
    m_line = h == 0 ? 16 : static_cast<int>(std::min<long long>(h, PL_FONT_PIXELS_MAX));
    m_italic = font.request().italic;
    return true;
}

pl_extent NullSurface::text_extent(std::u16string_view text) {
    long long width = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(i > 0 && text[i] >= 0xDC00 && text[i] <= 0xDFFF)) width += (m_line + 1) / 2;
    return {static_cast<int>(std::min<long long>(width, INT32_MAX)), m_line};
}

pl_char_width NullSurface::char_width(std::u16string_view) {
    return {(m_line + 1) / 2, m_italic ? (m_line + 7) / 8 : 0};
}

void drawAsWindow(pl_graph& graph, int width, int height) {
    NullSurface surface(width, height);
    graph.run.surface = &surface;
    graph.image.width_px = width;
    graph.image.height_px = height;
    pl_build_fonts(&graph);
    graph.image.invalid = 0;
    if (pl_validate(&graph, PL_VALIDATE_DRAW) == 0) pl_draw(&graph);
    // The surface lives on this stack, so the graph must not keep the pointer.
    graph.run.surface = nullptr;
}

}  // namespace fuzz
