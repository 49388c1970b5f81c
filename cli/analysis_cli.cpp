/*
 * Turns the command line's analysis options into an AnalysisOptions record and writes an analysis
 * result as JSON. parseAnalysisOptions reads each option through Args, checks it, and throws
 * UsageError with a message naming the option on any bad value. Numbers meant for dialog boxes are
 * stored as "%.17g" texts, so each box reads back exactly the number given; other numbers are kept
 * as doubles. writeAnalysisJson writes one object: the performance, the guess and fit records, the
 * result texts, then writeFitOutcome's keys, and last the log lines. The two name lists split the
 * options into those read with args.value and those read with args.has.
 */
#include "cli/analysis_cli.h"

#include <QString>
#include <QStringList>

#include "cli/doc_json.h"
#include "libmath/ml_limits.h"

namespace cli {

// Every name here is read below through args.value or args.values, so each takes a value.
const std::vector<std::string> kAnalysisValueOptions = {
    "--delimiter", "--skip", "--points",   "--from",       "--to",      "--fix",
    "--start",     "--mask", "--smooth",   "--iterations", "--damping", "--tolerance",
    "--range",     "--temp", "--settings", "--size",       "--model",   "--area",
    "--irradiance", "--weights", "--bounds", "--sign", "--current-scale", "--cells",
    "--current-limit", "--sweep"};
// These are read only through args.has: present or absent, with no value.
const std::vector<std::string> kAnalysisFlags = {"--titles", "--no-titles", "--no-guess",
                                                 "--report-on-graph"};

// One help string, grouped into import and session options; every option it names is in one of the
// two lists above.
const char kAnalysisOptionsHelp[] =
    "Import (text files; defaults: tab, 0, titles):\n"
    "  --delimiter tab|semicolon|space   field delimiter\n"
    "  --skip N               lines to skip at the start\n"
    "  --titles | --no-titles whether the first line holds titles\n"
    "  --sign auto|keep|flip  the sign of the currents: keep (default), flip, or\n"
    "                         auto: flip a file whose photocurrent is positive\n"
    "  --current-scale F      multiply the currents by F (1e-3 for mA)\n"
    "  --current-limit A      refuse a file with |I| above A amperes (default 10000;\n"
    "                         10 gives the check of -10..10 A of earlier versions)\n"
    "  --sweep 1|2            a file holding forward and reverse sweeps (voltages\n"
    "                         rising to a turn, then falling, or the other way):\n"
    "                         take the first sweep of the file (default) or the\n"
    "                         second; the log and the JSON key \"sweeps\" tell that\n"
    "                         the file held two\n"
    "  (A sweep in descending voltage order is put in ascending order. Currents\n"
    "  beyond the current range widen it for the fit, logged.)\n"
    "Session (numbers are read whole: \"%.17g\" texts keep every digit):\n"
    "  --model one-diode-rs|classic|two-diode\n"
    "                         options page: the model. one-diode-rs: one diode with\n"
    "                         series resistance (ISC, RP, IS1, n1, RS; IS2 held at 0),\n"
    "                         what a new document fits; classic: the four-parameter\n"
    "                         one-diode fit (ISC, RP, IS1, n1) without RS, whose fit\n"
    "                         curve has no RS and no second diode (\"one-diode\" is\n"
    "                         the same); two-diode: all seven parameters. Without\n"
    "                         --model an .ivm document is fitted with its own model\n"
    "                         (classic for documents saved before the choice\n"
    "                         existed), a text file with one-diode-rs\n"
    "  --iterations N         options page: maximum number of iterations (10..512)\n"
    "  --damping L            options page: starting damping (1e-12..1e12)\n"
    "  --tolerance T          options page: tolerance\n"
    "  --range MIN:MAX        options page: current range of the model (A)\n"
    "  --temp K               the fit record's temperature (1 to 1300 K), set before\n"
    "                         the session opens\n"
    "  --cells N              cells in series (default 1, or the document's): the\n"
    "                         models with series resistance take n1 and n2 per cell,\n"
    "                         RS and RP of the whole string\n"
    "  --mask FROM:TO         mask page: mask the points outside FROM..TO (V)\n"
    "  --smooth K             mask page: smooth with 2K+1 points\n"
    "  --no-guess             do not press Guess\n"
    "  --start NAME=VALUE,... start values (isc, rp, is1, n1, is2, n2, rs)\n"
    "  --fix NAMES            check the Fixed boxes (isc, rp, is1, n1; rs with the\n"
    "                         models with RS; is2 and n2 with two diodes)\n"
    "  --points N             \"Fitting points\" of the fit curve (7..512)\n"
    "  --from V, --to V       the fitting interval (V)\n"
    "  --report-on-graph      write the fit report onto the graph\n"
    "  --area CM2             the cell's area: current density and efficiency\n"
    "  --irradiance W_PER_M2  the irradiance for the efficiency (default 1000)\n"
    "  --weights absolute|relative  least squares on the current (default), or on\n"
    "                         the current relative to |I| (floored at 1e-6 of the\n"
    "                         largest), for dark curves\n"
    "  --bounds NAME=LO:HI,...  keep fitted parameters within bounds (names as\n"
    "                         --start), e.g. n1=1:2,rs=0:1\n"
    "(--area, --irradiance, --weights and --bounds are kept with the document.)\n"
    "  --size WxH             the graph window's size (default 800x600)\n"
    "  --settings DIR         take \"options.par\" and \"plotdef.par\" from DIR\n";

namespace {

// fromStdString reads the bytes as UTF-8.
QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// The box text of a number: "%.17g", which a box reads back as exactly the
// number given, however many digits it was written with.
QString exactText(double value) {
    return text(formatG17(value));
}

// A number option, read whole and checked.
double numberValue(const Args& args, const std::string& name) {
    // Callers call this only after args.value(name) has been seen to hold a value; it is
    // dereferenced here without a check.
    const std::string value = *args.value(name);
    const auto number = parseNumber(value);
    if (!number) throw UsageError{name + " needs a number: " + value};
    return *number;
}

// "A:B" with two numbers, as box texts.
std::pair<QString, QString> numberPair(const Args& args, const std::string& name) {
    const std::string value = *args.value(name);
    const size_t colon = value.find(':');
    // Without a colon both halves stay empty and the error is thrown. For "-0.1:0.5" a is -0.1 and
    // b is 0.5, each turned into its exact box text.
    const auto a = colon == std::string::npos ? std::nullopt : parseNumber(value.substr(0, colon));
    const auto b = colon == std::string::npos ? std::nullopt : parseNumber(value.substr(colon + 1));
    if (!a || !b) throw UsageError{name + " needs two numbers A:B: " + value};
    return {exactText(*a), exactText(*b)};
}

// Splits on every comma and keeps empty pieces: "a,,b" gives "a", "" and "b", and "" gives one
// empty piece. The pieces are checked by the callers.
std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        // When no comma is left, a length of npos takes the rest of the string.
        parts.push_back(s.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

}  // namespace

// The first 'x' or 'X' splits the text. Each side must be 1 to 5 digits with a value from 1 to
// 32767, so "800x600" gives 800 and 600. "80000x1" fails the range check, and the 5-digit limit
// keeps std::stoi from overflowing. width may already be written when the height then fails and
// the error is thrown.
void parseSize(const std::string& value, int& width, int& height) {
    const size_t x = value.find_first_of("xX");
    auto side = [&](const std::string& digits, int& out) {
        if (digits.empty() || digits.size() > 5) return false;
        for (char c : digits)
            if (c < '0' || c > '9') return false;
        out = std::stoi(digits);
        return out >= 1 && out <= 32767;
    };
    if (x == std::string::npos || !side(value.substr(0, x), width) ||
        !side(value.substr(x + 1), height))
        throw UsageError{"--size must be WxH with each side 1 to 32767: " + value};
}

AnalysisOptions parseAnalysisOptions(const Args& args) {
    AnalysisOptions o;
    if (auto d = args.value("--delimiter")) {
        // The delimiter is stored as its ASCII code: tab 9, ';' 59, space 32.
        if (*d == "tab")
            o.delimiter = 9;
        else if (*d == "semicolon")
            o.delimiter = 59;
        else if (*d == "space")
            o.delimiter = 32;
        else
            throw UsageError{"--delimiter must be tab, semicolon or space: " + *d};
    }
    if (args.value("--skip")) {
        const auto skip = args.integer("--skip");
        // The upper bound is the largest int, so the cast below keeps the value exactly.
        if (*skip < 0 || *skip > 2147483647L) throw UsageError{"--skip must be 0 or more"};
        o.skipRows = int(*skip);
    }
    // Giving both flags is an error; giving neither leaves readTitles at its default.
    if (args.has("--titles") && args.has("--no-titles"))
        throw UsageError{"--titles and --no-titles exclude each other"};
    if (args.has("--titles")) o.readTitles = true;
    if (args.has("--no-titles")) o.readTitles = false;
    if (auto folder = args.value("--settings")) o.settingsFolder = text(*folder);

    if (args.value("--temp")) {
        // The model has no value outside these temperatures: every fit would fail.
        o.temperature = numberValue(args, "--temp");
        // Written as a negated range test, so a NaN from parseNumber fails as well.
        if (!(*o.temperature >= ML_TEMPERATURE_LOW && *o.temperature <= ML_TEMPERATURE_HIGH))
            throw UsageError{"--temp must be from 1 to 1300 (K)"};
    }
    if (auto name = args.value("--model")) {
        FitModel model;
        if (!fitModelFromName(text(*name), model))
            throw UsageError{"--model must be one-diode-rs, classic or two-diode: " + *name};
        o.model = model;
    }
    if (args.value("--iterations")) {
        const auto n = args.integer("--iterations");
        if (*n < 0) throw UsageError{"--iterations must be 0 or more"};
        // After the integer check, the argument's own text is stored, not a reformatted number.
        // Only negative values are refused here.
        o.iterations = text(*args.value("--iterations"));
    }
    // Damping and tolerance are not range-checked here; each is stored as the exact text of the
    // number read.
    if (args.value("--damping")) o.damping = exactText(numberValue(args, "--damping"));
    if (args.value("--tolerance")) o.tolerance = exactText(numberValue(args, "--tolerance"));
    if (args.value("--range")) {
        const auto range = numberPair(args, "--range");
        o.rangeMin = range.first;
        o.rangeMax = range.second;
    }
    if (args.value("--mask")) o.mask = numberPair(args, "--mask");
    if (args.value("--smooth")) {
        const auto k = args.integer("--smooth");
        if (*k < 0) throw UsageError{"--smooth must be 0 or more"};
        o.smoothOrder = text(*args.value("--smooth"));
    }
    // Guess is pressed unless --no-guess is given.
    o.guess = !args.has("--no-guess");
    if (args.value("--points")) {
        const auto n = args.integer("--points");
        if (*n < 0) throw UsageError{"--points must be 0 or more"};
        o.points = text(*args.value("--points"));
    }
    // The fitting interval is kept as doubles, not as box texts.
    if (args.value("--from")) o.from = numberValue(args, "--from");
    if (args.value("--to")) o.to = numberValue(args, "--to");
    // --start may be given more than once, each time with a comma list such as "rp=50,rs=0.04".
    // Items are appended in order, so a name given twice appears twice in startValues.
    for (const std::string& list : args.values("--start")) {
        for (const std::string& item : splitList(list)) {
            const size_t eq = item.find('=');
            const int index =
                eq == std::string::npos ? -1 : parameterIndexOf(text(item.substr(0, eq)));
            // A missing '=' makes index -1, so substr(eq + 1) is never reached with eq at npos.
            const auto value =
                index < 0 ? std::nullopt : parseNumber(std::string_view(item).substr(eq + 1));
            if (!value)
                throw UsageError{
                    "--start needs NAME=VALUE with NAME one of isc, rp, is1, n1, is2, "
                    "n2, rs: " +
                    item};
            o.startValues.emplace_back(index, *value);
        }
    }
    // Like --start, repeated --fix lists are merged in order, and duplicates are kept.
    for (const std::string& list : args.values("--fix")) {
        for (const std::string& name : splitList(list)) {
            const int index = parameterIndexOf(text(name));
            if (index < 0) throw UsageError{"--fix takes isc, rp, is1, n1, is2, n2, rs: " + name};
            // The session checks only the boxes the model lets the user change
            // (IS2, n2 and RS are fixed by the one-diode fit in any case).
            o.fixed.push_back(index);
        }
    }
    o.reportOnGraph = args.has("--report-on-graph");
    if (args.value("--cells")) {
        const auto n = args.integer("--cells");
        // Allowed range is 1 to 10000 cells in series.
        if (*n < 1 || *n > 10000) throw UsageError{"--cells must be 1 to 10000"};
        o.cells = int(*n);
    }
    if (auto sign = args.value("--sign")) {
        if (*sign == "keep")
            o.sign = AnalysisOptions::Sign::Keep;
        else if (*sign == "flip")
            o.sign = AnalysisOptions::Sign::Flip;
        else if (*sign == "auto")
            o.sign = AnalysisOptions::Sign::Auto;
        else
            throw UsageError{"--sign must be auto, keep or flip: " + *sign};
    }
    if (args.value("--current-scale")) {
        o.currentScale = numberValue(args, "--current-scale");
        // currentScale is a plain double. The negated test refuses zero, negative values and NaN.
        if (!(o.currentScale > 0)) throw UsageError{"--current-scale must be above 0"};
    }
    if (args.value("--current-limit")) {
        o.currentLimit = numberValue(args, "--current-limit");
        if (!(*o.currentLimit > 0)) throw UsageError{"--current-limit must be above 0"};
    }
    if (args.value("--sweep")) {
        const auto n = args.integer("--sweep");
        // Only 1 or 2 is allowed: the first or the second sweep of a file holding two.
        if (*n != 1 && *n != 2) throw UsageError{"--sweep must be 1 or 2"};
        o.sweep = int(*n);
    }
    if (auto w = args.value("--weights")) {
        if (*w == "absolute")
            o.weighting = FitWeighting::Absolute;
        else if (*w == "relative")
            o.weighting = FitWeighting::Relative;
        else
            throw UsageError{"--weights must be absolute or relative: " + *w};
    }
    for (const std::string& list : args.values("--bounds")) {
        for (const std::string& item : splitList(list)) {
            const size_t eq = item.find('=');
            // The colon is searched for from the '=' on. For "n1=1:2", eq is 2 and colon is 4, so
            // low reads "1" and high reads "2".
            const size_t colon = item.find(':', eq == std::string::npos ? 0 : eq);
            const int index =
                eq == std::string::npos ? -1 : parameterIndexOf(text(item.substr(0, eq)));
            // low is read only when the name is known and a colon follows it. high is read only
            // when low was, so a missing piece leaves high empty.
            const auto low = index < 0 || colon == std::string::npos
                                 ? std::nullopt
                                 : parseNumber(item.substr(eq + 1, colon - eq - 1));
            const auto high = low ? parseNumber(item.substr(colon + 1)) : std::nullopt;
            // Short-circuiting means *low is read only once high, and so low, holds a value. LO
            // equal to HI is accepted.
            if (!high || !(*low <= *high))
                throw UsageError{"--bounds needs NAME=LO:HI with LO <= HI and NAME one of isc, "
                                 "rp, is1, n1, is2, n2, rs: " +
                                 item};
            o.bounds.emplace_back(index, *low, *high);
        }
    }
    if (args.value("--area")) {
        o.area = numberValue(args, "--area");
        // Negated test, so zero, negative values and NaN are all refused.
        if (!(*o.area > 0)) throw UsageError{"--area must be above 0 (cm2)"};
    }
    if (args.value("--irradiance")) {
        o.irradiance = numberValue(args, "--irradiance");
        if (!(*o.irradiance > 0)) throw UsageError{"--irradiance must be above 0 (W/m2)"};
    }
    // parseSize writes o.width and o.height in place, and throws on a bad size.
    if (auto size = args.value("--size")) parseSize(*size, o.width, o.height);
    return o;
}

// Writes one object with the keys in a fixed order, each taken straight from the PvPerformance
// fields.
void writePerformance(Json& json, const PvPerformance& p) {
    json.beginObject();
    json.key("outcome").value(p.outcome);
    json.key("isc").value(p.isc);
    json.key("voc").value(p.voc);
    json.key("im").value(p.im);
    json.key("vm").value(p.vm);
    json.key("pm").value(p.pm);
    json.key("ff").value(p.ff);
    json.key("scIndex").value(p.scIndex);
    json.key("ocIndex").value(p.ocIndex);
    json.key("mpIndex").value(p.mpIndex);
    json.endObject();
}

// Adds keys to an object the caller has already opened, so it must be called between beginObject
// and endObject. All per-parameter arrays hold 7 entries, one for each model parameter index.
void writeFitOutcome(Json& json, const AnalysisResult& r) {
    json.key("model").value(fitModelName(r.model).toStdString());
    json.key("cells").value(cellsOf(r.fit));
    json.key("sweeps").value(r.sweeps);
    json.key("sweep").value(r.sweep);
    // True only when the fit both finished and converged.
    json.key("converged").value(r.fitDone && r.converged);
    json.key("weights").value(r.settings.weighting == FitWeighting::Relative ? "relative"
                                                                              : "absolute");
    json.key("warning").value(r.warning.toStdString());
    json.key("errors").beginArray();
    // A parameter that is not free gets 0 in place of its error.
    for (int k = 0; k < 7; ++k) json.value(r.fit.free_flags[k] ? r.fit.errors[k] : 0.0);
    json.endArray();
    json.key("used").beginArray();
    for (int k = 0; k < 7; ++k) json.value(isParameterUsed(r.model, k));
    json.endArray();
    const FitUncertainty& u = r.uncertainty;
    json.key("ci95").beginArray();
    for (int k = 0; k < 7; ++k) {
        // null for a parameter the model does not use, or for every parameter when the fit did not
        // finish; otherwise a [low, high] pair.
        if (!isParameterUsed(r.model, k) || !r.fitDone) {
            json.null();
            continue;
        }
        json.beginArray().value(u.low[k]).value(u.high[k]).endArray();
    }
    json.endArray();
    json.key("correlationNames").beginArray();
    // When the uncertainty is not valid, both correlation keys still appear, as empty arrays. The
    // names follow the order of u.free, which is also the row order of the matrix.
    if (u.valid)
        for (int p : u.free) json.value(parameterName(p).toStdString());
    json.endArray();
    json.key("correlation").beginArray();
    if (u.valid)
        for (const auto& row : u.correlation) json.array(row);
    json.endArray();
    const PvFigures& f = r.figures;
    json.key("figures");
    // figures is null when not valid. jsc and efficiency are null when no area was given.
    if (!f.valid) {
        json.null();
    } else {
        json.beginObject();
        json.key("isc").value(f.isc);
        json.key("voc").value(f.voc);
        json.key("pmax").value(f.pmax);
        json.key("vmp").value(f.vmp);
        json.key("imp").value(f.imp);
        json.key("ff").value(f.ff);
        json.key("jsc");
        f.hasArea ? json.value(f.jsc) : json.null();
        json.key("efficiency");
        f.hasArea ? json.value(f.efficiency) : json.null();
        json.key("method").value(f.method.toStdString());
        json.endObject();
    }
    json.key("is300").beginArray();
    // The first entry always comes from extra[5]. The second comes from extra[6] when parameter 4
    // is used or the model is OneDiodeRs; otherwise it is null.
    json.value(r.fit.extra[5]);
    if (isParameterUsed(r.model, 4) || r.model == FitModel::OneDiodeRs)
        json.value(r.fit.extra[6]);
    else
        json.null();
    json.endArray();
}

// Writes one complete object. writeFitOutcome's keys come after the texts, rmse and usedPoints,
// and the log array comes last.
void writeAnalysisJson(Json& json, const AnalysisResult& r) {
    json.beginObject();
    json.key("performance");
    writePerformance(json, r.performance);
    json.key("guess");
    writeFitRecord(json, r.guess);
    json.key("fit");
    writeFitRecord(json, r.fit);
    json.key("status").value(r.status.toStdString());
    json.key("result").value(r.result.toStdString());
    json.key("report").value(r.report.toStdString());
    json.key("rmse").value(r.rmse);
    json.key("usedPoints").value(r.usedPoints);
    writeFitOutcome(json, r);
    json.key("log").beginArray();
    for (const QString& line : r.log) json.value(line.toStdString());
    json.endArray();
    json.endObject();
}

// Windows line ends become '\n' and trailing line breaks are dropped, while inner line breaks
// stay. For example, "Done.\r\n\r\n" becomes "Done.".
std::string messageText(const QString& message) {
    QString s = message;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (s.endsWith(u'\n') || s.endsWith(u'\r')) s.chop(1);
    return s.toStdString();
}

}  // namespace cli
