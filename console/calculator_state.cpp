#include "console/calculator_state.h"

#include <cstring>

ProgramIdentity::ProgramIdentity()
    : releaseDate(QStringLiteral(__DATE__)), releaseTime(QStringLiteral(__TIME__)) {}

CalculatorState::CalculatorState() {
    resetVariables();
    ml_calc_init(calc);
    // The initial values of a status record, without touching libmath's
    // process-wide formats as ml_status_init would.
    std::memset(&status, 0, sizeof status);
    status.show_progress = 1;
    status.echo = 0;
    status.iteration_limit = 256;
    status.tolerance = 1e-9;
    status.rel_tolerance = 0.001;
}

void CalculatorState::resetVariables() {
    for (int i = 0; i < kSlots; ++i) {
        CalculatorSlot& s = variables[static_cast<size_t>(i)];
        s.value = 0;
        s.set = false;
        s.name = QChar(u'a' + i);
    }
    namedCount = 0;
}
