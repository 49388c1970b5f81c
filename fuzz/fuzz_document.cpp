// Fuzz target: the document reader, as File > Open runs it (and info, export,
// render and analyse of a file), then what those do with an opened document:
// every value through its column's display format, and the document saved and
// opened again. A document that opened and saved must open again.
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "core/doc_file.h"
#include "core/document_host.h"
#include "core/document.h"
#include "fuzz/fuzz_support.h"
#include "libmath/ml_number.h"

namespace {

// A host that keeps no list of recent files (it would grow with every input).
class Host : public BasicDocumentHost {
public:
    void addToRecentFileList(const QString&) override {}
};

void formatColumns(const vector_t* columns, int count) {
    for (int c = 0; c < count; ++c) {
        const vector_t& v = columns[c];
        const std::u16string format = ml_u16_field(v.format, ML_VECTOR_FORMAT_LEN);
        for (int i = 0; i < v.count; ++i) ml_format_number(format, v.values[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input;
    static Host host;
    static const QString saved = fuzz::scratchPath("saved.ivm");
    input.set(data, size);

    Document doc(host);
    if (!doc.onOpenDocument(input.path())) return 0;
    const doc_data_t& d = *doc.data();
    formatColumns(d.data, d.data_count);
    formatColumns(d.fit, d.fit_count);

    if (writeDocumentFile(saved, doc.data(), &doc.graph()) == 1) {
        Document again(host);
        if (!again.onOpenDocument(saved)) {
            std::fprintf(stderr, "A document that opened and saved does not open again.\n");
            std::abort();
        }
        again.onCloseDocument();
    }
    doc.onCloseDocument();
    return 0;
}
