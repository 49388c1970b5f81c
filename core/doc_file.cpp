/*
 * Saves and opens document files. Writing deep-copies the record and the graph, renumbers the
 * copy's column ids, then streams the administration block and each marker-opened section through
 * a BlockWriter into a SafeFile that replaces the old file only on commit. Reading refuses files
 * outside the size bounds and reads and checks the administration block straight from the device.
 * It then loads the rest into memory and takes it apart with a BlockReader, in the same section
 * order the writer uses. admFields gives one offset table that both directions of transferAdmBlock
 * walk, so the block's layout is defined once.
 */
#include "core/doc_file.h"

#include <QFile>
#include <QFileInfo>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "core/output.h"
#include "core/safe_file.h"
#include "libmath/ml_number.h"

// Statistics, fit records and the graph image go to and from the file as raw memory; these asserts
// stop a build where that image would not match the file's byte order or record sizes.
static_assert(std::endian::native == std::endian::little,
              "document files are little-endian; records are written as their memory image");
static_assert(sizeof(stats_t) == DOC_STATS_SIZE);
static_assert(sizeof(fit_t) == DOC_FIT_SIZE);

namespace {

const QString kSaveInvalidData = QStringLiteral("Cannot save document: invalid data.\r\n");
const QString kSaveNoMemory = QStringLiteral("Cannot save document: insufficient memory.\r\n");
const QString kSaveOpenFailed = QStringLiteral("Cannot save document: file opening failed.\r\n");
const QString kSaveFailed = QStringLiteral("Cannot save document.\r\n");
const QString kOpenFailed = QStringLiteral("Cannot open document.\r\n");
const QString kOpenFormat = QStringLiteral("Cannot open document: invalid file format.\r\n");
const QString kOpenVersion = QStringLiteral("Cannot open document: invalid file version.\r\n");

// Offsets inside the administration block.
namespace adm {
// Each assert below ties an offset to the previous offset plus that field's size, so a changed
// field length breaks the build instead of silently shifting the file format.
constexpr int kVersion = 0;
constexpr int kSoftware = 4;
constexpr int kDescription = 132;
constexpr int kCredit = 644;
constexpr int kBuildDate = 1156;
constexpr int kBuildTime = 1284;
constexpr int kReservedText = 1412;
constexpr int kMarker = 1924;
constexpr int kDocNumber = 1956;
constexpr int kReserved0 = 1960;
constexpr int kNote = 2472;
constexpr int kReserved1 = 4520;
constexpr int kReserved2 = 4524;
constexpr int kReserved3 = 4525;
constexpr int kReserved4 = 4553;
constexpr int kNextId = 4581;
constexpr int kDataCount = 4585;
constexpr int kFitCount = 4589;
static_assert(kSoftware + 2 * DOC_SOFTWARE_LEN == kDescription);
static_assert(kDescription + 2 * DOC_DESCRIPTION_LEN == kCredit);
static_assert(kCredit + 2 * DOC_CREDIT_LEN == kBuildDate);
static_assert(kBuildDate + 2 * DOC_BUILD_DATE_LEN == kBuildTime);
static_assert(kBuildTime + 2 * DOC_BUILD_TIME_LEN == kReservedText);
static_assert(kReservedText + 2 * DOC_RESERVED_TEXT_LEN == kMarker);
static_assert(kMarker + DOC_MARKER_SIZE == kDocNumber);
static_assert(kReserved0 + 512 == kNote);
static_assert(kNote + 2 * DOC_NOTE_LEN == kReserved1);
static_assert(kReserved4 + 28 == kNextId);
static_assert(kFitCount + 4 == DOC_ADM_BLOCK_SIZE);
}  // namespace adm

// A field of the block: `bytes` bytes at `offset`, copied from or to `field`.
struct AdmField {
    int offset;
    int bytes;
    void* field;
};

// The block's fields in order, the marker left out.
template <class Record>
auto admFields(Record& d) {
    // One table serves both directions: writing copies each field into the block at its offset and
    // reading copies back from the same offsets, so the two cannot disagree. The marker at offset
    // 1924 is no record field and is handled by makeMarker and markerMatches instead.
    return std::array<AdmField, 17>{{
        {adm::kVersion, 4, &d.version},
        {adm::kSoftware, int(sizeof d.software), d.software},
        {adm::kDescription, int(sizeof d.description), d.description},
        {adm::kCredit, int(sizeof d.credit), d.credit},
        {adm::kBuildDate, int(sizeof d.build_date), d.build_date},
        {adm::kBuildTime, int(sizeof d.build_time), d.build_time},
        {adm::kReservedText, int(sizeof d.reserved_text), d.reserved_text},
        {adm::kDocNumber, 4, &d.doc_number},
        {adm::kReserved0, int(sizeof d.reserved0), d.reserved0},
        {adm::kNote, int(sizeof d.note), d.note},
        {adm::kReserved1, 4, &d.reserved1},
        {adm::kReserved2, 1, &d.reserved2},
        {adm::kReserved3, int(sizeof d.reserved3), d.reserved3},
        {adm::kReserved4, int(sizeof d.reserved4), d.reserved4},
        {adm::kNextId, 4, &d.next_id},
        {adm::kDataCount, 4, &d.data_count},
        {adm::kFitCount, 4, &d.fit_count},
    }};
}

// The units start zeroed, so any unit ml_u16_copy does not write stays zero in the marker bytes.
// The longest marker, 15 characters, fits the 16 units with room to spare.
void makeMarker(const char16_t* text, uint8_t out[DOC_MARKER_SIZE]) {
    char16_t units[DOC_MARKER_SIZE / 2] = {};
    ml_u16_copy(units, DOC_MARKER_SIZE / 2, text);
    std::memcpy(out, units, DOC_MARKER_SIZE);
}

// A marker matches when its text up to the terminator equals `text`, ignoring
// letter case; what follows the terminator is ignored.
bool markerMatches(const uint8_t in[DOC_MARKER_SIZE], const char16_t* text) {
    char16_t units[DOC_MARKER_SIZE / 2];
    std::memcpy(units, in, DOC_MARKER_SIZE);
    const QString found = QString::fromStdU16String(ml_u16_field(units, DOC_MARKER_SIZE / 2));
    return found.compare(QString::fromStdU16String(text), Qt::CaseInsensitive) == 0;
}

// A text field forced to end within its capacity.
template <int N>
void terminate(char16_t (&field)[N]) {
    // Fields arrive as raw bytes from the file; clearing the last unit keeps later text reads
    // inside the field even when the file fills it with no terminator.
    field[N - 1] = u'\0';
}

// Compares a fixed text field with the expected text the same way markerMatches compares markers:
// up to the terminator, letter case ignored.
template <int N>
bool fieldEquals(const char16_t (&field)[N], const char16_t* expected) {
    const QString text = QString::fromStdU16String(ml_u16_field(field, N));
    return text.compare(QString::fromStdU16String(expected), Qt::CaseInsensitive) == 0;
}

// ---- writing ----

// Writes whole blocks to a device; the first short write fails every later one.
class BlockWriter {
public:
    explicit BlockWriter(QIODevice& device) : m_device(device) {}
    bool write(const void* bytes, qint64 size) {
        // Once a write has failed nothing more is written, so writeSections can issue its writes
        // unchecked and test ok() once at the end.
        if (!m_ok) return false;
        m_ok = m_device.write(static_cast<const char*>(bytes), size) == size;
        return m_ok;
    }
    bool marker(const char16_t* text) {
        uint8_t m[DOC_MARKER_SIZE];
        makeMarker(text, m);
        return write(m, DOC_MARKER_SIZE);
    }
    // A column is its stored header, then count doubles, then count mask bytes;
    // BlockReader::column expects exactly this order.
    bool column(const vector_t& c) {
        uint8_t header[ML_VECTOR_HEADER_SIZE];
        ml_vector_store_header(c, header);
        return write(header, sizeof header) && write(c.values, qint64(sizeof(double)) * c.count) &&
               write(c.masks, c.count);
    }
    bool ok() const { return m_ok; }

private:
    QIODevice& m_device;
    bool m_ok = true;
};

// Write permissions on or off for owner, group and others.
void setWritable(const QString& path, bool writable) {
    QFile::Permissions p = QFile::permissions(path);
    if (writable)
        p |= QFile::WriteOwner | QFile::WriteUser;
    else
        p &= ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther);
    QFile::setPermissions(path, p);
}

// Works on copies because renumberColumnIds rewrites ids and pl_validate resets the graph; the
// caller's document and graph stay as they were.
bool writeSections(QIODevice& file, doc_data_t& copy, pl_graph& graphCopy) {
    if (!transferAdmBlock(file, copy, AdmTransfer::Write))
        return false;  // reported by transferAdmBlock
    BlockWriter w(file);
    // Ids are renumbered after the administration block is written, so the block keeps the copy's
    // next column id while the columns below carry the new ids.
    renumberColumnIds(copy);
    w.marker(DOC_MARKER_DATA);
    for (int i = 0; i < copy.data_count; ++i) w.column(copy.data[i]);
    w.marker(DOC_MARKER_FITCOL);
    for (int i = 0; i < copy.fit_count; ++i) w.column(copy.fit[i]);
    w.marker(DOC_MARKER_STATS);
    // One statistics record per data column, then data_count - 1 fit records: with 2 data columns
    // that is one 976-byte record.
    for (int i = 0; i < copy.data_count; ++i) w.write(&copy.stats[i], DOC_STATS_SIZE);
    w.marker(DOC_MARKER_FITREP);
    for (int i = 0; i < copy.data_count - 1; ++i) w.write(&copy.fits[i], DOC_FIT_SIZE);
    w.marker(DOC_MARKER_PLOT);
    pl_validate(&graphCopy, PL_VALIDATE_RESET);
    w.write(pl_image_bytes(graphCopy.image), DOC_GRAPH_SIZE);
    w.marker(DOC_MARKER_END);
    if (!w.ok()) reportError(kSaveFailed);
    return w.ok();
}

// ---- reading ----

// Reads blocks from an in-memory copy of the file; a short read fails.
class BlockReader {
public:
    explicit BlockReader(const QByteArray& bytes) : m_bytes(bytes) {}
    bool read(void* out, qint64 size) {
        // The bounds are checked before copying: a read past the end returns false and leaves the
        // position unchanged, so a truncated file fails at the first block that does not fit.
        if (size < 0 || m_pos + size > m_bytes.size()) return false;
        std::memcpy(out, m_bytes.constData() + m_pos, size_t(size));
        m_pos += size;
        return true;
    }
    bool marker(const char16_t* text) {
        uint8_t m[DOC_MARKER_SIZE];
        return read(m, DOC_MARKER_SIZE) && markerMatches(m, text);
    }
    // A column into an empty slot: header checked, created, then its arrays.
    bool column(vector_t& slot) {
        uint8_t header[ML_VECTOR_HEADER_SIZE];
        if (!read(header, sizeof header)) return false;
        // The header goes into a scratch vector first, so a header that fails its check never
        // allocates anything.
        vector_t kept{};
        ml_vector_load_header(kept, header);
        if (ml_vector_check(&kept) != 0) return false;
        // The arrays must be in the file before they are made.
        if (m_pos + qint64(sizeof(double) + 1) * kept.count > m_bytes.size()) return false;
        // Example: a header of 8192 points needs 73728 bytes still unread (8 for each double, 1
        // for each mask); with fewer, the check above refuses it before ml_vector_create runs.
        ml_status local{};
        ml_vector_create(&slot, kept.count, kept.id, kept.name, local);
        if (local.code != 0) return false;
        ml_vector_copy_header(&slot, &kept);
        return read(slot.values, qint64(sizeof(double)) * slot.count) &&
               read(slot.masks, slot.count);
    }

private:
    const QByteArray& m_bytes;
    qint64 m_pos = 0;
};

// Called when a read fails: every column slot is deleted and each status is ignored, so no array
// made so far outlives the failed read.
void deleteColumns(doc_data_t& data) {
    for (vector_t& c : data.data) {
        ml_status local{};
        ml_vector_delete(&c, local);
    }
    for (vector_t& c : data.fit) {
        ml_status local{};
        ml_vector_delete(&c, local);
    }
}

}  // namespace

qint64 fileSizeOf(const QString& path) {
    QFile f;
    if (!openRegularFile(f, path)) return 0;
    return f.size();
}

int transferAdmBlock(QIODevice& file, doc_data_t& data, AdmTransfer direction) {
    // The block starts zeroed, so on writing any byte that no field covers stays zero.
    uint8_t block[DOC_ADM_BLOCK_SIZE] = {};
    if (direction == AdmTransfer::Write) {
        for (const AdmField& f : admFields(data)) std::memcpy(block + f.offset, f.field, f.bytes);
        makeMarker(DOC_MARKER_ADM, block + adm::kMarker);
        if (file.write(reinterpret_cast<const char*>(block), DOC_ADM_BLOCK_SIZE) !=
            DOC_ADM_BLOCK_SIZE) {
            reportError(kSaveFailed);
            return 0;
        }
        return 1;
    }

    if (file.read(reinterpret_cast<char*>(block), DOC_ADM_BLOCK_SIZE) != DOC_ADM_BLOCK_SIZE) {
        reportError(kOpenFormat);
        return 0;
    }
    // Every field is overwritten from the file before any check, so the caller's record holds the
    // file's values even when a check below refuses them.
    for (const AdmField& f : admFields(data)) std::memcpy(f.field, block + f.offset, f.bytes);
    terminate(data.software);
    terminate(data.description);
    terminate(data.credit);
    terminate(data.build_date);
    terminate(data.build_time);
    terminate(data.reserved_text);
    terminate(data.note);

    if (!fieldEquals(data.software, DOC_SOFTWARE_NAME) ||
        !fieldEquals(data.description, DOC_DESCRIPTION) ||
        !fieldEquals(data.credit, DOC_CREDIT_LINE) || data.reserved_text[0] != u'\0') {
        reportError(kOpenFormat);
        return 0;
    }
    // Example: the current version 8256 is 0x2040, and (8256 >> 12) & 0xF = 2, so it is accepted;
    // a file with 3 in those bits is refused as an unknown version.
    if (((data.version >> 12) & 0xF) > 2) {
        reportError(kOpenVersion);
        return 0;
    }
    // Exactly 2 and 2 are required because readDocumentFile uses these counts directly as loop
    // bounds over the two-slot column arrays.
    if (!markerMatches(block + adm::kMarker, DOC_MARKER_ADM) || data.doc_number < 1 ||
        data.reserved1 < 0 || data.next_id < 1 || data.data_count != 2 || data.fit_count != 2) {
        reportError(kOpenFormat);
        return 0;
    }
    return 1;
}

void renumberColumnIds(doc_data_t& d) {
    // The counts are clamped so that a bad count cannot index past the two slots of each array.
    const int dc = std::clamp(d.data_count, 0, DOC_MAX_COLUMNS);
    const int fc = std::clamp(d.fit_count, 0, DOC_MAX_COLUMNS);
    // A renumber_mark of 1 means the column already has its new id; every lookup matches only
    // unmarked columns, so an old id that equals a freshly given one cannot be matched twice.
    for (int i = 0; i < dc; ++i) d.data[i].renumber_mark = 0;
    for (int i = 0; i < fc; ++i) d.fit[i].renumber_mark = 0;
    int next = 1;

    // Roles are compared on their upper four bits only.
    auto findData = [&](int id, uint8_t role) -> vector_t* {
        for (int i = 0; i < dc; ++i)
            if (d.data[i].renumber_mark == 0 && (d.data[i].role & 0xF0) == role &&
                d.data[i].id == id)
                return &d.data[i];
        return nullptr;
    };
    auto findFit = [&](int id) -> vector_t* {
        for (int i = 0; i < fc; ++i)
            if (d.fit[i].renumber_mark == 0 && d.fit[i].id == id) return &d.fit[i];
        return nullptr;
    };
    auto take = [&](vector_t& c) {
        c.id = next++;
        c.renumber_mark = 1;
    };
    // The companion of `c` (role `role`) follows its new id.
    auto companion = [&](vector_t& c, uint8_t role) {
        if (vector_t* e = findData(c.companion_id, role)) {
            take(*e);
            c.companion_id = e->id;
        }
    };

    // Trace: data voltage X (id 7), data current Y (x_id 7, partner 9), fit current (id 9, x_id
    // 8), fit voltage (id 8). The X takes 1 and the Y's x_id becomes 1; the Y takes 2; the fit
    // current takes 3 and partner_id becomes 3; the fit voltage takes 4 and x_id becomes 4; a fit
    // record with id 9 becomes 3. Companions, when present, take their ids before the fit columns.
    for (int i = 0; i < dc; ++i) {
        vector_t& c = d.data[i];
        if (c.renumber_mark != 0) continue;
        const uint8_t role = c.role & 0xF0;
        if (role == ML_ROLE_X) {
            // The old id is kept so that the unmarked Y columns whose x_id still points at it can
            // be redirected to the new id.
            const int old = c.id;
            take(c);
            for (int j = 0; j < dc; ++j)
                if (d.data[j].renumber_mark == 0 && (d.data[j].role & 0xF0) == ML_ROLE_Y &&
                    d.data[j].x_id == old)
                    d.data[j].x_id = c.id;
            if (c.companion_id >= 1) companion(c, ML_ROLE_X_COMPANION);
        } else if (role == ML_ROLE_Y) {
            take(c);
            if (c.companion_id > 0) companion(c, ML_ROLE_Y_COMPANION);
            if (fc == 0 || c.partner_id < 1) {
                c.partner_id = 0;
                continue;
            }
            vector_t* f = findFit(c.partner_id);
            if (!f) continue;
            const int oldFit = f->id;
            take(*f);
            c.partner_id = f->id;
            if (vector_t* fx = findFit(f->x_id)) {
                take(*fx);
                f->x_id = fx->id;
            }
            // There are fit_count - 1 fit records, capped at DOC_MAX_FITS; with 2 fit columns only
            // fits[0] is searched, and only the first record holding the old id changes.
            for (int k = 0; k < fc - 1 && k < DOC_MAX_FITS; ++k)
                if (d.fits[k].id == oldFit) {
                    d.fits[k].id = f->id;
                    break;
                }
        }
    }
}

int writeDocumentFile(const QString& path, const doc_data_t* data, const pl_graph* graph) {
    // Missing arguments and column counts other than 2 and 2 return 0 before anything is reported.
    if (path.isEmpty() || !data || !graph || data->data_count != 2 || data->fit_count != 2)
        return 0;

    // Allocated without throwing, so a lack of memory becomes a reported failure instead of an
    // exception.
    std::unique_ptr<doc_data_t> copy(new (std::nothrow) doc_data_t{});
    if (!copy) {
        reportError(kSaveNoMemory);
        return 0;
    }
    const bool copied = docDataCopy(*copy, *data) == 1;
    // Release clears the copy on every return below, freeing the arrays docDataCopy made; it is
    // declared after copy, so it runs before the record's memory is released.
    struct Release {
        doc_data_t& d;
        ~Release() { docDataClear(d); }
    } release{*copy};
    if (!copied) {
        reportError(kSaveInvalidData);
        return 0;
    }
    std::unique_ptr<pl_graph> graphCopy(new (std::nothrow) pl_graph{});
    if (!graphCopy) {
        reportError(kSaveNoMemory);
        return 0;
    }
    ml_status plotStatus{};
    pl_copy(graphCopy.get(), graph, &plotStatus);
    // A copy whose image is marked invalid is refused in the same way as a failed copy.
    if (plotStatus.code != 0 || graphCopy->image.invalid != 0) {
        reportError(kSaveInvalidData);
        return 0;
    }
    // The graph goes through the same reset validation that the reader
    // applies; one that the reader would refuse (an invalid axis range, say)
    // is not written, so that every saved document can be opened again.
    if (pl_validate(graphCopy.get(), PL_VALIDATE_RESET) != 0) {
        reportError(kSaveInvalidData);
        return 0;
    }

    // An earlier save leaves the document read-only; it is made writable so it can be replaced,
    // and each path below makes the file read-only again.
    const bool existed = QFileInfo::exists(path);
    if (existed) setWritable(path, true);

    // The new file is written beside the old one and replaces it only once it
    // is complete: a failed save leaves the last good document in place.
    SafeFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (existed) setWritable(path, false);
        reportError(kSaveOpenFailed);
        return 0;
    }
    // writeSections reports its own failures; only a failed commit is reported here.
    bool ok = writeSections(file, *copy, *graphCopy);
    if (ok && !file.commit()) {
        reportError(kSaveFailed);
        ok = false;
    }
    if (!ok) file.cancelWriting();
    // existed is not reused here: after a successful first save the new file exists and must also
    // be made read-only.
    if (QFileInfo::exists(path)) setWritable(path, false);
    return ok ? 1 : 0;
}

int readDocumentFile(const QString& path, doc_data_t* data, pl_graph* graph) {
    // Null arguments return 0 without a report.
    if (!data || !graph) return 0;
    // Only a regular file is opened (a named pipe would wait for a writer).
    QFile file;
    // A file that cannot be opened counts as size 0, falls below the minimum and gets the same
    // message as a file of the wrong size.
    const qint64 size = openRegularFile(file, path) ? file.size() : 0;
    if (size < DOC_FILE_MIN_SIZE || size > DOC_FILE_MAX_SIZE) {
        reportError(kOpenFailed);
        return 0;
    }
    // The block is read from the device itself, which leaves the device positioned at the first
    // section marker.
    if (!transferAdmBlock(file, *data, AdmTransfer::Read)) return 0;
    // The rest is small (bounded above): read it whole and take it apart.
    const QByteArray rest = file.read(size - DOC_ADM_BLOCK_SIZE);
    file.close();

    BlockReader r(rest);
    // Every later failure goes through fail: the columns created so far are deleted and the format
    // message is reported.
    auto fail = [&] {
        deleteColumns(*data);
        reportError(kOpenFormat);
        return 0;
    };
    if (!r.marker(DOC_MARKER_DATA)) return fail();
    for (int i = 0; i < data->data_count; ++i)
        if (!r.column(data->data[i])) return fail();
    if (!r.marker(DOC_MARKER_FITCOL)) return fail();
    for (int i = 0; i < data->fit_count; ++i)
        if (!r.column(data->fit[i])) return fail();
    // The next id from the file is replaced: with 2 and 2 columns it becomes 5, one past the four
    // ids the writer assigns.
    data->next_id = data->data_count + data->fit_count + 1;
    if (!r.marker(DOC_MARKER_STATS)) return fail();
    for (int i = 0; i < data->data_count; ++i)
        if (!r.read(&data->stats[i], DOC_STATS_SIZE)) return fail();
    if (!r.marker(DOC_MARKER_FITREP)) return fail();
    // The fit record's text fields are raw bytes from the file; each is forced to end within its
    // field before anything reads it.
    for (int i = 0; i < data->data_count - 1; ++i) {
        fit_t& fit = data->fits[i];
        if (!r.read(&fit, DOC_FIT_SIZE)) return fail();
        terminate(fit.model_name);
        terminate(fit.second_text);
        terminate(fit.formula);
        terminate(fit.param_count_text);
    }
    if (!r.marker(DOC_MARKER_PLOT)) return fail();
    if (!r.read(pl_image_bytes(graph->image), DOC_GRAPH_SIZE)) return fail();
    pl_clear_runtime(graph);
    // Validation uses the same PL_VALIDATE_RESET mode that the writer applies before saving, so a
    // graph the writer accepted also passes here.
    if (pl_validate(graph, PL_VALIDATE_RESET) != 0) return fail();
    if (!r.marker(DOC_MARKER_END)) return fail();
    // The curves refer to the columns: added only once the whole file is read.
    graph->image.invalid = 0;
    // The data curve pairs data[0] with data[1] and the fit curve pairs fit[0] with fit[1],
    // matching the voltage-then-current order of the slots.
    pl_curve_add(graph, &data->data[0], &data->data[1]);
    pl_curve_add(graph, &data->fit[0], &data->fit[1]);
    return 1;
}
