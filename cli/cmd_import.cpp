// junctiometer-cli import: File > Open of a text file with the import dialog
// switched off: a new document read with the given import settings.
#include <QFileInfo>
#include <QString>
#include <memory>

#include "cli/app_session.h"
#include "cli/cli.h"
#include "cli/doc_json.h"
#include "core/doc_file.h"
#include "core/document.h"

namespace {

// Printed as the command's help text.
const char kUsage[] =
    "Usage: junctiometer-cli import FILE [--delimiter tab|semicolon|space] [--skip N]\n"
    "                               [--titles|--no-titles] [--current-limit A]\n"
    "                               [--sweep 1|2] [-o OUT.ivm] [--settings DIR] [--json]\n"
    "\n"
    "Reads a delimited text file of voltages and currents into a new document, as\n"
    "File > Open of a text file does with the import dialog switched off, and checks\n"
    "that it is a current-voltage characteristic (voltages strictly increasing within\n"
    "-100..100 V, after a descending sweep was put in ascending order; currents within\n"
    "the current limit). Prints one row per line: voltage, tab, current.\n"
    "\n"
    "  --delimiter D    field delimiter (default tab; runs of delimiters count as one)\n"
    "  --skip N         lines to skip at the start of the file (default 0)\n"
    "  --titles         the first line after the skipped ones holds titles (default)\n"
    "  --no-titles      the data start at once\n"
    "  --current-limit A  refuse |I| above A amperes (default 10000; 10 gives the\n"
    "                   check of -10..10 A of earlier versions)\n"
    "  --sweep 1|2      a file of forward and reverse sweeps (voltages rising to a\n"
    "                   turn, then falling, or the other way): the first sweep of\n"
    "                   the file (default) or the second; the log tells which rows\n"
    "                   were taken, and --json adds \"sweeps\": 2\n"
    "  -o OUT.ivm       save the document (as File > Save does)\n"
    "  --settings DIR   take the settings of the folder DIR (\"options.par\",\n"
    "                   \"plotdef.par\"); the options above override its import settings\n"
    "  --json           {\"rows\", \"data\": [COLUMN, COLUMN], \"note\", \"log\": [lines]}\n";

// Turns the command line into the session's import settings, then reads the text file by starting
// a new document flagged as opened from text. Afterwards it optionally saves the document and
// prints the imported columns.
int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    cli::Args args(argv, {"--delimiter", "--skip", "-o", "--settings", "--current-limit", "--sweep"},
                   {"--titles", "--no-titles"});
    if (args.positional().size() != 1)
        throw cli::UsageError{args.positional().empty() ? "FILE is required" : "one FILE only"};
    // Both flags together are refused; with neither, the read_titles value from the settings
    // stays.
    if (args.has("--titles") && args.has("--no-titles"))
        throw cli::UsageError{"--titles and --no-titles exclude each other"};
    const auto target = args.value("-o");
    // The suffix comparison ignores case. Only .ivm is accepted here, since the import has no text
    // export.
    if (target && QFileInfo(QString::fromStdString(*target))
                          .suffix()
                          .compare(QStringLiteral("ivm"), Qt::CaseInsensitive) != 0)
        throw cli::UsageError{"the document file must end in .ivm: " + *target};

    cli::AppSession session;
    Application& app = session.app();
    session.loadSettings(args);
    app_options_t& options = app.options();
    // Switching the import dialog off lets the file be read with no interaction. It is set after
    // loadSettings, so no settings file can turn the dialog back on.
    options.import_dialog = 0;
    if (auto d = args.value("--delimiter")) options.delimiter = cli::parseDelimiter(*d);
    // integer yields a value only when --skip is given. The upper bound is the largest int32_t, so
    // the cast keeps the number exactly.
    if (auto skip = args.integer("--skip")) {
        if (*skip < 0 || *skip > 2147483647L) throw cli::UsageError{"--skip must be 0 or more"};
        options.rows_to_skip = static_cast<int32_t>(*skip);
    }
    if (args.has("--titles")) options.read_titles = 1;
    if (args.has("--no-titles")) options.read_titles = 0;
    if (args.value("--current-limit")) {
        const double limit = *args.number("--current-limit");
        // Written as !(limit > 0) so that a NaN limit is refused along with zero and negative
        // values.
        if (!(limit > 0)) throw cli::UsageError{"--current-limit must be above 0"};
        app.setImportCurrentLimit(limit);
    }
    if (args.value("--sweep")) {
        const auto n = args.integer("--sweep");
        if (*n != 1 && *n != 2) throw cli::UsageError{"--sweep must be 1 or 2"};
        app.setImportSweep(int(*n));
    }
    // The sign question is switched off so the reader asks nothing during the import.
    app.setImportSignQuestion(false);

    const QString path = QString::fromStdString(args.positional().front());
    auto doc = std::make_unique<Document>(app);
    // Set before onNewDocument, so the new document is filled from the file at path instead of
    // starting empty.
    doc->setOpenedFromText(true, path);
    bool ok = doc->onNewDocument();
    // A .ivm is written only after a successful read. The writer must return exactly 1 to count as
    // written.
    if (ok && target)
        ok = writeDocumentFile(QString::fromStdString(*target), doc->data(), &doc->graph()) == 1;
    if (!ok) {
        err << session.failureText() << "\n";
        doc->onCloseDocument();
        return cli::kExitFailed;
    }

    const doc_data_t& data = *doc->data();
    if (args.json()) {
        cli::Json json(out);
        json.beginObject();
        // The row count comes from import_rows, the count the import stored in the application's
        // options.
        json.key("rows").value(int(options.import_rows));
        json.key("data").beginArray();
        cli::writeColumn(json, data.data[0]);
        cli::writeColumn(json, data.data[1]);
        json.endArray();
        json.key("note").value(cli::fieldText(data.note, DOC_NOTE_LEN));
        json.key("log").beginArray();
        // Each line the application's output log holds after the import becomes one string of the
        // "log" array.
        for (const QString& line : app.outputLog().lines()) json.value(line.toStdString());
        json.endArray();
        // A file of two sweeps says so (other files print what they always did).
        if (app.lastImportSweeps() == 2) json.key("sweeps").value(2);
        json.endObject();
        out << "\n";
    } else {
        const vector_t& v = data.data[0];
        const vector_t& i = data.data[1];
        // Stops at the shorter of the voltage and current columns.
        for (int r = 0; r < v.count && r < i.count; ++r)
            out << cli::formatG17(v.values[r]) << "\t" << cli::formatG17(i.values[r]) << "\n";
    }
    doc->onCloseDocument();
    return cli::kExitOk;
}

const cli::CliRegistration registration({"import", "read a text file into a new document", kUsage,
                                         run});

}  // namespace
