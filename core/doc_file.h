#pragma once
// The ".ivm" document file: an administration block, then the data columns,
// the fit columns, the statistics, the fit record and the graph, each section
// opened by a 32-byte marker, and an end marker. Little-endian throughout,
// texts UTF-16LE in fixed fields.
//
//   offset                 size         content
//   0                      4593         administration block (below)
//   4593                   32           "KovraDoc_DATA"
//   4625                   304 + 9n     data voltage column: header, n doubles, n mask bytes
//   4929 + 9n              304 + 9n     data current column
//   5233 + 18n             32           "KovraDoc_FitCol"
//   5265 + 18n             2 x (304+9m) fit voltage and fit current columns
//   5873 + 18n + 18m       32           "KovraDoc_StatsC"
//   5905 + 18n + 18m       2 x 104      statistics of the two data columns
//   6113 + 18n + 18m       32           "KovraDoc_FitRep"
//   6145 + 18n + 18m       976          fit record
//   7121 + 18n + 18m       32           "KovraDoc_PLOT"
//   7153 + 18n + 18m       35616        graph
//   42769 + 18n + 18m      32           "KovraDoc_END"
// Total 42801 + 18 (n + m) bytes: 44637 for a new document (51 points), at most
// 337713 (four columns of 8192 points).
//
// Administration block (fields of doc_data_t, a marker after the reserved text):
//   0 version (int32) | 4 software name (64 units) | 132 description (256) |
//   644 credit line (256) | 1156 build date (64) | 1284 build time (64) |
//   1412 reserved text (256) | 1924 marker "KovraDoc_ADM" (32 bytes) |
//   1956 document number | 1960 reserved (512 bytes) | 2472 note (1024 units) |
//   4520 reserved int32 | 4524 reserved byte | 4525 28 bytes | 4553 28 bytes |
//   4581 next column id | 4585 data column count | 4589 fit column count.
//
// Every failure is reported with reportError:
//   "Cannot save document: invalid data.\r\n", "Cannot save document: insufficient
//   memory.\r\n", "Cannot save document: file opening failed.\r\n", "Cannot save
//   document.\r\n", "Cannot open document.\r\n", "Cannot open document: invalid
//   file format.\r\n", "Cannot open document: invalid file version.\r\n".

#include <QIODevice>
#include <QString>
#include <cstdint>

#include "core/doc_data.h"
#include "libplot/pl_plot.h"

inline constexpr int DOC_ADM_BLOCK_SIZE = 4593;  //!< bytes of the administration block
inline constexpr int DOC_MARKER_SIZE = 32;       //!< bytes of a section marker
inline constexpr int DOC_STATS_SIZE = 104;
inline constexpr int DOC_FIT_SIZE = 976;
inline constexpr int DOC_GRAPH_SIZE = 35616;
inline constexpr qint64 DOC_FILE_MIN_SIZE = 37540;   //!< smaller files are refused unopened
inline constexpr qint64 DOC_FILE_MAX_SIZE = 337713;  //!< the largest file the writer makes

// Size of the file of a document whose data columns hold n points and fit
// columns m points.
constexpr qint64 docFileSize(int n, int m) {
    return 42801 + 18 * (qint64(n) + m);
}

// Section markers.
inline constexpr char16_t DOC_MARKER_ADM[] = u"KovraDoc_ADM";
inline constexpr char16_t DOC_MARKER_DATA[] = u"KovraDoc_DATA";
inline constexpr char16_t DOC_MARKER_FITCOL[] = u"KovraDoc_FitCol";
inline constexpr char16_t DOC_MARKER_STATS[] = u"KovraDoc_StatsC";
inline constexpr char16_t DOC_MARKER_FITREP[] = u"KovraDoc_FitRep";
inline constexpr char16_t DOC_MARKER_PLOT[] = u"KovraDoc_PLOT";
inline constexpr char16_t DOC_MARKER_END[] = u"KovraDoc_END";

// Writes the document (data record with exactly 2 data and 2 fit columns, and
// its graph) to `path`. The file is written beside the old one under a
// temporary name and replaces it only when complete, so a failed save leaves
// the old file as it was. The written file is made read-only (write
// permissions removed); an existing read-only file is made writable first.
// Returns 1, or 0 (reported, except for missing arguments or other column
// counts, which return 0 silently).
int writeDocumentFile(const QString& path, const doc_data_t* data, const pl_graph* graph);

// Reads a document file into a freshly initialised data record (as a new
// document starts) and a graph that is a fresh copy of the default graph. Anything but
// a regular file (a folder, a named pipe, a device) and files outside
// 37540..337713 bytes are refused unread ("Cannot open document."). Every field that comes from the
// file is checked before use. On success the next column id is 5 and the graph
// holds the data curve and the fit curve. Returns 1, or 0 (reported; the
// columns read so far are deleted).
int readDocumentFile(const QString& path, doc_data_t* data, pl_graph* graph);

// Whether transferAdmBlock writes or reads the block.
enum class AdmTransfer { Read, Write };

// Writes or reads and checks the administration block on an open device.
// Reading checks, in order: the software name, the description, the credit
// line (letter case ignored) and the empty reserved text ("invalid file format"), the version
// (bits 12..15 at most 2, else "invalid file version"), the marker, a document number of at least
// 1, a reserved int32 not negative, a next column id of at least 1, and exactly 2 data and 2 fit
// columns ("invalid file format"). Texts read are forced to end within their fields. Returns 1, or
// 0 (reported).
int transferAdmBlock(QIODevice& file, doc_data_t& data, AdmTransfer direction);

// The size of the file in bytes, 0 when it is no regular file or cannot be
// opened for reading.
qint64 fileSizeOf(const QString& path);

// Renumbers the column ids of a record for saving: X columns and their Y
// columns' x ids, companions, and for each Y column its partner fit column,
// that column's X column and the fit record that carries its id. For a
// document in the order data voltage, data current the ids become 1 (data
// voltage), 2 (data current), 3 (fit current), 4 (fit voltage).
void renumberColumnIds(doc_data_t& data);
