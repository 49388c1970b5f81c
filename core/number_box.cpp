/*
 * Decides which characters a real-number box keeps and whether its text is one finite number.
 * filterRealBoxText applies realBoxKeeps to each typed character until the limit is reached, and
 * isNumberText hands the trimmed text to the libmath parser.
 */
#include "core/number_box.h"

#include <cmath>
#include <string>

#include "libmath/ml_number.h"

bool realBoxKeeps(QChar c) {
    const char16_t u = c.unicode();
    const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    if (letter) return u == u'e' || u == u'E';
    return u != u'/' && u != u'*';
}

QString filterRealBoxText(const QString& typed, int limit) {
    QString box;
    for (QChar c : typed) {
        if (box.size() >= limit) break;
        if (realBoxKeeps(c)) box += c;
    }
    return box;
}

bool isNumberText(const QString& text, double* value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // A lone non-digit such as "-" or "." is refused here, before any parsing.
    if (t.size() == 1 && !(t[0] >= u'0' && t[0] <= u'9')) return false;
    const std::u16string s = t.toStdU16String();
    const char16_t* end = nullptr;
    int overflow = 0;
    const double v = ml_parse_double(s.c_str(), &overflow, &end);
    // Characters left unparsed, an overflow flag, or an infinite or NaN result each reject the
    // text.
    if (end != s.c_str() + s.size() || overflow || !std::isfinite(v)) return false;
    if (value != nullptr) *value = v;
    return true;
}
