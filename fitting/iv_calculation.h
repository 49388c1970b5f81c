#pragma once
// The I(V) calculation: the whole behaviour of the "I(V) Calculation" dialog
// (CCalcDlg) without its window, and the document command "&Calculate I(V)..."
// around it.
//
// The dialog fills the document's voltage and current columns with the
// two-diode model (model id 82) over a voltage sweep, at a temperature T and a
// band gap Eg: it validates every box, rescales the 300 K saturation currents
// when the band gap changes, scales them to T, evaluates the model point by
// point and marks the maximum-power point on the graph.
//
// The values live in the boxes as texts (what the user sees and types); Apply
// reads them back (a text of 1 to 29 characters with ml_parse_double, any other
// as 0), so a calculation uses the digits shown. Messages go to the calling
// thread's output log with reportError (a time stamp and an error box).

#include <QString>
#include <array>
#include <functional>

class Document;

class IvCalculation {
public:
    // The boxes of the dialog.
    enum Box : int {
        kInitial,      //!< "Initial (V)": first voltage of the sweep
        kFinal,        //!< "Final (V)": last voltage
        kPoints,       //!< "Points": number of points (at most 6 digits)
        kBandgap,      //!< "Bandgap (eV)"
        kTemperature,  //!< "Temperature (K)"
        kIsc,          //!< "ISC (A)"
        kRp,           //!< "RP (Ohms)"
        kIs1,          //!< "IS1 (A) @ 300K"
        kN1,           //!< "n1"
        kIs2,          //!< "IS2 (A) @ 300K"
        kN2,           //!< "n2"
        kRs,           //!< "RS (Ohms)"
        kBoxCount
    };
    static constexpr int kMaxTyped = 20;        //!< characters a box takes when typing
    static constexpr int kMaxPointsDigits = 6;  //!< characters the "Points" box takes

    // The calculation of the document's first two data columns, with the
    // document's libmath status record (its host's).
    explicit IvCalculation(Document& doc);

    // The fit record's parameters and extra data as the document command gives
    // them to the dialog (before open()). Without this call the dialog starts
    // from zeros.
    void setRecord(const double params[8], const double extra[8]);

    // Dialog opening: both data columns present with values, 3 to 512 points
    // each, equal lengths, and at least two data columns; otherwise
    // "Cannot show the calculation dialog: invalid data.\r\n" is logged (error
    // box) and false returned (the dialog closes). Then the boxes show the
    // record: initial and final voltage from the first and last point when their
    // mask bytes are 0 (else, or when initial >= final, the previous values 0
    // and 1), the number of points of the voltage column, the parameters (IS1
    // and IS2 as their 300 K values), T and Eg (outside [0.01, 20]: 1.12), each
    // with the libmath number rule.
    bool open();

    // A box's text, and what the user leaves in it: setText stores the text as
    // it is (marks the dialog edited); typeText types it as the box filters
    // typed characters (a real-number box keeps digits, ".", ",", "+", "-",
    // "e", "E" and punctuation other than "/" and "*", at most 20 characters;
    // "Points" at most 6) and stores that.
    QString text(Box box) const { return m_text[box]; }
    void setText(Box box, const QString& text);
    void typeText(Box box, const QString& typed);

    bool isEdited() const { return m_edited; }           //!< a box changed since the last run
    bool hasCalculated() const { return m_calculated; }  //!< a calculation succeeded
    bool isApplyEnabled() const { return m_edited; }     //!< "&Apply" is enabled after an edit
    // A calculation found a column that had never held data: the caller opens
    // or activates the document's graph window (command 32949).
    bool graphWindowRequested() const { return m_graphRequested; }
    double lastBandgap() const { return m_lastBandgap; }
    // Cells in series (the fit record's extra entry 7; 0 and values below 1
    // are one cell). With more than one the characteristic is that of the
    // string: the two-diode current of model 83 with n1 and n2 per cell.
    double cells() const { return m_extra[7] >= 1 ? m_extra[7] : 1.0; }
    void setCells(double cells) { m_extra[7] = cells >= 1 ? cells : 0.0; }
    // The "Cells in series" box: shown from the record by open(), typed with
    // the digits filter (at most 5 digits; marks the dialog edited), checked
    // last by Apply ("Invalid number of cells.\r\n" unless 1..10000), which
    // then takes it as the cells of the calculation and of the record.
    static constexpr int kMaxCellsDigits = 5;
    QString cellsText() const { return m_cellsText; }
    void typeCells(const QString& typed);

    // "&Apply": the calculation. Nothing while the document is busy; the busy
    // flag is set meanwhile. Validation, in order, stops at the first failure
    // with its message: "Invalid number of points.\r\n" (3..512), "Invalid sweep
    // value.\r\n" (both in [-100, 100], initial < final), "Invalid ISC value.\r\n"
    // [0, ML_MAX_CURRENT], "Invalid RP value.\r\n" [0.001, 1e13], "Invalid IS1 value.\r\n"
    // [1e-42, 1], "Invalid n1 value.\r\n" [1, 20], "Invalid IS2 value.\r\n" [0, 1],
    // "Invalid n2 value.\r\n" [1, 20], "Invalid RS value.\r\n" [0, 1e9],
    // "Invalid temperature value.\r\n" [1, 1300], "Invalid bandgap value.\r\n"
    // [0.01, 20]. Then the columns get the number of points, the 300 K currents
    // are rescaled by exp((Eg_old - Eg) / 0.0258520287) when Eg changed (each
    // clamped to [1e-42, 1]), scaled to T by T^3 / 2.7e7 x
    // exp((kT / 0.0258520287 - 1) Eg / kT) with kT = T x 8.6173429e-5, and
    // V[j] = initial + j x step, I[j] = model 82 with (ISC, RP, IS1, n1, IS2,
    // n2, RS, 0) and extra (V[j], T, range min, range max, 0, 0, 0, 0) (model
    // 83 with the cells in extra 7 for a string of cells, or when ISC or the
    // range goes beyond 10 A: an ISC above the range's limit first widens the
    // range to coveringCurrentLimit(ISC)); 0 when
    // V[j] and ISC are both 0. Column failures log "Calculation error: \r\n"
    // with the libmath message. Finally the maximum-power marks, the graph's
    // rescale request when a point falls outside the axes of the data curve,
    // and a view update. Returns true when the calculation was made.
    bool apply();

    // "&OK": the calculation first when a box was edited since the last run.
    void ok();

    // OK or Cancel: while the document is busy, asks "Stop calculation ?"
    // (Yes closes). Returns true when the dialog closes.
    bool confirmClose() const;

    // The document command's copy back: parameters (working-temperature IS1 and
    // IS2 in entries 2 and 4) and extra data (T in 1, Eg in 4, the 300 K IS1
    // and IS2 in 5 and 6; the other entries as they were given).
    void copyBack(double params[8], double extra[8]) const;

private:
    void show(Box box, double value);
    void showAll();
    bool columnsFit() const;
    bool calculate();

    Document& m_doc;
    std::array<QString, kBoxCount> m_text;
    QString m_cellsText = QStringLiteral("1");
    // The dialog's values: params 0..6 (IS1 and IS2 at the working
    // temperature), spare 7; the extra data as given.
    double m_params[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double m_extra[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double m_is1At300 = 0;
    double m_is2At300 = 0;
    double m_temperature = 0;
    double m_bandgap = 0;
    double m_initial = 0;
    double m_final = 1;
    int m_points = 0;
    double m_lastBandgap = 0;
    bool m_edited = false;
    bool m_calculated = false;
    bool m_graphRequested = false;
};

// The document command "&Calculate I(V)...": needs two data columns
// (else "Cannot show the calculation dialog: invalid data.\r\n"); as one
// Change of the document (the undo snapshot first), gives the fit record to
// the dialog, asks the graph to rescale while the document has never been
// calculated, and runs the dialog:
// `runDialog` is called after a successful open() and returns when the dialog
// closes. After a calculation the dialog's values go back into the fit record,
// the calculated flag is set and the document marked modified; otherwise the
// change reverts (the data back, the snapshot taken again). Returns true when
// a calculation was made.
bool runCalculateIvCommand(Document& doc, const std::function<void(IvCalculation&)>& runDialog);
