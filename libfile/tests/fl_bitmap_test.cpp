// The bitmap file writer: headers by depth, colour tables, bottom-up padded
// rows, and its failures.

#include "libfile/fl_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libfile/fl_text.h"
#include "libmath/ml_number.h"
#include "tests/support/test_support.h"

namespace {

// Reads a 4-byte field at a byte offset; memcpy avoids an unaligned load, but it uses host byte
// order, so these checks match the format's little-endian fields only on a little-endian machine.
uint32_t u32(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t u16(const std::string& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// Converts the path through its narrow string into the UTF-16 form that fl_write_bitmap takes.
std::u16string u16path(const std::filesystem::path& p) {
    return ml_from_utf8(p.string());
}

// A raster of `bits` per pixel whose bytes count up from 1, rows `stride` apart.
struct Pixels {
    std::vector<uint8_t> bytes;
    fl_raster raster;
    // Byte i holds (i + 1) modulo 256, so written rows can be traced to their source rows; the
    // buffer is stride times height bytes, so any gap between a row's pixels and the next row is
    // filled too.
    Pixels(int w, int h, int bits, int64_t stride) : bytes(static_cast<size_t>(stride * h)) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
        raster.width = w;
        raster.height = h;
        raster.bits_per_pixel = bits;
        raster.pixels = bytes.data();
        raster.stride = stride;
    }
};

// Row bytes are (width x written bits + 31) / 32 x 4: for 301 pixels at 24 bits, 7224 + 31 = 7255,
// / 32 = 226, x 4 = 904. As the cases show, depths round up (15 to 16, 5 to 8, 2 to 4, 17 to 24,
// 25 to 32); depths up to 16 carry 2^bits table entries, and 24 and 32 carry none.
TEST(BitmapLayout, RoundsTheDepthAndSizesTheTableAndRows) {
    struct Case {
        int w, h, bits;
        int written;
        uint32_t row, colors;
    };
    const Case cases[] = {
        {300, 200, 32, 32, 1200, 0}, {301, 3, 24, 24, 904, 0}, {5, 2, 16, 16, 12, 65536},
        {5, 2, 15, 16, 12, 65536},   {9, 1, 8, 8, 12, 256},    {9, 1, 5, 8, 12, 256},
        {9, 1, 4, 4, 8, 16},         {9, 1, 2, 4, 8, 16},      {33, 1, 1, 1, 8, 2},
        {1, 1, 17, 24, 4, 0},        {1, 1, 25, 32, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        fl_bitmap_layout l;
        ASSERT_TRUE(fl_bitmap_compute_layout(c.w, c.h, c.bits, l));
        EXPECT_EQ(l.bits, c.written);
        EXPECT_EQ(l.row_bytes, c.row);
        EXPECT_EQ(l.colors_used, c.colors);
        EXPECT_EQ(l.image_size, c.row * c.h);
        // The offset adds the 14-byte file header, the 40-byte information header and 4 bytes per
        // colour: at 8 bits, 54 + 1024 = 1078.
        EXPECT_EQ(l.offset, 14 + 40 + 4 * c.colors);
        EXPECT_EQ(l.file_size, l.offset + l.image_size);
    }
    fl_bitmap_layout l;
    EXPECT_FALSE(fl_bitmap_compute_layout(10, 10, 0, l));
    EXPECT_FALSE(fl_bitmap_compute_layout(10, 10, 33, l));
    EXPECT_FALSE(fl_bitmap_compute_layout(0, 10, 32, l));
    EXPECT_FALSE(fl_bitmap_compute_layout(10, -1, 32, l));
    // At 32 bits, 40000 pixels make 160000-byte rows and 6,400,000,000 bytes in all, more than the
    // 4,294,967,295 that a 32-bit size holds.
    EXPECT_FALSE(fl_bitmap_compute_layout(40000, 40000, 32, l));  // beyond 4 GB
}

// At 4 bytes per pixel, 300 pixels give 1200-byte rows, already a multiple of 4, so 200 rows make
// 240000 bytes; with no colour table the pixels start at 54, giving 240054.
TEST(WriteBitmap, A300By200ImageAt32BitsIs240054Bytes) {
    jmtest::TempDir dir;
    Pixels px(300, 200, 32, 1200);
    ml_status status{};
    ASSERT_EQ(fl_write_bitmap(u16path(dir.file("g.bmp")), px.raster, status), 1);
    EXPECT_EQ(status.code, 0);
    const std::string b = jmtest::readFile(dir.file("g.bmp"));
    ASSERT_EQ(b.size(), 240054u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(u32(b, 2), 240054u);  // file size
    EXPECT_EQ(u32(b, 6), 0u);       // reserved
    EXPECT_EQ(u32(b, 10), 54u);     // offset to the pixels
    EXPECT_EQ(u32(b, 14), 40u);     // information header size
    EXPECT_EQ(u32(b, 18), 300u);
    EXPECT_EQ(u32(b, 22), 200u);
    EXPECT_EQ(u16(b, 26), 1);   // planes
    EXPECT_EQ(u16(b, 28), 32);  // bits
    EXPECT_EQ(u32(b, 30), 0u);  // no compression
    EXPECT_EQ(u32(b, 34), 240000u);
    EXPECT_EQ(u32(b, 38), 0u);  // resolution
    EXPECT_EQ(u32(b, 42), 0u);
    EXPECT_EQ(u32(b, 46), 0u);  // colours used
    EXPECT_EQ(u32(b, 50), 0u);  // important colours
    // Bottom-up: the file's first row is the raster's last.
    EXPECT_EQ(b.substr(54, 1200),
              std::string(reinterpret_cast<const char*>(px.bytes.data()) + 199 * 1200, 1200));
    EXPECT_EQ(b.substr(54 + 199 * 1200, 1200),
              std::string(reinterpret_cast<const char*>(px.bytes.data()), 1200));
}

// Three pixels of 3 bytes give 9 bytes, padded with 3 zeros to 12. The source rows are 16 bytes
// apart, so stepping by 9 or 12 would take the wrong bytes. The expected data begins with the
// raster's second row, at byte 16, because rows are written bottom-up.
TEST(WriteBitmap, RowsArePaddedToFourBytesAndTheStrideIsFollowed) {
    jmtest::TempDir dir;
    Pixels px(3, 2, 24, 16);  // 9 bytes of pixels in rows 16 bytes apart
    ml_status status{};
    ASSERT_EQ(fl_write_bitmap(u16path(dir.file("p.bmp")), px.raster, status), 1);
    const std::string b = jmtest::readFile(dir.file("p.bmp"));
    ASSERT_EQ(b.size(), 54u + 2 * 12);
    const std::string expected =
        std::string(reinterpret_cast<const char*>(&px.bytes[16]), 9) + std::string(3, '\0') +
        std::string(reinterpret_cast<const char*>(&px.bytes[0]), 9) + std::string(3, '\0');
    EXPECT_EQ(b.substr(54), expected);
}

TEST(WriteBitmap, PaletteDepthsCarryAColourTableOfTheirSize) {
    jmtest::TempDir dir;
    const uint32_t palette[3] = {0x00FF0000, 0x0000FF00, 0xFF0000FF};  // the top byte is dropped
    struct Case {
        int bits;
        uint32_t colors;
    };
    // Every case writes the same file, so each one also replaces the previous one.
    for (const Case c : {Case{1, 2}, Case{4, 16}, Case{8, 256}, Case{16, 65536}}) {
        SCOPED_TRACE(c.bits);
        // 8 pixels need 4 bytes at 1 and 4 bits, 8 at 8 bits and 16 at 16 bits, so a 16-byte
        // stride covers every depth.
        Pixels px(8, 2, c.bits, 16);
        px.raster.palette = palette;
        px.raster.palette_count = 3;
        ml_status status{};
        ASSERT_EQ(fl_write_bitmap(u16path(dir.file("t.bmp")), px.raster, status), 1);
        const std::string b = jmtest::readFile(dir.file("t.bmp"));
        const uint32_t row = (c.bits * 8 + 31) / 32 * 4;
        ASSERT_EQ(b.size(), 54 + 4 * c.colors + 2 * row);
        EXPECT_EQ(u32(b, 46), c.colors);
        EXPECT_EQ(u32(b, 10), 54 + 4 * c.colors);
        EXPECT_EQ(u32(b, 54), 0x00FF0000u);  // blue, green, red, 0: red
        EXPECT_EQ(u32(b, 58), 0x0000FF00u);
        // With 2 colours the table ends at 62, where the pixels begin, so the third entry and the
        // zero fill are checked only for larger tables.
        if (c.colors > 2) {
            EXPECT_EQ(u32(b, 62), 0x000000FFu);
            EXPECT_EQ(u32(b, 66), 0u);  // the rest of the table
        }
    }
}

TEST(WriteBitmap, FailuresLeaveTheCodeAndTheirMessage) {
    jmtest::TempDir dir;
    struct Case {
        const char* what;
        std::filesystem::path path;
        fl_raster raster;
        const char16_t* message;
    };
    // The valid 4 x 4 raster at 32 bits needs 16-byte rows; each copy below breaks one field, and
    // a stride of 15 falls one byte short of a row.
    Pixels ok(4, 4, 32, 16);
    fl_raster noPixels = ok.raster;
    noPixels.pixels = nullptr;
    fl_raster badDepth = ok.raster;
    badDepth.bits_per_pixel = 48;
    fl_raster shortStride = ok.raster;
    shortStride.stride = 15;
    fl_raster empty = ok.raster;
    empty.width = 0;
    const Case cases[] = {
        {"no pixels", dir.file("a.bmp"), noPixels, u"Cannot create bitmap."},
        {"depth", dir.file("a.bmp"), badDepth, u"Cannot create bitmap."},
        {"stride", dir.file("a.bmp"), shortStride, u"Cannot create bitmap."},
        {"empty", dir.file("a.bmp"), empty, u"Cannot create bitmap."},
        {"missing folder", dir.file("none") / "a.bmp", ok.raster, u"Cannot open file."},
        {"a folder", dir.path(), ok.raster, u"Cannot open file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ml_status status{};
        EXPECT_EQ(fl_write_bitmap(u16path(c.path), c.raster, status), 0);
        EXPECT_EQ(status.code, 1);
        EXPECT_EQ(ml_status_message(status), c.message);
    }

    // With the trace switch the routine names itself.
    fl_set_trace(1);
    ml_status status{};
    fl_write_bitmap(u16path(dir.file("none") / "a.bmp"), ok.raster, status);
    fl_set_trace(0);
    EXPECT_EQ(ml_status_message(status), u"Cannot open file.   [fl_write_bitmap]");

    // A pending error: nothing is done.
    ml_status pending{};
    pending.code = 1;
    ml_status_set_message(pending, u"earlier");
    EXPECT_EQ(fl_write_bitmap(u16path(dir.file("b.bmp")), ok.raster, pending), 0);
    EXPECT_EQ(ml_status_message(pending), u"earlier");
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.bmp")));
}

TEST(WriteBitmap, AnExistingFileIsReplaced) {
    jmtest::TempDir dir;
    jmtest::writeFile(dir.file("r.bmp"), std::string(100000, 'x'));
    Pixels px(1, 1, 32, 4);
    ml_status status{};
    ASSERT_EQ(fl_write_bitmap(u16path(dir.file("r.bmp")), px.raster, status), 1);
    // A 1 x 1 image at 32 bits is 54 + 4 = 58 bytes, so this size shows that none of the old
    // 100000 bytes remain.
    EXPECT_EQ(jmtest::readFile(dir.file("r.bmp")).size(), 58u);
}

// Regression: a bitmap whose writing failed (a full disk; here a file-size
// limit) left its partial file in place of the previous one.
TEST(WriteBitmap, AFailedWriteLeavesThePreviousFile) {
    // The 240054-byte image exceeds the child's 100000-byte file-size limit. The child returns 0
    // only if the writer reports the failure with the opening message, and the single folder entry
    // shows that no partial file was left beside the old one.
    jmtest::TempDir dir;
    const auto path = dir.file("graph.bmp");
    jmtest::writeFile(path, "previous");
    Pixels px(300, 200, 32, 1200);
    const int result = jmtest::runInChild(
        [&] {
            ml_status status{};
            const int written = fl_write_bitmap(u16path(path), px.raster, status);
            return written == 0 && ml_status_message(status) == u"Cannot open file." ? 0 : 1;
        },
        {.fileSize = 100000});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(jmtest::readFile(path), "previous");
    EXPECT_EQ(jmtest::folderEntries(dir.path()).size(), 1u);
}

}  // namespace
