/*
 * Reads the figures of merit off a stored sweep in one forward walk, after checks that reject
 * unusable columns and wrongly signed ends. The command feeds the document's first two data
 * columns through that walk, reports any failure, and then always sets the graph's maximum-power
 * marks from the same result. The dialog texts are built from a finished evaluation, and the copy
 * text from those texts.
 */
#include "fitting/pv_performance.h"

#include <cmath>

#include "core/document.h"
#include "core/output.h"
#include "fitting/box_text.h"
#include "libmath/ml_mask.h"

namespace {

constexpr int kMinPoints = 7;

bool neverHeldData(const vector_t& column) {
    return ml_column_never_held_data(column);
}

}  // namespace

PvPerformance evaluatePvPerformance(const vector_t* voltage, const vector_t* current) {
    PvPerformance r;
    r.outcome = kPvInvalidData;
    if (!voltage || !current || !voltage->values || !current->values) return r;
    if (neverHeldData(*voltage) || neverHeldData(*current)) return r;
    const int n = voltage->count;
    if (n < kMinPoints || current->count != n) return r;

    const double* v = voltage->values;
    const double* i = current->values;
    // Checking the ends before the walk rejects a sweep stored from high to low voltage: V running
    // from 0.6 down to -0.2 has V[0] > 0 and gives kPvBadEnds.
    if (v[0] > 0 || i[0] > 0 || v[n - 1] < 0 || i[n - 1] < 0) {
        r.outcome = kPvBadEnds;
        return r;
    }

    // The walk starts at 1 so that each mean can use the previous point; point 0 never fixes a
    // figure, which is why index 0 in the results means none.
    for (int k = 1; k < n; ++k) {
        // The walk stops after any I > 0 and I[0] <= 0, so I[k-1] is never positive here and ISC
        // comes out positive. That makes the zero test latch the first match: I = -0.762 at -0.01
        // V and I = -0.760 at 0.005 V give ISC = 0.761.
        if (v[k] >= 0 && i[k] < 0 && r.isc == 0) {
            r.isc = -(i[k - 1] + i[k]) / 2;
            r.scIndex = k;
        }
        if (v[k] > 0 && i[k] >= 0 && r.voc == 0) {
            r.voc = (v[k - 1] + v[k]) / 2;
            r.ocIndex = k;
        }
        if (v[k] > 0 && i[k] < 0) {
            const double p = std::fabs(i[k] * v[k]);
            if (p > r.pm) {
                r.pm = p;
                r.vm = v[k];
                r.im = -i[k];
                r.mpIndex = k;
            }
        }
        // Points after the first positive current stay out of all three searches, but that point
        // itself still counts for VOC.
        if (i[k] > 0) break;
    }

    // Written as a negation, the test also rejects NaN figures, because every comparison with NaN
    // is false.
    if (!(r.voc > 0 && r.isc > 0 && r.vm > 0 && r.im > 0 && r.voc >= r.vm && r.isc >= r.im)) {
        r.outcome = kPvInadequate;
        return r;
    }
    // With IM 0.69, VM 0.45, VOC 0.57 and ISC 0.76 this gives 31.05 / 0.4332, so FF is about 71.7.
    r.ff = r.im * r.vm * 100 / (r.voc * r.isc);
    r.outcome = kPvSuccess;
    return r;
}

PvPerformance evaluatePvPerformance(Document& doc) {
    int count = 0;
    vector_t* columns = doc.getColumns(DOC_TABLE_DATA, &count);
    if (!columns || count < 2) return PvPerformance{};
    return evaluatePvPerformance(&columns[0], &columns[1]);
}

void setMaximumPowerMarks(plot_t& graph, const PvPerformance& performance) {
    if (performance.outcome != kPvSuccess) {
        graph.vline_count = 1;
        graph.hline_count = 1;
        return;
    }
    pl_refline& h = graph.hlines[1];
    h.flags = 0;
    h.ends.x0 = 0;
    h.ends.y0 = -performance.im;
    h.ends.x1 = performance.vm;
    pl_refline& v = graph.vlines[1];
    v.flags = 0;
    v.ends.x0 = performance.vm;
    v.ends.y0 = -performance.im;
    v.ends.y1 = 0;
    graph.hline_count = 2;
    graph.vline_count = 2;
}

PvDialogTexts makePvDialogTexts(const PvPerformance& p) {
    using fitting::formatTidy;
    PvDialogTexts t;
    t.isc = formatTidy(u"%.5e", p.isc);
    t.voc = formatTidy(u"%.9f", p.voc);
    t.im = formatTidy(u"%.5e", p.im);
    t.vm = formatTidy(u"%.9f", p.vm);
    // Here V > 0 and I < 0, so VM x IM is the same product as the stored pm.
    t.pm = formatTidy(u"%.5e", p.vm * p.im);
    t.ff = formatTidy(u"%.9f", p.ff);
    return t;
}

QString pvCopyText(const PvDialogTexts& t) {
    const QString tab = QStringLiteral("\t");
    return QStringLiteral("ISC (A)\tVOC (V)\tIM (A)\tVM (V)\tPM (W)\tFF (%)\r\n") + t.isc + tab +
           t.voc + tab + t.im + tab + t.vm + tab + t.pm + tab + t.ff + QStringLiteral("\r\n");
}

PvPerformance runPvPerformancesCommand(Document& doc) {
    const PvPerformance p = evaluatePvPerformance(doc);
    if (p.outcome == kPvInvalidData) {
        reportWarning(QStringLiteral("Cannot evaluate PV performances: invalid data.\r\n"));
    } else if (p.outcome != kPvSuccess) {
        writeOutput(
            QStringLiteral("Cannot evaluate PV performances: inadequate I-V characteristic.\r\n"),
            {.timeStamp = true, .messageBox = MessageIcon::Information});
    }
    // The marks are set whatever the outcome, so a failed run clears the marks of the previous
    // one.
    setMaximumPowerMarks(doc.graph().image, p);
    return p;
}
