// Fuzz target: the text import (File > Open of a text file, Import ASCII, the
// command line's import and analyse of a text file). The first three bytes
// choose the import settings (delimiter, rows to skip and titles, the number
// of columns), the rest is the file.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "libfile/fl_ascii.h"
#include "libfile/fl_text.h"
#include "libmath/ml_vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input;
    if (size < 3) return 0;
    static constexpr char16_t kDelimiters[] = {FL_DELIMITER_TAB, FL_DELIMITER_SEMICOLON,
                                               FL_DELIMITER_SPACE, u','};
    const char16_t delimiter = kDelimiters[data[0] % 4];
    const int skip = data[1] & 3;
    const int titles = (data[1] >> 2) & 1;
    const int columnCount = 1 + data[2] % 4;
    input.set(data + 3, size - 3);

    // Columns as a new document holds them: 51 points, except the last
    // column, which is empty when the first byte says so.
    vector_t columns[4] = {};
    for (int c = 0; c < columnCount; ++c) {
        ml_status status{};
        const bool empty = c == columnCount - 1 && (data[0] & 0x80) != 0;
        ml_vector_create(&columns[c], empty ? 0 : 51, c + 1, u"", status);
    }
    char16_t log[FL_LOG_CAPACITY] = {};
    int rows = 0;
    int columnsRead = 0;
    ml_status status{};
    const int read = fl_import_asciiv(columns, input.path().toStdU16String(), columnCount, &rows,
                                      log, delimiter, skip, titles, status, &columnsRead);
    if (read > 0 && (columnsRead < 1 || columnsRead > columnCount || rows != read)) std::abort();

    // The preview decodes the same bytes as text.
    fl_decode_text(std::string_view(reinterpret_cast<const char*>(data + 3), size - 3));

    for (vector_t& c : columns) {
        ml_status local{};
        ml_vector_delete(&c, local);
    }
    return 0;
}
