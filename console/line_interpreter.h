#pragma once
// The line interpreter: the one entry point through which the program evaluates
// a line of user text (the console, Set Column Values, values typed or pasted
// into datasheet cells, the graph's axis link formulas).
//
// A line is a command word ("format long", "unit deg", "set ?", "unset NAME",
// "exit", ...), or a calculation: an expression ("2*(3+4)"), an assignment
// ("speed=3"), a query ("speed=") or an equation in x solved between the values
// of a and b ("x^2-2->0"). Blanks are removed and the text is lower-cased
// before a calculation; lower-case 'e' before a digit or sign is an exponent;
// pi, _k, _q, _h, _c, _e, _n and _m need no parentheses. Names of up to 15
// letters and digits name variables; they take the slots 'a', 'b', ... in order
// of creation, at most 26 (the oldest is dropped).
//
// Every failure answers a text starting with "! " and returns false:
// "! Invalid expression.", "! Variable not set.", "! Name reserved.",
// "! Variable name not valid. Choose another variable name.",
// "! Variable not set. Choose another variable name.",
// "! Cannot solve equation. Try to change the initial guess (a and b).".
// The status code of the state is 0 after every line.
//
// Lines from outside (formulas stored in documents, pasted text) run in the
// calculations-only mode: command words are not recognised there, so such a
// line is evaluated as a calculation and fails as an invalid expression; only
// typed lines can end the program, save or change the settings by command.

#include <QString>

#include "console/application_commands.h"
#include "console/calculator_state.h"

class LineInterpreter {
public:
    enum class Mode {
        Full,              //!< typed console lines and cell entries: commands and calculations
        CalculationsOnly,  //!< stored formulas and pasted text: calculations only
    };

    // Longest answer in characters.
    static constexpr int kMaxAnswer = 255;

    // Works on `state`, which must outlive the interpreter. `commands` (may be
    // null: the commands then only answer) receives exit, save and new.
    explicit LineInterpreter(CalculatorState& state, ApplicationCommands* commands = nullptr);

    // Interprets one line. `answer` receives the answer (at most 255 characters;
    // several lines are separated by "\n"); `result` (may be null) the numerical
    // result, 0 when there is none. Numbers are written with `format` (a
    // printf-style format for one double, then tidied) when it is not empty, else
    // with the state's display formats. Returns false on failure.
    bool run(const QString& line, QString& answer, double* result = nullptr,
             const QString& format = QString(), Mode mode = Mode::Full);

    // The text of a number as answers write it.
    QString numberText(double value, const QString& format = QString()) const;

    CalculatorState& state() { return m_state; }
    const CalculatorState& state() const { return m_state; }

private:
    bool runCommand(const QString& line, QString& answer, const QString& format, bool& handled);
    bool calculate(const QString& line, QString& answer, double* result, const QString& format);
    bool evaluate(const QString& expression, double& value);
    bool solve(const QString& expression, QString& answer, double* result, const QString& format);
    int findSlot(const QString& name) const;
    void dropOldestNamed();

    CalculatorState& m_state;
    ApplicationCommands* m_commands;
};
