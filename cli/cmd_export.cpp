// junctiometer-cli export: File > Export Data of a document's data columns.
#include <QString>
#include <algorithm>
#include <memory>

#include "cli/app_session.h"
#include "cli/cli.h"
#include "core/document.h"

namespace {

// Printed as the command's help text.
const char kUsage[] =
    "Usage: junctiometer-cli export FILE.ivm -o OUT.txt [--delimiter tab|semicolon|space]\n"
    "                               [--settings DIR] [--json]\n"
    "\n"
    "Writes the data columns of a document to a text file, as File > Export Data\n"
    "does: a line of the column labels, then one line per row with each value in\n"
    "its column's display format (empty cells stay empty), UTF-8 with CR LF line\n"
    "ends. An existing file is replaced.\n"
    "\n"
    "  -o OUT.txt       the text file to write\n"
    "  --delimiter D    field delimiter (default tab, or that of --settings)\n"
    "  --settings DIR   take the settings of the folder DIR\n"
    "  --json           {\"file\": OUT, \"rows\": rows written}\n";

// Opens one document, writes its data columns to the -o file through the application's export, and
// reports how many rows were written.
int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    // Only -o, --delimiter and --settings take values; the command has no flags.
    cli::Args args(argv, {"-o", "--delimiter", "--settings"}, {});
    if (args.positional().size() != 1)
        throw cli::UsageError{args.positional().empty() ? "FILE.ivm is required"
                                                        : "one FILE.ivm only"};
    const auto target = args.value("-o");
    if (!target || target->empty()) throw cli::UsageError{"-o OUT.txt is required"};

    cli::AppSession session;
    Application& app = session.app();
    session.loadSettings(args);
    // Applied after the settings are loaded, so --delimiter overrides the delimiter of a
    // --settings folder.
    if (auto d = args.value("--delimiter")) app.options().delimiter = cli::parseDelimiter(*d);

    auto doc = std::make_unique<Document>(app);
    const QString path = QString::fromStdString(args.positional().front());
    bool ok = doc->onOpenDocument(path);
    int rows = 0;
    if (ok) {
        const doc_data_t& data = *doc->data();
        // The column count read from the file is clamped to 0..DOC_MAX_COLUMNS, so a negative or
        // oversized count never makes the export index beyond the column array.
        const int count = std::clamp(data.data_count, 0, DOC_MAX_COLUMNS);
        ok = app.exportIvFile(QString::fromStdString(*target), data.data, count);
        // The row count reported is that of the first column, or 0 when the document has no
        // columns.
        rows = count > 0 ? data.data[0].count : 0;
    }
    // Closed whether opening succeeded or not, and before the failure check, so both paths release
    // the document.
    doc->onCloseDocument();
    if (!ok) {
        // The failure text covers both a refused document and a failed export.
        err << session.failureText() << "\n";
        return cli::kExitFailed;
    }
    if (args.json()) {
        cli::Json json(out);
        json.beginObject().key("file").value(*target).key("rows").value(rows).endObject();
        out << "\n";
    } else {
        out << "Data exported.\n";
    }
    return cli::kExitOk;
}

const cli::CliRegistration registration({"export", "write a document's data columns as text",
                                         kUsage, run});

}  // namespace
