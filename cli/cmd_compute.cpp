// junctiometer-cli compute: Calculation > Calculate I(V) on a new document.
#include <QFileInfo>
#include <QString>
#include <cmath>
#include <map>
#include <memory>

#include "cli/analysis_cli.h"
#include "cli/app_session.h"
#include "cli/cli.h"
#include "core/doc_file.h"
#include "core/document.h"
#include "fitting/box_text.h"
#include "fitting/fit_model.h"
#include "fitting/iv_calculation.h"
#include "libmath/ml_model.h"
#include "fitting/pv_performance.h"

namespace {

// Printed as the command's help text. The defaults it lists are the values the dialog of a new
// document opens with, and they stay in every box whose option is not given.
const char kUsage[] =
    "Usage: junctiometer-cli compute [--isc A] [--rp OHM] [--is1 A] [--n1 N] [--is2 A]\n"
    "                                [--n2 N] [--rs OHM] [--temp K] [--eg EV] [--from V]\n"
    "                                [--to V] [--points N] [--is-at-temperature] [--cells N]\n"
    "                                [-o OUT.ivm|OUT.txt] [--settings DIR] [--json]\n"
    "\n"
    "Calculation > Calculate I(V) on a new document: the \"I(V) Calculation\" dialog\n"
    "opens with the document's values (ISC 0.001 A, RP 1e6 Ohms, IS1 and IS2 1e-12 A at\n"
    "300 K, n1 1, n2 2, RS 10 Ohms, 300 K, 1.12 eV, 51 points from 0 to 1 V), the\n"
    "given values are entered whole (every digit of a \"%.17g\" text counts), then\n"
    "Apply and OK. The two-diode model is evaluated at each voltage. --is1 and --is2\n"
    "are saturation currents at 300 K, as the dialog's boxes are: they are scaled to\n"
    "the temperature (and rescaled when the band gap differs from 1.12 eV). The IS1\n"
    "and IS2 that `analyse` reports are at the fit's temperature; give them with\n"
    "--is-at-temperature (or give its \"is300\" values without it) to draw the fitted\n"
    "curve again. Prints one row per line: voltage, tab, current. A validation\n"
    "failure prints its message, exit 1.\n"
    "\n"
    "  --isc --rp --is1 --n1 --is2 --n2 --rs --temp --eg   the parameter boxes\n"
    "  --is-at-temperature          --is1 and --is2 are at --temp, not at 300 K\n"
    "  --cells N                    cells in series: n1 and n2 per cell, RS and RP of\n"
    "                               the string (the two-diode current of model 83)\n"
    "  --from V --to V --points N   the sweep (3 to 512 points)\n"
    "  -o OUT                       save the document (.ivm) or export its data\n"
    "                               columns (.txt, with the settings' delimiter)\n"
    "  --settings DIR               take the settings of the folder DIR\n"
    "  --json                       {\"voltage\": [...], \"current\": [...], \"params\": [8],\n"
    "                               \"extra\": [8], \"performance\": PERF}\n";

// Pairs one command-line option with the dialog box it fills. run walks kBoxes twice: once to
// declare the options that take a value, and once to read those values into the map it hands to
// the dialog.
struct BoxOption {
    const char* name;
    IvCalculation::Box box;
};
constexpr BoxOption kBoxes[] = {
    {"--isc", IvCalculation::kIsc},    {"--rp", IvCalculation::kRp},
    {"--is1", IvCalculation::kIs1},    {"--n1", IvCalculation::kN1},
    {"--is2", IvCalculation::kIs2},    {"--n2", IvCalculation::kN2},
    {"--rs", IvCalculation::kRs},      {"--temp", IvCalculation::kTemperature},
    {"--eg", IvCalculation::kBandgap}, {"--from", IvCalculation::kInitial},
    {"--to", IvCalculation::kFinal},   {"--points", IvCalculation::kPoints},
};

// Reads and checks every option before any session or document exists, so a usage error leaves
// nothing open. It then runs the calculation dialog on a new document, saves or exports when -o is
// given, and prints the computed columns.
int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    // Every box option takes a value, and so do -o, --settings and --cells. --is-at-temperature is
    // the only flag.
    std::vector<std::string> valueOptions = {"-o", "--settings"};
    for (const BoxOption& b : kBoxes) valueOptions.push_back(b.name);
    valueOptions.push_back("--cells");
    cli::Args args(argv, valueOptions, {"--is-at-temperature"});
    // Stays 1 when --cells is absent. The cells box is later typed as the text of int(cells), so a
    // plain 1 still goes into the dialog.
    double cells = 1;
    if (args.value("--cells")) {
        const auto n = args.integer("--cells");
        // The bound of 1 to 10000 is the same one the model command puts on its --cells.
        if (*n < 1 || *n > 10000) throw cli::UsageError{"--cells must be 1 to 10000"};
        cells = double(*n);
    }
    if (!args.positional().empty())
        throw cli::UsageError{"unexpected argument " + args.positional().front()};
    // Every number is read whole and put into its box as "%.17g", which the box
    // reads back as exactly that number.
    std::map<IvCalculation::Box, double> given;
    // The map is keyed by box, so each box gets at most one value. The dialog callback sets the
    // boxes in the map's key order, which is the order of the Box values, not the order of the
    // command line.
    for (const BoxOption& b : kBoxes) {
        const auto v = args.value(b.name);
        if (!v) continue;
        // The point count is read as a whole number and stored as a double like the other boxes.
        // The 0..999999 bound only limits the text: the narrower sweep limits are left to the
        // dialog's validation, whose message ends the command with exit 1.
        if (b.box == IvCalculation::kPoints) {
            const auto n = args.integer(b.name);
            if (*n < 0 || *n > 999999) throw cli::UsageError{"--points must be 0 to 999999"};
            given[b.box] = double(*n);
            continue;
        }
        const auto number = cli::parseNumber(*v);
        if (!number) throw cli::UsageError{std::string(b.name) + " needs a number: " + *v};
        given[b.box] = *number;
    }
    const bool atTemperature = args.has("--is-at-temperature");
    const auto target = args.value("-o");
    QString suffix;
    if (target) {
        // The suffix is lower-cased before comparing, so OUT.TXT and out.Ivm are accepted. It is
        // kept because it later chooses between saving the document and exporting its columns.
        suffix = QFileInfo(QString::fromStdString(*target)).suffix().toLower();
        if (suffix != QStringLiteral("ivm") && suffix != QStringLiteral("txt"))
            throw cli::UsageError{"the output file must end in .ivm or .txt: " + *target};
    }

    cli::AppSession session;
    Application& app = session.app();
    // Settings are loaded before the document is created, so the new document and the .txt export
    // delimiter follow them.
    session.loadSettings(args);
    auto doc = std::make_unique<Document>(app);
    if (!doc->onNewDocument()) {
        err << cli::messageText(QString::fromStdString(session.failureText())) << "\n";
        return cli::kExitFailed;
    }
    // The callback works on the open dialog. It types the cells box first, then each given box,
    // then optionally converts the saturation currents, then presses Apply and OK. The call
    // returns false when the calculation does not complete, for example on a validation failure.
    const bool calculated = runCalculateIvCommand(*doc, [&](IvCalculation& dialog) {
        dialog.typeCells(QString::number(int(cells)));
        for (const auto& [box, value] : given)
            dialog.setText(box, QString::fromStdString(cli::formatG17(value)));
        if (atTemperature) {
            // The boxes hold 300 K values: carry the given currents back from T,
            // undoing the band-gap rescaling that Apply makes when Eg changed.
            const double t = fitting::readRealBox(dialog.text(IvCalculation::kTemperature));
            const double eg = fitting::readRealBox(dialog.text(IvCalculation::kBandgap));
            // Example: when the band gap box still equals the dialog's last band gap, the exponent
            // is 0 and rescale is 1. Only the temperature conversion then applies.
            const double rescale = std::exp((dialog.lastBandgap() - eg) / ML_KT300);
            for (IvCalculation::Box box : {IvCalculation::kIs1, IvCalculation::kIs2}) {
                const auto it = given.find(box);
                if (it == given.end()) continue;
                // Only the currents actually given are converted. A saturation-current box that
                // was not given keeps the dialog's 300 K default untouched.
                const double at300 = saturationCurrentAt300K(it->second, t, eg) / rescale;
                dialog.setText(box, QString::fromStdString(cli::formatG17(at300)));
            }
        }
        dialog.apply();
        dialog.ok();
    });
    // A .ivm target counts as written only when the document writer returns exactly 1. A .txt
    // target goes through the application's export of all data columns, using the settings'
    // delimiter.
    bool ok = calculated;
    if (ok && target) {
        const QString path = QString::fromStdString(*target);
        const doc_data_t& d = *doc->data();
        ok = suffix == QStringLiteral("ivm")
                 ? writeDocumentFile(path, doc->data(), &doc->graph()) == 1
                 : app.exportIvFile(path, d.data, d.data_count);
    }
    // A failed calculation, save or export all end here: the session's failure text goes to err,
    // the document is closed, and the exit status is failure.
    if (!ok) {
        err << cli::messageText(QString::fromStdString(session.failureText())) << "\n";
        doc->onCloseDocument();
        return cli::kExitFailed;
    }

    const doc_data_t& d = *doc->data();
    // Column 0 holds the sweep voltages and column 1 the computed currents. Both text and JSON
    // output print these two columns.
    const vector_t& v = d.data[0];
    const vector_t& i = d.data[1];
    if (args.json()) {
        // Only the first fit record is reported. Its params and extra arrays are written whole,
        // ML_FIT_PARAMS entries each.
        const fit_t& fit = d.fits[0];
        cli::Json json(out);
        json.beginObject();
        json.key("voltage").array(std::vector<double>(v.values, v.values + v.count));
        json.key("current").array(std::vector<double>(i.values, i.values + i.count));
        json.key("params").array(std::vector<double>(fit.params, fit.params + ML_FIT_PARAMS));
        json.key("extra").array(std::vector<double>(fit.extra, fit.extra + ML_FIT_PARAMS));
        json.key("performance");
        // The performance figures are evaluated on the document as it stands after the
        // calculation.
        cli::writePerformance(json, evaluatePvPerformance(*doc));
        json.endObject();
        out << "\n";
    } else {
        // Stops at the shorter of the two columns, so neither column is read past its count.
        for (int r = 0; r < v.count && r < i.count; ++r)
            out << cli::formatG17(v.values[r]) << "\t" << cli::formatG17(i.values[r]) << "\n";
    }
    // The document is closed on the success path too, before the exit status is returned.
    doc->onCloseDocument();
    return cli::kExitOk;
}

// Built at namespace scope, so the command is registered under "compute", with its help text and
// run, before any command is dispatched.
const cli::CliRegistration registration({"compute", "calculate an I(V) characteristic", kUsage,
                                         run});

}  // namespace
