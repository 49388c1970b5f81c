/*
 * Converts values to and from the texts of dialog edit boxes by wrapping the libmath formatter and
 * parser in QString helpers. Formatting fills a 256-unit UTF-16 buffer through ml_format_number or
 * ml_number_to_text and copies it out. Reading turns empty texts and texts over 29 characters into
 * 0 before any parsing. The typing helpers reproduce what a box keeps of typed text.
 */
#include "fitting/box_text.h"

#include <limits>
#include <string>

#include "core/number_box.h"
#include "libmath/ml_number.h"

namespace fitting {

namespace {

constexpr int kMaxReadable = 29;  // longest box text that is read as a number
constexpr int kBuffer = 256;      // the formatter's text buffer

QString fromU16(const char16_t* text) {
    return QString::fromStdU16String(std::u16string(text));
}

}  // namespace

QString formatTidy(const char16_t* format, double value) {
    char16_t buffer[kBuffer];
    ml_format_number(format, value, buffer, kBuffer);
    // ml_tidy_number shortens the text in place, in the same buffer, before it is copied into the
    // QString.
    ml_tidy_number(buffer);
    return fromU16(buffer);
}

QString formatPlain(const char16_t* format, double value) {
    char16_t buffer[kBuffer];
    ml_format_number(format, value, buffer, kBuffer);
    return fromU16(buffer);
}

QString numberText(double value, int capacity) {
    char16_t buffer[kBuffer];
    ml_number_to_text(value, buffer, capacity, nullptr, nullptr, nullptr);
    return fromU16(buffer);
}

QString exactText(double value) {
    return formatPlain(u"%.17g", value);
}

double readRealBox(const QString& text) {
    if (text.isEmpty() || text.size() > kMaxReadable) return 0.0;
    const std::u16string s = text.toStdU16String();
    return ml_parse_double(s.c_str(), nullptr, nullptr);
}

int readDigitsBox(const QString& text) {
    // A limit of nine digits keeps value * 10 + digit within int: the largest, 999999999, is below
    // 2^31 - 1.
    if (text.isEmpty() || text.size() > 9) return 0;
    int value = 0;
    for (QChar c : text) {
        // One non-digit makes the whole text read as 0 instead of ending the scan, so "12a" reads
        // 0.
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QString typeIntoRealBox(const QString& typed, int limit) {
    return filterRealBoxText(typed, limit);
}

double readRealBoxChecked(const QString& text) {
    if (text.isEmpty() || text.size() > kMaxReadable) return 0.0;
    double value = 0;
    return isNumberText(text, &value) ? value : std::numeric_limits<double>::quiet_NaN();
}

QString typeIntoDigitsBox(const QString& typed, int limit) {
    QString box;
    for (QChar c : typed) {
        // The limit counts kept digits only: "1a2b3" with limit 2 gives "12".
        if (box.size() >= limit) break;
        if (c >= u'0' && c <= u'9') box += c;
    }
    return box;
}

}  // namespace fitting
