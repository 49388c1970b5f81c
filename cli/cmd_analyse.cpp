// junctiometer-cli analyse: the whole fit of a measured characteristic, as a
// user does it in the fitting session.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cmath>

#include "cli/analysis_cli.h"
#include "cli/cli.h"
#include "cli/doc_json.h"
#include "core/doc_file.h"
#include "core/document.h"
#include "fitting/analysis_job.h"
#include "fitting/fit_model.h"
#include "platform/graph_export.h"

namespace {

// The shared option help sits between the introduction and the Output section; the first part is
// wrapped in std::string so that the + concatenations with character arrays compile.
const std::string kUsage =
    std::string(
        "Usage: junctiometer-cli analyse FILE [options] [-o OUT.ivm]\n"
        "                                [--plot OUT.png|.svg|.pdf|.bmp] [--json]\n"
        "\n"
        "Opens FILE (an \".ivm\" document, or a text file read as File > Open reads it\n"
        "with the import dialog switched off), shows its graph (auto-scaled), evaluates\n"
        "the PV performances, opens the fitting session, applies the options page\n"
        "values given, masks and smooths when asked, presses Guess, types the start\n"
        "values and checks the Fixed boxes given, presses Fit and closes the session\n"
        "with OK. With every parameter fixed the given values are evaluated: the fit\n"
        "curve and the RMSE over the points in use. Exit status 1 when the file, the\n"
        "session or the fit fails, when the fit stopped at the iteration limit, or when\n"
        "its curve lies far from the data (RMSE above 5 % of the span of the fitted\n"
        "currents); the program's message goes to standard error.\n"
        "\n") +
    cli::kAnalysisOptionsHelp +
    "Output:\n"
    "  -o OUT.ivm             save the document afterwards\n"
    "  --plot OUT             export the graph (.png, .svg, .pdf or .bmp) at --size\n"
    "  --json                 {\"performance\": PERF, \"guess\": FIT, \"fit\": FIT,\n"
    "                         \"status\", \"result\", \"report\", \"rmse\", \"usedPoints\",\n"
    "                         \"model\", \"cells\", \"converged\", \"warning\",\n"
    "                         \"errors\": [7 standard errors, 0 for held ones],\n"
    "                         \"used\": [7 booleans: the parameter belongs to the model],\n"
    "                         \"figures\": {\"isc\", \"voc\", \"pmax\", \"vmp\", \"imp\",\n"
    "                         \"ff\", \"jsc\", \"efficiency\", \"method\"} (null for a\n"
    "                         curve without them; jsc in mA/cm2 and efficiency in %\n"
    "                         with --area, else null),\n"
    "                         \"ci95\": [7 [low, high] pairs, null for unused ones],\n"
    "                         \"correlation\": [matrix of the free parameters],\n"
    "                         \"correlationNames\": [their names],\n"
    "                         \"is300\": [IS1, IS2 carried back to 300 K; null where the\n"
    "                         model has no IS2], \"log\": [the output-log lines]}\n"
    "                         The fitted IS1 and IS2 are at the fit's temperature;\n"
    "                         the document keeps them at 300 K too (extra 5 and 6),\n"
    "                         which is what compute takes.\n";

// Prints the PV performances only when the evaluation succeeded, the key figures only when they
// are valid, and the Jsc and efficiency line only when an area was given.
void writeText(std::ostream& out, const AnalysisResult& r) {
    const PvPerformance& p = r.performance;
    out << "PV performances:  outcome " << p.outcome << "\n";
    if (p.outcome == kPvSuccess) {
        out << "  ISC (A) " << cli::formatG17(p.isc) << "   VOC (V) " << cli::formatG17(p.voc)
            << "\n  IM (A)  " << cli::formatG17(p.im) << "   VM (V)  " << cli::formatG17(p.vm)
            << "\n  PM (W)  " << cli::formatG17(p.pm) << "   FF (%)  " << cli::formatG17(p.ff)
            << "\n";
    }
    const PvFigures& f = r.figures;
    if (f.valid) {
        out << "Key figures (" << f.method.toStdString() << "):\n"
            << "  ISC (A) " << cli::formatG17(f.isc) << "   VOC (V) " << cli::formatG17(f.voc)
            << "\n  IMP (A) " << cli::formatG17(f.imp) << "   VMP (V) " << cli::formatG17(f.vmp)
            << "\n  PMAX (W) " << cli::formatG17(f.pmax) << "   FF (%) " << cli::formatG17(f.ff)
            << "\n";
        if (f.hasArea)
            out << "  Jsc (mA/cm2) " << cli::formatG17(f.jsc) << "   efficiency (%) "
                << cli::formatG17(f.efficiency) << "\n";
    }
    // The names follow parameter indexes 0 to 6 and are padded to 11 columns: "ISC (A)" has 7
    // characters and gets 4 spaces. The longest name has 9 characters, so the subtraction never
    // wraps.
    static const char* const kNames[] = {"ISC (A)", "RP (Ohms)", "IS1 (A)",  "n1",
                                         "IS2 (A)", "n2",        "RS (Ohms)"};
    out << "Model: " << fitModelCaption(r.model).toStdString() << "\n";
    // extra[1] is printed as the temperature at which the fitted IS1 and IS2 hold, and extra[5]
    // and extra[6] below as their 300 K values.
    out << "Fitted parameters (IS1, IS2 at " << cli::formatG17(r.fit.extra[1]) << " K):\n";
    for (int k = 0; k < 7; ++k) {
        out << "  " << kNames[k] << std::string(11 - std::string(kNames[k]).size(), ' ');
        if (!isParameterUsed(r.model, k)) {
            out << "not used\n";
            continue;
        }
        out << cli::formatG17(r.fit.params[k]);
        // A held parameter is marked "(fixed)". A free one shows "+/-" only when its error is
        // positive, so a zero error prints the bare value.
        if (!r.fit.free_flags[k])
            out << "  (fixed)";
        else if (r.fit.errors[k] > 0)
            out << "  +/- " << cli::formatG17(r.fit.errors[k]);
        out << "\n";
    }
    out << "  IS1 @ 300 K " << cli::formatG17(r.fit.extra[5]) << "\n";
    // The IS2 line appears only when the model uses parameter 4 (IS2).
    if (isParameterUsed(r.model, 4)) out << "  IS2 @ 300 K " << cli::formatG17(r.fit.extra[6]) << "\n";
    out << "Status: " << r.status.toStdString() << "\n";
    out << "Result: " << cli::messageText(r.result) << "\n";
    out << "Converged: " << (r.converged ? "yes" : "no") << "\n";
    if (r.uncertainty.valid) out << cli::messageText(uncertaintyText(r.fit, r.uncertainty)) << "\n";
    out << "RMSE:   " << cli::formatG17(r.rmse) << " A over " << r.usedPoints << " points\n";
}

// Ends with a newline so the JSON object forms one complete line of output.
void writeJson(std::ostream& out, const AnalysisResult& r) {
    cli::Json json(out);
    cli::writeAnalysisJson(json, r);
    out << "\n";
}

// The order of work: parse and check every option and path first, so a usage error costs no
// analysis. Then run the analysis, print its results, and report any late failure.
int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> valueOptions = cli::kAnalysisValueOptions;
    // Only analyse takes -o and --plot; batch adds its own options to the shared list.
    valueOptions.insert(valueOptions.end(), {"-o", "--plot"});
    cli::Args args(argv, valueOptions, cli::kAnalysisFlags);
    if (args.positional().size() != 1)
        throw cli::UsageError{args.positional().empty() ? "FILE is required" : "one FILE only"};
    AnalysisOptions options = cli::parseAnalysisOptions(args);
    // An empty settings folder means the built-in defaults; a named one must exist before any file
    // is opened.
    if (!options.settingsFolder.isEmpty() && !QDir(options.settingsFolder).exists())
        throw cli::UsageError{"--settings: no such folder: " +
                              options.settingsFolder.toStdString()};
    const auto target = args.value("-o");
    // The suffix test ignores case: "out.IVM" passes and "out" fails.
    if (target && QFileInfo(QString::fromStdString(*target))
                          .suffix()
                          .compare(QStringLiteral("ivm"), Qt::CaseInsensitive) != 0)
        throw cli::UsageError{"the document file must end in .ivm: " + *target};
    const auto plot = args.value("--plot");
    // The graph file kind is checked here, so a bad plot name fails before the fit rather than
    // after it.
    if (plot && graphFileKind(QString::fromStdString(*plot)) == GraphFileKind::Unknown)
        throw cli::UsageError{"--plot must end in .png, .svg, .pdf or .bmp: " + *plot};

    const int width = options.width;
    const int height = options.height;
    // Saves first and then exports, returning the first failure's message or an empty string; a
    // failed save therefore skips the export.
    auto finish = [&](Document& doc) -> QString {
        if (target &&
            writeDocumentFile(QString::fromStdString(*target), doc.data(), &doc.graph()) != 1)
            return QStringLiteral("Cannot write the document: ") + QString::fromStdString(*target);
        if (plot) {
            const GraphExport e =
                exportGraph(doc.graph(), QString::fromStdString(*plot), width, height);
            if (!e.written) return e.failure;
        }
        return QString();
    };
    // The finishing step is handed over only when -o or --plot was given; otherwise an empty
    // function goes in its place.
    const AnalysisResult result =
        runAnalysis(QString::fromStdString(args.positional().front()), options,
                    (target || plot) ? std::function<QString(Document&)>(finish)
                                     : std::function<QString(Document&)>());
    // When the file or the session could not be opened nothing goes to standard output; only the
    // message goes to standard error.
    if (!result.opened || !result.sessionOpened) {
        err << cli::messageText(result.failure) << "\n";
        return cli::kExitFailed;
    }
    if (args.json())
        writeJson(out, result);
    else
        writeText(out, result);
    // A failure after the session opened still prints the results above and then sets exit status
    // 1.
    if (!result.failure.isEmpty()) {
        err << cli::messageText(result.failure) << "\n";
        return cli::kExitFailed;
    }
    return cli::kExitOk;
}

// A static object, so the command is in the table before main runs.
const cli::CliRegistration registration({"analyse", "fit the two-diode model to a characteristic",
                                         kUsage, run});

}  // namespace
