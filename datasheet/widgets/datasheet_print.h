#pragma once
// Printing a datasheet: the header (window title at the left, date and time
// "%Y/%m/%d - %H:%M:%S" at the right, a line under it), the point numbers and
// column titles of each page, the values (masked ones in red) with grid
// lines, and the footer ("Page n of N" and the program's line). The page is
// laid out in screen pixels shown at 4/3 of their size, in Times New Roman
// 7 pt; rows and columns that do not fit go to further pages, counted
// across first, then down.
//
// paintDatasheetPages draws on any paged device (a printer, a PDF writer), so
// the pages are testable without dialogs; printDatasheet and
// printPreviewDatasheet run the dialogs around it.

#include <QDateTime>
#include <QFont>
#include <QSizeF>
#include <QString>

#include "datasheet/print_layout.h"

class Datasheet;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

// The print layout of a sheet on a device, in the page's logical units
// (screen pixels): invalid when a resolution is 0.
struct DatasheetPrintLayout {
    static constexpr int kHeaderLines = 2;
    static constexpr int kFooterLines = 2;
    static constexpr int kGapLines = 1;
    static constexpr int kSideChars = 4;
    static constexpr int kFontPoints = 7;

    bool valid = false;
    qreal scale = 1;  //!< device pixels per logical unit
    QSizeF window;    //!< the page in logical units
    QFont font;
    qreal charWidth = 0;
    qreal lineHeight = 0;
    int headerRowHeight = 0;
    int headerColumnWidth = 0;
    int bodyHeight = 0;
    int bodyWidth = 0;
    DatasheetPages pages;
};

DatasheetPrintLayout layoutDatasheetPrint(const Datasheet& sheet, const QPagedPaintDevice& device);

// The title of the sheet's nearest ancestor window that has one, else the
// document's title followed by " : Datasheet".
QString datasheetWindowTitle(const Datasheet& sheet);

// Draws page `n` of a layout with a painter on the layout's device (or one of
// the same pixel size): the header with `title` and `when`, the headings and
// values of the page (every cell's text one line, right-aligned from the top
// of the cell, cut with an ellipsis), the grid and the footer.
bool paintDatasheetPage(QPainter& painter, const Datasheet& sheet,
                        const DatasheetPrintLayout& layout, int n, const QString& title,
                        const QDateTime& when);

// Draws pages `from`..`to` (all when 0, 0) on `device`. Returns the number of
// pages drawn (0 when the device cannot be painted or a resolution is 0).
int paintDatasheetPages(QPagedPaintDevice& device, const Datasheet& sheet, int from = 0,
                        int to = 0, const QDateTime& when = QDateTime::currentDateTime());

// Print with the print dialog (page range offered); false when cancelled.
bool printDatasheet(Datasheet& sheet, QPrinter& printer, QWidget* parent);
// The print preview dialog.
void printPreviewDatasheet(Datasheet& sheet, QPrinter& printer, QWidget* parent);
