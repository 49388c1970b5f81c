// junctiometer-cli info: reads a document as File > Open does and describes it.
#include <QString>

#include "cli/app_session.h"
#include "cli/cli.h"
#include "cli/doc_json.h"
#include "core/document.h"
#include "fitting/fit_model.h"

namespace {

// Printed as the command's help text.
const char kUsage[] =
    "Usage: junctiometer-cli info FILE.ivm [--settings DIR] [--json]\n"
    "\n"
    "Reads a document as File > Open does and describes it: header, note, columns,\n"
    "statistics, fit record and graph. A refused file prints the reader's message\n"
    "and exits with status 1.\n"
    "\n"
    "  --settings DIR   start with the settings of the folder DIR\n"
    "  --json           one object: {\"version\", \"software\", \"description\",\n"
    "                   \"buildDate\", \"buildTime\", \"documentNumber\", \"note\",\n"
    "                   \"nextColumnId\", \"data\": [COLUMN, COLUMN], \"fit\": [COLUMN, COLUMN],\n"
    "                   \"stats\": [STATS, STATS], \"fitRecord\": FIT, \"graph\": GRAPH}\n"
    "                   (the forms are listed in CLI.md)\n";

// Writes one JSON object. The "data" and "stats" arrays both run over data_count, so each data
// column's statistics sit at the same index. The "fit" array runs over fit_count.
void writeJson(std::ostream& out, const doc_data_t& d, const plot_t& g) {
    cli::Json json(out);
    json.beginObject();
    json.key("version").value(int(d.version));
    json.key("software").value(cli::fieldText(d.software, DOC_SOFTWARE_LEN));
    json.key("description").value(cli::fieldText(d.description, DOC_DESCRIPTION_LEN));
    json.key("buildDate").value(cli::fieldText(d.build_date, DOC_BUILD_DATE_LEN));
    json.key("buildTime").value(cli::fieldText(d.build_time, DOC_BUILD_TIME_LEN));
    json.key("documentNumber").value(int(d.doc_number));
    json.key("note").value(cli::fieldText(d.note, DOC_NOTE_LEN));
    json.key("nextColumnId").value(int(d.next_id));
    json.key("data").beginArray();
    for (int i = 0; i < d.data_count; ++i) cli::writeColumn(json, d.data[i]);
    json.endArray();
    json.key("fit").beginArray();
    for (int i = 0; i < d.fit_count; ++i) cli::writeColumn(json, d.fit[i]);
    json.endArray();
    json.key("stats").beginArray();
    for (int i = 0; i < d.data_count; ++i) cli::writeStats(json, d.stats[i]);
    json.endArray();
    json.key("fitRecord");
    // Only the first fit record is written.
    cli::writeFitRecord(json, d.fits[0]);
    json.key("graph");
    cli::writeGraph(json, g);
    json.endObject();
    out << "\n";
}

// Writes one indented line per column. A status of 0 reads as holding data and any other status as
// no data. The table name "fit " is padded to the width of "data" so the lines align.
void writeColumnLine(std::ostream& out, const char* table, const vector_t& c) {
    out << "  " << table << " " << cli::fieldText(c.name, ML_VECTOR_NAME_LEN) << "  \""
        << cli::fieldText(c.label, ML_VECTOR_LABEL_LEN) << "\"  id " << c.id << ", " << c.count
        << " points, format " << cli::fieldText(c.format, ML_VECTOR_FORMAT_LEN)
        << (c.status == 0 ? ", holds data" : ", no data") << "\n";
}

// Writes the plain-text summary. All ML_FIT_PARAMS parameters are printed, whatever param_count
// says. The note is printed last, since it may span several lines.
void writeText(std::ostream& out, const doc_data_t& d, const plot_t& g) {
    const fit_t& f = d.fits[0];
    out << "Software:        " << cli::fieldText(d.software, DOC_SOFTWARE_LEN) << ", version "
        << d.version << ", built " << cli::fieldText(d.build_date, DOC_BUILD_DATE_LEN) << " "
        << cli::fieldText(d.build_time, DOC_BUILD_TIME_LEN) << "\n";
    out << "Document number: " << d.doc_number << "\n";
    out << "Columns:\n";
    for (int i = 0; i < d.data_count; ++i) writeColumnLine(out, "data", d.data[i]);
    for (int i = 0; i < d.fit_count; ++i) writeColumnLine(out, "fit ", d.fit[i]);
    out << "Fit record:      model " << f.model_id << " ("
        << fitModelName(fitModelOf(f)).toStdString() << "), " << f.param_count << " parameters:";
    for (int i = 0; i < ML_FIT_PARAMS; ++i) out << " " << cli::formatG17(f.params[i]);
    // extra[1] is taken as the temperature, the same entry the model command's --extra list uses
    // for T.
    out << "\n                 T " << cli::formatG17(f.extra[1]) << " K, chi "
        << cli::formatG17(f.chi) << ", " << f.iterations << " iterations\n";
    out << "Graph:           " << g.curve_count << " curves, \""
        << cli::fieldText(g.title.text, PL_TEXT_LEN) << "\"\n";
    const std::string note = cli::fieldText(d.note, DOC_NOTE_LEN);
    // A document with an empty note prints no "Note:" heading.
    if (!note.empty()) out << "Note:\n" << note << "\n";
}

// Opens the document with the session's settings and writes either the JSON or the text
// description. A refused file prints the reader's failure text and returns the failure status.
int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    cli::Args args(argv, {"--settings"}, {});
    if (args.positional().size() != 1) throw cli::UsageError{"one document file is required"};
    const QString path = QString::fromStdString(args.positional().front());

    cli::AppSession session;
    session.loadSettings(args);
    Document doc(session.app());
    if (!doc.onOpenDocument(path)) {
        err << session.failureText() << "\n";
        return cli::kExitFailed;
    }
    // Both forms describe the plot held in the graph's image member.
    if (args.json())
        writeJson(out, *doc.data(), doc.graph().image);
    else
        writeText(out, *doc.data(), doc.graph().image);
    return cli::kExitOk;
}

const cli::CliRegistration registration({"info", "describe a document file", kUsage, run});

}  // namespace
