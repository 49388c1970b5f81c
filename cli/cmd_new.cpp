// junctiometer-cli new: writes the document that File > New makes at a fresh
// start (document number 1), as File > Save writes it.
#include <QFileInfo>
#include <QString>

#include "cli/app_session.h"
#include "cli/cli.h"
#include "core/doc_file.h"
#include "core/document.h"

namespace {

// Printed as the command's help text.
const char kUsage[] =
    "Usage: junctiometer-cli new -o FILE.ivm [--settings DIR] [--json]\n"
    "\n"
    "Writes the document that File > New makes as the first document of a fresh\n"
    "start (\"Junctiometer 1\": 51 empty rows from -1 V to 1 V, the default fit\n"
    "record and graph), as File > Save would write it. An existing file is replaced.\n"
    "\n"
    "  -o FILE.ivm      the document file to write (extension \".ivm\")\n"
    "  --settings DIR   start with the settings of the folder DIR (\"options.par\":\n"
    "                   the fit defaults; \"plotdef.par\": the default graph)\n"
    "  --json           {\"file\": FILE, \"bytes\": size written}\n";

// Checks the target, lets the application make its first new document as File > New does, saves it
// as File > Save would, and reports the file's size.
int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    cli::Args args(argv, {"-o", "--settings"}, {});
    if (!args.positional().empty())
        throw cli::UsageError{"unexpected argument " + args.positional().front()};
    const auto target = args.value("-o");
    if (!target || target->empty()) throw cli::UsageError{"-o FILE.ivm is required"};
    const QString path = QString::fromStdString(*target);
    // The suffix comparison ignores case, so FILE.IVM is accepted.
    if (QFileInfo(path).suffix().compare(QStringLiteral("ivm"), Qt::CaseInsensitive) != 0)
        throw cli::UsageError{"the document file must end in .ivm: " + *target};

    cli::AppSession session;
    session.loadSettings(args);
    Document* doc = session.app().onFileNew();
    // A null document and a failed write share one error path, which prints the session's failure
    // text.
    if (!doc || !writeDocumentFile(path, doc->data(), &doc->graph())) {
        err << session.failureText() << "\n";
        return cli::kExitFailed;
    }
    // The size reported is read back from the file just written.
    const qint64 bytes = fileSizeOf(path);
    if (args.json()) {
        cli::Json json(out);
        json.beginObject().key("file").value(*target).key("bytes").value(long(bytes)).endObject();
        out << "\n";
    } else {
        out << "Document written: " << *target << " (" << bytes << " bytes)\n";
    }
    return cli::kExitOk;
}

const cli::CliRegistration registration({"new", "write a new document file", kUsage, run});

}  // namespace
