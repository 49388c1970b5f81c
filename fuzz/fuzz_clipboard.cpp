// Fuzz target: the datasheet's clipboard paste. The input's first two bytes
// give the cell the paste starts at, the rest is the clipboard text (8-bit, as
// the program reads the clipboard), read into lines and fields and pasted into
// the data sheet of a new document, each field stored as a typed entry is
// (through the line interpreter).
#include <QString>
#include <cstdint>

#include "console/calculator_state.h"
#include "console/line_interpreter.h"
#include "core/document_host.h"
#include "core/document.h"
#include "datasheet/datasheet_model.h"
#include "datasheet/sheet_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static BasicDocumentHost host;
    if (size < 2 || size > static_cast<size_t>(kMaxPasteBytes) + 2) return 0;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 2),
                                             static_cast<qsizetype>(size - 2));
    parseClipboardText(text);

    Document doc(host);
    if (!doc.onNewDocument()) return 0;
    CalculatorState state;
    LineInterpreter interpreter(state);
    DatasheetModel model(&doc, 0);
    model.setEvaluator([&](const QString& entry, const QString& format, double& value,
                           DatasheetModel::EntrySource source) {
        QString answer;
        const auto mode = source == DatasheetModel::EntrySource::Typed
                              ? LineInterpreter::Mode::Full
                              : LineInterpreter::Mode::CalculationsOnly;
        return interpreter.run(entry, answer, &value, format, mode);
    });
    const int row = data[0] % 64;
    const int column = data[1] % 3;
    pasteText(model, row, column, text);
    doc.onCloseDocument();
    return 0;
}
