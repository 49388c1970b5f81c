// The expression compiler and the stack machine.
#include "libmath/ml_parse.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "libmath/ml_number.h"

namespace {

// The one message every compile or evaluation failure reports, so the text never tells which check
// failed.
constexpr char16_t kInvalid[] = u"Invalid expression.";

bool isLower(char16_t c) {
    return c >= u'a' && c <= u'z';
}
bool isLetter(char16_t c) {
    return isLower(c) || (c >= u'A' && c <= u'Z');
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isNameChar(char16_t c) {
    return isLetter(c) || isDigit(c) || c == u'_';
}
// A blank is a space or any of the control characters tab through carriage return ('\t', '\n',
// '\v', '\f', '\r').
bool isBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Parentheses balance: the count never goes negative and ends at 0.
bool balanced(std::u16string_view text) {
    // Stops at the first ')' that closes nothing, so ")(" fails even though its counts match.
    long depth = 0;
    for (char16_t c : text) {
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth < 0) return false;
        }
    }
    return depth == 0;
}

bool isAdditiveSplit(std::u16string_view text, size_t i) {
    const char16_t c = text[i];
    if (c != u'+' && c != u'-') return false;
    // A '-' at position 0 is left to the unary rule in ml_parse_node. A '+' at position 0 is still
    // a split, which leaves an empty left operand, so a leading '+' fails.
    if (c == u'-' && i == 0) return false;           // unary minus
    // Keeps the exponent sign inside a literal: "1E-3" is not split. A lower-case 'e' gets no such
    // protection.
    if (i > 0 && text[i - 1] == u'E') return false;  // exponent sign
    return true;
}
bool isMultiplicativeSplit(std::u16string_view text, size_t i) {
    return text[i] == u'*' || text[i] == u'/' || text[i] == u'%';
}
bool isPowerSplit(std::u16string_view text, size_t i) {
    return text[i] == u'^';
}

void appendDouble(ml_code& code, double value) {
    uint16_t units[4];
    static_assert(sizeof units == sizeof value);
    // The eight bytes go into four units in memory order. ml_eval_code copies them back the same
    // way, so 'D' plus four units makes five.
    std::memcpy(units, &value, sizeof value);
    code.push_back(ML_CODE_NUMBER);
    code.insert(code.end(), units, units + 4);
}

// A decimal literal: digits, '.', 'E' or 'e' and exponent signs only, starting
// with a digit or '.', read whole by the conversion. (The conversion alone would
// also read "inf", "nan" and hexadecimal forms, which are no literals here.)
bool parseNumber(std::u16string_view text, double& value) {
    // Single characters never reach here from ml_parse_node. ml_parse_double would also read a
    // one-character text as a character code, not as a conversion.
    if (text.size() < 2) return false;
    if (!isDigit(text[0]) && text[0] != u'.') return false;
    for (char16_t c : text)
        if (!isDigit(c) && c != u'.' && c != u'E' && c != u'e' && c != u'+' && c != u'-')
            return false;
    std::u16string copy(text);
    const char16_t* end = nullptr;
    value = ml_parse_double(copy.c_str(), nullptr, &end);
    // The whole text must be consumed. "1.2.3" stops after "1.2" and is rejected.
    return end == copy.c_str() + copy.size();
}

// Compiles a chain of one operator level: the text is split at every operator of
// the level at parenthesis depth 0, and the code is s0 s1 op1 s2 op2 ..., which is
// the code of ((s0 op1 s1) op2 s2) ... that splitting at the rightmost operator
// again and again gives, without recursing once per operator. Returns -1 when the
// level has no operator in the text, 0 on failure, 1 on success.
template <class IsSplit>
int compileLevel(std::u16string_view text, ml_code& code, int depth, IsSplit isSplit) {
    // Positions of this level's operators at depth 0. For "8-3-2" they are 1 and 3, giving the
    // code 8 3 - 2 -, which evaluates (8-3)-2 = 3.
    std::vector<size_t> splits;
    long paren = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'(') {
            ++paren;
        } else if (c == u')') {
            // Cannot go below 0, because ml_parse_node checked the balance before calling.
            --paren;
        } else if (paren == 0 && isSplit(text, i)) {
            splits.push_back(i);
        }
    }
    if (splits.empty()) return -1;
    // An empty operand fails here. For "2*-3", the split at '-' leaves "2*", whose right side is
    // empty.
    if (!ml_parse_node(text.substr(0, splits[0]), code, depth + 1)) return 0;
    for (size_t k = 0; k < splits.size(); ++k) {
        const size_t from = splits[k] + 1;
        const size_t to = k + 1 < splits.size() ? splits[k + 1] : text.size();
        if (!ml_parse_node(text.substr(from, to - from), code, depth + 1)) return 0;
        // The operator character itself is the opcode. The evaluator's cases switch on the same
        // characters.
        code.push_back(text[splits[k]]);
    }
    return 1;
}

bool compileFunction(std::u16string_view text, ml_code& code, int depth) {
    // text is not empty here: ml_parse_node trimmed and checked it before calling.
    if (!isLetter(text[0]) && text[0] != u'_') return false;
    size_t nameEnd = 1;
    while (nameEnd < text.size() &&
           (isLetter(text[nameEnd]) || isDigit(text[nameEnd]) || text[nameEnd] == u'_'))
        ++nameEnd;
    // The '(' must follow the name directly, so "sin (x)" fails. The text must also end with ')'.
    if (nameEnd >= text.size() || text[nameEnd] != u'(' || text.back() != u')') return false;
    const int index = ml_parse_lookup(text.substr(0, nameEnd));
    if (index < 0) return false;
    const int arity = ml_function_table()[index].arity;
    const std::u16string_view inner = text.substr(nameEnd + 1, text.size() - nameEnd - 2);
    // Zero-argument functions such as "pi()" accept only blanks between the parentheses.
    if (arity == 0) {
        for (char16_t c : inner)
            if (!isBlank(c)) return false;
    } else {
        size_t start = 0;
        for (int k = 0; k < arity; ++k) {
            // After an argument that ended at the end of inner, start is size + 1. For "pow(2)",
            // inner is "2", start becomes 2, and the second argument fails.
            if (start > inner.size()) return false;  // fewer arguments
            const size_t comma = ml_parse_nextarg(inner, start);
            const std::u16string_view arg = inner.substr(start, comma - start);
            // Rejects "pow(,2)". An argument made only of blanks passes this test but fails after
            // trimming in ml_parse_node.
            if (arg.empty()) return false;
            if (!ml_parse_node(arg, code, depth + 1)) return false;
            start = comma + 1;
        }
        // start is at most size only when a comma was left over, so "sin(1,2)" fails.
        if (start <= inner.size()) return false;  // more arguments
    }
    code.push_back(ML_CODE_FUNCTION);
    code.push_back(static_cast<uint16_t>(index));
    return true;
}

bool push(double* stack, int& top, double value) {
    // The evaluator fails when more than ML_EVAL_STACK values would be live at once.
    if (top >= ML_EVAL_STACK) return false;
    stack[top++] = value;
    return true;
}

// trunc(a) mod trunc(b) over 32-bit integers. Without an integer result (a
// divisor that truncates to 0, an operand outside the 32-bit range or NaN) the
// remainder is NaN.
double remainder32(double a, double b) {
    const double ta = std::trunc(a);
    const double tb = std::trunc(b);
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // A NaN operand fails every comparison here, so it yields NaN. The bounds also keep the later
    // casts defined.
    if (!(ta >= lo && ta <= hi && tb >= lo && tb <= hi) || tb == 0)
        return std::numeric_limits<double>::quiet_NaN();
    // The sign follows the dividend, as C++ truncating division gives. For example, 7.9 % 2.5
    // becomes 7 % 2 = 1, and -7 % 3 = -1. 64-bit operands keep INT32_MIN % -1 from overflowing.
    const int64_t r = static_cast<int64_t>(ta) % static_cast<int64_t>(tb);
    return static_cast<double>(r);
}

}  // namespace

void ml_calc_init(ml_calc_state& calc) {
    for (double& v : calc.vars) v = 0;
    calc.angle_unit = ML_ANGLE_RADIAN;
    calc.equation.clear();
}

size_t ml_parse_nextarg(std::u16string_view text, size_t start) {
    long depth = 0;
    // Depth counts only from start and may go negative on unbalanced text. Commas inside a nested
    // call are skipped.
    for (size_t i = start; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            return i;
        }
    }
    return text.size();
}

size_t ml_parse_estimate(std::u16string_view text) {
    size_t numbers = 0, variables = 0, calls = 0, operators = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        const char16_t next = i + 1 < n ? text[i + 1] : u'\0';
        // Counts one number per run of literal characters; only the run's first character
        // increments. For "2*x+1" this gives 2 numbers, 1 variable and 2 operators, so
        // 2*(10+1+2)+2 = 28, while the real code is 15 units.
        if (isDigit(c) || c == u'.' || c == u'E') {
            // A run of digits, '.' and 'E' (with a sign right after an 'E').
            if (i == 0 ||
                !(isDigit(text[i - 1]) || text[i - 1] == u'.' || text[i - 1] == u'E' ||
                  ((text[i - 1] == u'+' || text[i - 1] == u'-') && i >= 2 && text[i - 2] == u'E')))
                ++numbers;
        }
        // In a run of letters, only the last one is counted, as a call when '(' follows or as a
        // variable otherwise.
        if (isLetter(c) && c != u'E') {
            if (next == u'(')
                ++calls;
            else if (!isLetter(next))
                ++variables;
        }
        if (c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'%' || c == u'^') {
            if (i == 0 || text[i - 1] != u'E') ++operators;
        }
    }
    return 2 * (5 * numbers + variables + 5 * calls + operators) + 2;
}

bool ml_parse_node(std::u16string_view text, ml_code& code, int depth) {
    // Each recursion passes depth + 1, so very deep texts fail here rather than overflowing the
    // thread's stack.
    if (depth > ML_PARSE_MAX_DEPTH) return false;
    if (text.empty()) return false;
    // Checked at every node so that compileLevel's depth-0 test sees real top-level operators.
    if (!balanced(text)) return false;

    // Operator levels, loosest first; each chain is left-associative.
    int done = compileLevel(text, code, depth, isAdditiveSplit);
    if (done < 0) done = compileLevel(text, code, depth, isMultiplicativeSplit);
    if (done < 0) done = compileLevel(text, code, depth, isPowerSplit);
    if (done >= 0) return done == 1;

    // Tested before trimming, so only a minus in the very first position is unary. In " -2", the
    // '-' is an additive split with a blank left side, which fails.
    if (text[0] == u'-') {
        if (!ml_parse_node(text.substr(1), code, depth + 1)) return false;
        code.push_back(ML_CODE_NEGATE);
        return true;
    }

    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return false;

    // Reached only when no operator sits at depth 0. Because the balance check runs first,
    // "(1)(2)" fails in the recursive call on "1)(2".
    if (text.front() == u'(' && text.back() == u')')
        return ml_parse_node(text.substr(1, text.size() - 2), code, depth + 1);

    if (text.size() == 1) {
        // Whether the letter is allowed was checked in ml_parse_compile. Any single lower-case
        // letter compiles here.
        if (isLower(text[0])) {
            code.push_back(ML_CODE_VARIABLE);
            code.push_back(text[0]);
            return true;
        }
        if (isDigit(text[0])) {
            // A single digit becomes its value directly, 0 through 9. Any other single character
            // fails.
            appendDouble(code, static_cast<double>(text[0] - u'0'));
            return true;
        }
        return false;
    }
    double value = 0;
    if (parseNumber(text, value)) {
        appendDouble(code, value);
        return true;
    }
    // Anything that is neither a literal nor a variable must be a table function call.
    return compileFunction(text, code, depth);
}

ml_code ml_parse_compile(std::u16string_view text, std::u16string_view allowed, int* length,
                         ml_status& status) {
    if (length) *length = 0;
    // A pending failure is passed on untouched with an empty code.
    if (status.code != 0) return {};
    // Set before any check, so every early return below leaves the code at 1.
    status.code = 1;
    auto fail = [&]() {
        ml_status_fail(status, kInvalid, u"ml_parse_compile");
        return ml_code();
    };
    if (text.size() > ML_PARSE_MAX_TEXT) return fail();
    // Each parenthesis level costs at least one level of nesting.
    long paren = 0;
    for (char16_t c : text) {
        // Rejects deep parenthesis nesting before any recursion starts.
        if (c == u'(' && ++paren > ML_PARSE_MAX_DEPTH) return fail();
        if (c == u')') --paren;
    }
    // Every lone lower-case letter must be an allowed variable. A letter beside
    // another letter, a digit or '_' belongs to a name ("j0", "_k", "log2") and is
    // never a variable.
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isLower(text[i])) continue;
        // For "2x", the digit before 'x' marks it as part of a name. It escapes this check and
        // then fails to compile.
        const bool before = i > 0 && isNameChar(text[i - 1]);
        const bool after = i + 1 < text.size() && isNameChar(text[i + 1]);
        if (!before && !after && allowed.find(text[i]) == std::u16string_view::npos) return fail();
    }
    ml_code code;
    // The estimate is only a capacity hint; the code still grows if it is exceeded.
    code.reserve(ml_parse_estimate(text));
    if (!ml_parse_node(text, code, 0)) return fail();
    code.push_back(ML_CODE_END);
    code.shrink_to_fit();
    // The length excludes the terminator, which is why it is size - 1.
    if (length) *length = static_cast<int>(code.size() - 1);
    status.code = 0;
    return code;
}

double ml_eval_code(std::span<const uint16_t> code, ml_calc_state& calc, ml_status& status) {
    if (status.code != 0) return 0;
    status.code = 1;
    auto fail = [&]() {
        ml_status_fail(status, kInvalid, u"ml_eval_code");
        return 0.0;
    };
    const ml_function_entry* table = ml_function_table();
    // A fixed array local to this call, so concurrent evaluations share nothing.
    double stack[ML_EVAL_STACK];
    int top = 0;
    size_t i = 0;
    while (i < code.size()) {
        const uint16_t unit = code[i];
        switch (unit) {
            case ML_CODE_END:
                // Values below the top are ignored; only an empty stack fails.
                if (top == 0) return fail();
                status.code = 0;
                return stack[top - 1];
            case ML_CODE_NUMBER: {
                // 'D' needs its four data units to be present.
                if (code.size() - i < 5) return fail();
                double value;
                std::memcpy(&value, &code[i + 1], sizeof value);
                if (!push(stack, top, value)) return fail();
                i += 5;
                break;
            }
            case ML_CODE_VARIABLE: {
                if (code.size() - i < 2 || !isLower(code[i + 1])) return fail();
                // The letter's offset from 'a' indexes calc.vars.
                if (!push(stack, top, calc.vars[code[i + 1] - u'a'])) return fail();
                i += 2;
                break;
            }
            case ML_CODE_FUNCTION: {
                if (code.size() - i < 2 || code[i + 1] >= ML_FUNCTION_COUNT) return fail();
                const ml_function_entry& f = table[code[i + 1]];
                // After the pop, stack + top points at the first argument, the deepest one. With
                // arity 0 nothing is popped and no argument is read.
                if (f.arity < 0 || f.arity > 3 || top < f.arity) return fail();
                top -= f.arity;
                const double value = f.function(stack + top, calc.angle_unit);
                if (!push(stack, top, value)) return fail();
                i += 2;
                break;
            }
            case ML_CODE_NEGATE:
                if (top < 1) return fail();
                // Flips the sign even of 0, giving -0.
                stack[top - 1] = -stack[top - 1];
                ++i;
                break;
            case u'+':
            case u'-':
            case u'*':
            case u'/':
            case u'^':
            case u'%': {
                if (top < 2) return fail();
                // The top value is the right operand. For code 8 3 -, b = 3 and a = 8, giving 5.
                const double b = stack[--top];
                const double a = stack[top - 1];
                double r = 0;
                switch (unit) {
                    case u'+':
                        r = a + b;
                        break;
                    case u'-':
                        r = a - b;
                        break;
                    case u'*':
                        r = a * b;
                        break;
                    case u'/':
                        r = a / b;
                        break;
                    case u'^':
                        r = std::pow(a, b);
                        break;
                    default:
                        r = remainder32(a, b);
                        break;
                }
                stack[top - 1] = r;
                ++i;
                break;
            }
            default:
                return fail();
        }
    }
    // Reached only when the units run out without a 0 unit, for example with an empty equation.
    return fail();  // no terminator
}

double ml_eval_vars(ml_status& status, std::span<const uint16_t> code, std::u16string_view letters,
                    const double* values, ml_calc_state& calc) {
    if (status.code != 0) return 0;
    for (char16_t c : letters) {
        // Every letter is validated before any variable is set. A null values array fails only
        // when letters is not empty.
        if (!isLower(c) || values == nullptr) {
            status.code = 1;
            ml_status_fail(status, kInvalid, u"ml_eval_vars");
            return 0;
        }
    }
    // When a letter repeats, its later value wins.
    for (size_t k = 0; k < letters.size(); ++k) calc.vars[letters[k] - u'a'] = values[k];
    return ml_eval_code(code, calc, status);
}

double ml_eval_x(ml_status& status, ml_calc_state& calc, double x) {
    if (status.code != 0) return 0;
    // x stays set after the call and is seen by later evaluations that use this calc.
    calc.vars['x' - 'a'] = x;
    return ml_eval_code(calc.equation, calc, status);
}
