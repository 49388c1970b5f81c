/*
 * Implements Document: it allocates the current data record, its undo and redo snapshots and the
 * graph, fills them for a new or opened document, writes them to ".ivm" files, and keeps the title
 * and modified mark. onNewDocument and onOpenDocument both run allocateRecords, initialiseRecords
 * and setupNewGraph before filling the record, and only a finished document tells the host it was
 * added; onCloseDocument releases the records and lowers that count once. Cell accessors all
 * funnel through columnAt's bounds check. Changes go through Change, which snapshots the record
 * for a single undo step, and views learn of changes through the viewsUpdated and titleChanged
 * signals.
 */
#include "core/document.h"

#include <QFileInfo>
#include <cstring>
#include <new>

#include "core/doc_file.h"
#include "core/document_host.h"
#include "core/output.h"
#include "core/services.h"
#include "libmath/ml_limits.h"
#include "libmath/ml_mask.h"
#include "libmath/ml_model.h"
#include "libmath/ml_number.h"

namespace {

// Upper bound for titles and paths: only paths of 6 to 255 characters become the title, and
// text-file paths are cut to this length.
constexpr int kMaxTitle = 255;
const QString kProductName = QStringLiteral("Junctiometer");

// Copies UTF-16 text into a fixed field of `capacity` units through ml_u16_copy.
void setText(char16_t* field, int capacity, const char16_t* text) {
    ml_u16_copy(field, capacity, text);
}

// Case-insensitive test of the last suffix only: "run.IVM" passes, "run.ivm.bak" does not.
bool hasIvmExtension(const QString& path) {
    return QFileInfo(path).suffix().compare(QStringLiteral("ivm"), Qt::CaseInsensitive) == 0;
}

}  // namespace

Document::Document(DocumentHost& host, QObject* parent) : QObject(parent), m_host(host) {}

// The records are cleared before the unique_ptrs free them, so the columns they hold are released;
// the graph's runtime part is cleared last.
Document::~Document() {
    if (m_data) docDataClear(*m_data);
    if (m_undo) docDataClear(*m_undo);
    if (m_redo) docDataClear(*m_redo);
    if (m_graph) pl_clear_runtime(m_graph.get());
}

// ---------------------------------------------------------------------------
// creation

bool Document::allocateRecords() {
    // Each record is created only when absent, so a repeated call keeps existing records; nothrow
    // allocation turns a failure into a null pointer and a false result instead of an exception.
    if (!m_data) m_data.reset(new (std::nothrow) doc_data_t{});
    if (!m_undo) m_undo.reset(new (std::nothrow) doc_data_t{});
    if (!m_redo) m_redo.reset(new (std::nothrow) doc_data_t{});
    if (!m_graph) m_graph.reset(new (std::nothrow) pl_graph{});
    return m_data && m_undo && m_redo && m_graph;
}

// Empties all three records and forgets both snapshots; docDataSetHeader receives the host's
// counter, and the title uses the record's doc_number, e.g. 3 gives "Junctiometer 3". Column ids
// restart at 1.
void Document::initialiseRecords() {
    docDataClear(*m_data);
    docDataClear(*m_undo);
    docDataClear(*m_redo);
    m_undoAvailable = 0;
    m_redoAvailable = 0;
    docDataSetHeader(*m_data, m_host.documentCounter());
    busy = 0;
    dataChanged = 0;
    m_data->next_id = 1;
    setTitle(QStringLiteral("%1 %2").arg(kProductName).arg(m_data->doc_number));
}

void Document::setupNewGraph() {
    // The runtime part is cleared before the image is overwritten byte for byte and again
    // afterwards, so the copied image starts without runtime state of its own.
    pl_clear_runtime(m_graph.get());
    plot_t& g = m_graph->image;
    std::memcpy(static_cast<void*>(&g), &m_host.defaultGraph(), sizeof g);
    pl_clear_runtime(m_graph.get());

    g.curve_count = 0;
    g.active_curve = 0;
    setText(g.title.text, PL_TEXT_LEN, u"Current-Voltage Characteristic");
    g.show_title = 0;

    pl_axis& bottom = g.axes[PL_AXIS_BOTTOM];
    setText(bottom.title.text, PL_TEXT_LEN, u"Voltage (V)");
    bottom.min = -1.0;
    bottom.max = 1.0;
    setText(bottom.format, PL_FORMAT_LEN, u"%.3f");
    bottom.scale = PL_SCALE_LINEAR;

    pl_axis& left = g.axes[PL_AXIS_LEFT];
    setText(left.title.text, PL_TEXT_LEN, u"Current (A)");
    left.min = -0.001;
    left.max = 0.001;
    setText(left.format, PL_FORMAT_LEN, u"%.2e");
    left.scale = PL_SCALE_LINEAR;
    left.absolute = 0;

    // Slot 0: the measured data as blue filled squares; slot 1: the fit as a red line.
    pl_curve& data = g.curves[0];
    // The upper bits become PL_STYLE_NONE while the low four bits of the default line byte are
    // kept.
    data.line = PL_STYLE_NONE | (data.line & 0x0F);
    data.symbol = 0x21;
    data.symbol_size = 2;
    data.symbol_color = {0, 0, 255};
    pl_curve& fit = g.curves[1];
    fit.symbol = 0;
    fit.line = 0x11;
    fit.line_width = 2;
    fit.line_color = {255, 0, 0};

    // All three vertical and horizontal lines take the major grid colour of their axis, although
    // only the first of each kind is counted below.
    for (int i = 0; i < 3; ++i) {
        g.vlines[i].width = 2;
        g.vlines[i].color = bottom.major_grid_color;
        g.hlines[i].width = 2;
        g.hlines[i].color = left.major_grid_color;
    }
    // One line of each kind: V = 0 and I = 0, each over the whole axis span
    // (equal ends).
    g.vline_count = 1;
    g.vlines[0].ends = {0.0, 0.0, 0.0, 0.0};
    // Masking with 0xF0 clears the low four flag bits and keeps the upper four as the default set
    // them.
    g.vlines[0].flags &= 0xF0;
    g.hline_count = 1;
    g.hlines[0].ends = {0.0, 0.0, 0.0, 0.0};
    g.hlines[0].flags &= 0xF0;
}

bool Document::onNewDocument() {
    if (!allocateRecords()) {
        reportError(QStringLiteral("Couldn't create new document: insufficient memory.\r\n"));
        return false;
    }
    initialiseRecords();
    setupNewGraph();

    // Four columns of 51 points with ids 1 to 4.
    doc_data_t& d = *m_data;
    struct ColumnSpec {
        vector_t* column;
        const char16_t* name;
        const char16_t* label;
        const char16_t* format;
        uint8_t role;
    } specs[] = {
        {&d.data[0], u"A", u"V (V)", u"%.3f", ML_ROLE_X},
        {&d.data[1], u"B", u"I (A)", u"%.2e", ML_ROLE_Y},
        {&d.fit[0], u"A", u"V (V)", u"%.3f", ML_ROLE_X},
        {&d.fit[1], u"B", u"I (A)", u"%.2e", ML_ROLE_Y},
    };
    // Each create takes the current next_id and the loop then advances it, so the columns get ids
    // 1, 2, 3, 4 in the order of specs; on any failure everything created so far is released.
    for (const ColumnSpec& s : specs) {
        ml_status local{};
        ml_vector_create(s.column, DOC_NEW_POINTS, d.next_id, s.name, local);
        if (local.code != 0) {
            docDataClear(d);
            reportError(QStringLiteral("Couldn't create new document: insufficient memory.\r\n"));
            return false;
        }
        ++d.next_id;
        ml_vector_set_text(s.column->label, ML_VECTOR_LABEL_LEN, s.label);
        ml_vector_set_text(s.column->format, ML_VECTOR_FORMAT_LEN, s.format);
        s.column->role = s.role;
    }
    vector_t& dataV = d.data[0];
    vector_t& dataI = d.data[1];
    vector_t& fitV = d.fit[0];
    vector_t& fitI = d.fit[1];
    // With those ids, data I (2) plots against data V (1) and fit I (4) against fit V (3); each
    // data column's partner is the fit column at the same position, and the other way round.
    dataI.x_id = dataV.id;
    fitV.partner_id = dataV.id;
    fitI.x_id = fitV.id;
    fitI.partner_id = dataI.id;
    dataV.partner_id = fitV.id;
    dataI.partner_id = fitI.id;
    d.data_count = 2;
    d.fit_count = 2;

    for (int i = 0; i < DOC_NEW_POINTS; ++i) {
        // Evenly spaced voltages from -1 to 1: with 51 points the step is 2/50 = 0.04, so point 25
        // is exactly 0. Both currents start at 0.
        const double v = -1.0 + i * 2.0 / (DOC_NEW_POINTS - 1);
        dataV.values[i] = v;
        fitV.values[i] = v;
        dataI.values[i] = 0.0;
        fitI.values[i] = 0.0;
    }
    for (vector_t* c : {&dataV, &dataI, &fitV, &fitI}) {
        // Every point starts with mask byte 255 and every column with status 255; setMask clears
        // the status once a mask of state ML_MASK_NONE is stored.
        std::memset(c->masks, 0xFF, size_t(c->count));
        c->status = 0xFF;
    }

    fit_t& fit = d.fits[0];
    fit = fit_t{};
    fit.id = dataI.id;
    // A new document fits one diode with series resistance: model 83 with IS2
    // held at 0 (n2 unused).
    fit.model_id = ML_MODEL_TWO_DIODE_ALL;
    fit.param_count = 7;
    fit.model_variant = ML_FIT_VARIANT_ONE_DIODE_RS;
    const double params[ML_FIT_PARAMS] = {0.001, 1e6, 1e-12, 1, 0, 2, 10, 0};
    const double extra[ML_FIT_PARAMS] = {0, 300, -10, 10, 1.12, 1e-12, 1e-12, 0};
    // Parameters 4 and 5 (start values 0 and 2) are held fixed; the other six are free.
    for (int i = 0; i < ML_FIT_PARAMS; ++i) {
        fit.params[i] = params[i];
        fit.extra[i] = extra[i];
        fit.free_flags[i] = (i == 4 || i == 5) ? 0 : 1;
    }
    fit.iterations = m_host.fitDefaultIterations();
    fit.damping = m_host.fitDefaultDamping();
    fit.points = DOC_NEW_POINTS;

    // The flag is cleared before the result is checked, so a failed import never leaves it set;
    // that failure returns before documentAdded, so m_counted stays false and closing does not
    // lower the host count.
    if (m_openedFromText) {
        const bool imported = m_host.importTextFile(*this, m_textFilePath);
        m_openedFromText = 0;
        if (!imported) return false;
        if (m_textFilePath.size() >= 6 && m_textFilePath.size() <= kMaxTitle) {
            m_pathName = m_textFilePath;
            m_host.addToRecentFileList(m_textFilePath);
            setTitle(titleFromPath(m_textFilePath));
        }
    }

    // Only a finished document raises the host's counts; m_counted lets onCloseDocument lower them
    // just once.
    m_host.documentAdded();
    m_counted = true;
    m_graph->image.invalid = 0;
    // The graph starts with a single curve: data current against data voltage.
    pl_curve_add(m_graph.get(), &dataV, &dataI);
    updateAllViews();
    return true;
}

bool Document::onOpenDocument(const QString& path) {
    if (!allocateRecords()) {
        reportError(QStringLiteral("Couldn't create new document: insufficient memory.\r\n"));
        return false;
    }
    initialiseRecords();
    setupNewGraph();
    // When the path is already open the host brings that document forward, and this one is
    // abandoned before the file is read.
    if (m_host.activateOpenDocument(path)) return false;
    if (!readDocumentFile(path, m_data.get(), m_graph.get())) return false;

    // Documents of older versions may lack IS1 at 300 K.
    fit_t& fit = m_data->fits[0];
    // E.g. extra[5] = 0 with params[2] = 1e-10 accepted by ml_param_entry_ok gives 1e-10; a
    // refused params[2] gives 1e-12.
    if (fit.extra[5] < ML_SATURATION_FLOOR)
        fit.extra[5] = ml_param_entry_ok(ML_PARAM_IS1, fit.params[2]) ? fit.params[2] : 1e-12;

    m_path = path;
    m_pathName = path;
    m_host.addToRecentFileList(path);
    if (path.size() >= 6 && path.size() <= kMaxTitle) setTitle(titleFromPath(path));
    m_host.documentAdded();
    m_counted = true;
    updateAllViews();
    return true;
}

void Document::onCloseDocument() {
    // Every release is guarded, so a repeated call, or one after a failed allocation, only resets
    // flags; the host count falls at most once through m_counted.
    if (m_data) docDataClear(*m_data);
    if (m_undo) docDataClear(*m_undo);
    if (m_redo) docDataClear(*m_redo);
    if (m_graph) {
        // The curves referred to the columns just released.
        pl_clear_runtime(m_graph.get());
        m_graph->image.curve_count = 0;
    }
    m_undoAvailable = 0;
    m_redoAvailable = 0;
    busy = 0;
    dataChanged = 0;
    calculated = 0;
    rescaleRequest = 0;
    printing = 0;
    m_openedFromText = 0;
    if (m_counted) {
        m_host.documentClosed();
        m_counted = false;
    }
}

// ---------------------------------------------------------------------------
// accessors

const vector_t* Document::columnAt(int table, int column) const {
    // A column must lie below both the table's count and DOC_MAX_COLUMNS, so a count larger than
    // the arrays cannot index past them; negative columns and unknown tables give null.
    if (!m_data || column < 0) return nullptr;
    if (table == DOC_TABLE_DATA && column < std::min(m_data->data_count, DOC_MAX_COLUMNS))
        return &m_data->data[column];
    if (table == DOC_TABLE_FIT && column < std::min(m_data->fit_count, DOC_MAX_COLUMNS))
        return &m_data->fit[column];
    return nullptr;
}

vector_t* Document::columnAt(int table, int column) {
    // The non-const overload reuses the const bounds check and casts the result back.
    return const_cast<vector_t*>(std::as_const(*this).columnAt(table, column));
}

vector_t* Document::getColumns(int table, int* count) {
    // count is zeroed first so every null return leaves it 0; a returned array may still come with
    // count 0, since the count is clamped into 0..DOC_MAX_COLUMNS.
    if (count) *count = 0;
    if (!m_data) return nullptr;
    if (table == DOC_TABLE_DATA) {
        if (count) *count = std::clamp(m_data->data_count, 0, DOC_MAX_COLUMNS);
        return m_data->data;
    }
    if (table == DOC_TABLE_FIT) {
        if (count) *count = std::clamp(m_data->fit_count, 0, DOC_MAX_COLUMNS);
        return m_data->fit;
    }
    return nullptr;
}

int Document::getColumnLength(int table, int column) const {
    const vector_t* c = columnAt(table, column);
    return c ? c->count : 0;
}

vector_t* Document::findColumn(int table, int index, int id) {
    int count = 0;
    vector_t* columns = getColumns(table, &count);
    if (!columns) return nullptr;
    // Ids are searched only in tables of one or two columns; e.g. with fit ids 3 and 4,
    // findColumn(1, 0, 4) gives fit[1], while an id that no column has falls back to index 0.
    if (id > 0 && (count == 1 || count == 2))
        for (int i = 0; i < count; ++i)
            if (columns[i].id == id) return &columns[i];
    if (index >= 0 && index < count) return &columns[index];
    return nullptr;
}

double Document::getValue(int table, int column, int row) const {
    const vector_t* c = columnAt(table, column);
    // A missing cell reads as 0.0, the same as a stored zero.
    if (!c || !c->values || row < 0 || row >= c->count) return 0.0;
    return c->values[row];
}

int Document::setValue(int table, int column, int row, double value) {
    vector_t* c = columnAt(table, column);
    // Returns 1 when the cell was written, 0 when it does not exist.
    if (!c || !c->values || row < 0 || row >= c->count) return 0;
    c->values[row] = value;
    return 1;
}

uint8_t Document::getMask(int table, int column, int row) const {
    const vector_t* c = columnAt(table, column);
    if (!c || !c->masks || row < 0 || row >= c->count) return 0;
    return c->masks[row];
}

int Document::setMask(int table, int column, int row, uint8_t mask) {
    vector_t* c = columnAt(table, column);
    if (!c || !c->masks || row < 0 || row >= c->count) return 0;
    c->masks[row] = mask;
    // Only a mask of state ML_MASK_NONE clears the status; other masks leave it as it was.
    if (ml_mask_state(mask) == ML_MASK_NONE) c->status = 0;
    return 1;
}

int Document::clearColumnStatus(int table, int column) {
    vector_t* c = columnAt(table, column);
    if (!c) return 0;
    c->status = 0;
    return 1;
}

int Document::getFormat(int table, int column, QString& format) const {
    const vector_t* c = columnAt(table, column);
    if (!c) return 0;
    format = QString::fromStdU16String(ml_u16_field(c->format, ML_VECTOR_FORMAT_LEN));
    return 1;
}

int Document::getColumnHeading(int table, int column, QString& heading) const {
    const vector_t* c = columnAt(table, column);
    if (!c) return 0;
    const QString name = QString::fromStdU16String(ml_u16_field(c->name, ML_VECTOR_NAME_LEN));
    const QString label = QString::fromStdU16String(ml_u16_field(c->label, ML_VECTOR_LABEL_LEN));
    // The upper four bits of heading_mode choose the text; any mode other than name or both gives
    // the label.
    switch (c->heading_mode & 0xF0) {
        case ML_HEADING_NAME:
            heading = name;
            break;
        case ML_HEADING_BOTH: {
            // Only the upper four bits of role count; a column that is neither X nor Y gets no
            // letter, e.g. "[A] V (V)".
            const uint8_t role = c->role & 0xF0;
            const QString kind = role == ML_ROLE_X   ? QStringLiteral("X")
                                 : role == ML_ROLE_Y ? QStringLiteral("Y")
                                                     : QString();
            heading = QStringLiteral("[") + name + kind + QStringLiteral("] ") + label;
            break;
        }
        default:
            heading = label;
            break;
    }
    return 1;
}

int Document::insertRow(int table, int row) {
    int count = 0;
    vector_t* columns = getColumns(table, &count);
    if (!columns || count < 1) return -1;
    for (int i = 0; i < count; ++i) {
        ml_status local{};
        // ml_vector_insert reports where the zero went, and that row's mask becomes 255 like a new
        // document's points; a failure in any column returns -1 at once.
        const int at = ml_vector_insert(&columns[i], row, 0.0, local);
        if (local.code != 0 || at < 0) return -1;
        columns[i].masks[at] = 0xFF;
    }
    return row + 1;
}

int Document::deleteRow(int table, int row) {
    int count = 0;
    vector_t* columns = getColumns(table, &count);
    if (!columns || count < 1) return -1;
    for (int i = 0; i < count; ++i) {
        ml_status local{};
        // Start and end of the removed range are both `row`, so exactly one row leaves each
        // column.
        ml_vector_rem(&columns[i], row, row, local);
        if (local.code != 0) return -1;
    }
    return row;
}

stats_t* Document::getStats(int table, int column) {
    // Statistics exist only for data columns; the columnAt check keeps column below data_count and
    // DOC_MAX_COLUMNS before stats is indexed.
    if (table != DOC_TABLE_DATA || !columnAt(table, column)) return nullptr;
    return &m_data->stats[column];
}

fit_t* Document::getFitRecord(int index) {
    // Valid indices lie below both data_count - 1 and DOC_MAX_FITS: with two data columns only
    // index 0, with one column none.
    if (!m_data || index < 0 || index >= m_data->data_count - 1 || index >= DOC_MAX_FITS)
        return nullptr;
    return &m_data->fits[index];
}

QString Document::getNote() const {
    return m_data ? docDataNote(*m_data) : QString();
}

void Document::setNote(const QString& note) {
    if (m_data) docDataSetNote(*m_data, note);
}

// ---------------------------------------------------------------------------
// undo and redo

void Document::saveUndo() {
    // Availability is the copy's result, so a failed copy leaves nothing to undo; any new change
    // discards the redo snapshot.
    m_undoAvailable = (m_data && m_undo) ? docDataCopy(*m_undo, *m_data) : 0;
    m_redoAvailable = 0;
}

Document::Change::Change(Document& doc, End end) : m_doc(doc), m_end(end) {
    // The snapshot is taken before the command touches the data.
    m_doc.saveUndo();
}

Document::Change::~Change() {
    finish();
}

void Document::Change::finish() {
    // m_open makes the ending run once, whether finish is called directly, through revert, or by
    // the destructor.
    if (!m_open) return;
    m_open = false;
    if (m_end == End::ByCommand) return;
    m_doc.setModifiedFlag(true);
    if (m_end == End::MarkAndUpdate) m_doc.updateAllViews();
}

void Document::Change::revert(const std::function<void(doc_data_t&)>& repair) {
    // Closed first so the destructor's finish neither marks the document nor updates the views
    // again.
    m_open = false;
    m_doc.undo();
    if (repair && m_doc.data()) repair(*m_doc.data());
    // After the repair the snapshot matches the current data, so Undo stays available but restores
    // the same contents.
    m_doc.saveUndo();
}

// The current record is replaced in place (its columns keep their addresses,
// which the graph's curves refer to).
void Document::undo() {
    // A snapshot without data columns counts as empty. Only one step exists: after editing A into
    // B, undo leaves data A and redo B; redo then leaves data B and undo A again.
    if (!m_undoAvailable || !m_undo || !m_data || m_undo->data_count < 1) {
        m_undoAvailable = 0;
        return;
    }
    // The current data is kept as redo before the snapshot overwrites it in place.
    m_redoAvailable = docDataCopy(*m_redo, *m_data);
    docDataCopy(*m_data, *m_undo);
    m_undoAvailable = 0;
    updateAllViews();
}

void Document::redo() {
    if (!m_redoAvailable || !m_redo || !m_data || m_redo->data_count < 1) {
        m_redoAvailable = 0;
        return;
    }
    // Mirrors undo: the current data becomes the undo snapshot before redo overwrites it.
    m_undoAvailable = docDataCopy(*m_undo, *m_data);
    docDataCopy(*m_data, *m_redo);
    m_redoAvailable = 0;
    updateAllViews();
}

// ---------------------------------------------------------------------------
// title, modified mark

void Document::setOpenedFromText(bool fromText, const QString& textFilePath) {
    m_openedFromText = fromText ? 1 : 0;
    // Truncated to kMaxTitle characters, the longest path a title is made from.
    m_textFilePath = textFilePath.left(255);
}

QString Document::getTitle() const {
    // The "*" is added on every read and never stored in m_title.
    return m_modified ? m_title + QStringLiteral("*") : m_title;
}

void Document::setTitle(const QString& title) {
    m_title = (title.isEmpty() || title.size() > kMaxTitle) ? kProductName : title;
    emit titleChanged(getTitle());
}

void Document::setModifiedFlag(bool modified) {
    // titleChanged is emitted only when the flag actually changes.
    if (m_modified == modified) return;
    m_modified = modified;
    emit titleChanged(getTitle());
}

QString Document::titleFromPath(const QString& path) {
    // E.g. "C:/iv/cell.run1.ivm" gives "cell", since the name ends at its first point; a name
    // without a point stays whole.
    if (path.size() < 6 || path.size() > kMaxTitle) return QString();
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    return dot >= 0 ? name.left(dot) : name;
}

void Document::updateAllViews() {
    emit viewsUpdated();
}

// ---------------------------------------------------------------------------
// saving

bool Document::doSave(const QString& path, bool askOverwrite) {
    // Any path without the ".ivm" suffix is refused without a message.
    if (!hasIvmExtension(path)) return false;
    if (askOverwrite && QFileInfo::exists(path)) {
        UiServices* ui = m_host.services();
        // Without UI services, or on any answer but Yes, the existing file is kept and nothing is
        // written.
        if (!ui ||
            ui->askYesNoCancel(nullptr, QStringLiteral("File already exists. Overwrite it ?"),
                               kProductName, true) != QuestionAnswer::Yes)
            return false;
    }
    if (!writeDocumentFile(path, m_data.get(), m_graph.get())) return false;
    showStatusMessage(QStringLiteral("Junctiometer document saved."), 0);
    return true;
}

QString Document::getFolder() const {
    // m_path is preferred, so a document read from a text file opens its dialogs in that file's
    // folder until it is saved elsewhere.
    const QString file = !m_path.isEmpty() ? m_path : m_pathName;
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

FileDialogRequest Document::documentFileDialog() const {
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::Open;
    r.mustExist = false;
    r.filter = QStringLiteral("Junctiometer Document (*.ivm)||");
    // The dialog proposes the document's name in its folder.
    r.initialName = m_title.isEmpty() ? QStringLiteral("*.ivm") : m_title + QStringLiteral(".ivm");
    r.defaultExtension = QStringLiteral("ivm");
    r.folder = getFolder();
    return r;
}

bool Document::onFileSave() {
    // With no file yet, or one removed since, Save becomes Save As.
    if (m_path.isEmpty() || !QFileInfo::exists(m_path)) return onFileSaveAs();
    // Emitted before writing so the note window copies its text into the record being saved.
    emit aboutToSave();
    // Only a result of exactly 1 counts as written.
    const bool written = writeDocumentFile(m_path, m_data.get(), m_graph.get()) == 1;
    if (written) {
        m_host.addToRecentFileList(m_path);
        showStatusMessage(QStringLiteral("Junctiometer document saved."), 0);
        setModifiedFlag(false);
    }
    return written;
}

bool Document::onFileSaveAs() {
    UiServices* ui = m_host.services();
    if (!ui) return false;
    const std::optional<QString> chosen = ui->chooseFile(nullptr, documentFileDialog());
    if (!chosen) return false;
    m_path = *chosen;
    // A chosen name without the ".ivm" suffix ends Save As with false and writes nothing.
    if (!hasIvmExtension(m_path)) return false;
    emit aboutToSave();
    if (!doSave(m_path, true)) return false;
    m_host.addToRecentFileList(m_path);
    setModifiedFlag(false);
    // The path name and title follow the new file only when its length suits titleFromPath.
    if (m_path.size() >= 6 && m_path.size() <= kMaxTitle) {
        m_pathName = m_path;
        setTitle(titleFromPath(m_path));
    }
    return true;
}

bool Document::saveModified() {
    UiServices* ui = m_host.services();
    // Without services or a visible main window the mark is dropped, so the next line returns true
    // and ui is only used when it exists.
    if (!ui || !ui->mainWindowExists() || !ui->mainWindowVisible()) setModifiedFlag(false);
    if (!m_modified) return true;
    // The question names the document it is about in its caption.
    const QString caption = QStringLiteral("%1 - %2").arg(kProductName, m_title);
    switch (ui->askYesNoCancel(nullptr, QStringLiteral("Save document before closing ?"), caption,
                               false)) {
        case QuestionAnswer::Cancel:
            return false;
        case QuestionAnswer::Yes:
            // Yes saves through onFileSave, which turns into Save As when there is no file yet;
            // closing then proceeds.
            onFileSave();
            break;
        case QuestionAnswer::No:
            break;
    }
    setModifiedFlag(false);
    return true;
}
