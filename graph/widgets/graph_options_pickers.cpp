/*
 * Draws the small samples shown in the symbol and connection picker lists, and fills those two
 * lists from the kGraphSymbols and kGraphConnections tables. Each constructor adds its entries
 * with an empty icon and the table value as item data, then calls rebuildIcons; the base class
 * asks the sampleIcon override for each entry's picture in a given colour. That override reads the
 * entry's value back from its item data and hands it to symbolIcon or connectionIcon, which paint
 * onto a transparent kSample-sized pixmap. colorStatusText builds the status-bar text for an entry
 * of the colour picker.
 */
#include "graph/widgets/graph_options_pickers.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "graph/graph_options.h"
#include "graph/widgets/graph_pickers.h"

namespace {

// Every sample is drawn at 40 by 14 pixels, and the base pickers are given the same size.
constexpr QSize kSample(40, 14);

// A symbol's outline (the shapes from 0x10 on) around the sample's centre.
QPainterPath shapePath(uint8_t shape, QPointF c, qreal r) {
    QPainterPath path;
    switch (shape & 0xF0) {
        case 0x10:
            path.addEllipse(c, r, r);
            break;
        case 0x20:
            path.addRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
            break;
        case 0x30:
            path.moveTo(c.x(), c.y() - r);
            path.lineTo(c.x() + r, c.y());
            path.lineTo(c.x(), c.y() + r);
            path.lineTo(c.x() - r, c.y());
            break;
        // Qt's y grows downward, so this triangle points up, 0x50 points down, 0x60 points left
        // and 0x70 points right.
        case 0x40:
            path.moveTo(c.x(), c.y() - r);
            path.lineTo(c.x() + r, c.y() + r);
            path.lineTo(c.x() - r, c.y() + r);
            break;
        case 0x50:
            path.moveTo(c.x() - r, c.y() - r);
            path.lineTo(c.x() + r, c.y() - r);
            path.lineTo(c.x(), c.y() + r);
            break;
        case 0x60:
            path.moveTo(c.x() - r, c.y());
            path.lineTo(c.x() + r, c.y() - r);
            path.lineTo(c.x() + r, c.y() + r);
            break;
        case 0x70:
            path.moveTo(c.x() + r, c.y());
            path.lineTo(c.x() - r, c.y() - r);
            path.lineTo(c.x() - r, c.y() + r);
            break;
        default:
            return path;
    }
    path.closeSubpath();
    return path;
}

QIcon symbolIcon(uint8_t symbol, const QColor& color, bool blank) {
    QPixmap pixmap(kSample);
    pixmap.fill(Qt::transparent);
    // The blank entry and symbol 0 give a fully transparent sample.
    if (blank || symbol == 0) return QIcon(pixmap);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1));
    const QPointF c(kSample.width() / 2.0, kSample.height() / 2.0);
    const qreal r = 4;
    switch (symbol) {
        case 2:
            p.setBrush(color);
            p.drawEllipse(c, 1.5, 1.5);
            break;
        case 4:
            p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
            break;
        case 6:
            p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            break;
        case 8:
            p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
            break;
        default:
            // For outline shapes an odd value is filled in the item colour and an even one in
            // white: 0x11 is a filled circle, 0x10 a hollow one on a white inside.
            p.setBrush((symbol & 1) != 0 ? QBrush(color) : QBrush(Qt::white));
            p.drawPath(shapePath(symbol, c, r));
            break;
    }
    return QIcon(pixmap);
}

QIcon connectionIcon(uint8_t connection, const QColor& color) {
    QPixmap pixmap(kSample);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(color, 1));
    // Three points rising from left to right, joined as the connection does.
    const QPointF a(3, 11), b(20, 7), c(37, 3);
    QPolygonF line;
    // Each call appends the corners after `from` and then `to`. For case 4 from a to b, m is 11.5
    // and the points added are (11.5, 11), (11.5, 7), (20, 7).
    auto join = [&](QPointF from, QPointF to) {
        switch (connection) {
            case 2:  // across, then up
                line << QPointF(to.x(), from.y()) << to;
                break;
            case 3:  // up, then across
                line << QPointF(from.x(), to.y()) << to;
                break;
            case 4: {  // across to the middle, up, across
                const qreal m = (from.x() + to.x()) / 2;
                line << QPointF(m, from.y()) << QPointF(m, to.y()) << to;
                break;
            }
            case 5: {  // up to the middle, across, up
                const qreal m = (from.y() + to.y()) / 2;
                line << QPointF(from.x(), m) << QPointF(to.x(), m) << to;
                break;
            }
            // Value 1 and any value not listed join the points with a straight segment.
            default:
                line << to;
        }
    };
    line << a;
    join(a, b);
    join(b, c);
    p.drawPolyline(line);
    return QIcon(pixmap);
}

}  // namespace

// ---------------------------------------------------------------------------

SymbolComboBox::SymbolComboBox(QWidget* parent) : SamplePickerComboBox(kSample, parent) {
    for (const GraphPickerEntry& e : kGraphSymbols) {
        // The icon is left empty here; rebuildIcons below draws every entry once the list is
        // complete.
        addItem(QIcon(), QString(), e.value);
        const int i = count() - 1;
        QString name = QString::fromLatin1(e.name);
        // Only outline shapes (0x10 and up) get the hollow or filled suffix, chosen by the low bit
        // as in symbolIcon.
        if (e.value >= 0x10) name += (e.value & 1) != 0 ? tr(" (filled)") : tr(" (hollow)");
        setItemData(i, name, Qt::ToolTipRole);
        // An entry with no name, such as the final empty one, still gets "None" as its accessible
        // text.
        setItemData(i, name.isEmpty() ? tr("None") : name, Qt::AccessibleTextRole);
    }
    rebuildIcons();
}

QIcon SymbolComboBox::sampleIcon(int index, const QColor& color) const {
    // The last entry is drawn blank whatever value it holds.
    return symbolIcon(static_cast<uint8_t>(itemData(index).toInt()), color, index == count() - 1);
}

void SymbolComboBox::setSymbol(uint8_t symbol) {
    // graphPickerIndex finds the entry for the value in the same table the list was filled from,
    // so the index matches the list order.
    setCurrentIndex(graphPickerIndex(kGraphSymbols, symbol));
}

// ---------------------------------------------------------------------------

ConnectionComboBox::ConnectionComboBox(QWidget* parent) : SamplePickerComboBox(kSample, parent) {
    for (const GraphPickerEntry& e : kGraphConnections) {
        // Connection entries show their name as text next to the sample, not only as accessible
        // text.
        addItem(QIcon(), QString::fromLatin1(e.name), e.value);
        setItemData(count() - 1, QString::fromLatin1(e.name), Qt::AccessibleTextRole);
    }
    rebuildIcons();
}

QIcon ConnectionComboBox::sampleIcon(int index, const QColor& color) const {
    return connectionIcon(static_cast<uint8_t>(itemData(index).toInt()), color);
}

void ConnectionComboBox::setConnection(uint8_t connection) {
    setCurrentIndex(graphPickerIndex(kGraphConnections, connection));
}

// ---------------------------------------------------------------------------

QString colorStatusText(int index) {
    const QString name = ColorComboBox::colorName(index);
    // The "Color: " prefix is not translated; an entry for which colorName gives no name yields an
    // empty string.
    return name.isEmpty() ? QString() : QStringLiteral("Color: ") + name;
}
