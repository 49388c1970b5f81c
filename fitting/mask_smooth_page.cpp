/*
 * Masks and smooths the document's first two data columns in place, and keeps a one-step undo copy
 * of them. open() fills the controls and, once per open/close cycle, copies both columns into
 * UndoA and UndoB. maskAndSmooth() corrects the typed range and order, then calls ml_mask_smooth.
 * undo() copies the saved columns back. Both actions do nothing while the document's busy flag is
 * set, and both use its data-changed flag to decide whether undo is possible.
 */
#include "fitting/mask_smooth_page.h"

#include "core/document_host.h"
#include "core/document.h"
#include "fitting/box_text.h"
#include "libmath/ml_mask.h"

namespace {

constexpr char16_t kOutside[] = u"Mask value outside range. Fixed.";
constexpr char16_t kInvalid[] = u"Invalid mask values. Fixed.";

// Converts a null-terminated UTF-16 literal to a QString.
QString u16(const char16_t* text) {
    return QString::fromStdU16String(std::u16string(text));
}

// A local status is used, so a failed delete leaves the document's status record untouched.
void release(vector_t& column) {
    ml_status local;
    ml_status_reset(local);
    ml_vector_delete(&column, local);
}

}  // namespace

MaskSmoothPage::MaskSmoothPage(Document& doc) : m_doc(doc) {}

MaskSmoothPage::~MaskSmoothPage() {
    // The destructor closes the page, so the undo copies are released even if close() was never
    // called.
    close();
}

vector_t* MaskSmoothPage::voltage() const {
    return m_doc.findColumn(DOC_TABLE_DATA, 0, 0);
}

vector_t* MaskSmoothPage::current() const {
    return m_doc.findColumn(DOC_TABLE_DATA, 1, 0);
}

void MaskSmoothPage::showRange(double from, double to) {
    m_from = fitting::formatPlain(u"%.4f", from);
    m_to = fitting::formatPlain(u"%.4f", to);
}

void MaskSmoothPage::open() {
    vector_t* v = voltage();
    vector_t* i = current();
    m_points = v ? v->count : 0;
    // With no voltage data, From and To keep their previous texts.
    if (v && v->values && v->count > 0) showRange(v->values[0], v->values[v->count - 1]);
    m_order = QString::number(kDefaultOrder);

    // All four calls share one local status, so the copies-made flag is set only when none of them
    // failed.
    if (!m_copiesMade && v && i) {
        ml_status local;
        ml_status_reset(local);
        ml_vector_create(&m_undoA, v->count, v->id, u"UndoA", local);
        ml_vector_create(&m_undoB, i->count, i->id, u"UndoB", local);
        ml_vector_dup(&m_undoA, v, local);
        ml_vector_dup(&m_undoB, i, local);
        m_copiesMade = local.code == 0;
    }
    m_undoEnabled = m_doc.dataChanged != 0;
}

void MaskSmoothPage::close() {
    release(m_undoA);
    release(m_undoB);
    m_copiesMade = false;
}

void MaskSmoothPage::typeOrder(const QString& typed) {
    // Two digits allow orders up to 99.
    m_order = fitting::typeIntoDigitsBox(typed, 2);
}

void MaskSmoothPage::maskAndSmooth() {
    if (m_doc.busy) return;
    Document::BusyScope busy(m_doc);
    m_status.clear();

    vector_t* v = voltage();
    vector_t* i = current();
    double from = fitting::readRealBox(m_from);
    double to = fitting::readRealBox(m_to);
    const int order = fitting::readDigitsBox(m_order);
    const int n = v ? v->count : 0;

    // n / 5 is integer division: with 24 points the largest order is 4, so order 5 unchecks
    // Smooth.
    if (m_smooth && (order < 1 || order > n / 5)) {
        m_smooth = false;
        showRange(from, to);
    }
    // The corrections run in sequence, and each one sees the From and To values left by the one
    // before it.
    if (m_mask && v && v->values && n > 0) {
        const double first = v->values[0];
        const double last = v->values[n - 1];
        auto corrected = [&] {
            m_mask = false;
            showRange(from, to);
        };
        // For example, with data from 0 to 0.6 V, a range of -1 to 1 fails this test and then the
        // To test as well, ending as 0 to 0.6 with Mask unchecked.
        if (first >= from && to >= last) {
            from = first;
            m_status = u16(kOutside);
            corrected();
        }
        if (from < first) {
            from = first;
            corrected();
        }
        if (to > last) {
            to = last;
            m_status = u16(kOutside);
            corrected();
        }
        if (from >= to) {
            from = first;
            to = last;
            m_status = u16(kInvalid);
            corrected();
        }
        // With data from 0 to 0.6 V, a range narrower than 0.006 V is reset to the data's ends.
        if (to - from < (last - first) * 0.01) {
            from = first;
            to = last;
            m_status = u16(kInvalid);
            corrected();
        }
    }

    if (m_mask || m_smooth) {
        ml_status& status = m_doc.host().status();
        status.code = 0;
        // Only a zero return shows "Done."; the document is marked modified and undo is enabled
        // either way.
        if (ml_mask_smooth(m_mask ? 1 : 0, m_smooth ? 1 : 0, order, status, from, to, v, i) == 0)
            m_status = QStringLiteral("Done.");
        m_doc.setModifiedFlag(true);
        m_doc.updateAllViews();
        m_doc.dataChanged = 1;
        m_undoEnabled = true;
    }
}

void MaskSmoothPage::undo() {
    if (m_doc.busy) return;
    Document::BusyScope busy(m_doc);
    m_status.clear();
    vector_t* v = voltage();
    vector_t* i = current();
    if (m_copiesMade && m_doc.dataChanged && v && i) {
        ml_status& status = m_doc.host().status();
        // A nonzero status code left from before makes the undo show nothing, even when both
        // copies succeed.
        ml_vector_dup(v, &m_undoA, status);
        ml_vector_dup(i, &m_undoB, status);
        if (status.code == 0) {
            m_doc.rescaleRequest = 1;
            m_doc.updateAllViews();
            m_status = QStringLiteral("Done.");
            m_doc.dataChanged = 0;
            m_undoEnabled = false;
        }
    }
}
