#include "libfile/fl_ascii.h"

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "libfile/fl_save.h"
#include "libfile/fl_text.h"
#include "libmath/ml_number.h"

namespace {

constexpr std::u16string_view kInvalidColumn = u"Invalid column.";
constexpr std::u16string_view kSizeOutside = u"Data size outside limits.";
constexpr std::u16string_view kCannotOpen = u"Cannot open file.";
constexpr std::u16string_view kFormatNotValid = u"Data format not valid.";
constexpr std::u16string_view kInvalidDimension = u"Invalid column dimension.";
constexpr std::u16string_view kCannotWrite = u"Cannot write file.";

constexpr uint8_t kMaskEmpty = 255;  // an empty cell as documents store it
constexpr int kPumpEvery = 101;      // lines between two message dispatches

// Fails a routine by the status convention, with the libfile trace tag.
int fail(ml_status& status, std::u16string_view text, std::u16string_view tag) {
    status.code = 1;
    std::u16string message(text);
    if (fl_trace() != 0) {
        message += u"   [";
        message += tag;
        message += u"]";
    }
    ml_status_set_message(status, message);
    return 0;
}

// The standard conversion of a number, independent of the user's locale.
double standardConversion(const char* text, bool* rangeError) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    errno = 0;
    double v = cLocale ? strtod_l(text, nullptr, cLocale) : std::strtod(text, nullptr);
    *rangeError = errno == ERANGE;
    return v;
}

// The value of one field of a data row. A single character must be a digit;
// a longer field (at most FL_FIELD_MAX characters) is read by the standard
// conversion of its leading part. Returns false for a field the import refuses.
bool parseField(const char16_t* field, int length, double& value) {
    if (length < 1 || length > FL_FIELD_MAX) return false;
    if (length == 1) {
        if (field[0] < u'0' || field[0] > u'9') return false;
        value = static_cast<double>(field[0] - u'0');
        return true;
    }
    // Characters outside ASCII cannot be part of a number: they end it.
    char narrow[FL_FIELD_MAX + 1];
    for (int i = 0; i < length; ++i)
        narrow[i] = (field[i] > 0 && field[i] < 0x80) ? static_cast<char>(field[i]) : '\x7f';
    narrow[length] = '\0';
    bool rangeError = false;
    value = standardConversion(narrow, &rangeError);
    return !rangeError && std::isfinite(value);
}

// Start and length of each field of a trimmed data row (content units 0..end).
struct Field {
    int start;
    int length;
};

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Splits a row: blanks and tabs at its start are skipped, the delimiter ends a
// field and runs of delimiters count as one. Returns the number of fields,
// storing at most `capacity`.
int splitFields(const char16_t* line, int end, char16_t delimiter, Field* fields, int capacity) {
    int i = 0;
    while (i < end && isBlank(line[i])) ++i;
    int count = 0;
    while (i < end) {
        int start = i;
        while (i < end && line[i] != delimiter) ++i;
        if (count < capacity) fields[count] = Field{start, i - start};
        ++count;
        while (i < end && line[i] == delimiter) ++i;
    }
    return count;
}

// End of a data row's content: trailing blanks, tabs, carriage returns and
// line feeds removed.
int trimmedEnd(const char16_t* line, int length) {
    int end = length;
    while (end > 0 && (isBlank(line[end - 1]) || line[end - 1] == u'\r' || line[end - 1] == u'\n'))
        --end;
    return end;
}

bool holdsValues(const vector_t& column) {
    return column.count >= 1 && column.values != nullptr && column.masks != nullptr;
}

// Stores the titles of a titles row as the labels of the columns in order.
void readTitles(vector_t* columns, int columnCount, const char16_t* line, int length,
                char16_t delimiter) {
    int end = length - 1;  // the line feed
    int i = 0;
    while (i < end && isBlank(line[i])) ++i;
    for (int column = 0; column < columnCount; ++column) {
        int start = i;
        while (i < end && line[i] != delimiter) {
            if (i - start >= FL_FIELD_MAX) return;  // a 32nd character
            ++i;
        }
        int titleLength = i - start;
        if (titleLength == 0) return;
        char16_t title[FL_FIELD_MAX + 1];
        for (int k = 0; k < titleLength; ++k) title[k] = line[start + k];
        title[titleLength] = u'\0';
        ml_vector_set_text(columns[column].label, ML_VECTOR_LABEL_LEN, title);
        if (i >= end) return;
        while (i < end && line[i] == delimiter) ++i;
    }
}

// The log header "[dd/mm/yyyy hh:mm:ss]\r\n<path>\r\n", cut to the log's capacity.
void startLog(char16_t* log, std::u16string_view path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%02d/%02d/%04d %02d:%02d:%02d]\r\n", local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    std::u16string text;
    for (const char* p = stamp; *p; ++p) text.push_back(static_cast<char16_t>(*p));
    text += path;
    text += u"\r\n";
    ml_u16_copy(log, FL_LOG_CAPACITY, text);
}

// Appends a skipped line (ending in a line feed) to the log with a "\r\n" end,
// when the log stays below its capacity.
void appendToLog(char16_t* log, const char16_t* line, int length) {
    int logLength = ml_u16_len(log, FL_LOG_CAPACITY);
    if (logLength >= FL_LOG_CAPACITY) return;
    int content = length;
    while (content > 0 && (line[content - 1] == u'\n' || line[content - 1] == u'\r')) --content;
    if (logLength + content + 2 > FL_LOG_CAPACITY - 1) return;
    for (int i = 0; i < content; ++i) log[logLength++] = line[i];
    log[logLength++] = u'\r';
    log[logLength++] = u'\n';
    log[logLength] = u'\0';
}

// Closes the file when the import leaves, whichever way.
struct FileCloser {
    fl_text_file& file;
    ~FileCloser() { fl_close_text(file); }
};

// Chooses a column's display format from a value while it is still fixed.
void chooseFormat(vector_t& column, int& kind, double value) {
    if (kind != 0) return;
    char16_t text[64];
    char16_t format[ML_FORMAT_CAPACITY] = {};
    int chosen = 0;
    ml_number_to_text(value, text, 64, format, &chosen, nullptr);
    if (format[0] != u'\0') ml_vector_set_text(column.format, ML_VECTOR_FORMAT_LEN, format);
    kind = chosen;
}

// Puts a value at `row` of a column with mask byte 0: overwrites inside the
// column, appends beyond it (empty cells fill a gap). False on failure.
bool putValue(vector_t& column, int row, double value, const ml_status& status) {
    if (column.values == nullptr || column.masks == nullptr || column.count < 0) return false;
    if (row < column.count) {
        column.values[row] = value;
        column.masks[row] = 0;
        return true;
    }
    ml_status local = status;
    while (column.count < row) {
        local.code = 0;
        int index = ml_vector_add(&column, 0.0, local);
        if (local.code != 0 || index < 0) return false;
        column.masks[index] = kMaskEmpty;
    }
    local.code = 0;
    int index = ml_vector_add(&column, value, local);
    if (local.code != 0 || index < 0) return false;
    column.masks[index] = 0;
    return true;
}

}  // namespace

int fl_import_asciiv(vector_t* columns, std::u16string_view path, int column_count, int* rows_read,
                     char16_t* log_text, char16_t delimiter, int rows_to_skip, int read_titles,
                     ml_status& status, int* columns_read) {
    constexpr std::u16string_view tag = u"fl_import_asciiv";
    if (columns_read) *columns_read = 0;
    if (status.code != 0) return 0;
    status.code = 1;
    if (columns == nullptr || column_count == 0 || rows_read == nullptr)
        return fail(status, kInvalidColumn, tag);
    if (column_count < 1 || column_count > FL_MAX_COLUMNS) return fail(status, kSizeOutside, tag);
    *rows_read = 0;
    ml_status_set_message(status, u"Data reading...");

    int64_t size = fl_file_size(path);
    if (size < FL_IMPORT_MIN_SIZE || size > FL_IMPORT_MAX_SIZE)
        return fail(status, kSizeOutside, tag);
    fl_text_file file;
    if (!fl_open_text(file, path)) return fail(status, kCannotOpen, tag);
    FileCloser closer{file};
    char16_t line[FL_LINE_CAPACITY];

    if (log_text) startLog(log_text, path);

    const bool pump = status.show_progress != 0;
    for (int skipped = 0; skipped < rows_to_skip; ++skipped) {
        int length = fl_read_line(file, line);
        if (length > 0 && log_text) appendToLog(log_text, line, length);
        if (length == 0 && file.at_end) break;
        if (pump && (skipped + 1) % kPumpEvery == 0) ml_pump_messages();
    }

    if (read_titles != 0) {
        int length = fl_read_line(file, line);
        if (length >= 4 && length <= FL_LINE_MAX)
            readTitles(columns, column_count, line, length, delimiter);
    }

    // The first data row decides how many columns receive values.
    int length = fl_read_line(file, line);
    if (length < 4 || length > FL_LINE_MAX) return fail(status, kFormatNotValid, tag);
    int end = trimmedEnd(line, length);
    Field fields[FL_MAX_COLUMNS];
    int fieldCount = splitFields(line, end, delimiter, fields, FL_MAX_COLUMNS);
    if (fieldCount < 1 || fieldCount > column_count) return fail(status, kSizeOutside, tag);
    for (int k = 0; k < fieldCount; ++k)
        if (!holdsValues(columns[k])) return fail(status, kInvalidColumn, tag);
    const int oldCount = columns[0].count;

    int kinds[FL_MAX_COLUMNS] = {};
    int rows = 0;
    int widest = 0;
    for (;;) {
        int used = fieldCount < column_count ? fieldCount : column_count;
        if (used > widest) widest = used;
        for (int k = 0; k < used; ++k) {
            double value = 0;
            if (!parseField(line + fields[k].start, fields[k].length, value) ||
                !putValue(columns[k], rows, value, status))
                return fail(status, kFormatNotValid, tag);
            chooseFormat(columns[k], kinds[k], value);
        }
        ++rows;
        if (rows >= FL_MAX_ROWS) break;
        if (pump && rows % kPumpEvery == 0) ml_pump_messages();

        length = fl_read_line(file, line);
        if (length < 4 || length > FL_LINE_MAX) break;
        end = trimmedEnd(line, length);
        fieldCount = splitFields(line, end, delimiter, fields, FL_MAX_COLUMNS);
        if (fieldCount < 1) break;
    }

    // Every column that holds values ends at the last row read: a missing
    // field at the end of the file is an empty cell, as one inside the
    // column is.
    for (int k = 0; k < column_count; ++k) {
        if (!holdsValues(columns[k]) || columns[k].count >= rows) continue;
        ml_status local = status;
        while (columns[k].count < rows) {
            local.code = 0;
            int index = ml_vector_add(&columns[k], 0.0, local);
            if (local.code != 0 || index < 0) return fail(status, ml_status_message(local), tag);
            columns[k].masks[index] = kMaskEmpty;
        }
    }
    ml_status_set_message(
        status, u"Data read from file: " + ml_from_utf8(std::to_string(rows)) + u" lines.");
    status.code = 0;
    for (int k = 0; k < column_count; ++k) columns[k].status = 0;
    if (rows < oldCount && rows > 2) {
        for (int k = 0; k < column_count; ++k) {
            if (!holdsValues(columns[k]) || columns[k].count <= rows) continue;
            ml_status local = status;
            local.code = 0;
            ml_vector_rem(&columns[k], rows, columns[k].count - 1, local);
            if (local.code != 0) return fail(status, ml_status_message(local), tag);
        }
    }
    *rows_read = rows;
    if (columns_read) *columns_read = widest;
    return rows;
}

int fl_export_asciiv(std::u16string_view path, const vector_t* columns, int column_count,
                     char16_t delimiter, ml_status& status) {
    constexpr std::u16string_view tag = u"fl_export_asciiv";
    if (status.code != 0) return 0;
    status.code = 1;
    if (columns == nullptr || column_count < 1 || column_count > FL_MAX_COLUMNS)
        return fail(status, kInvalidColumn, tag);
    const int rows = columns[0].count;
    for (int k = 0; k < column_count; ++k) {
        const vector_t& column = columns[k];
        if (column.count < 1 || column.count > ML_VECTOR_MAX || column.count != rows)
            return fail(status, kInvalidDimension, tag);
        if (column.values == nullptr || column.masks == nullptr)
            return fail(status, kInvalidColumn, tag);
    }
    ml_status_set_message(status, u"Data writing...");

    fl_save_file file;
    if (!fl_save_open(file, path)) return fail(status, kCannotOpen, tag);

    const std::string delim = ml_to_utf8(std::u16string_view(&delimiter, 1));
    std::string text;
    text.reserve(static_cast<size_t>(rows) * static_cast<size_t>(column_count) * 16 + 256);
    for (int k = 0; k < column_count; ++k) {
        text += ml_to_utf8(ml_u16_field(columns[k].label, ML_VECTOR_LABEL_LEN));
        text += k + 1 < column_count ? delim : std::string("\r\n");
    }
    std::u16string formats[FL_MAX_COLUMNS];
    for (int k = 0; k < column_count; ++k)
        formats[k] = ml_u16_field(columns[k].format, ML_VECTOR_FORMAT_LEN);
    bool written = true;
    for (int row = 0; row < rows && written; ++row) {
        for (int k = 0; k < column_count; ++k) {
            if (columns[k].masks[row] != kMaskEmpty)
                text += ml_to_utf8(ml_format_number(formats[k], columns[k].values[row]));
            text += k + 1 < column_count ? delim : std::string("\r\n");
        }
        if (text.size() >= (1u << 16) || row + 1 == rows) {
            written = fl_save_write(file, text.data(), text.size()) == 1;
            text.clear();
        }
    }
    if (!text.empty() && written) written = fl_save_write(file, text.data(), text.size()) == 1;
    // The old file is replaced only by a complete new one.
    if (!written || !fl_save_commit(file)) return fail(status, kCannotWrite, tag);
    status.code = 0;
    return rows;
}
