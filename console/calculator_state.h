#pragma once
// Everything the calculator's line interpreter keeps from line to line: the 26
// variable slots, the display formats, the angle unit and the evaluator's
// working state, the libmath status record with the solver's tolerance and
// iteration limit, the operation-in-progress flag and the program's identity
// texts. One object per calculator; the application owns the program's one
// (nothing of it is process-wide).

#include <QString>
#include <array>

#include "libmath/ml_parse.h"
#include "libmath/ml_status.h"

// One of the 26 variable slots 'a'..'z'.
struct CalculatorSlot {
    double value = 0;  //!< 0 at start
    QString name;      //!< the slot's own letter at start; a longer name makes a named variable
    bool set = false;  //!< true once a value was assigned
};

// The texts by which the program names itself ("name", "version", ... commands).
struct ProgramIdentity {
    QString name = QStringLiteral("Junctiometer");
    QString description = QStringLiteral("Current-Voltage Characteristic Analysis software.");
    QString notice = QStringLiteral("Copyright (C) the Junctiometer developers.");
    QString author =
        QStringLiteral("The Junctiometer developers\nReports: the project's issue tracker");
    QString releaseDate;       //!< release date of the build, such as "Dec 30 2012"
    QString releaseTime;       //!< release time of the build, such as "01:21:10"
    int versionWord = 0x2040;  //!< major bits 12-15, minor 8-11, patch 4-7: 2.0.4

    // The build's own date and time.
    ProgramIdentity();
};

struct CalculatorState {
    static constexpr int kSlots = 26;
    static constexpr int kMaxNameLength = 15;  //!< characters of a slot name

    std::array<CalculatorSlot, kSlots> variables;
    int namedCount =
        0;  //!< named variables, 0..26; they take the slots from 'a' on, in creation order

    QString fixedFormat = QStringLiteral("%.9f");  //!< for 1e-4 < |v| < 1e4 and 0
    QString sciFormat = QStringLiteral("%.5e");    //!< for all other values
    bool autoFormat = false;                       //!< set by "format auto"; kept only

    ml_calc_state calc;  //!< the evaluator's variables, angle unit and equation code
    ml_status status;    //!< code, tolerance, relative tolerance, iteration limit

    bool operationInProgress = false;  //!< a long operation runs; "stop" clears it

    ProgramIdentity identity;

    // Slots back to their letters, value 0, unset; no named variables; radian;
    // formats "%.9f" and "%.5e"; the status record at its initial values.
    CalculatorState();

    // The console's Reset: every slot back to its letter, value 0, unset; no
    // named variables. Settings are kept.
    void resetVariables();

    uint8_t angleUnit() const { return calc.angle_unit; }
    void setAngleUnit(uint8_t unit) { calc.angle_unit = unit; }

    // The slot of `letter` ('a'..'z').
    CalculatorSlot& slot(char letter) { return variables[static_cast<size_t>(letter - 'a')]; }
    const CalculatorSlot& slot(char letter) const {
        return variables[static_cast<size_t>(letter - 'a')];
    }
};
