/*
 * Turns one line of user text into an answer and a number. run length-checks the line, tries the
 * command words through runCommand in Full mode, and otherwise hands the line to calculate.
 * calculate strips blanks, classifies the line, maps named variables onto their slot letters, and
 * passes the text to evaluate or to solve. All of these share the CalculatorState: its variable
 * slots, its status, and its calc state, which holds a compiled equation only while solve runs.
 * Numbers leave through numberText, and run cuts every answer to kMaxAnswer characters.
 */
#include "console/line_interpreter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "libmath/ml_model.h"
#include "libmath/ml_number.h"

namespace {

const QString kInvalid = QStringLiteral("! Invalid expression.");
const QString kNotSet = QStringLiteral("! Variable not set.");
const QString kReserved = QStringLiteral("! Name reserved.");
const QString kNameInvalid =
    QStringLiteral("! Variable name not valid. Choose another variable name.");
const QString kChooseAnother = QStringLiteral("! Variable not set. Choose another variable name.");
const QString kCannotSolve =
    QStringLiteral("! Cannot solve equation. Try to change the initial guess (a and b).");
const QString kDone = QStringLiteral("done.");

// Variable names handed to the parser; position i matches slot i, and evaluate fills its values
// array in the same order, so the letter order must equal the slot order.
constexpr char16_t kAllLetters[] = u"abcdefghijklmnopqrstuvwxyz";

// Borrows the QString's UTF-16 buffer; the view is valid only while `s` lives unchanged.
std::u16string_view view(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())};
}

bool isLower(QChar c) {
    return c >= u'a' && c <= u'z';
}
bool isAsciiLetter(QChar c) {
    return isLower(c) || (c >= u'A' && c <= u'Z');
}
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Case-insensitive comparison of the whole line with a command word (ASCII
// letters only, as the words are).
bool isWord(const QString& line, const char* word) {
    // The lengths are compared first, so "tol" never matches "tol ?". Only the line's letters are
    // folded, so `word` must be lower case, and blanks count: "unit  deg" with two blanks matches
    // nothing.
    const qsizetype n = static_cast<qsizetype>(std::char_traits<char>::length(word));
    if (line.size() != n) return false;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = line[i].unicode();
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(word[i])) return false;
    }
    return true;
}

// Only A–Z change, so the result has the input's length and positions; calculate relies on this
// when it indexes the original text with positions from the lowered one.
QString asciiLower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() - u'A' + u'a');
    return out;
}

QString cut(const QString& s) {
    return s.left(LineInterpreter::kMaxAnswer);
}

// Prints the three upper nibbles of the low 16 bits and drops the lowest; for example 0x1234 gives
// "1.2.3".
QString versionText(int word) {
    return QStringLiteral("%1.%2.%3")
        .arg((word >> 12) & 0xF)
        .arg((word >> 8) & 0xF)
        .arg((word >> 4) & 0xF);
}

bool isNameChar(QChar c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_';
}

// Replaces each occurrence of `name` as a whole name (no letter, digit or '_'
// right before or after it) with `letter`. Returns true when it replaced any.
bool substitute(QString& text, const QString& name, QChar letter) {
    // Example with letter 'd': "ab+cab" becomes "d+cab", because the second "ab" follows 'c' and
    // is skipped. The search resumes one past each match, which is just after a one-letter
    // replacement.
    bool any = false;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(name, from);
        if (at < 0) return any;
        const qsizetype after = at + name.size();
        if ((after < text.size() && isNameChar(text[after])) ||
            (at > 0 && isNameChar(text[at - 1]))) {
            from = at + 1;
            continue;
        }
        text.replace(at, name.size(), letter);
        any = true;
        from = at + 1;
    }
}

// The constant names that need no parentheses, and the exponent letter.
QString complete(QString text) {
    // Each constant not already followed by '(' gets "()", so "2*pi" becomes "2*pi()"; resuming at
    // after+2 steps over the inserted parentheses.
    static const char* const constants[] = {"pi", "_k", "_q", "_h", "_c", "_e", "_n", "_m"};
    for (const char* c : constants) {
        const QString name = QString::fromLatin1(c);
        qsizetype from = 0;
        while (true) {
            const qsizetype at = text.indexOf(name, from);
            if (at < 0) break;
            const qsizetype after = at + name.size();
            if (after >= text.size() || text[after] != u'(') {
                text.insert(after, QStringLiteral("()"));
                from = after + 2;
            } else {
                from = after;
            }
        }
    }
    // Runs after the constants, so "_e" is by then "_e()" and its 'e' (followed by '(') stays;
    // "1e-3" becomes "1E-3".
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const QChar next = text[i + 1];
        if (text[i] == u'e' && (isAsciiDigit(next) || next == u'+' || next == u'-'))
            text[i] = QChar(u'E');
    }
    return text;
}

}  // namespace

LineInterpreter::LineInterpreter(CalculatorState& state, ApplicationCommands* commands)
    : m_state(state), m_commands(commands) {}

// Without a caller format, magnitudes strictly between 1e-4 and 1e4, and zero, use fixedFormat;
// 123.5 is fixed, and 2e5 or 5e-5 is scientific. ml_tidy_number gets a zero-terminated copy cut to
// kMaxAnswer characters, and the answer is read back from that buffer.
QString LineInterpreter::numberText(double value, const QString& format) const {
    std::u16string text;
    if (!format.isEmpty()) {
        text = ml_format_number(view(format), value);
    } else {
        const double a = std::fabs(value);
        const bool fixed = (a > 1e-4 && a < 1e4) || value == 0;
        text = ml_format_number(view(fixed ? m_state.fixedFormat : m_state.sciFormat), value);
    }
    char16_t buffer[kMaxAnswer + 1];
    const size_t n = std::min<size_t>(text.size(), kMaxAnswer);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = u'\0';
    ml_tidy_number(buffer);
    return QString::fromUtf16(buffer);
}

// Lines under 2 or over 250 characters (blanks counted) fail before any command is tried. The
// preset kInvalid is the answer for any path that sets none. Commands are tried only in Full mode;
// an unhandled line falls through to calculate.
bool LineInterpreter::run(const QString& line, QString& answer, double* result,
                          const QString& format, Mode mode) {
    answer.clear();
    if (result) *result = 0;
    if (line.size() < 2 || line.size() > 250) {
        answer = kInvalid;
        return false;
    }
    answer = kInvalid;
    if (mode == Mode::Full) {
        bool handled = false;
        const bool ok = runCommand(line, answer, format, handled);
        if (handled) {
            answer = cut(answer);
            return ok;
        }
    }
    const bool ok = calculate(line, answer, result, format);
    m_state.status.code = 0;
    answer = cut(answer);
    return ok;
}

bool LineInterpreter::runCommand(const QString& line, QString& answer, const QString& format,
                                 bool& handled) {
    // handled starts true and is cleared only at the end, so every early return (including a
    // failed unset) keeps the line out of calculate.
    handled = true;
    ml_status& status = m_state.status;
    // Fixed formats also switch off autoFormat, and the command target, when there is one, is told
    // of the new pair.
    auto setFormats = [&](const char* fixed, const char* sci) {
        m_state.fixedFormat = QString::fromLatin1(fixed);
        m_state.sciFormat = QString::fromLatin1(sci);
        m_state.autoFormat = false;
        if (m_commands) m_commands->displayFormatsChanged(m_state.fixedFormat, m_state.sciFormat);
        answer = kDone;
        return true;
    };
    auto setUnit = [&](uint8_t unit) {
        m_state.setAngleUnit(unit);
        answer = kDone;
        return true;
    };
    auto say = [&](const QString& text) {
        answer = text;
        return true;
    };

    if (isWord(line, "author")) return say(m_state.identity.author);
    if (isWord(line, "stop")) {
        m_state.operationInProgress = false;
        return say(kDone);
    }
    if (isWord(line, "help"))
        return say(QStringLiteral("For help, please click on the Help menu."));
    if (isWord(line, "exit") || isWord(line, "quit")) {
        if (m_commands) m_commands->exitApplication();
        return say(kDone);
    }
    if (isWord(line, "save")) {
        if (m_commands) m_commands->saveDocument();
        return say(kDone);
    }
    if (isWord(line, "new")) {
        if (m_commands) m_commands->newDocument();
        return say(kDone);
    }
    if (isWord(line, "format long")) return setFormats("%.15f", "%.9e");
    if (isWord(line, "format short")) return setFormats("%.9f", "%.5e");
    if (isWord(line, "format auto")) {
        m_state.autoFormat = true;
        return say(kDone);
    }
    // Uses the caller's format, when given, like any other number answer.
    if (isWord(line, "tol ?")) return say(numberText(status.tolerance, format));
    if (isWord(line, "iter ?")) return say(QString::number(status.iteration_limit));
    if (isWord(line, "unit radian") || isWord(line, "unit rad")) return setUnit(ML_ANGLE_RADIAN);
    if (isWord(line, "unit degree") || isWord(line, "unit deg")) return setUnit(ML_ANGLE_DEGREE);
    if (isWord(line, "unit grad")) return setUnit(ML_ANGLE_GRAD);
    if (isWord(line, "unit ?")) {
        switch (m_state.angleUnit()) {
            case ML_ANGLE_DEGREE:
                return say(QStringLiteral("angle unit: degree."));
            case ML_ANGLE_GRAD:
                return say(QStringLiteral("angle unit: grad."));
            default:
                return say(QStringLiteral("angle unit: radian."));
        }
    }
    // Unlike the command words, "unset " is found anywhere in the line and is case-sensitive; the
    // rest of the line must equal a slot name exactly. The freed slot gets its letter back as its
    // name: "unset speed" on slot 0 leaves it as "a".
    if (const qsizetype at = line.indexOf(QStringLiteral("unset ")); at >= 0) {
        const QString name = line.mid(at + 6);
        for (int i = 0; i < CalculatorState::kSlots; ++i) {
            CalculatorSlot& s = m_state.variables[static_cast<size_t>(i)];
            if (s.name == name) {
                s.set = false;
                s.name = QChar(u'a' + i);
                return say(kDone);
            }
        }
        // No variable of that name: a failure, answered as such.
        answer = kInvalid;
        return false;
    }
    // Names of set slots are joined with commas; once the list passes 221 characters, "...," ends
    // it. chop then removes the trailing comma, so a cut list ends in "...".
    if (isWord(line, "set ?")) {
        QString list;
        for (const CalculatorSlot& s : m_state.variables) {
            if (!s.set) continue;
            if (list.size() > 221) {
                list += QStringLiteral("...,");
                break;
            }
            list += s.name + u',';
        }
        if (list.isEmpty()) return say(QStringLiteral("variable not set."));
        list.chop(1);
        return say(list);
    }
    if (isWord(line, "name")) return say(m_state.identity.name);
    if (isWord(line, "version")) return say(versionText(m_state.identity.versionWord));
    if (isWord(line, "release"))
        return say(m_state.identity.releaseDate + u' ' + m_state.identity.releaseTime);
    if (isWord(line, "copyright")) return say(m_state.identity.notice);
    if (isWord(line, "description")) return say(m_state.identity.description);
    // All three library commands answer the same fixed word.
    if (isWord(line, "libmath version") || isWord(line, "libplot version") ||
        isWord(line, "libfile version"))
        return say(versionText(0x2480));
    // The only path that lets run go on to calculate.
    handled = false;
    return false;
}

// Exact comparison; the first slot in letter order wins. A single letter also finds an unnamed
// slot still called by its letter.
int LineInterpreter::findSlot(const QString& name) const {
    for (int i = 0; i < CalculatorState::kSlots; ++i)
        if (m_state.variables[static_cast<size_t>(i)].name == name) return i;
    return -1;
}

void LineInterpreter::dropOldestNamed() {
    // Every slot, with its name, value and set flag, moves one place toward slot 0, so slot 0's
    // content is lost. The last slot then starts unset as "z".
    for (int i = 0; i + 1 < CalculatorState::kSlots; ++i)
        m_state.variables[static_cast<size_t>(i)] = m_state.variables[static_cast<size_t>(i + 1)];
    CalculatorSlot& last = m_state.variables[CalculatorState::kSlots - 1];
    last.value = 0;
    last.set = false;
    last.name = QStringLiteral("z");
    --m_state.namedCount;
}

// The expression is compiled with every slot letter as a variable and evaluated with the slots'
// current values. A nonzero status code means failure, and it is cleared so the next line starts
// at 0.
bool LineInterpreter::evaluate(const QString& expression, double& value) {
    ml_status& status = m_state.status;
    status.code = 0;
    const ml_code code = ml_parse_compile(view(expression), kAllLetters, nullptr, status);
    double values[CalculatorState::kSlots];
    for (int i = 0; i < CalculatorState::kSlots; ++i)
        values[i] = m_state.variables[static_cast<size_t>(i)].value;
    value = ml_eval_vars(status, code, kAllLetters, values, m_state.calc);
    const bool ok = status.code == 0;
    status.code = 0;
    return ok;
}

bool LineInterpreter::calculate(const QString& line, QString& answer, double* result,
                                const QString& format) {
    // 1. Blanks removed; the working text lower-cased.
    QString blankFree;
    blankFree.reserve(line.size());
    for (QChar c : line)
        if (!c.isSpace()) blankFree += c;
    // blankFree keeps the original case for step 2; work, lower-cased, decides the line kind and
    // supplies the names.
    const QString work = asciiLower(blankFree);
    const qsizetype n = work.size();
    const qsizetype equals = work.indexOf(u'=');
    // arrow must be above 0 for an equation, so a line starting with "->0" is not one.
    const qsizetype arrow = work.indexOf(QStringLiteral("->0"));

    // 2. Lone letters (upper-case ones never count) must be set variables; an
    // unset x only marks the line as using x.
    bool usesX = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = blankFree[i];
        if (!isLower(c)) continue;
        const QChar prev = i > 0 ? blankFree[i - 1] : QChar();
        const QChar next = i + 1 < n ? blankFree[i + 1] : QChar();
        // A lone letter has no letter, digit or '_' before it and no letter or digit after it. A
        // letter right before '=' is an assignment target, unless '=' ends the line. For "a=b+1"
        // with b unset the answer is kNotSet; in "x^2-2->0" an unset x only sets usesX.
        if (prev.isLetter() || prev.isDigit() || prev == u'_') continue;
        if (next.isLetter() || next.isDigit()) continue;
        if (i != n - 1 && next == u'=') continue;
        if (m_state.slot(static_cast<char>(c.unicode())).set) continue;
        if (c == u'x' && i != n - 1) {
            usesX = true;
            continue;
        }
        answer = kNotSet;
        return false;
    }

    // 3. The line's length: 2 to 249 characters without blanks.
    if (n < 2 || n > 249) {
        answer = kInvalid;
        return false;
    }
    const bool equation = arrow > 0;
    if (usesX && !equation) {
        answer = kNotSet;
        return false;
    }

    // 4. Line kinds.
    enum class Kind { Equation, Assignment, Query, Expression } kind;
    QString name, expression;
    if (equation) {
        kind = Kind::Equation;
        // Only the text before "->0" is solved; the rest of the line is not used.
        expression = work.left(arrow);
    } else if (equals >= 0 && equals < n - 1) {
        kind = Kind::Assignment;
        name = work.left(equals);
        expression = work.mid(equals + 1);
        if (name.startsWith(u'_')) {
            answer = name.size() == 2 ? kReserved : kNameInvalid;
            return false;
        }
        if (name == QStringLiteral("pi")) {
            answer = kReserved;
            return false;
        }
        // The name comes from the lowered text, so "Speed" and "speed" are one variable; "2x=1" is
        // refused because it starts with a digit.
        bool valid = !name.isEmpty() && isAsciiLetter(name[0]) &&
                     name.size() <= CalculatorState::kMaxNameLength;
        for (QChar c : name) valid = valid && (isAsciiLetter(c) || isAsciiDigit(c));
        if (!valid) {
            answer = kNameInvalid;
            return false;
        }
    } else if (equals == n - 1) {
        kind = Kind::Query;
        name = work.left(equals);
    } else {
        kind = Kind::Expression;
        expression = work;
    }

    // The solver's settings are assigned like variables but are no variables:
    // they take no slot.
    const bool setting = kind == Kind::Assignment &&
                         (name == QStringLiteral("tol") || name == QStringLiteral("reltol") ||
                          name == QStringLiteral("maxiter"));

    // 5. The slot of the name.
    int slot = -1;
    if (kind == Kind::Assignment && !setting) {
        // Runs whenever namedCount has reached kSlots, before the name is looked at, so even
        // assigning an existing name can drop the oldest slot.
        if (m_state.namedCount >= CalculatorState::kSlots) dropOldestNamed();
        if (name.size() == 1) {
            slot = name[0].unicode() - u'a';
            const CalculatorSlot& s = m_state.variables[static_cast<size_t>(slot)];
            // A letter whose slot carries a longer name is refused: after "speed=3" takes slot a,
            // "a=1" answers kChooseAnother.
            if (s.set && s.name.size() > 1) {
                answer = kChooseAnother;
                return false;
            }
        } else {
            slot = findSlot(name);
            if (slot < 0) {
                // A new name takes the next free slot; it stays unset until its evaluation
                // succeeds.
                slot = m_state.namedCount++;
                CalculatorSlot& s = m_state.variables[static_cast<size_t>(slot)];
                s.name = name;
                s.set = false;
            }
        }
    } else if (kind == Kind::Query) {
        // Any other name, such as an upper-case single letter, leaves slot at -1 and fails as
        // invalid.
        if (name.size() == 1 && isLower(name[0]))
            slot = name[0].unicode() - u'a';
        else if (name.size() > 1)
            slot = findSlot(name);
    }

    if (kind == Kind::Query) {
        if (slot < 0) {
            answer = kInvalid;
            return false;
        }
        const CalculatorSlot& s = m_state.variables[static_cast<size_t>(slot)];
        if (!s.set) {
            answer = kNotSet;
            return false;
        }
        if (result) *result = s.value;
        answer = numberText(s.value, format);
        return true;
    }

    // 6. Named variables become their slot letters; a named variable whose
    // assignment never succeeded has no value to give.
    for (int i = 0; i < CalculatorState::kSlots; ++i) {
        const CalculatorSlot& s = m_state.variables[static_cast<size_t>(i)];
        if (s.name.size() <= 1) continue;
        // Names are whole-name matched, so "ab" inside "cab" is left alone. A named slot whose
        // name is present but unset stops the line.
        if (substitute(expression, s.name, QChar(u'a' + i)) && !s.set) {
            answer = kNotSet;
            return false;
        }
    }

    // 7. Exponent letters and constant names.
    expression = complete(expression);

    // 8. An equation is solved for x; anything else is evaluated.
    if (kind == Kind::Equation) return solve(expression, answer, result, format);

    double value = 0;
    // Any evaluation error, whatever its cause, answers kInvalid.
    if (!evaluate(expression, value)) {
        answer = kInvalid;
        return false;
    }
    if (result) *result = value;
    // Assignments answer the assigned value too.
    answer = numberText(value, format);
    if (kind == Kind::Assignment) {
        ml_status& status = m_state.status;
        // tol and reltol are kept only strictly between 1e-15 and 1000, and maxiter only strictly
        // between 1 and 512, truncated: "maxiter=100.7" sets 100. Values outside these ranges are
        // ignored, yet the line still succeeds.
        if (setting) {
            if (name == QStringLiteral("tol")) {
                if (value > 1e-15 && value < 1000) status.tolerance = value;
            } else if (name == QStringLiteral("reltol")) {
                if (value > 1e-15 && value < 1000) status.rel_tolerance = value;
            } else if (value > 1 && value < 512) {
                status.iteration_limit = static_cast<int32_t>(value);
            }
        } else {
            CalculatorSlot& s = m_state.variables[static_cast<size_t>(slot)];
            s.value = value;
            s.set = true;
        }
    }
    return true;
}

bool LineInterpreter::solve(const QString& expression, QString& answer, double* result,
                            const QString& format) {
    // The test runs on the text after substitution and completion; an equation without 'x' cannot
    // be solved.
    if (!expression.contains(u'x')) {
        answer = kInvalid;
        return false;
    }
    ml_status& status = m_state.status;
    ml_calc_state& calc = m_state.calc;
    status.code = 0;
    // The compiled equation, with 'x' as its only variable, lives in calc only until the end of
    // this method.
    calc.equation = ml_parse_compile(view(expression), u"x", nullptr, status);
    if (status.code != 0) {
        calc.equation.clear();
        answer = kInvalid;
        return false;
    }

    // f(x) for the bracket and the root finder; a failed evaluation is kept aside
    // so that the root finder cannot lose it.
    bool failed = false;
    // A separate status keeps evaluation errors apart from the one ml_find_root reports in; failed
    // stays true once set.
    ml_status evalStatus = status;
    auto f = [&](double x) {
        evalStatus.code = 0;
        const double y = ml_eval_x(evalStatus, calc, x);
        if (evalStatus.code != 0) failed = true;
        return y;
    };

    // Bracket expansion from the guesses a and b: the end with the larger
    // |f| moves away from the other by 1.6 times their distance.
    double x1 = m_state.slot('a').value;
    double x2 = m_state.slot('b').value;
    // Example: x^2-2 with a=0 and b=1 gives f1=-2 and f2=-1, both negative. |f2| is smaller, so x2
    // becomes 1+1.6*1=2.6, where f=4.76; the signs now differ and the loop stops. Equal guesses
    // skip the expansion.
    if (x1 != x2) {
        for (int i = 0; i < status.iteration_limit && !failed; ++i) {
            const double f1 = f(x1);
            const double f2 = f(x2);
            if (failed || f1 * f2 <= 0) break;
            if (std::fabs(f2) > std::fabs(f1))
                x1 += 1.6 * (x1 - x2);
            else
                x2 += 1.6 * (x2 - x1);
        }
    }

    // Ends where f has no value bracket nothing, and neither an infinite nor a
    // valueless root is a solution.
    double root = 0, y = 0;
    // A NaN at either end makes the product NaN.
    bool ok = !failed && !std::isnan(f(x1) * f(x2));
    if (ok) {
        root = ml_find_root(f, status, x1, x2);
        if (status.code == 0) y = f(root);
        ok = !failed && status.code == 0 && std::isfinite(root) && !std::isnan(y);
    }
    // Cleared on every outcome once compiled, so no equation outlives the call.
    calc.equation.clear();
    status.code = 0;
    if (!ok) {
        answer = kCannotSolve;
        return false;
    }
    // On success x and y become set slots, so later lines can use the root and its residual; the
    // answer has the form "x = ROOT   y = F(ROOT)" in the chosen format.
    CalculatorSlot& sx = m_state.slot('x');
    sx.value = root;
    sx.set = true;
    CalculatorSlot& sy = m_state.slot('y');
    sy.value = y;
    sy.set = true;
    if (result) *result = root;
    answer = QStringLiteral("x = ") + numberText(root, format) + QStringLiteral("   y = ") +
             numberText(y, format);
    return true;
}
