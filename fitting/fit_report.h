#pragma once
// The fit report: its text on the graph (the report annotation that the
// fitting session writes after a successful fit) and the "Fit Report" dialog
// (CFitterReport) with the command that opens it.
//
// Values are written as ml_number_to_text writes them (the process formats, at
// most 31 characters, tidied), each followed by " (fixed)" when its free flag
// is 0. A parameter that the record's model does not use (IS2, n2 and RS of the
// classic one-diode fit; IS2 and n2 of one diode with series resistance) reads
// "not used".

#include <QString>

#include "libmath/ml_fit_record.h"
#include "libplot/pl_plot.h"

class Document;

inline constexpr int kFitReportDialogCapacity = 1024;  //!< characters of the dialog's box
inline constexpr int kFitReportLongest = 255;          //!< longest report text on a graph

// "Current-Voltage Characteristic\r\nISC(A) = ...\r\nRP(Ohms) = ...\r\nIS1(A) = ... ;
// n1 = ...\r\nIS2(A) = ... ; n2 = ...\r\nRS(Ohms) = ..." (the graph's report text).
QString fitReportGraphText(const fit_t& fit);

// "Current-Voltage Characteristic\r\n\r\nISC (A) = ...\r\nRP (Ohms) = ...\r\nIS1 (A) =
// ...  ;  n1 = ...\r\nIS2 (A) = ...  ;  n2 = ...\r\nRS (Ohms) = ...\r\n\r\nChi² = ...\r\n"
// (the dialog's text, before it is cut to the box's 1024 characters).
QString fitReportDialogText(const fit_t& fit);

// Writes the report text onto the graph. With 16 text annotations nothing is
// done. The report annotation is the text annotation whose owner tag is the fit
// record's id. A text longer than 255 characters removes it (the following
// annotations move down one place, the freed last slot loses its text, box and
// font object) and adds nothing. Otherwise its text is replaced (nothing else
// of it changes); without one, and when the graph's drawing surface is at least
// 100 x 100 pixels, a new annotation takes the first free slot k (keeping that
// slot's font fields): owner tag = the fit record's id, report frame and mark
// 1, shown, horizontal, text colour = curve slot k's line colour, a font object
// built when it has none, box x0 = the last curve's legend box x0, y0 = its y1
// + 0.01 (no curve: the plot area's x0 + 0.01, y0 + 0.01), x1 = x0 + 0.1,
// y1 = y0 + 0.1.
void putFitReportOnGraph(pl_graph& graph, const fit_t& fit);

// The "Fit &Report" command: nothing (false, no message) unless the
// graph has at least one curve and its active curve index lies among them.
// The dialog then shows the document's fit record, whichever of the data curve
// and the fit curve is active; without one it logs "Cannot show the 'Fitting
// Report' dialog: invalid data.\r\n" (time stamp, error box) and returns false.
// On true, `text` receives the dialog's text (at most 1024 characters).
bool openFitReport(Document& doc, QString* text);
