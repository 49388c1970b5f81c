#pragma once
// The rules by which the shell places, sizes and closes its windows, free of
// widgets so that tests check them directly. Rectangles are in pixels.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <array>

// ---- tool windows (output, console, note) ----

// A saved placement: left, top, right, bottom as fractions of the main window.
using WindowFractions = std::array<double, 4>;

// A placement is used when all four fractions lie in 0..1, right > left + 0.05
// and bottom > top + 0.05.
bool isValidPlacement(const WindowFractions& f);

// The main window is large enough for placements by fractions: 320 x 240.
bool canPlaceByFractions(const QSize& mainSize);

// Where a tool window opens inside a main window of `mainSize` (coordinates
// relative to the main window): at the saved fractions when the main window
// is large enough and the placement valid (the whole rectangle when
// `wholeRect`, else only the top-left corner with `ownSize`); otherwise with
// `ownSize`, its right edge 16 pixels inside the main window's right edge and
// its top 32 pixels above the main window's vertical middle.
QRect toolWindowRect(const QSize& mainSize, const QSize& ownSize, const WindowFractions& saved,
                     bool wholeRect);

// The fractions of a tool window's rectangle (relative to the main window);
// false (nothing stored) when the main window is smaller than 320 x 240.
bool fractionsOf(const QSize& mainSize, const QRect& window, WindowFractions& out);

// ---- document windows ----

enum class FrameKind {
    Data,       //!< the datasheet window
    Fit,        //!< the fit datasheet window
    Graph,      //!< the graph window
    Residuals,  //!< the residuals of the fit (a graph of its own, not saved)
    SemiLog,    //!< |I| on a logarithmic axis (a graph of its own, not saved)
};

inline constexpr FrameKind kAllFrameKinds[] = {FrameKind::Data, FrameKind::Fit, FrameKind::Graph,
                                               FrameKind::Residuals, FrameKind::SemiLog};

// The kinds that show a graph (and take the graph window's menus and commands).
bool isGraphFrame(FrameKind kind);

enum class FrameCloseAction {
    CloseDocument,    //!< the document closes (with the save question)
    Hide,             //!< only this window is hidden
    HideAndShowData,  //!< this window is hidden and the datasheet shown
    CloseWindow,      //!< only this window closes (the residual and semi-log views)
};

// What the close box of a document window does, given which of the
// document's windows exist and are visible:
//   datasheet: closes the document when the graph is missing or hidden, else hides;
//   fit datasheet: closes the document when neither the datasheet nor the
//     graph is visible, else hides;
//   graph: when the datasheet exists and is visible, hides the graph and
//     shows the datasheet; otherwise closes the document;
//   residuals, semi-log view: closes that window only.
FrameCloseAction closeActionFor(FrameKind kind, bool dataVisible, bool fitVisible,
                                bool graphVisible);

// The caption of a document window: the title without trailing "*", then
// " : Datasheet", " : Datasheet (Fit)", " : Graph", " : Residuals" or
// " : Semi-log |I|".
QString frameCaption(FrameKind kind, const QString& documentTitle);

// The datasheet frame's size for a grid area `grid` (what the first rows and
// columns need): the grid plus twice the caption offset in each direction
// (no offset once the document's windows have been placed).
QSize datasheetFrameSize(const QSize& grid, int captionOffset);

// Where the next datasheet frame opens: at the remembered rectangle's
// top-left when it has a non-zero top, else at the area's origin; shifted by
// the caption offset in both directions.
QPoint datasheetFramePosition(const QRect& remembered, int captionOffset);

// ---- dropped files ----

// The files a drop opens: at most 16 - `openDocuments` of them are taken, in
// order; of those, names of 5 to 254 characters are opened.
QStringList droppedFilesToOpen(const QStringList& files, int openDocuments);

// ---- minimum sizes ----

inline constexpr QSize kMainWindowFirstMinimum{800,
                                               600};  //!< the main window opens at least this big
inline constexpr QSize kMainWindowMinimum{600, 450};  //!< and can be made this small
inline constexpr QSize kFrameMinimum{320, 240};       //!< document windows
inline constexpr QSize kGraphFrameFirstMinimum{600,
                                               450};  //!< a graph window opens at least this big
