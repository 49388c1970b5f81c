// Fuzz target: the settings files. The first byte chooses the file (even:
// "options.par", odd: "plotdef.par"); the rest is the file, or replaces the
// start of the built-in record when shorter (the readers take only files of
// the exact size). Then what the program does with what it read:
// - options: two columns exported as text with the settings' delimiter and
//   imported again with it, which must give them back;
// - the default graph: a new document takes it and its graph window draws it,
//   and Set as Default saves it, which the reader must take again.
#include <QDir>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/app_options.h"
#include "core/document_host.h"
#include "core/document.h"
#include "core/settings_files.h"
#include "fuzz/fuzz_support.h"
#include "libfile/fl_ascii.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The record the file replaces the start of: the built-in one.
template <class Fill>
std::string fileOf(const uint8_t* data, size_t size, size_t fileSize, Fill fill) {
    std::string bytes(fileSize, '\0');
    fill(bytes.data());
    std::memcpy(bytes.data(), data, std::min(size, fileSize));
    return bytes;
}

void options(const std::string& bytes, fuzz::InputFile& file) {
    file.set(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    app_options_t options{};
    ml_status status{};
    loadSettingsFile(QString::fromStdString(fuzz::scratchFolder()), options, status);

    static const QString text = fuzz::scratchPath("export.txt");
    vector_t out[2] = {};
    vector_t in[2] = {};
    for (int c = 0; c < 2; ++c) {
        ml_status s{};
        ml_vector_create(&out[c], 5, c + 1, u"", s);
        ml_vector_create(&in[c], 5, c + 1, u"", s);
        ml_vector_set_text(out[c].format, ML_VECTOR_FORMAT_LEN, c == 0 ? u"%.9f" : u"%.5e");
        for (int k = 0; k < 5; ++k) {
            out[c].values[k] = c == 0 ? -0.2057 + 0.1 * k : -0.764 + 1e-3 * k * k;
            out[c].masks[k] = 0;
        }
    }
    ml_status s{};
    if (fl_export_asciiv(text.toStdU16String(), out, 2, options.delimiter, s) != 5)
        fail("Export with the settings' delimiter failed.");
    int rows = 0;
    int columnsRead = 0;
    fl_import_asciiv(in, text.toStdU16String(), 2, &rows, nullptr, options.delimiter, 0, 1, s,
                     &columnsRead);
    if (s.code != 0 || rows != 5 || columnsRead != 2)
        fail("A text file exported with the settings' delimiter does not read back.");
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 5; ++k)
            if (std::fabs(in[c].values[k] - out[c].values[k]) > 1e-5)
                fail("A value exported with the settings' delimiter reads back changed.");
    for (int c = 0; c < 2; ++c) {
        ml_vector_delete(&out[c], s);
        ml_vector_delete(&in[c], s);
    }
}

class Host : public BasicDocumentHost {
public:
    void addToRecentFileList(const QString&) override {}
};

void defaultGraph(const std::string& bytes, fuzz::InputFile& file) {
    file.set(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    static Host host;
    const QString folder = QString::fromStdString(fuzz::scratchFolder());
    if (!loadDefaultGraphFile(folder, host.defaultGraphRecord())) return;

    Document doc(host);
    if (doc.onNewDocument()) {
        fuzz::drawAsWindow(doc.graph(), 640, 480);
        doc.onCloseDocument();
    }

    // Set as Default writes the file the reader takes at the next start; the
    // scratch folder's own "saved" folder keeps the input's link in place.
    static const QString saved = [] {
        const QString path = fuzz::scratchPath("saved");
        QDir().mkpath(path);
        return path;
    }();
    auto graph = std::make_unique<pl_graph>();
    pl_copy(graph.get(), &host.defaultGraphRecord());
    if (saveDefaultGraphFile(saved, *graph)) {
        auto again = std::make_unique<pl_graph>();
        if (!loadDefaultGraphFile(saved, *again))
            fail("A default graph saved from one that was read is not read again.");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile file;
    static const bool linked = [] {
        fuzz::linkInFolder(APP_OPTIONS_FILE, file);
        fuzz::linkInFolder(APP_GRAPH_FILE, file);
        return true;
    }();
    (void)linked;
    if (size < 1) return 0;
    if (data[0] % 2 == 0) {
        options(fileOf(data + 1, size - 1, APP_OPTIONS_SIZE,
                       [](char* at) {
                           app_options_t defaults;
                           appOptionsSetDefaults(defaults);
                           std::memcpy(at, &defaults, APP_OPTIONS_SIZE);
                       }),
                file);
    } else {
        defaultGraph(fileOf(data + 1, size - 1, PL_PLOT_SIZE,
                            [](char* at) {
                                auto g = std::make_unique<pl_graph>();
                                pl_set_defaults(g.get());
                                std::memcpy(at, pl_image_bytes(g->image), PL_PLOT_SIZE);
                            }),
                     file);
    }
    return 0;
}
