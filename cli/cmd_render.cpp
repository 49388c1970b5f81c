// junctiometer-cli render: draws a document's graph as the graph window of a
// given size shows it and exports it as a bitmap, PNG, SVG or PDF file.
#include <QFileInfo>
#include <QString>

#include "cli/app_session.h"
#include "cli/cli.h"
#include "core/document.h"
#include "fitting/fit_graphs.h"
#include "platform/graph_export.h"

namespace {

// Printed as the command's help text.
const char kUsage[] =
    "Usage: junctiometer-cli render FILE.ivm -o OUT.(bmp|png|svg|pdf) [--size WxH]\n"
    "                              [--dpi N] [--view graph|residuals|semilog]\n"
    "                              [--settings DIR] [--json]\n"
    "\n"
    "Opens a document as File > Open does and draws its graph as the graph window\n"
    "of that size shows it (default 800x600), then writes it: \".bmp\" through the\n"
    "program's own bitmap export (32 bits per pixel), \".png\" as a PNG image,\n"
    "\".svg\" and \".pdf\" as vector graphics drawn by the same routines. An existing\n"
    "file is replaced. When the graph cannot be drawn whole, the message the graph\n"
    "window would log is printed on standard error (the file is still written).\n"
    "\n"
    "  -o OUT        the file to write; its extension chooses the format\n"
    "  --size WxH    width and height in pixels, each 1 to 32767 (default 800x600);\n"
    "                a bitmap or PNG image of at most 100 megapixels\n"
    "  --dpi N       resolution in dots per inch, 24 to 2400 (default 96): the graph\n"
    "                is laid out as a window of WxH at 96 dpi shows it and drawn\n"
    "                with N/96 times the pixels (a PDF page is W/N x H/N inches)\n"
    "  --view V      what to draw: \"graph\" the document's graph (default),\n"
    "                \"residuals\" the residuals of its fit against voltage (as View >\n"
    "                Graph > Residuals shows them), \"semilog\" |I| on a logarithmic\n"
    "                axis with the fitted diodes' lines (View > Graph > Semi-log |I|)\n"
    "  --settings DIR  read the settings files of DIR (default: built-in settings)\n"
    "  --json        {\"file\", \"format\", \"width\", \"height\", \"bytes\", \"complete\",\n"
    "                \"message\", \"dpi\", \"view\"}\n";

// "WxH" with two whole numbers of 1..32767.
bool parseSize(const std::string& text, int& width, int& height) {
    // Splits at the first 'x' or 'X'. The separator must have at least one character on each side:
    // "800x600" gives "800" and "600", while "x600" and "800x" are refused.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto number = [](const std::string& digits, int& out) {
        // The five-digit limit keeps stoi within int range before the range test. "99999" passes
        // the length test but fails the 1..32767 check.
        if (digits.empty() || digits.size() > 5) return false;
        for (char c : digits)
            if (c < '0' || c > '9') return false;
        out = std::stoi(digits);
        return out >= 1 && out <= 32767;
    };
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

// Names the format in the JSON output. Unknown maps to an empty string, though run refuses that
// kind before this is ever called.
const char* formatName(GraphFileKind kind) {
    switch (kind) {
        case GraphFileKind::Bitmap:
            return "bmp";
        case GraphFileKind::Png:
            return "png";
        case GraphFileKind::Svg:
            return "svg";
        case GraphFileKind::Pdf:
            return "pdf";
        default:
            return "";
    }
}

// Checks the target, size, resolution and view before opening anything. It then opens the
// document, draws the chosen graph into the file and reports the result.
int run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    cli::Args args(argv, {"-o", "--size", "--dpi", "--view", "--settings"}, {});
    if (args.positional().size() != 1) throw cli::UsageError{"one document file is required"};
    const auto target = args.value("-o");
    if (!target || target->empty()) throw cli::UsageError{"-o OUT is required"};
    const QString outPath = QString::fromStdString(*target);
    // The format is chosen by the output path's extension alone.
    const GraphFileKind kind = graphFileKind(outPath);
    if (kind == GraphFileKind::Unknown)
        throw cli::UsageError{"the output file must end in .bmp, .png, .svg or .pdf: " + *target};
    int width = 800;
    int height = 600;
    if (const auto size = args.value("--size")) {
        if (!parseSize(*size, width, height))
            throw cli::UsageError{"--size must be WxH with each side 1 to 32767: " + *size};
    }

    // Defaults to the screen resolution. toInt refuses text that is not a whole number, such as
    // "96.5", before the range test is made.
    int dpi = GRAPH_EXPORT_SCREEN_DPI;
    if (const auto text = args.value("--dpi")) {
        bool ok = false;
        dpi = QString::fromStdString(*text).toInt(&ok);
        if (!ok || dpi < GRAPH_EXPORT_MIN_DPI || dpi > GRAPH_EXPORT_MAX_DPI)
            throw cli::UsageError{"--dpi must be a whole number of 24 to 2400: " + *text};
    }

    const std::string view = args.value("--view").value_or("graph");
    if (view != "graph" && view != "residuals" && view != "semilog")
        throw cli::UsageError{"--view must be graph, residuals or semilog: " + view};

    cli::AppSession session;
    session.loadSettings(args);
    Document doc(session.app());
    if (!doc.onOpenDocument(QString::fromStdString(args.positional().front()))) {
        err << session.failureText() << "\n";
        return cli::kExitFailed;
    }

    // A graph is built only for the residuals and semi-log views. The shared pointer keeps it
    // alive while the graph reference below points into it.
    std::shared_ptr<FitGraph> derived;
    if (view != "graph") {
        QString failure;
        derived = view == "residuals" ? buildResidualGraph(doc, &failure)
                                      : buildSemiLogGraph(doc, &failure);
        // The builder's failure text is printed as it is, and the command exits with failure
        // before any file is written.
        if (!derived) {
            err << failure.toStdString() << "\n";
            return cli::kExitFailed;
        }
    }
    // Points either into the built graph or into the document's own graph. Both outlive the export
    // call.
    pl_graph& graph = derived ? derived->graph : doc.graph();
    const GraphExport result = exportGraph(graph, outPath, GraphExportSize{width, height, dpi});
    if (!result.written) {
        err << "Cannot export graph: " << result.failure.toStdString() << "\n";
        return cli::kExitFailed;
    }
    // A non-empty message means the graph could not be drawn whole. The file has still been
    // written, so the command goes on and exits with success.
    const std::string message = result.drawing.message.toStdString();
    if (!message.empty()) err << message << "\n";

    // The size reported is read back from the written file.
    const long bytes = static_cast<long>(QFileInfo(outPath).size());
    if (args.json()) {
        cli::Json json(out);
        json.beginObject()
            .key("file")
            .value(*target)
            .key("format")
            .value(formatName(kind))
            .key("width")
            .value(width)
            .key("height")
            .value(height)
            .key("bytes")
            .value(bytes)
            .key("complete")
            .value(result.drawing.complete)
            .key("message")
            .value(message)
            .key("dpi")
            .value(dpi)
            .key("view")
            .value(view)
            .endObject();
        out << "\n";
    } else {
        // Text output alone prints the built graph's report, before the export line.
        if (derived && !derived->report.isEmpty()) out << derived->report.toStdString() << "\n";
        out << "Graph exported: " << *target << " (" << width << " x " << height << ", " << bytes
            << " bytes)\n";
    }
    return cli::kExitOk;
}

const cli::CliRegistration registration({"render", "draw a document's graph to an image file",
                                         kUsage, run});

}  // namespace
