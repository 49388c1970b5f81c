/*
 * Builds the fit record's parameter text in two layouts: a compact one for the graph annotation
 * and a spaced one with chi² for the dialog. Both layouts get each value from value(), which
 * prints "not used" for a parameter the model lacks and adds " (fixed)" when it is held.
 * putFitReportOnGraph looks for the text annotation whose owner tag is the record's id, then
 * removes, rewrites or creates it depending on the text length and the surface size. openFitReport
 * checks the curve count and active-curve index before it fetches record 0 and cuts the dialog
 * text to its capacity.
 */
#include "fitting/fit_report.h"

#include "core/document.h"
#include "core/output.h"
#include "fitting/box_text.h"
#include "fitting/fit_model.h"
#include "libmath/ml_number.h"

namespace {

constexpr int kMinSurfacePixels = 100;  // a new report needs a drawing surface this large

// A parameter's value, " (fixed)" when it was held; "not used" when the
// record's model does not have it (IS2, n2 and RS of the classic fit).
QString value(const fit_t& fit, int index) {
    // The model check comes first, so a held parameter that the model lacks reads "not used" and
    // never gets " (fixed)".
    if (!isParameterUsed(fitModelOf(fit), index)) return QStringLiteral("not used");
    QString text = fitting::numberText(fit.params[index]);
    // Only a free flag of exactly 0 marks a held value; any nonzero flag prints the bare number.
    if (fit.free_flags[index] == 0) text += QStringLiteral(" (fixed)");
    return text;
}

}  // namespace

QString fitReportGraphText(const fit_t& fit) {
    return QStringLiteral("Current-Voltage Characteristic\r\nISC(A) = ") + value(fit, 0) +
           QStringLiteral("\r\nRP(Ohms) = ") + value(fit, 1) + QStringLiteral("\r\nIS1(A) = ") +
           value(fit, 2) + QStringLiteral(" ; n1 = ") + value(fit, 3) +
           QStringLiteral("\r\nIS2(A) = ") + value(fit, 4) + QStringLiteral(" ; n2 = ") +
           value(fit, 5) + QStringLiteral("\r\nRS(Ohms) = ") + value(fit, 6);
}

QString fitReportDialogText(const fit_t& fit) {
    return QStringLiteral("Current-Voltage Characteristic\r\n\r\nISC (A) = ") + value(fit, 0) +
           QStringLiteral("\r\nRP (Ohms) = ") + value(fit, 1) + QStringLiteral("\r\nIS1 (A) = ") +
           value(fit, 2) + QStringLiteral("  ;  n1 = ") + value(fit, 3) +
           QStringLiteral("\r\nIS2 (A) = ") + value(fit, 4) + QStringLiteral("  ;  n2 = ") +
           value(fit, 5) + QStringLiteral("\r\nRS (Ohms) = ") + value(fit, 6) +
           QStringLiteral("\r\n\r\nChi\u00b2 = ") + fitting::numberText(fit.chi) +
           QStringLiteral("\r\n");
}

void putFitReportOnGraph(pl_graph& graph, const fit_t& fit) {
    plot_t& g = graph.image;
    const int count = g.text_count;
    // A count outside [0, PL_MAX_ITEMS) leaves the graph unchanged; at PL_MAX_ITEMS there is no
    // free slot for a new annotation.
    if (count < 0 || count >= PL_MAX_ITEMS) return;

    int report = -1;
    // The first annotation carrying the record's id is the report; any later one with the same tag
    // is left alone.
    for (int t = 0; t < count; ++t) {
        if (g.texts[t].owner == fit.id) {
            report = t;
            break;
        }
    }

    const std::u16string text = fitReportGraphText(fit).toStdU16String();
    // The length is counted in UTF-16 code units, the unit the annotation's text buffer holds.
    if (static_cast<int>(text.size()) > kFitReportLongest) {
        if (report < 0) return;
        // Texts and font objects shift together so each slot keeps its own font. For example, with
        // count 5 and report 2, slots 3 and 4 move to 2 and 3, slot 4 is cleared, and count
        // becomes 4.
        for (int t = report; t + 1 < count; ++t) {
            g.texts[t] = g.texts[t + 1];
            graph.run.text_font[t] = graph.run.text_font[t + 1];
        }
        pl_text& freed = g.texts[count - 1];
        ml_u16_copy(freed.text, PL_TEXT_LEN, u"");
        freed.box = pl_box{0, 0, 0, 0};
        graph.run.text_font[count - 1].reset();
        g.text_count = count - 1;
        return;
    }

    if (report >= 0) {
        // Only the text is rewritten, so the box, owner and font of an existing report stay as
        // they were.
        ml_u16_copy(g.texts[report].text, PL_TEXT_LEN, text);
        return;
    }
    if (!(g.width_px >= kMinSurfacePixels && g.height_px >= kMinSurfacePixels)) return;

    const int k = count;
    pl_text& t = g.texts[k];
    ml_u16_copy(t.text, PL_TEXT_LEN, text);
    t.owner = fit.id;
    t.report_frame = 1;
    t.report_mark = 1;
    t.flags &= 0xF0;
    t.font.orientation = 0;
    t.font.color = g.curves[k].line_color;
    // A font object is built only when the slot has none, so an existing one is reused.
    if (!graph.run.text_font[k]) pl_font_rebuild(&graph, pl_font_kind::text, k);

    double x0, y0;
    if (g.curve_count >= 1 && g.curve_count <= PL_MAX_CURVES) {
        const pl_box& legend = g.curves[g.curve_count - 1].legend_box;
        x0 = legend.x0;
        // The new box starts 0.01 past the last curve's legend box y1, with the same x0.
        y0 = legend.y1 + 0.01;
    } else {
        x0 = g.area.x0 + 0.01;
        y0 = g.area.y0 + 0.01;
    }
    t.box = pl_box{x0, y0, x0 + 0.1, y0 + 0.1};
    g.text_count = count + 1;
}

bool openFitReport(Document& doc, QString* text) {
    const plot_t& g = doc.graph().image;
    if (g.curve_count < 1 || g.curve_count > PL_MAX_CURVES || g.active_curve < 0 ||
        g.active_curve >= g.curve_count)
        return false;
    // The document keeps one fit record, that of its data set: the data curve
    // and the fit curve both report it.
    const fit_t* fit = doc.getFitRecord(0);
    if (!fit) {
        reportError(QStringLiteral("Cannot show the 'Fitting Report' dialog: invalid data.\r\n"));
        return false;
    }
    // left() caps the text at kFitReportDialogCapacity characters; with a null text pointer the
    // call still returns true.
    if (text) *text = fitReportDialogText(*fit).left(kFitReportDialogCapacity);
    return true;
}
