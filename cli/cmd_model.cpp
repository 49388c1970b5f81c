// junctiometer-cli model: evaluates a model function at given voltages.
#include <vector>

#include "cli/cli.h"
#include "libmath/ml_model.h"

namespace {

// Printed as the command's help text.
const char kUsage[] =
    "Usage: junctiometer-cli model --id N --params P0,P1,... [--extra E0,...,E7] [--json] V...\n"
    "\n"
    "Evaluates the model function with id N at each voltage V and prints one current\n"
    "per line (\"%.17g\").\n"
    "\n"
    "  --id N          7: a + b*exp(c*x) (a, b, c); 81: one diode (ISC, RP, IS1, n1);\n"
    "                  82: two diodes with series resistance (ISC, RP, IS1, n1, IS2, n2, RS),\n"
    "                  solved within 1e-9 A inside the current range of --extra;\n"
    "                  83: the same circuit solved to full precision (Lambert W with\n"
    "                  IS2 = 0), continuous down to RS = 0, not bracketed by the current\n"
    "                  range, whose larger end (at least 10 A, at most 10000 A) is the\n"
    "                  largest ISC it takes; nan where it cannot be solved\n"
    "  --params LIST   up to 8 parameters, comma-separated; missing ones are 0\n"
    "  --extra LIST    up to 8 extra data: last voltage, T (K), current range min and max (A),\n"
    "                  Eg (eV), IS1 and IS2 at 300 K; missing entries take a new document's\n"
    "                  values (0, 300, -10, 10, 1.12, 1e-12, 1e-12, 0)\n"
    "  --cells N       cells in series, extra entry 7 (id 83 only: n1 and n2 per cell)\n"
    "  --json          {\"currents\": [...], \"params\": [...]} with the parameters after the\n"
    "                  model's range corrections\n";

// Needs no session or document: every problem is thrown as a usage error, so the error stream is
// never used.
int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream&) {
    cli::Args args(argv, {"--id", "--params", "--extra", "--cells"}, {});
    auto id = args.integer("--id");
    if (!id) throw cli::UsageError{"--id is required"};
    auto paramText = args.value("--params");
    if (!paramText) throw cli::UsageError{"--params is required"};
    std::vector<double> given = cli::parseNumberList(*paramText, "--params");
    if (given.size() > 8) throw cli::UsageError{"--params takes at most 8 values"};
    // Parameters that are not given stay 0.
    double params[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < given.size(); ++i) params[i] = given[i];
    // Starts from a new document's extra data. Given entries replace them from index 0, so a short
    // list keeps the later defaults: for example, --extra 0,350 changes only T, to 350 K.
    double extra[8] = {0, 300, -10, 10, 1.12, 1e-12, 1e-12, 0};
    if (auto extraText = args.value("--extra")) {
        std::vector<double> e = cli::parseNumberList(*extraText, "--extra");
        if (e.size() > 8) throw cli::UsageError{"--extra takes at most 8 values"};
        for (size_t i = 0; i < e.size(); ++i) extra[i] = e[i];
    }
    if (args.value("--cells")) {
        const auto n = args.integer("--cells");
        if (*n < 1 || *n > 10000) throw cli::UsageError{"--cells must be 1 to 10000"};
        // Applied after --extra, so --cells overrides entry 7 of that list.
        extra[7] = double(*n);
    }
    if (args.positional().empty()) throw cli::UsageError{"no voltage given"};
    std::vector<double> voltages;
    for (const auto& v : args.positional()) {
        auto d = cli::parseNumber(v);
        if (!d) throw cli::UsageError{"not a voltage: " + v};
        voltages.push_back(*d);
    }
    // The model receives the number of parameters actually given, not 8. The JSON "params" array
    // has that same length.
    const int count = static_cast<int>(given.size());
    std::vector<double> currents;
    for (double v : voltages)
        currents.push_back(ml_model_value(static_cast<int>(*id), params, count, extra, v));

    if (args.json()) {
        cli::Json json(out);
        json.beginObject().key("currents").array(currents);
        json.key("params").array(std::vector<double>(params, params + count));
        json.endObject();
        out << "\n";
    } else {
        for (double c : currents) out << cli::formatG17(c) << "\n";
    }
    return cli::kExitOk;
}

const cli::CliRegistration registration({"model", "evaluate a model function at voltages", kUsage,
                                         run});

}  // namespace
