// The bitmap file writer.

#include "libfile/fl_bitmap.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "libfile/fl_save.h"
#include "libfile/fl_text.h"
#include "libmath/ml_number.h"

namespace {

constexpr std::u16string_view kCannotCreate = u"Cannot create bitmap.";
constexpr std::u16string_view kCannotOpen = u"Cannot open file.";
constexpr std::u16string_view kTag = u"fl_write_bitmap";

// Marks the status as failed, appends the function tag while the libfile trace switch is on,
// stores the message and returns 0, so callers can end with "return fail(...)".
int fail(ml_status& status, std::u16string_view text) {
    status.code = 1;
    std::u16string message(text);
    if (fl_trace() != 0) {
        message += u"   [";
        message += kTag;
        message += u"]";
    }
    ml_status_set_message(status, message);
    return 0;
}

// Stores v little-endian, low byte first, as every header field of the format requires.
void put16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes through the safe replacement; a failed write fails the later ones.
struct File {
    fl_save_file out;
    // A zero-length write succeeds without a call, which happens for the padding when a row
    // already fills a multiple of 4 bytes, as at 32 bits per pixel.
    bool write(const void* data, size_t n) { return n == 0 || fl_save_write(out, data, n) == 1; }
};

}  // namespace

// Rounds up to the first listed depth that holds the request: 12 gives 16, 17 gives 24 and 2 gives
// 4.
int fl_bitmap_depth(int bits_per_pixel) {
    static constexpr int kDepths[] = {1, 4, 8, 16, 24, 32};
    if (bits_per_pixel < 1 || bits_per_pixel > 32) return 0;
    for (int d : kDepths) {
        if (bits_per_pixel <= d) return d;
    }
    return 0;
}

bool fl_bitmap_compute_layout(int32_t width, int32_t height, int bits_per_pixel,
                              fl_bitmap_layout& out) {
    const int bits = fl_bitmap_depth(bits_per_pixel);
    if (bits == 0 || width < 1 || height < 1) return false;
    // Rows are rounded up to whole 32-bit words: 24 bits × width 3 is 72 bits, and (72 + 31) / 32
    // = 3 words, which is 12 bytes. All sums run in 64 bits, so a huge size cannot wrap before the
    // 32-bit check below.
    const uint64_t row = (static_cast<uint64_t>(bits) * static_cast<uint64_t>(width) + 31) / 32 * 4;
    const uint64_t image = row * static_cast<uint64_t>(height);
    // Only depths up to 16 carry a colour table: 8 bits gives 256 entries and an offset of 14 + 40
    // + 1024 = 1078.
    const uint64_t colors = bits <= 16 ? (uint64_t{1} << bits) : 0;
    const uint64_t offset = FL_BITMAP_FILE_HEADER + FL_BITMAP_INFO_HEADER + 4 * colors;
    const uint64_t file = offset + image;
    if (file > std::numeric_limits<uint32_t>::max()) return false;
    out.bits = bits;
    out.row_bytes = static_cast<uint32_t>(row);
    out.colors_used = static_cast<uint32_t>(colors);
    out.image_size = static_cast<uint32_t>(image);
    out.offset = static_cast<uint32_t>(offset);
    out.file_size = static_cast<uint32_t>(file);
    return true;
}

int fl_write_bitmap(std::u16string_view path, const fl_raster& bitmap, ml_status& status) {
    if (status.code != 0) return 0;
    // Set while working, so every early return leaves it set; only the end of the function clears
    // it.
    status.code = 1;

    fl_bitmap_layout layout;
    if (bitmap.pixels == nullptr ||
        !fl_bitmap_compute_layout(bitmap.width, bitmap.height, bitmap.bits_per_pixel, layout)) {
        return fail(status, kCannotCreate);
    }
    // The bytes of a row that hold pixels; the rest up to row_bytes is padding.
    const uint64_t used = (static_cast<uint64_t>(layout.bits) * bitmap.width + 7) / 8;
    // The stride must cover the pixel bytes of one row: 1 bit × width 10 needs 2 bytes, which the
    // file pads to 4.
    if (bitmap.stride < 0 || static_cast<uint64_t>(bitmap.stride) < used) {
        return fail(status, kCannotCreate);
    }

    // Zero-initialised, so the reserved field, the resolution and the important-colour count stay
    // 0.
    uint8_t header[FL_BITMAP_FILE_HEADER + FL_BITMAP_INFO_HEADER] = {};
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, layout.file_size);
    put32(header + 10, layout.offset);
    uint8_t* info = header + FL_BITMAP_FILE_HEADER;
    put32(info + 0, FL_BITMAP_INFO_HEADER);
    put32(info + 4, static_cast<uint32_t>(bitmap.width));
    put32(info + 8, static_cast<uint32_t>(bitmap.height));
    put16(info + 12, static_cast<uint16_t>(bitmap.planes));
    put16(info + 14, static_cast<uint16_t>(layout.bits));
    put32(info + 16, 0);  // no compression
    put32(info + 20, layout.image_size);
    put32(info + 32, layout.colors_used);

    File file;
    // On any later failure the return destroys `file`, whose destructor cancels the write and
    // removes the new file.
    if (!fl_save_open(file.out, path)) return fail(status, kCannotOpen);

    if (!file.write(header, FL_BITMAP_FILE_HEADER)) return fail(status, kCannotOpen);

    // The information header and the colour table, in pieces of 1024 entries.
    bool ok = file.write(info, FL_BITMAP_INFO_HEADER);
    uint8_t table[4 * 1024];
    // The table is built in 4 KiB pieces, so the 65536 entries of 16 bits take 64 writes. Entries
    // past palette_count, or all entries without a palette, are 0, and the top byte of a given
    // entry is cleared.
    for (uint32_t first = 0; ok && first < layout.colors_used; first += 1024) {
        const uint32_t n = std::min<uint32_t>(1024, layout.colors_used - first);
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t i = first + k;
            const bool given = bitmap.palette != nullptr &&
                               i < static_cast<uint32_t>(std::max(bitmap.palette_count, 0));
            put32(table + 4 * k, given ? (bitmap.palette[i] & 0x00FFFFFF) : 0);
        }
        ok = file.write(table, 4 * size_t{n});
    }
    if (!ok) return fail(status, kCannotOpen);

    // The rows bottom-up, each padded to a multiple of 4 bytes.
    static const uint8_t kPad[4] = {0, 0, 0, 0};
    const size_t pad = layout.row_bytes - used;
    // The raster lists rows from the top and the file from the bottom, so row height − 1 goes
    // first; ok stops the loop at the first failed write.
    for (int64_t row = bitmap.height - 1; ok && row >= 0; --row) {
        const uint8_t* src = bitmap.pixels + row * bitmap.stride;
        ok = file.write(src, used) && file.write(kPad, pad);
    }
    // The old file is replaced only by a complete new one.
    if (!ok || !fl_save_commit(file.out)) return fail(status, kCannotOpen);

    status.code = 0;
    return 1;
}
