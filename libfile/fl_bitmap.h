#pragma once
// The bitmap file of an exported graph: a standard uncompressed
// device-independent bitmap ("BM" file header of 14 bytes, a 40-byte
// information header, a colour table, then the pixel rows bottom-up, each
// padded to a multiple of 4 bytes).
//
// Depths: 1, 4, 8, 16, 24 or 32 bits per pixel; a depth between them is
// rounded up to the next one. For 1, 4, 8 and 16 bits a colour table of
// 2^bits entries follows the information header (65536 entries for 16 bits),
// for 24 and 32 bits none. Header fields: size 40, width, height (positive:
// rows bottom-up), planes, bits, compression 0, image size
// ((bits × width + 31) ÷ 32) × 4 × height, resolution 0 × 0, colours used
// 2^bits (0 for 24 and 32 bits), important colours 0. File header: "BM",
// file size 14 + 40 + 4 × colours used + image size, reserved 0, offset to
// the pixels 14 + 40 + 4 × colours used. All fields little-endian.

#include <cstdint>
#include <string_view>

#include "libmath/ml_status.h"

inline constexpr int FL_BITMAP_FILE_HEADER = 14;  //!< bytes of the "BM" header
inline constexpr int FL_BITMAP_INFO_HEADER = 40;  //!< bytes of the information header

// The pixels handed to the bitmap writer, already in the file's pixel form
// (for 24 and 32 bits: blue, green, red and for 32 bits a fourth byte, which
// the program writes as 0; for 16 bits 5-5-5 words; below that palette
// indices), rows from the top. The writer copies them; it owns nothing.
struct fl_raster {
    int32_t width = 0;                  //!< pixels per row, at least 1
    int32_t height = 0;                 //!< rows, at least 1
    int32_t bits_per_pixel = 32;        //!< depth of the device: 1..32
    int32_t planes = 1;                 //!< colour planes of the device
    const uint8_t* pixels = nullptr;    //!< the top row
    int64_t stride = 0;                 //!< bytes from one row to the next (at least one row)
    const uint32_t* palette = nullptr;  //!< colour table entries 0x00RRGGBB (may be null)
    int32_t palette_count = 0;          //!< entries in `palette`; the rest of the table is 0
};

// The layout of the file for a raster.
struct fl_bitmap_layout {
    int32_t bits = 0;          //!< depth written (1, 4, 8, 16, 24, 32)
    uint32_t row_bytes = 0;    //!< bytes of one row in the file, padded to 4
    uint32_t colors_used = 0;  //!< entries of the colour table
    uint32_t image_size = 0;   //!< bytes of the pixel rows
    uint32_t offset = 0;       //!< offset of the pixels from the file's start
    uint32_t file_size = 0;    //!< bytes of the whole file
};

// The depth a device depth is written with: 1, 4, 8, 16, 24 or 32 (rounded
// up); 0 for a depth outside 1..32.
int fl_bitmap_depth(int bits_per_pixel);

// Computes the layout of a width × height bitmap at a device depth. False when
// the depth is outside 1..32, the width or height below 1, or the file would
// not fit the header's 32-bit sizes.
bool fl_bitmap_compute_layout(int32_t width, int32_t height, int bits_per_pixel,
                              fl_bitmap_layout& out);

// Writes `bitmap` as the bitmap file `path` (UTF-16; the file system's UTF-8
// name), replacing any existing file only once the new one is complete
// (fl_save.h). Follows the libmath status convention; on failure the code
// stays set with the message "Cannot create bitmap." (no pixels, a size or
// depth the format cannot hold, a stride shorter than a row) or "Cannot open
// file." (the file cannot be created, or writing the file header, the
// information header with the colour table, or the pixels fails; a failed
// write leaves a file of that name as it was). The libfile trace switch
// appends "   [fl_write_bitmap]". Returns 1 on success, else 0.
int fl_write_bitmap(std::u16string_view path, const fl_raster& bitmap, ml_status& status);
