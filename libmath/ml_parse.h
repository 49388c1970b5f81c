#pragma once
// The expression language: a compiler from formula text to a compact postfix
// code, and the stack machine that evaluates that code.
//
// Grammar (lowest to highest binding; every binary operator is left-associative):
//   expr    := term   { ('+' | '-') term }
//   term    := power  { ('*' | '/' | '%') power }
//   power   := unary  { '^' unary }
//   unary   := '-' unary | primary          (so -2^2 = (-2)^2 = 4)
//   primary := '(' expr ')' | letter | number | name '(' [args] ')'
// A letter is one of the allowed lower-case variables 'a'..'z'; a number is a
// decimal literal whose exponent letter is the upper-case 'E' ("1E-3"); a name is
// an entry of the built-in function table (constants are zero-argument functions:
// "pi()"). Spaces may surround operands but not separate a name from its '('.
// A leading '+', an operator directly followed by a sign ("2*-3") and any other
// text fail.
//
// Compiled code: 16-bit units ending with a 0 unit.
//   'D' u0 u1 u2 u3   push the double whose 8 bytes are the next four units
//   'V' c             push variable c ('a'..'z')
//   'F' i             call table function i on its arity's values (first
//                     argument deepest) and push the result
//   'M'               negate the top value (flip its sign bit)
//   '+' '-' '*' '/' '^'  pop b, pop a, push a op b (^ is pow(a, b))
//   '%'               pop b, pop a, push trunc(a) mod trunc(b) as 32-bit integers
//   0                 end: the result is the top value
//
// The evaluator's state (variables, angle unit, the solver's equation code) is an
// ml_calc_state that the caller owns: nothing here is shared between callers.
// The one exception is rand(), which draws from the C library's generator.
//
// Status convention (ml_status.h): a pending code makes every routine return at
// once; a routine sets the code to 1 while working and back to 0 on success, so a
// code left at 1 means failure (with the message "Invalid expression.").

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "libmath/ml_status.h"

// Compiled code, terminator included. Empty after a failed compilation.
using ml_code = std::vector<uint16_t>;

inline constexpr uint16_t ML_CODE_END = 0;         //!< end of code
inline constexpr uint16_t ML_CODE_NUMBER = 'D';    //!< 'D' + 4 units of a double
inline constexpr uint16_t ML_CODE_VARIABLE = 'V';  //!< 'V' + variable letter
inline constexpr uint16_t ML_CODE_FUNCTION = 'F';  //!< 'F' + function table index
inline constexpr uint16_t ML_CODE_NEGATE = 'M';    //!< unary minus

// Values the evaluation stack holds at most (one evaluation's own storage).
inline constexpr int ML_EVAL_STACK = 1024;
// Deepest nesting the compiler follows (parentheses, unary minus, function
// arguments, operator levels). A line of 250 characters never comes near it;
// deeper texts fail instead of exhausting the thread's stack.
inline constexpr int ML_PARSE_MAX_DEPTH = 512;
// Longest text the compiler accepts, in UTF-16 units. Longer texts fail; this
// bounds the compiler's work (at most ML_PARSE_MAX_DEPTH passes over the text).
inline constexpr size_t ML_PARSE_MAX_TEXT = 65536;

// Angle units of sin, cos, tan (argument) and asin, acos, atan (result).
enum ml_angle_unit : uint8_t {
    ML_ANGLE_RADIAN = 0,  //!< radian (default)
    ML_ANGLE_DEGREE = 1,  //!< degree: 360 to the turn
    ML_ANGLE_GRAD = 2,    //!< grad: 400 to the turn
};

// One calculator's evaluation state.
struct ml_calc_state {
    double vars[26];     //!< variables 'a'..'z' (0 at start; kept until overwritten)
    uint8_t angle_unit;  //!< ml_angle_unit (ML_ANGLE_RADIAN at start; other values act as radian)
    ml_code equation;    //!< the current equation code, evaluated by ml_eval_x (empty at start)
};

// Sets every variable to 0, the unit to radian and releases the equation code.
void ml_calc_init(ml_calc_state& calc);

// A built-in function: reads `arity` arguments (first argument first) and the
// angle unit, returns the value. Never fails: IEEE rules give inf or NaN.
using ml_function = double (*)(const double* args, uint8_t angle_unit);

struct ml_function_entry {
    const char16_t* name;  //!< name as written in formulas (case-sensitive); null ends the table
    ml_function function;  //!< the function; null ends the table
    int arity;             //!< number of arguments, 0 to 3
};

// Number of entries of the built-in function table (52).
inline constexpr int ML_FUNCTION_COUNT = 52;

// The built-in function table in its fixed order, ended by an entry with a null
// name: exp ln log log2 pow sin cos tan asin acos atan sinh cosh tanh abs sqrt
// ceil floor int fmod j0 j1 jn y0 y1 yn hypot pi min max rand time sign _k _q _h
// _c _e _n _m kB e0 NA me erf bern dbern fact gauss lorentz gammaln beta.
const ml_function_entry* ml_function_table();

// Index of `name` in the function table (exact, case-sensitive; the first
// matching entry), or -1.
int ml_parse_lookup(std::u16string_view name);

// Position of the first comma at parenthesis depth 0 in text[start..], or
// text.size() when there is none. Parentheses count from `start`.
size_t ml_parse_nextarg(std::u16string_view text, size_t start);

// An upper bound of the code length in units (terminator included) of any
// successful compilation of `text`:
// 2 * (5 * numbers + variables + 5 * function calls + operators) + 2.
size_t ml_parse_estimate(std::u16string_view text);

// Compiles `text` as one expression and appends its code (without terminator) to
// `code`. Variable letters are not checked here (ml_parse_compile does that).
// `depth` is the nesting level of this call (0 for a whole text). Returns false
// on any error, leaving `code` with an unspecified tail.
bool ml_parse_node(std::u16string_view text, ml_code& code, int depth);

// Compiles an expression. Every lower-case letter that stands alone (no letter,
// digit or '_' before or after it: the letters of "j0", "_k" or "2x" do not) must
// be one of `allowed`. Returns the code (terminated) and
// stores its length in units without the terminator in `length` (may be null);
// on failure returns an empty code, a length of 0 and leaves status.code at 1.
ml_code ml_parse_compile(std::u16string_view text, std::u16string_view allowed, int* length,
                         ml_status& status);

// Runs `code` on the stack machine with the variables and angle unit of `calc`.
// Returns the top value at the terminator. Fails (returns 0, status.code left 1)
// on an unknown unit, a function index outside the table or of arity above 3, a
// stack underflow or overflow, or code without terminator.
double ml_eval_code(std::span<const uint16_t> code, ml_calc_state& calc, ml_status& status);

// Sets each variable named in `letters` to the matching entry of `values`, in
// order, then evaluates `code`. A letter outside 'a'..'z' fails before anything
// is set.
double ml_eval_vars(ml_status& status, std::span<const uint16_t> code, std::u16string_view letters,
                    const double* values, ml_calc_state& calc);

// Sets variable 'x' to `x` and evaluates calc.equation (the equation solver's
// function).
double ml_eval_x(ml_status& status, ml_calc_state& calc, double x);
