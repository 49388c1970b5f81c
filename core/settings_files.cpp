/*
 * Reads and writes two fixed-size binary records in a settings folder: the application options and
 * the default graph. Each load first fills its record with built-in defaults and reads the file
 * only when it is a regular file of exactly the record's size. It copies the bytes over the
 * record, then resets or clamps fields that are out of range. The tolerances and the iteration
 * limit are exchanged with the caller's status record in both directions. Each save writes the
 * whole record through SafeFile, which is cancelled on a short write and committed otherwise. An
 * empty folder skips all file access.
 */
#include "core/settings_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/safe_file.h"
#include "libmath/ml_number.h"

namespace {

QString filePath(const QString& folder, const char* name) {
    return QDir(folder).filePath(QString::fromLatin1(name));
}

// The whole file when it is a regular file of exactly `size` bytes; else empty.
QByteArray readExactly(const QString& path, qint64 size) {
    QFile file;
    // A size check before reading rejects both truncated and longer files. Callers treat an empty
    // result as failure, which is unambiguous because both record sizes are above zero.
    if (!openRegularFile(file, path) || file.size() != size) return {};
    QByteArray bytes = file.read(size);
    // A short read is treated like a wrong size, so a caller never gets a partial record.
    if (bytes.size() != size) return {};
    return bytes;
}

bool writeWhole(const QString& path, const void* bytes, qint64 size) {
    SafeFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(static_cast<const char*>(bytes), size) != size) {
        // On a short write the pending file is cancelled instead of committed, so the previous
        // file is left as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool inRange(double value, double low, double high) {
    // NaN fails both comparisons, so a NaN value counts as out of range.
    return value >= low && value <= high;
}

}  // namespace

QString defaultSettingsFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QString::fromLatin1(APP_SETTINGS_FOLDER_NAME));
}

bool ensureSettingsFolder(const QString& folder) {
    if (folder.isEmpty()) return false;
    QDir dir(folder);
    // mkpath(".") creates the folder itself along with any missing parent folders.
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

void appOptionsResetImport(app_options_t& options) {
    options.delimiter = APP_DEFAULT_DELIMITER;
    options.import_rows = APP_DEFAULT_IMPORT_ROWS;
    options.read_titles = 1;
    options.reserved1 = 2;
    options.reserved2 = 0;
    options.reserved0 = 0;
}

void appOptionsSetDefaults(app_options_t& options) {
    // Zeroing the whole record first means reserved fields and any field not set below are 0 in a
    // fresh record and in a saved file.
    std::memset(static_cast<void*>(&options), 0, sizeof options);
    options.window_state = APP_WINDOW_NORMAL;
    // The import fields come from appOptionsResetImport, the same reset that loadSettingsFile
    // applies when import_rows is 0.
    appOptionsResetImport(options);
    options.rows_to_skip = 0;
    options.import_dialog = 1;
    options.angle_unit = 0;
    ml_u16_copy(options.console_font.face, PL_FACE_LEN, u"Lucida Sans Unicode");
    options.console_font.color = pl_rgb{0, 0, 0};
    options.console_font.size = 9;
    options.console_font.orientation = 0;
    options.console_font.style = 0;
    options.tolerance = 1e-9;
    options.rel_tolerance = 0.001;
    options.default_fit.iterations = APP_DEFAULT_ITERATIONS;
    options.default_fit.damping = APP_DEFAULT_DAMPING;
}

bool loadSettingsFile(const QString& folder, app_options_t& options, ml_status& status) {
    // Defaults come first, so a missing or rejected file still leaves a complete record, and the
    // checks below run on those defaults as well.
    appOptionsSetDefaults(options);
    QByteArray bytes;
    if (!folder.isEmpty())
        bytes = readExactly(filePath(folder, APP_OPTIONS_FILE), APP_OPTIONS_SIZE);
    const bool read = !bytes.isEmpty();
    // Every field now holds the file's bytes, so each check below must guard any field the program
    // depends on.
    if (read) std::memcpy(static_cast<void*>(&options), bytes.constData(), APP_OPTIONS_SIZE);

    // A row count of 0 marks the import block as unset, so the delimiter, rows and flags are all
    // put back together.
    if (options.import_rows == 0) appOptionsResetImport(options);
    // Only the delimiters the program offers: another (a NUL, a line end, a
    // digit, a point or a sign) would write text files that read back wrong.
    if (options.delimiter != u'\t' && options.delimiter != u';' && options.delimiter != u' ')
        options.delimiter = APP_DEFAULT_DELIMITER;
    // These two are forced on every load, whatever the file held.
    options.rows_to_skip = 0;
    options.import_dialog = 1;

    // The caller's status must already hold valid tolerances, because an out-of-range file value
    // is replaced by the status value. For example, a stored tolerance of 2 becomes
    // status.tolerance, while 1e-6 is copied into status.
    if (inRange(options.tolerance, APP_TOLERANCE_MIN, APP_TOLERANCE_MAX))
        status.tolerance = options.tolerance;
    else
        options.tolerance = status.tolerance;
    if (inRange(options.rel_tolerance, APP_TOLERANCE_MIN, APP_TOLERANCE_MAX))
        status.rel_tolerance = options.rel_tolerance;
    else
        options.rel_tolerance = status.rel_tolerance;

    fit_t& fit = options.default_fit;
    // Damping falls back to a fixed constant, unlike the tolerances and iterations, which fall
    // back to the status values.
    if (!inRange(fit.damping, APP_DAMPING_MIN, APP_DAMPING_MAX)) fit.damping = APP_DEFAULT_DAMPING;
    if (fit.iterations >= APP_ITERATIONS_MIN && fit.iterations <= APP_ITERATIONS_MAX)
        status.iteration_limit = fit.iterations;
    else
        fit.iterations = status.iteration_limit;

    // Fields the program reads as texts or handles end inside the record.
    options.console_font.face[PL_FACE_LEN - 1] = u'\0';
    options.console_font.object_slot = 0;
    // The result only says whether the file was read, even if some of its fields were corrected
    // afterwards.
    return read;
}

bool saveSettingsFile(const QString& folder, const app_options_t& options) {
    if (folder.isEmpty()) return false;
    // The slot is zeroed in a copy, so the caller's record keeps its own object_slot and only the
    // written bytes carry 0.
    app_options_t copy = options;
    copy.console_font.object_slot = 0;
    return writeWhole(filePath(folder, APP_OPTIONS_FILE), &copy, APP_OPTIONS_SIZE);
}

bool loadDefaultGraphFile(const QString& folder, pl_graph& graph) {
    // The graph is reset to its defaults before the file is tried, so every false return leaves
    // the defaults in place.
    pl_clear_runtime(&graph);
    std::memset(pl_image_bytes(graph.image), 0, PL_PLOT_SIZE);
    pl_set_defaults(&graph);
    if (folder.isEmpty()) return false;
    QByteArray bytes = readExactly(filePath(folder, APP_GRAPH_FILE), PL_PLOT_SIZE);
    if (bytes.isEmpty()) return false;
    // The file is validated in a separate heap record, so a rejected file never touches `graph`.
    auto stored = std::make_unique<pl_graph>();
    std::memcpy(pl_image_bytes(stored->image), bytes.constData(), PL_PLOT_SIZE);
    pl_clear_runtime(stored.get());
    ml_status status{};
    int invalid = pl_validate(stored.get(), PL_VALIDATE_RESET, &status);
    // Any one of three signals rejects the file: a library error code, a nonzero count from
    // pl_validate, or the image's own invalid mark.
    if (status.code != 0 || invalid != 0 || stored->image.invalid != 0) return false;
    pl_clear_runtime(&graph);
    // Only the image bytes are copied, and that happens after the target's run-time state has been
    // cleared.
    std::memcpy(pl_image_bytes(graph.image), pl_image_bytes(stored->image), PL_PLOT_SIZE);
    return true;
}

void prepareDefaultGraph(pl_graph& graph) {
    pl_clear_runtime(&graph);
    plot_t& p = graph.image;
    p.curve_count = 0;
    p.active_curve = 0;
    p.vline_count = 0;
    p.hline_count = 0;
    // Each text buffer is zeroed, not only the count, so no earlier annotation text reaches the
    // saved file.
    for (pl_text& text : p.texts) std::memset(text.text, 0, sizeof text.text);
    p.text_count = 0;

    const pl_rgb grid = p.axes[PL_AXIS_BOTTOM].minor_grid_color;
    pl_refline& v = p.vlines[0];
    // The mask clears only the hidden bit. The cast is needed because `~` promotes the value to
    // int.
    v.flags = static_cast<uint8_t>(v.flags & ~PL_HIDDEN);
    v.width = 2;
    // The vertical line gets only its x position and the horizontal line only its y position;
    // their other ends keep whatever the record already held.
    v.ends.x0 = 0;
    v.color = grid;
    pl_refline& h = p.hlines[0];
    h.flags = static_cast<uint8_t>(h.flags & ~PL_HIDDEN);
    h.width = 2;
    h.ends.y0 = 0;
    h.color = grid;
    p.vline_count = 1;
    p.hline_count = 1;
}

bool saveDefaultGraphFile(const QString& folder, pl_graph& graph) {
    // The preparation runs before the folder check, so the caller's graph is changed even when
    // nothing is written.
    prepareDefaultGraph(graph);
    if (folder.isEmpty()) return false;
    return writeWhole(filePath(folder, APP_GRAPH_FILE), pl_image_bytes(graph.image), PL_PLOT_SIZE);
}
