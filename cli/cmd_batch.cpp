// junctiometer-cli batch: `analyse` on many files in parallel, one CSV row each.
#include <QDir>
#include <QString>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "cli/analysis_cli.h"
#include "cli/cli.h"
#include "core/safe_file.h"
#include "fitting/batch_analysis.h"

namespace {

// Built like analyse's text: the intro, then the shared analysis options, then the batch options.
const std::string kUsage =
    std::string(
        "Usage: junctiometer-cli batch FILE... [--jobs N] [analyse options] --csv OUT.csv\n"
        "                              [--quiet]\n"
        "\n"
        "Runs `analyse` on every file, in parallel on N threads (default: the number of\n"
        "cores), and writes one CSV row per file, in the order of the files:\n"
        "  file,outcome,ISC (A),VOC (V),IM (A),VM (V),PM (W),FF (%),fitISC (A),RP (Ohm),\n"
        "  IS1 (A),n1,IS2 (A),n2,RS (Ohm),chi,iterations,status,model,cells,T (K),\n"
        "  converged,rmse (A),sISC (A),sRP (Ohm),sIS1 (A),sn1,sIS2 (A),sn2,sRS (Ohm)\n"
        "outcome is the PV evaluation's (0 = success); the fitted values are those of a\n"
        "fit that ran to its end (empty otherwise, and for a parameter the model does\n"
        "not have); status is the engine's last message, or the failure's message for a\n"
        "file that failed, stopped at the iteration limit or ended far from its data\n"
        "(the other files still run); converged is true only for a normal end. With\n"
        "--area two more columns follow: Jsc (mA/cm2), efficiency (%). Each\n"
        "file's row is what `analyse` of that file alone gives. A progress line goes to\n"
        "standard error unless --quiet. Ctrl+C stops starting new files; the rows of\n"
        "the files already analysed are written whole, and the exit status is 1.\n"
        "Exit status 1 also when a file failed.\n"
        "\n") +
    cli::kAnalysisOptionsHelp +
    "Batch:\n"
    "  --jobs N               threads (1 or more)\n"
    "  --csv OUT.csv          the CSV file to write (replaced)\n"
    "  --quiet                no progress line\n"
    "  --json                 {\"files\", \"written\", \"succeeded\", \"interrupted\"}\n";

// Shared between the SIGINT handler and runBatch, which receives a pointer to it.
std::atomic<bool> g_stop{false};

void onInterrupt(int) {
    g_stop.store(true);
}

int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> valueOptions = cli::kAnalysisValueOptions;
    valueOptions.insert(valueOptions.end(), {"--jobs", "--csv"});
    std::vector<std::string> flags = cli::kAnalysisFlags;
    flags.push_back("--quiet");
    cli::Args args(argv, valueOptions, flags);
    // Each positional argument is one file to analyse.
    if (args.positional().empty()) throw cli::UsageError{"FILE is required"};
    const auto csv = args.value("--csv");
    if (!csv || csv->empty()) throw cli::UsageError{"--csv OUT.csv is required"};
    // hardware_concurrency may return 0, and max turns that into 1 thread.
    int jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    if (args.value("--jobs")) {
        // integer() returns a value here because the option was seen; the range check allows 1 to
        // 1024.
        const auto n = args.integer("--jobs");
        if (*n < 1 || *n > 1024) throw cli::UsageError{"--jobs must be 1 to 1024"};
        jobs = int(*n);
    }
    const AnalysisOptions options = cli::parseAnalysisOptions(args);
    if (!options.settingsFolder.isEmpty() && !QDir(options.settingsFolder).exists())
        throw cli::UsageError{"--settings: no such folder: " +
                              options.settingsFolder.toStdString()};
    const bool quiet = args.has("--quiet");

    QStringList files;
    for (const std::string& f : args.positional()) files << QString::fromStdString(f);

    // The CSV replaces an older file only once it is complete: a failed write
    // (a full disk) leaves the older file as it was.
    SafeFile file(QString::fromStdString(*csv));
    if (!file.open()) {
        err << "Cannot open file.\n";
        return cli::kExitFailed;
    }
    // Adds the line end to each row; write errors are not checked here but surface when commit()
    // is called.
    auto writeLine = [&file](const std::string& line) {
        const std::string withEnd = line + "\n";
        file.write(withEnd.data(), qint64(withEnd.size()));
    };
    // The header gets the two extra area columns only when --area was given.
    writeLine(batchCsvHeader(options.area.has_value()));

    // The flag is cleared before the handler goes in, so an earlier interrupt cannot stop this
    // run. The previous handler is restored after runBatch, so Ctrl+C behaves as before once the
    // batch is over.
    g_stop.store(false);
    auto previous = std::signal(SIGINT, onInterrupt);
    // "\r" rewrites the same line at each call; one newline after the batch closes it.
    auto progress = [&](int done, int total) {
        if (quiet) return;
        std::fprintf(stderr, "\rAnalysed %d of %d files", done, total);
        std::fflush(stderr);
    };
    const BatchOutcome outcome = runBatch(files, options, jobs, writeLine, progress, &g_stop);
    std::signal(SIGINT, previous);
    if (!quiet) {
        std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }
    // The CSV replaces any older file only here. If this fails, no summary is printed and the exit
    // status is 1.
    if (!file.commit()) {
        err << "Cannot write file.\n";
        return cli::kExitFailed;
    }

    if (args.json()) {
        cli::Json json(out);
        json.beginObject();
        json.key("files").value(outcome.files);
        json.key("written").value(outcome.written);
        json.key("succeeded").value(outcome.succeeded);
        json.key("interrupted").value(outcome.interrupted);
        json.endObject();
        out << "\n";
    } else {
        out << outcome.written << " of " << outcome.files << " files analysed, "
            << outcome.succeeded << " fitted\n";
    }
    // An interrupted batch exits with 1 even when every row written succeeded.
    if (outcome.interrupted) {
        err << "Interrupted.\n";
        return cli::kExitFailed;
    }
    // Success requires every file to have fitted; a single failed file gives exit status 1.
    return outcome.succeeded == outcome.files ? cli::kExitOk : cli::kExitFailed;
}

// Registered through a static object, as analyse is.
const cli::CliRegistration registration({"batch", "analyse many files in parallel into a CSV",
                                         kUsage, run});

}  // namespace
