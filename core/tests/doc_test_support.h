#pragma once
// Shared by the document and fitting tests: a host with the built-in defaults, a recording
// user interface installed as the thread's output log, and helpers to make
// documents and files.

#include <QString>
#include <QStringList>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"

namespace docfixture {

// A host, a recording UI and the thread's output log, for one test.
struct DocEnvironment {
    RecordingServices ui;
    BasicDocumentHost host;
    OutputLog log{&ui, &host.status()};
    ScopedOutputLog scope{&log};

    std::unique_ptr<Document> newDocument() {
        auto doc = std::make_unique<Document>(host);
        if (!doc->onNewDocument()) return nullptr;
        return doc;
    }
    // Texts of the message boxes shown so far.
    QStringList messages() const { return ui.messageTexts(); }
    // The icon of the last message box.
    MessageIcon lastIcon() const { return ui.messageBoxes.back().icon; }
};

inline QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Gives the data columns `dataPoints` rows and the fit columns `fitPoints`
// rows, with distinct values and mask bytes 0 (the columns then hold data).
inline void resizeColumns(Document& doc, int dataPoints, int fitPoints) {
    auto resize = [](vector_t* columns, int points) {
        for (int c = 0; c < 2; ++c) {
            vector_t& col = columns[c];
            ml_status st{};
            while (col.count > points) ml_vector_rem(&col, col.count - 1, col.count - 1, st);
            while (col.count < points) ml_vector_add(&col, 0.0, st);
            for (int i = 0; i < points; ++i) {
                col.values[i] = c == 0 ? -1.0 + 2.0 * i / points : 1e-3 * std::sin(0.01 * i + c);
                col.masks[i] = static_cast<uint8_t>(i % 3 == 0 ? 1 : 0);
            }
            col.status = 0;
        }
    };
    resize(doc.data()->data, dataPoints);
    resize(doc.data()->fit, fitPoints);
}

}  // namespace docfixture
