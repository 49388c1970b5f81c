#pragma once
// Text files as the program reads and writes them: the line reader of the ASCII
// import and the small file helpers it needs.
//
// Encoding: a file that is valid UTF-8 as a whole is decoded as UTF-8 (a byte
// order mark at its start is dropped); any other file is read byte for byte as
// Latin-1, so every byte becomes one character and nothing is lost. Characters
// are UTF-16 units, the program's text type. Written text files are UTF-8.
//
// Line ends: LF or CR LF on reading; a CR directly before the LF (or before the
// end of the file) is dropped.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

inline constexpr int FL_LINE_CAPACITY = 832;  //!< units of a line buffer
inline constexpr int FL_LINE_MAX = 830;       //!< longest line, its line feed included

// An open text file. Open with fl_open_text, read with fl_read_line, close with
// fl_close_text. The record owns its stream.
struct fl_text_file {
    std::FILE* stream = nullptr;  //!< open stream; null when closed
    bool utf8 = false;            //!< true: decoded as UTF-8; false: Latin-1 bytes
    bool at_end = false;          //!< the end of the file was reached
    bool too_long = false;        //!< the last fl_read_line met a line over FL_LINE_MAX
};

// Opens `path` (UTF-16; converted to the file system's UTF-8 names) for reading
// and decides its encoding by reading it through once. Returns 1, or 0 when
// the file cannot be opened or read (the record stays closed).
int fl_open_text(fl_text_file& file, std::u16string_view path);

// Closes the stream (nothing happens for a closed record).
void fl_close_text(fl_text_file& file);

// Reads the next line into `buffer` (FL_LINE_CAPACITY units), zero-terminated:
// characters up to and including the line feed; a CR directly before the line
// feed is dropped; a last line without a line feed gets one. Returns the number
// of characters placed in the buffer, line feed included; 0 at the end of the
// file, and 0 for a line that would pass FL_LINE_MAX characters (the rest of that
// line is skipped, `too_long` is set, and the next call reads the following line).
int fl_read_line(fl_text_file& file, char16_t* buffer);

// Size in bytes of the regular file at `path`; 0 when it cannot be opened or is
// not a regular file.
int64_t fl_file_size(std::u16string_view path);

// True when the bytes are valid UTF-8 (shortest forms, no surrogates, at most
// U+10FFFF).
bool fl_is_utf8(std::string_view bytes);

// Decodes a file's bytes the way fl_open_text decides: UTF-8 (byte order mark
// dropped) when the whole text is valid UTF-8, else Latin-1 byte for byte.
std::u16string fl_decode_text(std::string_view bytes);

// The libfile trace switch (0 at start; the program never turns it on). When it
// is set, a failing routine appends "   [" + its name + "]" to its message.
int fl_trace();
void fl_set_trace(int on);
