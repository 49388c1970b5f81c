/*
 * Prints a Datasheet on paged devices, on paper or in a preview. layoutDatasheetPrint picks a
 * scale that makes the page show its size in screen pixels at 3/4, measures a font, finds the body
 * area and splits the sheet's visible rows and columns into pages. paintDatasheetPage draws one
 * page from that layout, and paintDatasheetPages runs it over a page range with one painter.
 * printDatasheet and printPreviewDatasheet first close the cell editor, so that an open entry is
 * stored before the layout is measured. While their dialogs run, they keep the document's printing
 * mark set.
 */
#include "datasheet/widgets/datasheet_print.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "core/document.h"
#include "datasheet/widgets/datasheet.h"

namespace {

const QColor kHeaderFace(240, 240, 240);

// A cell's text on paper as every printed cell has it: inset by the margin,
// one line, right-aligned from the top of the cell, cut with an ellipsis
// when it does not fit.
void paintCellText(QPainter& painter, const QRectF& cell, const QString& text, qreal margin) {
    // Only the sides are inset; with a charWidth of 8 the caller's margin is 4, so a 100-wide cell
    // leaves 92 for the text, and anything longer ends in an ellipsis.
    const QRectF inner = cell.adjusted(margin, 0, -margin, 0);
    const QString shown =
        QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, inner.width());
    painter.drawText(inner, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, shown);
}

// A header cell: face, a light line along the top and left, a dark one along
// the right and bottom, the text as in every printed cell.
void paintHeaderCell(QPainter& painter, const QRectF& cell, const QString& text, qreal margin) {
    // White top and left edges with dark gray right and bottom edges give the raised header look.
    painter.fillRect(cell, kHeaderFace);
    painter.setPen(Qt::white);
    painter.drawLine(cell.topLeft(), cell.topRight());
    painter.drawLine(cell.topLeft(), cell.bottomLeft());
    painter.setPen(Qt::darkGray);
    painter.drawLine(cell.topRight(), cell.bottomRight());
    painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    // paintCellText draws with the current pen, so the pen must go back to black or the text would
    // come out dark gray.
    painter.setPen(Qt::black);
    paintCellText(painter, cell, text, margin);
}

}  // namespace

// Coordinates below are screen-pixel units, because layout.scale maps them onto the device; rows
// and columns take their on-screen heights and widths. Page n is looked up in layout.pages, and
// the function always returns true.
bool paintDatasheetPage(QPainter& painter, const Datasheet& sheet,
                        const DatasheetPrintLayout& layout, int n, const QString& title,
                        const QDateTime& when) {
    const DatasheetPages::Span span = layout.pages.page(n);
    const DatasheetModel& model = *sheet.sheetModel();
    const qreal w = layout.charWidth;
    const qreal h = layout.lineHeight;
    const qreal left = DatasheetPrintLayout::kSideChars * w;
    const qreal usable = layout.window.width() - 2 * left;
    const qreal margin = w / 2;

    // The painter is shared by every page of paintDatasheetPages; restore at the end keeps this
    // page's scale, font and pens from piling onto the next.
    painter.save();
    painter.scale(layout.scale, layout.scale);
    painter.setFont(layout.font);
    painter.setBackgroundMode(Qt::TransparentMode);

    // Page header.
    const QRectF header(left, 0, usable, DatasheetPrintLayout::kHeaderLines * h);
    painter.setPen(Qt::black);
    painter.drawText(header, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, title);
    painter.drawText(header, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                     datasheetPrintDate(when));
    painter.drawLine(header.bottomLeft(), header.bottomRight());

    // The rows and columns of this page that fit its body.
    std::vector<std::pair<int, qreal>> rows;     // row, top
    std::vector<std::pair<int, qreal>> columns;  // column, left
    const qreal top = (DatasheetPrintLayout::kHeaderLines + DatasheetPrintLayout::kGapLines) * h;
    const qreal bodyTop = top + layout.headerRowHeight;
    const qreal bodyLeft = left + layout.headerColumnWidth;
    qreal y = 0;
    // Rows with no height (hidden) are skipped. A row that would overflow the body ends the page,
    // but the first row is always placed even when taller than the body. With a bodyHeight of 600
    // and 20-pixel rows, 30 rows fit exactly (580 + 20 is not above 600) and the 31st ends the
    // loop.
    for (int r = span.firstRow; r < span.endRow; ++r) {
        const int height = sheet.isRowHidden(r) ? 0 : sheet.rowHeight(r);
        if (height == 0) continue;
        if (y + height > layout.bodyHeight && !rows.empty()) break;
        rows.emplace_back(r, bodyTop + y);
        y += height;
    }
    qreal x = 0;
    // Columns follow the same rule as rows, against bodyWidth.
    for (int c = span.firstColumn; c < span.endColumn; ++c) {
        const int width = sheet.isColumnHidden(c) ? 0 : sheet.columnWidth(c);
        if (width == 0) continue;
        if (x + width > layout.bodyWidth && !columns.empty()) break;
        columns.emplace_back(c, bodyLeft + x);
        x += width;
    }

    // Headings: the corner on the first horizontal page, the column titles,
    // the point numbers.
    if (span.firstColumn == 0)
        paintHeaderCell(painter,
                        QRectF(left, top, layout.headerColumnWidth, layout.headerRowHeight),
                        QString(), margin);
    // Point numbers are one-based, so model row 0 prints as 1; point numbers appear on every
    // horizontal page, the corner only on the first.
    for (const auto& [c, cx] : columns)
        paintHeaderCell(painter, QRectF(cx, top, sheet.columnWidth(c), layout.headerRowHeight),
                        model.headerData(c, Qt::Horizontal).toString(), margin);
    for (const auto& [r, ry] : rows)
        paintHeaderCell(painter, QRectF(left, ry, layout.headerColumnWidth, sheet.rowHeight(r)),
                        QString::number(r + 1), margin);

    // Values, masked points in red.
    for (const auto& [r, ry] : rows) {
        // The pen is set per cell: red when the model reports the point masked through MaskedRole,
        // else black.
        for (const auto& [c, cx] : columns) {
            const QRectF cell(cx, ry, sheet.columnWidth(c), sheet.rowHeight(r));
            const QModelIndex index = model.index(r, c);
            const bool masked = model.data(index, DatasheetModel::MaskedRole).toBool();
            painter.setPen(masked ? QColor(255, 0, 0) : QColor(Qt::black));
            paintCellText(painter, cell, model.cellText(r, c), margin);
        }
    }

    // Grid lines: under each row and right of each column, and the first
    // row's top and first column's left.
    if (!rows.empty() && !columns.empty()) {
        painter.setPen(QPen(Datasheet::kGridColor, 0));
        // The grid ends at the right edge of the last placed column and the bottom of the last
        // placed row, not at the body limits.
        const qreal right = columns.back().second + sheet.columnWidth(columns.back().first);
        const qreal bottom = rows.back().second + sheet.rowHeight(rows.back().first);
        painter.drawLine(QPointF(bodyLeft, bodyTop), QPointF(right, bodyTop));
        painter.drawLine(QPointF(bodyLeft, bodyTop), QPointF(bodyLeft, bottom));
        for (const auto& [r, ry] : rows) {
            const qreal line = ry + sheet.rowHeight(r);
            painter.drawLine(QPointF(bodyLeft, line), QPointF(right, line));
        }
        for (const auto& [c, cx] : columns) {
            const qreal line = cx + sheet.columnWidth(c);
            painter.drawLine(QPointF(line, bodyTop), QPointF(line, bottom));
        }
    }

    // Page footer.
    const qreal footerTop = layout.window.height() - DatasheetPrintLayout::kFooterLines * h;
    const QRectF footer(left, footerTop, usable, DatasheetPrintLayout::kFooterLines * h);
    painter.setPen(Qt::black);
    painter.drawLine(footer.topLeft(), footer.topRight());
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     datasheetPageNumber(n, layout.pages.pageCount()));
    painter.drawText(footer, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                     datasheetPageFooter());
    painter.restore();
    return true;
}

namespace {

// The document's printing mark while the dialogs run.
class PrintingMark {
public:
    // The mark is set to 1 on construction and back to 0 on destruction; the QPointer lets the
    // destructor skip a document destroyed while a dialog ran. Copying is deleted so one mark is
    // never cleared twice.
    explicit PrintingMark(Document* doc) : m_doc(doc) {
        if (m_doc) m_doc->printing = 1;
    }
    ~PrintingMark() {
        if (m_doc) m_doc->printing = 0;
    }
    PrintingMark(const PrintingMark&) = delete;
    PrintingMark& operator=(const PrintingMark&) = delete;

private:
    QPointer<Document> m_doc;
};

}  // namespace

// Returns a layout whose valid flag is false when any of the four logical DPI values is not
// positive.
DatasheetPrintLayout layoutDatasheetPrint(const Datasheet& sheet,
                                          const QPagedPaintDevice& device) {
    DatasheetPrintLayout layout;
    const int screenX = sheet.logicalDpiX();
    const int screenY = sheet.logicalDpiY();
    const int deviceX = device.logicalDpiX();
    const int deviceY = device.logicalDpiY();
    if (screenX <= 0 || screenY <= 0 || deviceX <= 0 || deviceY <= 0) return layout;

    // The page shows 3/4 of its size in screen pixels; one scale both ways.
    layout.scale = std::min(deviceX / (screenX * 0.75), deviceY / (screenY * 0.75));
    layout.window = QSizeF(device.width() / layout.scale, device.height() / layout.scale);
    layout.font = QFont(QStringLiteral("Times New Roman"));
    // The font size is converted from points at the screen DPI and kept at least 1 pixel: 10
    // points at 96 dpi give lround(13.33) = 13 pixels.
    layout.font.setPixelSize(std::max(
        1, static_cast<int>(std::lround(DatasheetPrintLayout::kFontPoints * screenY / 72.0))));
    const QFontMetricsF metrics(layout.font);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The character width is the average advance over the 52 letters; the side margins and the
    // cell inset are derived from it.
    layout.charWidth = metrics.horizontalAdvance(letters) / 52.0;
    layout.lineHeight = metrics.height();
    // Heading sizes come from the widget on screen, so the printed headings match what the sheet
    // shows.
    layout.headerRowHeight = sheet.horizontalHeader()->height();
    layout.headerColumnWidth = sheet.verticalHeader()->width();

    const qreal h = layout.lineHeight;
    // The body height is the window less the page header, the footer, two gaps and the heading
    // row, truncated to whole units.
    layout.bodyHeight =
        static_cast<int>(layout.window.height() -
                         (DatasheetPrintLayout::kHeaderLines + DatasheetPrintLayout::kFooterLines +
                          2 * DatasheetPrintLayout::kGapLines) *
                             h -
                         layout.headerRowHeight);
    layout.bodyWidth = static_cast<int>(layout.window.width() - layout.headerColumnWidth -
                                        2 * DatasheetPrintLayout::kSideChars * layout.charWidth);

    const DatasheetModel& model = *sheet.sheetModel();
    // Hidden rows and columns are handed over with size 0, the same value paintDatasheetPage
    // skips; body sizes of at least 1 are passed even when the page is too small.
    std::vector<int> heights(static_cast<size_t>(model.rowCount()));
    for (int r = 0; r < model.rowCount(); ++r)
        heights[static_cast<size_t>(r)] = sheet.isRowHidden(r) ? 0 : sheet.rowHeight(r);
    std::vector<int> widths(static_cast<size_t>(model.columnCount()));
    for (int c = 0; c < model.columnCount(); ++c)
        widths[static_cast<size_t>(c)] = sheet.isColumnHidden(c) ? 0 : sheet.columnWidth(c);
    layout.pages = paginateDatasheet(heights, widths, std::max(layout.bodyHeight, 1),
                                     std::max(layout.bodyWidth, 1));
    layout.valid = true;
    return layout;
}

// The title comes from the sheet or its nearest ancestor with a non-empty window title; otherwise
// the document's base title is used, or an empty base when there is no document.
QString datasheetWindowTitle(const Datasheet& sheet) {
    for (const QWidget* w = &sheet; w != nullptr; w = w->parentWidget())
        if (!w->windowTitle().isEmpty()) return w->windowTitle();
    const Document* doc = sheet.document();
    return (doc ? doc->getBaseTitle() : QString()) + QStringLiteral(" : Datasheet");
}

// Pages are one-based and inclusive. Both bounds at 0 or below mean every page, and to at 0 or
// below means the last. With 5 pages, 0..3 prints 1 to 3, 4..9 prints 4 to 5, and 6..9 prints
// nothing. The return value is the count of pages painted.
int paintDatasheetPages(QPagedPaintDevice& device, const Datasheet& sheet, int from, int to,
                        const QDateTime& when) {
    if (sheet.document() == nullptr) return 0;
    const DatasheetPrintLayout layout = layoutDatasheetPrint(sheet, device);
    if (!layout.valid) return 0;
    const int pages = layout.pages.pageCount();
    if (from <= 0 && to <= 0) {
        from = 1;
        to = pages;
    }
    from = std::max(from, 1);
    to = std::min(to <= 0 ? pages : to, pages);
    if (from > to) return 0;
    QPainter painter;
    if (!painter.begin(&device)) return 0;
    const QString title = datasheetWindowTitle(sheet);
    int printed = 0;
    for (int n = from; n <= to; ++n) {
        // A new page is started only between pages; when the device refuses one, printing stops
        // with the pages done so far.
        if (printed > 0 && !device.newPage()) break;
        if (paintDatasheetPage(painter, sheet, layout, n, title, when)) ++printed;
    }
    painter.end();
    return printed;
}

bool printDatasheet(Datasheet& sheet, QPrinter& printer, QWidget* parent) {
    // dialog.exec runs an event loop that may destroy the sheet, so the guard is checked before
    // anything is painted.
    QPointer<Datasheet> guard(&sheet);
    PrintingMark mark(sheet.document());
    sheet.endCellEdit();
    const DatasheetPrintLayout layout = layoutDatasheetPrint(sheet, printer);
    if (!layout.valid) return false;
    const int pages = layout.pages.pageCount();
    // The dialog offers pages 1 to the count of this layout; painting later lays the sheet out
    // again against the printer's chosen settings.
    printer.setFromTo(1, pages);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, pages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted || guard.isNull()) return false;
    int from = 0;
    int to = 0;
    // Without an explicit page range, from and to stay 0, which paintDatasheetPages reads as every
    // page.
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    // Succeeds only when at least one page was painted.
    return paintDatasheetPages(printer, *guard, from, to) > 0;
}

void printPreviewDatasheet(Datasheet& sheet, QPrinter& printer, QWidget* parent) {
    QPointer<Datasheet> guard(&sheet);
    PrintingMark mark(sheet.document());
    sheet.endCellEdit();
    QPrintPreviewDialog dialog(&printer, parent);
    // The preview asks for pages again whenever its setup changes, and each request lays the sheet
    // out again for that printer; the dialog is the connection's context, so the slot dies with
    // it.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [guard](QPrinter* target) {
                         if (target != nullptr && !guard.isNull())
                             paintDatasheetPages(*target, *guard);
                     });
    dialog.exec();
}
