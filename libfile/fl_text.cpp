#include "libfile/fl_text.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>

#include "libmath/ml_number.h"

namespace {

std::atomic<int> g_trace{0};

// Incremental UTF-8 check, fed one byte at a time. Follows the well-formed
// byte sequences of Unicode (table 3-7): no overlong forms, no surrogates,
// nothing above U+10FFFF.
struct Utf8Checker {
    int pending = 0;        // continuation bytes still expected
    unsigned lower = 0x80;  // bounds of the next continuation byte
    unsigned upper = 0xBF;
    bool valid = true;

    void feed(unsigned char b) {
        if (!valid) return;
        if (pending == 0) {
            lower = 0x80;
            upper = 0xBF;
            if (b < 0x80) return;
            if (b >= 0xC2 && b <= 0xDF) {
                pending = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                pending = 2;
                if (b == 0xE0) lower = 0xA0;
                if (b == 0xED) upper = 0x9F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                pending = 3;
                if (b == 0xF0) lower = 0x90;
                if (b == 0xF4) upper = 0x8F;
            } else {
                valid = false;
            }
            return;
        }
        if (b < lower || b > upper) {
            valid = false;
            return;
        }
        lower = 0x80;
        upper = 0xBF;
        --pending;
    }
    bool complete() const { return valid && pending == 0; }
};

// Opens a regular file for reading. Anything else (a folder, a pipe, a device)
// is refused before it is opened, so that opening never waits for a writer.
std::FILE* openForReading(std::u16string_view path) {
    if (path.empty()) return nullptr;
    std::string name = ml_to_utf8(path);
    if (name.find('\0') != std::string::npos) return nullptr;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return std::fopen(name.c_str(), "rb");
}

bool isRegular(std::FILE* stream, int64_t* size) {
    struct stat st {};
    if (::fstat(::fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size) *size = static_cast<int64_t>(st.st_size);
    return true;
}

// Appends one code point as UTF-16 units; returns the number of units.
int putCodePoint(char32_t cp, char16_t* out) {
    if (cp < 0x10000) {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

// Reads one character (code point) from the stream: EOF (-1) at the end.
// In UTF-8 mode a broken sequence (the file changed after it was checked)
// reads as U+FFFD.
long readChar(fl_text_file& file) {
    int b = getc_unlocked(file.stream);
    if (b == EOF) return -1;
    if (!file.utf8 || b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t cp = static_cast<char32_t>(b & (0x3F >> extra));
    for (int i = 0; i < extra; ++i) {
        int c = getc_unlocked(file.stream);
        if (c == EOF) return 0xFFFD;
        if ((c & 0xC0) != 0x80) {
            ungetc(c, file.stream);
            return 0xFFFD;
        }
        cp = (cp << 6) | static_cast<char32_t>(c & 0x3F);
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return static_cast<long>(cp);
}

}  // namespace

int fl_trace() {
    return g_trace;
}
void fl_set_trace(int on) {
    g_trace = on;
}

bool fl_is_utf8(std::string_view bytes) {
    Utf8Checker check;
    for (char c : bytes) check.feed(static_cast<unsigned char>(c));
    return check.complete();
}

std::u16string fl_decode_text(std::string_view bytes) {
    std::u16string out;
    if (!fl_is_utf8(bytes)) {
        out.reserve(bytes.size());
        for (char c : bytes) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return out;
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return ml_from_utf8(bytes);
}

int64_t fl_file_size(std::u16string_view path) {
    std::FILE* stream = openForReading(path);
    if (!stream) return 0;
    int64_t size = 0;
    if (!isRegular(stream, &size)) size = 0;
    std::fclose(stream);
    return size;
}

int fl_open_text(fl_text_file& file, std::u16string_view path) {
    file = fl_text_file{};
    std::FILE* stream = openForReading(path);
    if (!stream) return 0;
    if (!isRegular(stream, nullptr)) {
        std::fclose(stream);
        return 0;
    }
    // Decide the encoding over the whole file, then read it from the start.
    Utf8Checker check;
    unsigned char block[65536];
    unsigned char head[3] = {0, 0, 0};
    size_t total = 0;
    for (;;) {
        size_t got = std::fread(block, 1, sizeof block, stream);
        for (size_t i = 0; i < got && total + i < 3; ++i) head[total + i] = block[i];
        for (size_t i = 0; i < got && check.valid; ++i) check.feed(block[i]);
        total += got;
        if (got < sizeof block) break;
    }
    if (std::ferror(stream) || std::fseek(stream, 0, SEEK_SET) != 0) {
        std::fclose(stream);
        return 0;
    }
    file.stream = stream;
    file.utf8 = check.complete();
    if (file.utf8 && total >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        std::fseek(stream, 3, SEEK_SET);
    return 1;
}

void fl_close_text(fl_text_file& file) {
    if (file.stream) std::fclose(file.stream);
    file.stream = nullptr;
}

int fl_read_line(fl_text_file& file, char16_t* buffer) {
    if (!buffer) return 0;
    buffer[0] = u'\0';
    if (!file.stream) return 0;
    file.too_long = false;
    int length = 0;         // units in the buffer, without the line feed
    bool anything = false;  // a character (or a dropped CR) was read
    bool pendingCr = false;
    bool overflow = false;
    // Room for the characters: the line feed takes the last of FL_LINE_MAX.
    auto put = [&](char32_t c) {
        char16_t units[2];
        int n = putCodePoint(c, units);
        if (length + n > FL_LINE_MAX - 1) return false;
        for (int i = 0; i < n; ++i) buffer[length++] = units[i];
        return true;
    };
    for (;;) {
        long c = readChar(file);
        if (c < 0) {
            file.at_end = true;
            break;
        }
        anything = true;
        if (c == '\n') break;
        if (pendingCr) {
            pendingCr = false;
            if (!put(U'\r')) {
                overflow = true;
                break;
            }
        }
        if (c == '\r') {
            pendingCr = true;
            continue;
        }
        if (!put(static_cast<char32_t>(c))) {
            overflow = true;
            break;
        }
    }
    if (overflow) {
        // Skip the rest of the line so that the next read starts on the next one.
        for (;;) {
            int b = getc_unlocked(file.stream);
            if (b == EOF) {
                file.at_end = true;
                break;
            }
            if (b == '\n') break;
        }
        file.too_long = true;
        buffer[0] = u'\0';
        return 0;
    }
    if (!anything) return 0;
    buffer[length++] = u'\n';
    buffer[length] = u'\0';
    return length;
}
