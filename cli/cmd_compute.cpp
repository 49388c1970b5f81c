// junctiometer-cli compute: Calculation > Calculate I(V) on a new document.
#include <QFileInfo>
#include <QString>
#include <memory>

#include "cli/analysis_cli.h"
#include "cli/app_session.h"
#include "cli/cli.h"
#include "core/doc_file.h"
#include "core/kovra_doc.h"
#include "fitting/iv_calculation.h"
#include "fitting/pv_performance.h"

namespace {

const char kUsage[] =
    "Usage: junctiometer-cli compute [--isc A] [--rp OHM] [--is1 A] [--n1 N] [--is2 A]\n"
    "                                [--n2 N] [--rs OHM] [--temp K] [--eg EV] [--from V]\n"
    "                                [--to V] [--points N] [-o OUT.ivm|OUT.txt]\n"
    "                                [--settings DIR] [--json]\n"
    "\n"
    "Calculation > Calculate I(V) on a new document: the \"I(V) Calculation\" dialog\n"
    "opens with the document's values (ISC 0.001 A, RP 1e6 Ohms, IS1 and IS2 1e-12 A at\n"
    "300 K, n1 1, n2 2, RS 10 Ohms, 300 K, 1.12 eV, 51 points from 0 to 1 V), the\n"
    "given boxes are typed in as written, then Apply and OK. The two-diode model is\n"
    "evaluated at each voltage; IS1 and IS2 are the 300 K values, scaled to the\n"
    "temperature (and rescaled when the band gap changes). Prints one row per line:\n"
    "voltage, tab, current. A validation failure prints its message, exit 1.\n"
    "\n"
    "  --isc --rp --is1 --n1 --is2 --n2 --rs --temp --eg   the parameter boxes\n"
    "  --from V --to V --points N   the sweep (3 to 512 points)\n"
    "  -o OUT                       save the document (.ivm) or export its data\n"
    "                               columns (.txt, with the settings' delimiter)\n"
    "  --settings DIR               take the settings of the folder DIR\n"
    "  --json                       {\"voltage\": [...], \"current\": [...], \"params\": [8],\n"
    "                               \"extra\": [8], \"performance\": PERF}\n";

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

int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> valueOptions = {"-o", "--settings"};
    for (const BoxOption& b : kBoxes) valueOptions.push_back(b.name);
    cli::Args args(argv, valueOptions, {});
    if (!args.positional().empty())
        throw cli::UsageError{"unexpected argument " + args.positional().front()};
    for (const BoxOption& b : kBoxes) {
        if (auto v = args.value(b.name); v && !cli::parseNumber(*v))
            throw cli::UsageError{std::string(b.name) + " needs a number: " + *v};
    }
    const auto target = args.value("-o");
    QString suffix;
    if (target) {
        suffix = QFileInfo(QString::fromStdString(*target)).suffix().toLower();
        if (suffix != QStringLiteral("ivm") && suffix != QStringLiteral("txt"))
            throw cli::UsageError{"the output file must end in .ivm or .txt: " + *target};
    }

    cli::AppSession session;
    CKovraApp& app = session.app();
    session.loadSettings(args);
    auto doc = std::make_unique<CKovraDoc>(app);
    if (!doc->OnNewDocument()) {
        err << cli::messageText(QString::fromStdString(session.failureText())) << "\n";
        return cli::kExitFailed;
    }
    const bool calculated = RunCalculateIvCommand(*doc, [&](IvCalculation& dialog) {
        for (const BoxOption& b : kBoxes)
            if (auto v = args.value(b.name)) dialog.typeText(b.box, QString::fromStdString(*v));
        dialog.apply();
        dialog.ok();
    });
    bool ok = calculated;
    if (ok && target) {
        const QString path = QString::fromStdString(*target);
        const doc_data_t& d = *doc->data();
        ok = suffix == QStringLiteral("ivm")
                 ? WriteDocumentFile(path, doc->data(), &doc->graph()) == 1
                 : app.ExportIvFile(path, d.data, d.data_count);
    }
    if (!ok) {
        err << cli::messageText(QString::fromStdString(session.failureText())) << "\n";
        doc->OnCloseDocument();
        return cli::kExitFailed;
    }

    const doc_data_t& d = *doc->data();
    const vector_t& v = d.data[0];
    const vector_t& i = d.data[1];
    if (args.json()) {
        const fit_t& fit = d.fits[0];
        cli::Json json(out);
        json.beginObject();
        json.key("voltage").array(std::vector<double>(v.values, v.values + v.count));
        json.key("current").array(std::vector<double>(i.values, i.values + i.count));
        json.key("params").array(std::vector<double>(fit.params, fit.params + ML_FIT_PARAMS));
        json.key("extra").array(std::vector<double>(fit.extra, fit.extra + ML_FIT_PARAMS));
        json.key("performance");
        cli::writePerformance(json, EvaluatePvPerformance(*doc));
        json.endObject();
        out << "\n";
    } else {
        for (int r = 0; r < v.count && r < i.count; ++r)
            out << cli::formatG17(v.values[r]) << "\t" << cli::formatG17(i.values[r]) << "\n";
    }
    doc->OnCloseDocument();
    return cli::kExitOk;
}

const cli::CliRegistration registration({"compute", "calculate an I(V) characteristic", kUsage,
                                         run});

}  // namespace
