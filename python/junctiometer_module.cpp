// junctiometer._core: the program's analyses for Python. Every entry runs the
// code the command line runs (runAnalysis, the batch row, the text import, the
// document reader and writer, the model functions); the analysis options are
// given as the command line's own options and read by its parser, so that a
// call means exactly what the same `junctiometer-cli analyse` means.
//
// The Python package (junctiometer/__init__.py) turns keyword arguments into
// those options and wraps the results; this file stays a thin layer.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/analysis_cli.h"
#include "cli/cli.h"
#include "cli/doc_json.h"
#include "core/application.h"
#include "core/doc_data.h"
#include "core/doc_file.h"
#include "core/document.h"
#include "core/headless_ui.h"
#include "core/output.h"
#include "fitting/analysis_job.h"
#include "fitting/batch_analysis.h"
#include "fitting/fit_model.h"
#include "libmath/ml_model.h"

namespace py = pybind11;

namespace {

// A failure with the program's own message (a refused file, a failed import).
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Number text is written and read with a decimal point whatever locale the
// Python program has set: each call runs its thread under the C locale.
class NumericLocale {
public:
    NumericLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        m_previous = uselocale(c);
    }
    ~NumericLocale() { uselocale(m_previous); }
    NumericLocale(const NumericLocale&) = delete;
    NumericLocale& operator=(const NumericLocale&) = delete;

private:
    locale_t m_previous;
};

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

std::vector<double> toVector(const Array& a, const char* what) {
    if (a.ndim() != 1) throw py::value_error(std::string(what) + " must be one-dimensional");
    return std::vector<double>(a.data(), a.data() + a.size());
}

Array toArray(const double* values, int count) {
    Array a(count > 0 ? count : 0);
    if (count > 0) std::copy(values, values + count, a.mutable_data());
    return a;
}

QString qtext(const std::string& s) {
    return QString::fromStdString(s);
}

// The analysis options of the command line's arguments; ValueError for a usage
// error (with the command line's words).
AnalysisOptions parseOptions(const std::vector<std::string>& args) {
    try {
        const cli::Args parsed(args, cli::kAnalysisValueOptions, cli::kAnalysisFlags);
        if (!parsed.positional().empty())
            throw cli::UsageError{"unexpected argument: " + parsed.positional().front()};
        return cli::parseAnalysisOptions(parsed);
    } catch (const cli::UsageError& e) {
        throw py::value_error(e.message);
    }
}

// A characteristic given as numbers, put into a text file of the program's
// tab-delimited form (a title line, then "%.17g" pairs, which read back
// exactly), so that it is read, checked and analysed as a tracer's file is.
class CurveFile {
public:
    CurveFile(const std::vector<double>& v, const std::vector<double>& i)
        : m_file(QDir::temp().filePath(QStringLiteral("junctiometer-XXXXXX.txt"))) {
        if (v.size() != i.size())
            throw py::value_error("v and i must have the same length (" +
                                  std::to_string(v.size()) + " and " + std::to_string(i.size()) +
                                  ")");
        if (!m_file.open())
            throw Failure("Cannot write a temporary file in " +
                          QDir::tempPath().toStdString());
        NumericLocale locale;
        std::string text = "V (V)\tI (A)\n";
        char line[80];
        for (size_t k = 0; k < v.size(); ++k) {
            std::snprintf(line, sizeof line, "%.17g\t%.17g\n", v[k], i[k]);
            text += line;
        }
        if (m_file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
            !m_file.flush())
            throw Failure("Cannot write a temporary file in " +
                          QDir::tempPath().toStdString());
        m_file.close();
    }
    QString path() const { return m_file.fileName(); }

private:
    QTemporaryFile m_file;
};

// Import options for a curve file: the form CurveFile writes.
std::vector<std::string> withCurveImport(std::vector<std::string> args) {
    args.insert(args.end(), {"--delimiter", "tab", "--skip", "0", "--titles"});
    return args;
}

struct Analysis {
    std::string json;     // the object of `analyse --json`
    std::string row;      // the batch CSV row
    std::string failure;  // the program's message, empty on success
    bool ran = false;     // the file opened and the fitting session opened
};

Analysis analyse(const QString& path, const std::vector<std::string>& args,
                 const std::string& name, const std::optional<std::string>& save, bool wantJson) {
    const AnalysisOptions options = parseOptions(args);
    if (save && QFileInfo(qtext(*save)).suffix().compare(QStringLiteral("ivm"),
                                                         Qt::CaseInsensitive) != 0)
        throw py::value_error("the document file must end in .ivm: " + *save);
    Analysis out;
    {
        py::gil_scoped_release release;
        NumericLocale locale;
        std::function<QString(Document&)> finish;
        if (save)
            finish = [&](Document& doc) -> QString {
                if (writeDocumentFile(qtext(*save), doc.data(), &doc.graph()) != 1)
                    return QStringLiteral("Cannot write the document: ") + qtext(*save);
                return QString();
            };
        const AnalysisResult r = runAnalysis(path, options, finish);
        out.ran = r.opened && r.sessionOpened;
        out.failure = cli::messageText(r.failure);
        out.row = batchCsvRow(qtext(name), r, options.area.has_value());
        if (wantJson) {
            std::ostringstream text;
            cli::Json json(text);
            cli::writeAnalysisJson(json, r);
            out.json = text.str();
        }
    }
    return out;
}

py::tuple asTuple(const Analysis& a) {
    return py::make_tuple(a.json, a.row, a.failure, a.ran);
}

// A fresh application for one call: its output log records what the GUI would
// show, for this thread; built-in settings.
struct Session {
    HeadlessUi ui;
    Application app;
    std::optional<ScopedOutputLog> scope;
    explicit Session(const QString& settingsFolder = QString()) {
        app.outputLog().setServices(&ui);
        scope.emplace(&app.outputLog());
        if (!settingsFolder.isEmpty()) app.setSettingsFolder(settingsFolder);
        app.loadSettings();
        app.loadDefaultGraph();
        app.options().import_dialog = 0;
    }
    std::string failureText(const char* fallback) const {
        if (ui.messages().isEmpty()) return fallback;
        return cli::messageText(ui.messages().back());
    }
};

// Closes the document however the call ends.
struct DocumentGuard {
    std::unique_ptr<Document> doc;
    ~DocumentGuard() {
        if (doc) doc->onCloseDocument();
    }
};

// A text file read as File > Open reads it with the import dialog switched
// off (the `import` command): the voltages and currents.
py::tuple readText(const std::string& path, const std::vector<std::string>& args) {
    const AnalysisOptions options = parseOptions(args);
    std::vector<double> v, i;
    std::string failure;
    {
        py::gil_scoped_release release;
        NumericLocale locale;
        Session session(options.settingsFolder);
        app_options_t& settings = session.app.options();
        if (options.delimiter) settings.delimiter = *options.delimiter;
        if (options.skipRows) settings.rows_to_skip = *options.skipRows;
        if (options.readTitles) settings.read_titles = *options.readTitles ? 1 : 0;
        session.app.setImportCurrentScale(options.currentScale);
        if (options.currentLimit) session.app.setImportCurrentLimit(*options.currentLimit);
        session.app.setImportSweep(options.sweep);
        session.app.setImportSignQuestion(false);
        const QFileInfo file(qtext(path));
        if (!file.exists() || !file.isFile() || !file.isReadable()) {
            failure = "Cannot open file.";
        } else {
            DocumentGuard guard{std::make_unique<Document>(session.app)};
            guard.doc->setOpenedFromText(true, qtext(path));
            if (guard.doc->onNewDocument()) {
                const doc_data_t& d = *guard.doc->data();
                const int n = std::min(d.data[0].count, d.data[1].count);
                v.assign(d.data[0].values, d.data[0].values + n);
                i.assign(d.data[1].values, d.data[1].values + n);
            } else {
                failure = session.failureText("Cannot open file.");
            }
        }
    }
    if (!failure.empty()) throw Failure(failure);
    return py::make_tuple(toArray(v.data(), int(v.size())), toArray(i.data(), int(i.size())));
}

std::string fitRecordJson(const fit_t& fit) {
    std::ostringstream text;
    cli::Json json(text);
    cli::writeFitRecord(json, fit);
    return text.str();
}

// An ".ivm" document as File > Open reads it.
py::dict readDocument(const std::string& path) {
    std::string failure;
    std::unique_ptr<Session> session;
    DocumentGuard guard;  // closed before the session goes
    std::vector<std::string> log;
    {
        py::gil_scoped_release release;
        NumericLocale locale;
        session = std::make_unique<Session>();
        guard.doc = std::make_unique<Document>(session->app);
        if (!guard.doc->onOpenDocument(qtext(path)))
            failure = session->failureText("Cannot open document.");
        for (const QString& line : session->app.outputLog().lines())
            log.push_back(line.toStdString());
    }
    if (!failure.empty()) throw Failure(failure);
    const doc_data_t& d = *guard.doc->data();
    auto column = [](const vector_t& c) { return toArray(c.values, c.values ? c.count : 0); };
    auto masks = [](const vector_t& c) {
        py::array_t<uint8_t> m(c.masks ? c.count : 0);
        if (c.masks && c.count > 0) std::copy(c.masks, c.masks + c.count, m.mutable_data());
        return m;
    };
    py::dict out;
    out["voltage"] = column(d.data[0]);
    out["current"] = column(d.data[1]);
    out["voltage_masks"] = masks(d.data[0]);
    out["current_masks"] = masks(d.data[1]);
    out["fit_voltage"] = column(d.fit[0]);
    out["fit_current"] = column(d.fit[1]);
    out["note"] = cli::fieldText(d.note, DOC_NOTE_LEN);
    out["fit_json"] = fitRecordJson(d.fits[0]);
    out["model"] = fitModelName(fitModelOf(d.fits[0])).toStdString();
    out["cells"] = cellsOf(d.fits[0]);
    out["T"] = d.fits[0].extra[1];
    out["log"] = log;
    return out;
}

// A new document holding the characteristic, saved as File > Save saves it:
// the data read as a text file is (the `import -o` command), then the note,
// the fit record's temperature and cells.
void writeDocument(const std::string& path, const Array& va, const Array& ia,
                   std::optional<double> temperature, std::optional<int> cells,
                   const std::string& note) {
    if (QFileInfo(qtext(path)).suffix().compare(QStringLiteral("ivm"), Qt::CaseInsensitive) != 0)
        throw py::value_error("the document file must end in .ivm: " + path);
    const QString noteText = qtext(note);
    if (noteText.size() >= DOC_NOTE_LEN)
        throw py::value_error("the note holds at most " + std::to_string(DOC_NOTE_LEN - 1) +
                              " characters");
    if (cells && (*cells < 1 || *cells > 10000)) throw py::value_error("cells must be 1 to 10000");
    if (temperature && !std::isfinite(*temperature))
        throw py::value_error("T must be a finite number");
    const std::vector<double> v = toVector(va, "v"), i = toVector(ia, "i");
    std::string failure;
    {
        CurveFile file(v, i);
        py::gil_scoped_release release;
        NumericLocale locale;
        Session session;
        DocumentGuard guard{std::make_unique<Document>(session.app)};
        guard.doc->setOpenedFromText(true, file.path());
        if (!guard.doc->onNewDocument()) {
            failure = session.failureText("Cannot open file.");
        } else {
            guard.doc->setNote(noteText);
            if (fit_t* fit = guard.doc->getFitRecord(0)) {
                if (temperature) fit->extra[1] = *temperature;
                if (cells) setCells(*fit, *cells);
            }
            if (writeDocumentFile(qtext(path), guard.doc->data(), &guard.doc->graph()) != 1)
                failure = session.failureText("Cannot save document.");
        }
    }
    if (!failure.empty()) throw Failure(failure);
}

Array modelCurrent(const Array& va, std::vector<double> params, int id,
                   std::vector<double> extra) {
    if (params.size() > 8) throw py::value_error("a model takes at most 8 parameters");
    if (extra.size() != 8) throw py::value_error("extra takes 8 values");
    const std::vector<double> v = toVector(va, "v");
    const int count = int(params.size());
    params.resize(8, 0.0);
    Array out(py::ssize_t(v.size()));
    double* current = out.mutable_data();
    {
        py::gil_scoped_release release;
        // As the command line does: one parameter array through every voltage.
        for (size_t k = 0; k < v.size(); ++k)
            current[k] = ml_model_value(id, params.data(), count, extra.data(), v[k]);
    }
    return out;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The program's analyses (the code junctiometer-cli runs).";
    m.attr("__version__") = JM_VERSION;
    py::register_exception<Failure>(m, "Error", PyExc_RuntimeError);

    m.def("model_current", &modelCurrent, py::arg("v"), py::arg("params"), py::arg("id"),
          py::arg("extra"), "The model function with that id at each voltage.");

    m.def(
        "analyse_file",
        [](const std::string& path, const std::vector<std::string>& args, const std::string& name,
           std::optional<std::string> save, bool json) {
            return asTuple(analyse(qtext(path), args, name, save, json));
        },
        py::arg("path"), py::arg("args"), py::arg("name"), py::arg("save") = py::none(),
        py::arg("json") = true,
        "analyse of a file: (JSON text, batch CSV row, failure message, ran).");

    m.def(
        "analyse_curve",
        [](const Array& v, const Array& i, const std::vector<std::string>& args,
           const std::string& name, std::optional<std::string> save, bool json) {
            const CurveFile file(toVector(v, "v"), toVector(i, "i"));
            return asTuple(analyse(file.path(), withCurveImport(args), name, save, json));
        },
        py::arg("v"), py::arg("i"), py::arg("args"), py::arg("name"),
        py::arg("save") = py::none(), py::arg("json") = true,
        "analyse of voltages and currents: as analyse_file.");

    m.def(
        "check_options",
        [](const std::vector<std::string>& args) { parseOptions(args); }, py::arg("args"),
        "ValueError when the command line would refuse these analysis options.");

    m.def("batch_header", &batchCsvHeader, py::arg("area") = false,
          "The header line of the batch CSV.");

    m.def("read_text", &readText, py::arg("path"), py::arg("args"),
          "A text file's voltages and currents, read as the import command reads it.");
    m.def("read_document", &readDocument, py::arg("path"), "An .ivm document's contents.");
    m.def("write_document", &writeDocument, py::arg("path"), py::arg("v"), py::arg("i"),
          py::arg("T") = py::none(), py::arg("cells") = py::none(), py::arg("note") = "",
          "Saves a new document holding the characteristic.");
}
