// Fuzz target: the expression compiler and the line interpreter. The input is
// compiled and evaluated as a formula (every letter allowed, as Set Column
// Values allows the columns' letters), then each of its lines runs through the
// line interpreter as typed console lines do, one state carried from line to
// line (variables, formats, unit, equations).
#include <QString>
#include <QStringList>
#include <cstdint>

#include "console/application_commands.h"
#include "console/calculator_state.h"
#include "console/line_interpreter.h"
#include "libmath/ml_parse.h"

namespace {

class Commands : public ApplicationCommands {
public:
    void exitApplication() override {}
    void saveDocument() override {}
    void newDocument() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                           static_cast<qsizetype>(size));

    ml_status status{};
    int length = 0;
    const ml_code code = ml_parse_compile(text.toStdU16String(), u"abcdefghijklmnopqrstuvwxyz",
                                          &length, status);
    if (status.code == 0 && !code.empty()) {
        ml_calc_state calc;
        ml_calc_init(calc);
        for (int k = 0; k < 26; ++k) calc.vars[k] = 0.5 * k - 3;
        ml_status eval{};
        ml_eval_code(code, calc, eval);
    }

    CalculatorState state;
    Commands commands;
    LineInterpreter interpreter(state, &commands);
    int lines = 0;
    for (const QString& line : text.split(u'\n')) {
        if (++lines > 16) break;
        QString answer;
        double result = 0;
        interpreter.run(line, answer, &result);
        if (answer.size() > LineInterpreter::kMaxAnswer) __builtin_trap();
    }
    return 0;
}
