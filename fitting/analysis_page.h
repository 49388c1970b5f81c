#pragma once
// The Fitter's analysis settings, shown on its options page beside the fitting
// options: cells in series (the fit record's), and what the document keeps in
// its settings block (core/doc_settings.h): the cell's area and the irradiance
// of the key figures, the weighting of the fit and optional bounds for each
// parameter. The page keeps its values as box texts, as the user types them
// (the real-number filter, the digits filter for the cells).
//
// Apply writes them into the document at once, so that Guess and Fit use
// them; since the session's Cancel puts the document back as it was, the
// session stores the applied values again when it closes (storeApplied).

#include <QString>
#include <array>

#include "core/doc_settings.h"

class Document;

class AnalysisPage {
public:
    enum Box : int { kCells, kArea, kIrradiance, kBoxCount };
    static constexpr int kParameterCount = 7;
    static constexpr int kMaxTyped = 20;  //!< characters a real-number box takes when typing
    static constexpr int kMaxCellsDigits = 5;

    explicit AnalysisPage(Document& doc) : m_doc(doc) {}

    // Shows the document's values: the cells of its first fit record, its
    // area (empty when none), irradiance, weighting and bounds (the
    // boxes of a parameter without bounds empty). Not changed afterwards.
    void load();

    QString text(Box box) const { return m_text[box]; }
    void setText(Box box, const QString& text);
    // Typing: the digits filter for the cells, the real-number filter for the
    // others. Marks the page changed.
    void typeText(Box box, const QString& typed);
    FitWeighting weighting() const { return m_weighting; }
    void setWeighting(FitWeighting weighting);
    bool hasBounds(int p) const { return m_bounded[p]; }
    void setBounds(int p, bool on);
    QString lowerText(int p) const { return m_lower[p]; }
    QString upperText(int p) const { return m_upper[p]; }
    void typeLower(int p, const QString& typed);
    void typeUpper(int p, const QString& typed);
    bool isChanged() const { return m_changed; }
    bool wasApplied() const { return m_applied; }

    // Apply (only when changed): checks in order, stopping at the first
    // failure with its message in an error box, and then changes nothing:
    // "Invalid number of cells.\r\n" (an integer 1..10000), "Invalid area
    // value.\r\n" (empty or 0: none; else above 0), "Invalid irradiance
    // value.\r\n" (above 0), "Invalid bounds of NAME.\r\n" (a checked
    // parameter needs two numbers, the lower not above the upper). Then the
    // fit record's cells and the document's settings take the values, the
    // document is marked modified, and true is returned.
    bool apply();

    // After the session closed (and possibly put the document back): the
    // values of the last Apply, again. Nothing when nothing was applied.
    void storeApplied();

private:
    void store();

    Document& m_doc;
    std::array<QString, kBoxCount> m_text;
    FitWeighting m_weighting = FitWeighting::Absolute;
    std::array<bool, kParameterCount> m_bounded{};
    std::array<QString, kParameterCount> m_lower;
    std::array<QString, kParameterCount> m_upper;
    bool m_changed = false;
    bool m_applied = false;
    double m_cells = 1;
    DocSettings m_settings;
};
