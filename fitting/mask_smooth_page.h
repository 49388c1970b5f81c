#pragma once
// The "Mask and Smooth" page of the fitting session (CFitterMask) without its
// window: masking the measured points outside a voltage range and smoothing
// the measured currents with a moving average, in place on the document's
// measured columns, with the page's input corrections, status texts and its
// own one-step undo.
//
// The page shares two flags of the document: its busy flag (set while the
// button or Undo runs; they do nothing while it is set) and its data-changed
// flag, which serves as the page's undo-available flag.

#include <QString>

#include "libmath/ml_vector.h"

class Document;

class MaskSmoothPage {
public:
    static constexpr int kDefaultOrder = 2;

    // The page on the document's first two data columns, with the document's
    // status record. Nothing happens until open().
    explicit MaskSmoothPage(Document& doc);
    ~MaskSmoothPage();
    MaskSmoothPage(const MaskSmoothPage&) = delete;
    MaskSmoothPage& operator=(const MaskSmoothPage&) = delete;

    // Page opening: the points count, From and To as the first and last
    // voltages ("%.4f"), order 2, and the undo copies "UndoA" and "UndoB" of the
    // two columns (made once; the copies-made flag is set only when both
    // succeed). "&Undo" is enabled exactly when the data-changed flag is set.
    void open();
    // Page closing: the undo copies are released.
    void close();

    // ---- the controls ----
    int points() const { return m_points; }        //!< "Points #:" (display)
    QString fromText() const { return m_from; }    //!< "From:" (volts)
    QString toText() const { return m_to; }        //!< "To:" (volts)
    QString orderText() const { return m_order; }  //!< "Order:" (digits)
    bool mask() const { return m_mask; }           //!< "&Mask"
    bool smooth() const { return m_smooth; }       //!< "Smoo&th"
    QString statusText() const { return m_status; }
    bool isUndoEnabled() const { return m_undoEnabled; }
    bool copiesMade() const { return m_copiesMade; }

    void setFromText(const QString& text) { m_from = text; }
    void setToText(const QString& text) { m_to = text; }
    // Typing into the order box: digits only, at most 2.
    void typeOrder(const QString& typed);
    void setMask(bool on) { m_mask = on; }
    void setSmooth(bool on) { m_smooth = on; }

    // "Mask && Smooth": reads From and To (1 to 29 characters parsed, else 0);
    // unchecks Smooth when the order is below 1 or above points / 5; with Mask
    // checked corrects the range in order (each correction unchecks Mask and
    // shows From and To again): a range covering every point (From = X[0],
    // "Mask value outside range. Fixed."), From below X[0] (From = X[0]), To
    // above X[n-1] (To = X[n-1], "Mask value outside range. Fixed."), From >= To
    // and a range narrower than 1 % of the data's (both reset to the data's
    // ends, "Invalid mask values. Fixed."). When Mask or Smooth is still
    // checked: ml_mask_smooth with both flags ("Done." on success), the document
    // marked modified, its views updated, the data-changed flag set and Undo
    // enabled.
    void maskAndSmooth();

    // "&Undo": when the copies were made and the data-changed flag is set, the
    // copies go back into the measured columns (the pending status code is not
    // cleared first); when that leaves the status code 0: the graph is asked to
    // rescale, the views updated, "Done." shown, the data-changed flag cleared
    // and Undo disabled.
    void undo();

private:
    void showRange(double from, double to);
    vector_t* voltage() const;
    vector_t* current() const;

    Document& m_doc;
    int m_points = 0;
    QString m_from;
    QString m_to;
    QString m_order;
    bool m_mask = false;
    bool m_smooth = false;
    QString m_status;
    bool m_undoEnabled = false;
    bool m_copiesMade = false;
    vector_t m_undoA{};  //!< "UndoA": the voltage column when the page opened
    vector_t m_undoB{};  //!< "UndoB": the current column when the page opened
};
