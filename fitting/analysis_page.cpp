/*
 * Holds the analysis settings as the texts and checkboxes a user edits, between the document and
 * the fit. load fills them from the document and clears the changed mark. Each setter or typing
 * method marks the page changed. apply checks the values and, only if all pass, writes them
 * through store. storeApplied repeats that write after the session may have restored the document.
 */
#include "fitting/analysis_page.h"

#include <cmath>

#include "core/document.h"
#include "core/output.h"
#include "fitting/box_text.h"
#include "fitting/fit_model.h"
#include "fitting/fit_uncertainty.h"
#include "libmath/ml_model.h"

namespace {

// A box text as a number for a check: NaN when it is no number.
double numberOf(const QString& text) {
    // Surrounding spaces are ignored, and a text that is not a number reads as NaN so that the
    // range checks below reject it.
    return fitting::readRealBoxChecked(text.trimmed());
}

}  // namespace

void AnalysisPage::load() {
    const fit_t* fit = m_doc.getFitRecord(0);
    const doc_data_t* data = m_doc.data();
    // Without a fit record the page shows one cell.
    m_cells = fit ? cellsOf(*fit) : 1.0;
    m_settings = data ? readDocSettings(*data) : DocSettings{};
    m_text[kCells] = QString::number(int(m_cells));
    // An area of 0 or less means none and shows an empty box.
    m_text[kArea] = m_settings.area > 0 ? fitting::numberText(m_settings.area) : QString();
    m_text[kIrradiance] = fitting::numberText(m_settings.irradiance);
    m_weighting = m_settings.weighting;
    for (int p = 0; p < kParameterCount; ++p) {
        m_bounded[p] = m_settings.hasBounds(p);
        m_lower[p] = m_bounded[p] ? fitting::numberText(m_settings.lower[p]) : QString();
        m_upper[p] = m_bounded[p] ? fitting::numberText(m_settings.upper[p]) : QString();
    }
    // Cleared so that an apply straight after load writes nothing.
    m_changed = false;
}

void AnalysisPage::setText(Box box, const QString& text) {
    if (box < 0 || box >= kBoxCount) return;
    m_text[box] = text;
    m_changed = true;
}

void AnalysisPage::typeText(Box box, const QString& typed) {
    if (box < 0 || box >= kBoxCount) return;
    // The cells box is limited to 5 digits; the other boxes take at most 20 real-number
    // characters.
    setText(box, box == kCells ? fitting::typeIntoDigitsBox(typed, kMaxCellsDigits)
                               : fitting::typeIntoRealBox(typed, kMaxTyped));
}

void AnalysisPage::setWeighting(FitWeighting weighting) {
    m_weighting = weighting;
    m_changed = true;
}

void AnalysisPage::setBounds(int p, bool on) {
    if (p < 0 || p >= kParameterCount) return;
    m_bounded[p] = on;
    m_changed = true;
}

void AnalysisPage::typeLower(int p, const QString& typed) {
    if (p < 0 || p >= kParameterCount) return;
    m_lower[p] = fitting::typeIntoRealBox(typed, kMaxTyped);
    m_changed = true;
}

void AnalysisPage::typeUpper(int p, const QString& typed) {
    if (p < 0 || p >= kParameterCount) return;
    m_upper[p] = fitting::typeIntoRealBox(typed, kMaxTyped);
    m_changed = true;
}

bool AnalysisPage::apply() {
    // An unchanged page succeeds without writing and does not set m_applied.
    if (!m_changed) return true;
    // An empty text or any non-digit gives 0, which fails the range check. For example, "12a"
    // reads as 0 and raises the cells error.
    bool digitsOnly = !m_text[kCells].isEmpty();
    for (QChar c : m_text[kCells]) digitsOnly = digitsOnly && c.isDigit();
    const int cells = digitsOnly ? fitting::readDigitsBox(m_text[kCells]) : 0;
    if (!(cells >= 1 && cells <= ML_MAX_CELLS)) {
        reportError(QStringLiteral("Invalid number of cells.\r\n"));
        return false;
    }
    // The values are built in a copy, so a failed check leaves m_settings and the document as they
    // were.
    DocSettings s = m_settings;
    const QString areaText = m_text[kArea].trimmed();
    // An empty area means none (0); NaN fails the check because every comparison with NaN is
    // false.
    s.area = areaText.isEmpty() ? 0.0 : numberOf(areaText);
    if (!(s.area >= 0 && std::isfinite(s.area))) {
        reportError(QStringLiteral("Invalid area value.\r\n"));
        return false;
    }
    s.irradiance = numberOf(m_text[kIrradiance]);
    if (!(s.irradiance > 0 && std::isfinite(s.irradiance))) {
        reportError(QStringLiteral("Invalid irradiance value.\r\n"));
        return false;
    }
    s.weighting = m_weighting;
    s.boundsSet = 0;
    for (int p = 0; p < kParameterCount; ++p) {
        // Unchecked parameters are stored as 0 and 0, so no old limits are kept.
        s.lower[p] = 0;
        s.upper[p] = 0;
        if (!m_bounded[p]) continue;
        const double low = numberOf(m_lower[p]);
        const double high = numberOf(m_upper[p]);
        // Equal limits pass, so 1 and 1 fix the range to a single value.
        if (m_lower[p].trimmed().isEmpty() || m_upper[p].trimmed().isEmpty() ||
            !std::isfinite(low) || !std::isfinite(high) || !(low <= high)) {
            reportError(QStringLiteral("Invalid bounds of %1.\r\n").arg(parameterName(p)));
            return false;
        }
        s.boundsSet |= 1u << p;
        s.lower[p] = low;
        s.upper[p] = high;
    }
    m_cells = cells;
    m_settings = s;
    store();
    m_changed = false;
    m_applied = true;
    return true;
}

void AnalysisPage::store() {
    doc_data_t* data = m_doc.data();
    fit_t* fit = m_doc.getFitRecord(0);
    // Without data or a fit record nothing is written, although apply still reports success.
    if (!data || !fit) return;
    // Compared before writing, so the document is marked modified only when a value actually
    // differs.
    const bool changed = cellsOf(*fit) != m_cells || !(readDocSettings(*data) == m_settings);
    setCells(*fit, m_cells);
    writeDocSettings(*data, m_settings);
    if (changed) m_doc.setModifiedFlag(true);
}

void AnalysisPage::storeApplied() {
    if (m_applied) store();
}
