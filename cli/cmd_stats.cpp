// junctiometer-cli stats: the Statistics dialog's values for a data column.
#include <QFileInfo>
#include <QString>
#include <memory>

#include "cli/analysis_cli.h"
#include "cli/app_session.h"
#include "cli/cli.h"
#include "cli/doc_json.h"
#include "core/document.h"
#include "fitting/column_statistics.h"

namespace {

// Runs the stats command: it checks the options, opens FILE either as a document or as a text
// import, and takes the document's statistics record for data column 0 or 1. ColumnStatistics is
// opened on that column and record. Its Copy text is printed, or with --json the record is written
// through writeStats. Settings are loaded first so that command-line import options override the
// settings folder. Any failure prints the session's failure text, closes the document and returns
// kExitFailed.
const char kUsage[] =
    "Usage: junctiometer-cli stats FILE [--column 0|1] [--delimiter tab|semicolon|space]\n"
    "                              [--skip N] [--titles|--no-titles] [--settings DIR]\n"
    "                              [--json]\n"
    "\n"
    "Opens FILE (an \".ivm\" document, or a text file read as File > Open reads it\n"
    "with the import dialog switched off) and shows the \"Statistics\" dialog of a\n"
    "data column (0 voltage, 1 current; default 0): all its values, masked points\n"
    "included, for columns of 1 to 512 points. Prints the dialog's Copy text.\n"
    "\n"
    "  --column C      the data column (0 or 1)\n"
    "  --delimiter, --skip, --titles, --no-titles   import settings of a text file\n"
    "  --settings DIR  take the settings of the folder DIR\n"
    "  --json          STATS {\"computed\", \"sorted\", \"points\", \"min\", \"max\", \"sum\",\n"
    "                  \"mean\", \"median\", \"rms\", \"variance\", \"stdDev\", \"varCoeff\",\n"
    "                  \"skewness\", \"kurtosis\"}\n";

// Usage errors are thrown as cli::UsageError before a session or document exists, so nothing needs
// closing on that path.
int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    cli::Args args(argv, {"--column", "--delimiter", "--skip", "--settings"},
                   {"--titles", "--no-titles"});
    if (args.positional().size() != 1)
        throw cli::UsageError{args.positional().empty() ? "FILE is required" : "one FILE only"};
    int column = 0;
    // --column is optional and only 0 or 1 pass.
    if (args.value("--column")) {
        const auto c = args.integer("--column");
        if (*c != 0 && *c != 1) throw cli::UsageError{"--column must be 0 or 1"};
        column = int(*c);
    }
    if (args.has("--titles") && args.has("--no-titles"))
        throw cli::UsageError{"--titles and --no-titles exclude each other"};

    cli::AppSession session;
    Application& app = session.app();
    session.loadSettings(args);
    app_options_t& options = app.options();
    // Switching the import dialog off makes a text file read with the settings alone.
    options.import_dialog = 0;
    if (auto d = args.value("--delimiter")) options.delimiter = cli::parseDelimiter(*d);
    if (args.value("--skip")) {
        const auto skip = args.integer("--skip");
        // The upper bound keeps the value inside int32_t before the cast, so --skip 3000000000 is
        // refused rather than wrapped.
        if (*skip < 0 || *skip > 2147483647L) throw cli::UsageError{"--skip must be 0 or more"};
        options.rows_to_skip = static_cast<int32_t>(*skip);
    }
    if (args.has("--titles")) options.read_titles = 1;
    if (args.has("--no-titles")) options.read_titles = 0;

    const QString path = QString::fromStdString(args.positional().front());
    auto doc = std::make_unique<Document>(app);
    bool ok;
    // The choice goes by suffix alone and ignores case: doc.IVM opens as a document, and any other
    // name goes through the text-import path.
    if (QFileInfo(path).suffix().compare(QStringLiteral("ivm"), Qt::CaseInsensitive) == 0) {
        ok = doc->onOpenDocument(path);
    } else {
        doc->setOpenedFromText(true, path);
        ok = doc->onNewDocument();
    }
    ColumnStatistics stats;
    // The record is fetched only after a successful open; on failure it stays null, and the branch
    // below returns before it could be used.
    stats_t* record = ok ? doc->getStats(DOC_TABLE_DATA, column) : nullptr;
    // If open fails on the column, the same failure branch reports it.
    if (ok) ok = stats.open(doc.get(), doc->findColumn(DOC_TABLE_DATA, column, 0), record);
    if (!ok) {
        err << cli::messageText(QString::fromStdString(session.failureText())) << "\n";
        doc->onCloseDocument();
        return cli::kExitFailed;
    }
    if (args.json()) {
        cli::Json json(out);
        cli::writeStats(json, *record);
        out << "\n";
    } else {
        // The Copy text has CRLF line ends, and they become LF on standard output.
        out << stats.copyText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString();
    }
    doc->onCloseDocument();
    return cli::kExitOk;
}

// This static object adds the command to the table that main searches by name.
const cli::CliRegistration registration({"stats", "statistics of a data column", kUsage, run});

}  // namespace
