/*
 * Converts numbers to and from UTF-16 text without depending on the process locale.
 * ml_format_number checks a printf-style format with ml_format_is_safe (falling back to
 * ML_DEFAULT_FORMAT), turns it into UTF-8, prints under the "C" locale and widens the result back
 * with ml_from_utf8. ml_number_to_text picks a fixed or scientific format by magnitude, formats,
 * tidies with ml_tidy_number and reports the format it settled on. ml_parse_double reads numbers
 * back with the same locale. Small helpers round values for limits, copy fixed-capacity UTF-16
 * fields, and convert between UTF-8 and UTF-16, replacing malformed input with U+FFFD.
 */
#include "libmath/ml_number.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

#include <locale.h>

namespace {

// The "C" locale for conversions that must not depend on the user's locale.
locale_t cLocale() {
    // Created once on first use and then shared by every caller; the static initialisation is
    // thread-safe in C++11.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Formats under the "C" locale, whatever the process's LC_NUMERIC says.
int formatC(char* buf, size_t size, const char* fmt, double value) {
    // uselocale switches only the calling thread's locale, so other threads keep printing with
    // theirs; the previous locale is restored before returning.
    locale_t old = uselocale(cLocale());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::snprintf(buf, size, fmt, value);
#pragma GCC diagnostic pop
    uselocale(old);
    return n;
}

// Reads with a point as the decimal separator whatever LC_NUMERIC holds, through the same shared
// "C" locale.
double strtodC(const char* text, char** end) {
    return strtod_l(text, end, cLocale());
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Parses the single conversion of a safe format starting at fmt[i] == '%'.
// On success `i` moves past the conversion.
bool parseConversion(std::u16string_view fmt, size_t& i) {
    // Accepts flags, at most two width digits, an optional point with at most two precision
    // digits, then one of f F e E g G; no length modifier or '*' is allowed, so the conversion
    // consumes exactly the one double passed. "%10.3f" passes, "%100f" fails on its third digit,
    // "%ld" fails on the letter.
    ++i;  // '%'
    while (i < fmt.size() &&
           (fmt[i] == u'-' || fmt[i] == u'+' || fmt[i] == u' ' || fmt[i] == u'#' || fmt[i] == u'0'))
        ++i;
    int digits = 0;
    while (i < fmt.size() && isDigit(fmt[i])) {
        ++i;
        // Capping width and precision at 99 is what lets ml_format_number size its buffer at 512
        // bytes plus the literal text.
        if (++digits > 2) return false;
    }
    if (i < fmt.size() && fmt[i] == u'.') {
        ++i;
        digits = 0;
        while (i < fmt.size() && isDigit(fmt[i])) {
            ++i;
            if (++digits > 2) return false;
        }
    }
    // A format that ends in the middle of a conversion, such as a lone trailing "%", is rejected.
    if (i >= fmt.size()) return false;
    switch (fmt[i]) {
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
            ++i;
            return true;
        default:
            return false;
    }
}

size_t u16len(const char16_t* t) {
    size_t n = 0;
    while (t[n]) ++n;
    return n;
}

// Only ASCII A-Z in the text are lowered, so `word` must be given in lower case ASCII.
bool containsNoCase(const char16_t* text, size_t n, const char* word) {
    size_t w = std::strlen(word);
    for (size_t i = 0; i + w <= n; ++i) {
        size_t k = 0;
        for (; k < w; ++k) {
            char16_t c = text[i + k];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != static_cast<char16_t>(word[k])) break;
        }
        if (k == w) return true;
    }
    return false;
}

}  // namespace

bool ml_format_is_safe(std::u16string_view format) {
    int conversions = 0;
    for (size_t i = 0; i < format.size();) {
        // The format is later handed on as a C string, where an embedded NUL would end it early.
        if (format[i] == u'\0') return false;
        if (format[i] != u'%') {
            ++i;
            continue;
        }
        // "%%" prints a literal percent sign and does not count as a conversion.
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            i += 2;
            continue;
        }
        if (!parseConversion(format, i)) return false;
        ++conversions;
    }
    // "%f" and "%.2e V" pass; "%f %f" and "50%%" (no conversion) fall back to the default format.
    return conversions == 1;
}

std::u16string ml_format_number(std::u16string_view format, double value) {
    std::u16string_view use =
        ml_format_is_safe(format) ? format : std::u16string_view(ML_DEFAULT_FORMAT);
    std::string fmt;
    for (char16_t c : use) {
        if (c < 0x80) {
            fmt.push_back(static_cast<char>(c));
        } else {
            // Literal text beyond ASCII is kept as UTF-8 and widened back below.
            fmt += ml_to_utf8(std::u16string_view(&c, 1));
        }
    }
    // Width and precision are at most 99, so 512 bytes always suffice for the
    // conversion; literal text is bounded by the format's own length.
    std::string buf(512 + fmt.size(), '\0');
    // snprintf returns the length it would have written, which can exceed the buffer; the next
    // lines handle both a failure and truncation.
    int n = formatC(buf.data(), buf.size(), fmt.c_str(), value);
    if (n < 0) return std::u16string();
    // Keeps only what actually fits, leaving room for the terminator snprintf always writes.
    buf.resize(std::min(static_cast<size_t>(n), buf.size() - 1));
    return ml_from_utf8(buf);
}

int ml_format_number(std::u16string_view format, double value, char16_t* out, int capacity) {
    // Returns the number of characters written, truncated to capacity - 1; the output is always
    // NUL-terminated.
    if (out == nullptr || capacity < 1) return 0;
    std::u16string s = ml_format_number(format, value);
    int n = static_cast<int>(std::min<size_t>(s.size(), static_cast<size_t>(capacity - 1)));
    std::copy_n(s.data(), n, out);
    out[n] = u'\0';
    return n;
}

// Rewrites a printed number in place. "1.2500e+003" becomes "1.25e+3" and returns 7; "2.000e+00"
// becomes "2"; "150" has neither point nor exponent and returns 0 unchanged. Infinities become
// U+221E and NaNs "?" with result 0, and any zero becomes "0" with result 1.
int ml_tidy_number(char16_t* text) {
    if (text == nullptr) return 0;
    size_t len = 0;
    while (len <= 64 && text[len]) ++len;
    // Texts of one character or of more than 64 are left untouched.
    if (len < 2 || len > 64) return 0;

    // 1. This platform prints "inf", "-inf", "nan" and "-nan".
    if (containsNoCase(text, len, "inf")) {
        text[0] = u'\u221E';
        text[1] = u'\0';
        return 0;
    }
    if (containsNoCase(text, len, "nan") || containsNoCase(text, len, "#ind")) {
        text[0] = u'?';
        text[1] = u'\0';
        return 0;
    }
    // 2. A value that overflows is left alone; a zero value becomes "0".
    int overflow = 0;
    // A value that parses as zero, "-0.000" included, is written as a bare "0".
    double v = ml_parse_double(text, &overflow, nullptr);
    if (overflow) return 0;
    if (v == 0) {
        text[0] = u'0';
        text[1] = u'\0';
        return 1;
    }
    // 3. The last point or exponent letter.
    size_t mark = len;
    bool exponent = false;
    // Scanning from the end finds the exponent letter before a point, so "1.50e+02" marks the 'e'
    // and the point is handled with the mantissa.
    for (size_t i = len; i-- > 0;) {
        if (text[i] == u'.') {
            mark = i;
            break;
        }
        if (text[i] == u'e' || text[i] == u'E') {
            mark = i;
            exponent = true;
            break;
        }
    }
    if (mark == len) return 0;

    // 4. The exponent without leading zeros; all zeros remove it.
    std::u16string exp;
    size_t mantissaEnd = len;
    if (exponent) {
        mantissaEnd = mark;
        size_t i = mark + 1;
        char16_t sign = 0;
        if (i < len && (text[i] == u'+' || text[i] == u'-')) sign = text[i++];
        std::u16string digits(text + i, text + len);
        // With "e-005" the sign is kept and the zeros dropped, giving "e-5"; "e+000" has no
        // nonzero digit and the exponent vanishes entirely.
        size_t nz = 0;
        while (nz < digits.size() && digits[nz] == u'0') ++nz;
        if (nz < digits.size()) {
            exp.push_back(text[mark]);
            if (sign) exp.push_back(sign);
            exp.append(digits.substr(nz));
        }
    }
    // 5. Trailing zeros of the mantissa, then a trailing point (a mantissa
    // without a point keeps its zeros: they are part of the number).
    std::u16string mantissa(text, text + mantissaEnd);
    // Only a mantissa with a point loses zeros: "2.500" becomes "2.5" and "3." becomes "3".
    if (mantissa.find(u'.') != std::u16string::npos) {
        while (!mantissa.empty() && mantissa.back() == u'0') mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == u'.') mantissa.pop_back();
    }
    // 6. Put the exponent back.
    std::u16string result = mantissa + exp;
    std::copy(result.begin(), result.end(), text);
    text[result.size()] = u'\0';
    return static_cast<int>(result.size());
}

// Capacity must lie in 1..256, else nothing is written and 0 is returned. kind_out receives 0 for
// fixed and 1 for scientific, format_out the format reported; returns the length copied into
// `text`.
int ml_number_to_text(double value, char16_t* text, int capacity, char16_t* format_out,
                      int* kind_out, ml_status* status) {
    if (text == nullptr || capacity < 1 || capacity > 256) return 0;
    const double a = std::fabs(value);
    // 0.5 and 1234 take the fixed format; 3e-5, 2e4 and 1e4 itself take the scientific one.
    const bool fixed = (a > 1e-4 && a < 1e4) || value == 0;
    const std::u16string fmt = fixed ? ml_fixed_format() : ml_sci_format();
    char16_t buf[ML_MESSAGE_CAPACITY];
    ml_format_number(fmt, value, buf, ML_MESSAGE_CAPACITY);
    ml_tidy_number(buf);
    int kind = fixed ? 0 : 1;
    std::u16string used = fmt;
    // When the fixed format prints a nonzero value as zero after tidying, the kind and format
    // reported switch to scientific.
    if (fixed && value != 0 && ml_parse_double(buf, nullptr, nullptr) == 0) {
        kind = 1;
        used = ml_sci_format();
    }
    if (format_out != nullptr) ml_u16_copy(format_out, ML_FORMAT_CAPACITY, used);
    if (kind_out != nullptr) *kind_out = kind;
    if (status != nullptr) status->code = 0;
    size_t n = std::min<size_t>(u16len(buf), static_cast<size_t>(capacity - 1));
    std::copy_n(buf, n, text);
    text[n] = u'\0';
    return static_cast<int>(n);
}

std::u16string ml_number_to_text(double value) {
    char16_t buf[256];
    int n = ml_number_to_text(value, buf, 256, nullptr, nullptr, nullptr);
    return std::u16string(buf, static_cast<size_t>(n));
}

double ml_parse_double(const char16_t* text, int* overflow, const char16_t** end) {
    if (overflow) *overflow = 0;
    if (text == nullptr) {
        if (end) *end = text;
        return 0;
    }
    const size_t n = u16len(text);
    if (n == 0) {
        if (end) *end = text;
        return 0;
    }
    // A single character is taken as a digit: its code minus '0', with `end` just past it.
    if (n == 1) {
        if (end) *end = text + 1;
        return static_cast<double>(static_cast<int>(text[0]) - static_cast<int>(u'0'));
    }
    // Leading blanks are skipped as the standard conversion does; a blank
    // outside ASCII (which it would skip too) is mapped to a space here.
    std::string s(n, '\x01');
    for (size_t i = 0; i < n; ++i) {
        char16_t c = text[i];
        if (c < 0x80)
            s[i] = static_cast<char>(c);
        else if (std::iswspace(static_cast<wint_t>(c)))
            s[i] = ' ';
    }
    char* stop = nullptr;
    errno = 0;
    double v = strtodC(s.c_str(), &stop);
    // Text that reads as infinity ("inf") is flagged as well as a range error reported by strtod.
    if (overflow && (errno == ERANGE || std::isinf(v))) *overflow = 1;
    if (end) *end = text + (stop - s.c_str());
    return v;
}

// "%10.3f" gives 10 integer digits and 3 decimals and returns 0; a format of 3..16 characters
// starting with '%' is required, else -1. The conversion letter is not checked.
int ml_parse_format(const char16_t* format, int* int_digits, int* decimals) {
    if (format == nullptr) return -1;
    size_t n = 0;
    while (n <= 16 && format[n]) ++n;
    if (n < 3 || n > 16 || format[0] != u'%') return -1;
    // A stored format may hold up to 14 digits in a row: the value saturates
    // instead of overflowing.
    auto digits = [&](size_t& i) {
        int value = 0;
        for (; i < n && isDigit(format[i]); ++i)
            value = value > (ML_FORMAT_DIGITS_MAX - 9) / 10 ? ML_FORMAT_DIGITS_MAX
                                                            : value * 10 + (format[i] - u'0');
        return value;
    };
    size_t i = 1;
    const int whole = digits(i);
    int frac = 0;
    if (i < n && format[i] == u'.') {
        ++i;
        frac = digits(i);
    }
    if (int_digits) *int_digits = whole;
    if (decimals) *decimals = frac;
    return 0;
}

// Removes every whitespace character in place and returns how many were removed; texts longer than
// 4096 characters are left as they are.
int ml_strip_blanks(char16_t* text) {
    if (text == nullptr) return 0;
    size_t n = 0;
    while (n <= 4096 && text[n]) ++n;
    if (n < 1 || n > 4096) return 0;
    size_t w = 0;
    for (size_t i = 0; i < n; ++i)
        if (!std::iswspace(static_cast<wint_t>(text[i]))) text[w++] = text[i];
    text[w] = u'\0';
    return static_cast<int>(n - w);
}

namespace {

// Shared by ml_round_down (down = true) and ml_round_up. Decade p = 10^-i is
// handled by scaling with the exact power 10^i, so that a value that already
// has one significant digit (0.6) keeps it instead of picking up the rounding
// error of a decimal p (0.6 / 0.1 = 5.999...).
void roundLimit(double& x, bool down) {
    if (x == 0) return;
    // A positive value within a millionth (relative) above a whole number snaps down to it, in
    // both directions; 5.0000001 becomes 5. Negative values never take this path.
    if (x - std::floor(x) < x * 1e-6) {
        x = std::floor(x);
        return;
    }
    auto toward = [down](double v) { return down ? std::floor(v) : std::ceil(v); };
    auto away = [down](double v) { return down ? std::ceil(v) : std::floor(v); };
    // Decades below one: p = 1, 0.1, ... 1e-31.
    double scale = 1;  // 1 / p
    // Traced for 0.63: at scale 10 s is 6.3, so rounding down gives 6 / 10 = 0.6 and rounding up 7
    // / 10 = 0.7. For -0.63 rounding down uses t = 6.3, ceil 7, giving -0.7.
    for (int i = 0; i < 32; ++i, scale *= 10) {
        const double s = x * scale;  // x / p
        if (x > 0 && s > 1 && s < 10) {
            x = toward(s) / scale;
            return;
        }
        if (x < 0 && s > -1 && s < -0.1) {
            // Step -p/10: the value in units of p/10, rounded, back again.
            const double t = -x * scale * 10;
            x = -away(t) / (scale * 10);
            return;
        }
    }
    // Decades from one up: p = 1, 10, ... 1e31.
    double p = 1;
    // Positive values above ten are rounded to a whole number here: 234.5 becomes 234 down and 235
    // up.
    for (int i = 0; i < 32; ++i, p *= 10) {
        if (x > 0 && p < x && x < 10 * p) {
            x = toward(x);
            return;
        }
        if (x < 0 && -p < x && x < -p / 10) {
            x = away(x);
            return;
        }
    }
}

}  // namespace

void ml_round_down(double& value) {
    roundLimit(value, true);
}
void ml_round_up(double& value) {
    roundLimit(value, false);
}

// Stops at capacity, so a field that is filled completely without a terminator still has a bounded
// length.
int ml_u16_len(const char16_t* text, int capacity) {
    if (text == nullptr || capacity <= 0) return 0;
    int n = 0;
    while (n < capacity && text[n]) ++n;
    return n;
}

// Copies at most capacity - 1 units, stopping at an embedded NUL, and zeroes the rest of the field
// so its whole contents are fixed.
void ml_u16_copy(char16_t* field, int capacity, std::u16string_view text) {
    if (field == nullptr || capacity < 1) return;
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity - 1));
    size_t k = 0;
    for (; k < n && text[k] != u'\0'; ++k) field[k] = text[k];
    std::fill(field + k, field + capacity, u'\0');
}

std::u16string ml_u16_field(const char16_t* field, int capacity) {
    return std::u16string(field, static_cast<size_t>(ml_u16_len(field, capacity)));
}

std::string ml_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate followed by a low one forms one code point: 0xD801 0xDC37 gives 0x10000
        // + (1 << 10) + 0x37 = 0x10437, written as four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string ml_from_utf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        uint32_t c = 0xFFFD;
        size_t len = 1;
        auto cont = [&](size_t k) {
            return i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        };
        auto bits = [&](size_t k) { return static_cast<unsigned char>(text[i + k]) & 0x3Fu; };
        if (b0 < 0x80) {
            c = b0;
        } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
            c = ((b0 & 0x1Fu) << 6) | bits(1);
            len = 2;
        } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
            uint32_t v = ((b0 & 0x0Fu) << 12) | (bits(1) << 6) | bits(2);
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
                c = v;
                len = 3;
            }
        } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
            uint32_t v = ((b0 & 0x07u) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
            if (v >= 0x10000 && v <= 0x10FFFF) {
                c = v;
                len = 4;
            }
        }
        // Code points above U+FFFF become a surrogate pair: 0x10437 minus 0x10000 is 0x437, giving
        // 0xD801 and 0xDC37.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        // An invalid sequence consumes only its first byte as U+FFFD, so decoding resumes at the
        // very next byte.
        i += len;
    }
    return out;
}
