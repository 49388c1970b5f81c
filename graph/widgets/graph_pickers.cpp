/*
 * Implements the graph's picker combo boxes. Each picker keeps a flag, set on user activation, so
 * that a dialog writes back only the pickers the user changed. ColorComboBox lists the named
 * colours, then one custom entry, then a "..." entry that opens a colour chooser. It remembers the
 * last real entry so that color() still returns a value while "..." is selected. Sample pickers
 * draw their entries' icons in one shared colour, and a number list maps list position to a
 * number.
 */
#include "graph/widgets/graph_pickers.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <iterator>

#include "graph/graph_options.h"

#include "platform/widgets/qt_user_dialogs.h"

namespace {

QColor toQColor(pl_rgb color) {
    return QColor(color.r, color.g, color.b);
}

// Colour swatches use this size, and the constructor sets it as the colour list's icon size.
constexpr QSize kSwatch(56, 14);

QIcon swatch(const QColor& color) {
    QPixmap pixmap(kSwatch);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(color);
    // The rectangle is one pixel smaller than the pixmap so that the outline's right and bottom
    // edges fall inside it.
    p.drawRect(QRect(QPoint(0, 0), kSwatch - QSize(1, 1)));
    return QIcon(pixmap);
}

// The pen of each entry of kGraphLineStyles, in list order.
constexpr Qt::PenStyle kStylePens[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                       Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
// sampleIcon indexes kStylePens by entry position, so both tables must have the same length and
// order.
static_assert(std::size(kStylePens) == std::size(kGraphLineStyles));

}  // namespace

// ---------------------------------------------------------------------------
// The shared parts of the pickers

uint8_t PickerComboBox::chosenValue(uint8_t none) const {
    // Index -1 means nothing is selected and yields `none`. Otherwise the item data, which is the
    // entry's value, is narrowed to a byte.
    return currentIndex() < 0 ? none : static_cast<uint8_t>(currentData().toInt());
}

SamplePickerComboBox::SamplePickerComboBox(QSize sampleSize, QWidget* parent)
    : PickerComboBox(parent) {
    setIconSize(sampleSize);
    // activated fires only on user choice, so a programmatic setCurrentIndex leaves the flag
    // clear.
    connect(this, &QComboBox::activated, this, [this] { setChanged(true); });
}

void SamplePickerComboBox::setSampleColor(pl_rgb color) {
    m_color = toQColor(color);
    rebuildIcons();
}

void SamplePickerComboBox::rebuildIcons() {
    for (int i = 0; i < count(); ++i) setItemIcon(i, sampleIcon(i, m_color));
}

NumberListComboBox::NumberListComboBox(int highest, QWidget* parent)
    : QComboBox(parent), m_highest(highest) {
    // Entry i shows the number i+1. For example, with highest 7 the entries are "1" to "7" at
    // indices 0 to 6.
    for (int n = 1; n <= highest; ++n) addItem(QString::number(n));
}

void NumberListComboBox::selectNumber(int number) {
    // Width 3 selects index 2. A width of 0 or 8 with highest 7 selects -1, and number() then
    // reports 1.
    setCurrentIndex(number >= 1 && number <= m_highest ? number - 1 : -1);
}

// ---------------------------------------------------------------------------
// ColorComboBox

ColorComboBox::ColorComboBox(QWidget* parent)
    : PickerComboBox(parent), m_custom(toQColor(kGraphCustomColor)) {
    setIconSize(kSwatch);
    setMaxVisibleItems(8);
    for (const GraphColorEntry& e : kGraphColors) {
        const QColor c = toQColor(e.color);
        addItem(swatch(c), QString(), c);
    }
    // The custom entry follows the named colours at kCustomIndex, and "..." is added next at
    // kMoreIndex.
    addItem(swatch(m_custom), QString(), m_custom);
    // Tool tips and accessible names cover the named entries and Custom. "..." gets its own tool
    // tip.
    for (int i = 0; i <= kCustomIndex; ++i) {
        setItemData(i, colorName(i), Qt::ToolTipRole);
        setItemData(i, colorName(i), Qt::AccessibleTextRole);
    }
    addItem(QStringLiteral("..."));
    setItemData(kMoreIndex, tr("Choose a colour"), Qt::ToolTipRole);
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, &ColorComboBox::entryActivated);
}

QString ColorComboBox::colorName(int index) {
    if (index >= 0 && index < kCustomIndex) return QString::fromLatin1(kGraphColors[index].name);
    if (index == kCustomIndex) return QStringLiteral("Custom");
    return QString();
}

void ColorComboBox::setCustom(const QColor& color) {
    m_custom = color;
    setItemIcon(kCustomIndex, swatch(color));
    setItemData(kCustomIndex, color);
}

void ColorComboBox::setColor(pl_rgb color) {
    const int named = graphColorIndex(color);
    // An unlisted colour replaces the custom swatch. m_previous is updated so that color() falls
    // back to this entry if "..." is selected later.
    if (named < 0) setCustom(toQColor(color));
    m_previous = named < 0 ? kCustomIndex : named;
    setCurrentIndex(m_previous);
}

pl_rgb ColorComboBox::color() const {
    int index = currentIndex();
    // When "..." or nothing is selected, the last real entry supplies the colour.
    if (index < 0 || index > kCustomIndex) index = m_previous;
    const QColor c = itemData(index).value<QColor>();
    return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
            static_cast<uint8_t>(c.blue())};
}

void ColorComboBox::entryActivated(int index) {
    if (index == kMoreIndex) {
        std::optional<QColor> chosen;
        if (m_chooser) {
            chosen = m_chooser(m_custom, this);
        } else {
            QColor c = m_custom;
            if (currentUserDialogs().chooseColor(this, c)) chosen = c;
        }
        if (!chosen || !chosen->isValid()) {
            // On cancel or an invalid colour, the previous entry is selected again. The changed
            // flag and signal are left untouched.
            setCurrentIndex(m_previous);
            return;
        }
        setCustom(*chosen);
        setCurrentIndex(kCustomIndex);
        // A chosen colour becomes the custom entry and is then handled like a click on Custom.
        index = kCustomIndex;
    }
    m_previous = index;
    setChanged(true);
    emit colorChosen(color());
}

// ---------------------------------------------------------------------------
// LineStyleComboBox

LineStyleComboBox::LineStyleComboBox(QWidget* parent)
    : SamplePickerComboBox(QSize(56, 10), parent) {
    for (const GraphPickerEntry& e : kGraphLineStyles) {
        addItem(QIcon(), QString(), e.value);
        const int i = count() - 1;
        setItemData(i, QString::fromLatin1(e.name), Qt::ToolTipRole);
        setItemData(i, QString::fromLatin1(e.name), Qt::AccessibleTextRole);
    }
    rebuildIcons();
}

QIcon LineStyleComboBox::sampleIcon(int index, const QColor& color) const {
    QPixmap pixmap(iconSize());
    pixmap.fill(Qt::transparent);
    // The empty entry maps to Qt::NoPen and stays a blank transparent pixmap.
    if (kStylePens[index] != Qt::NoPen) {
        QPainter p(&pixmap);
        p.setPen(QPen(color, 1, kStylePens[index]));
        p.drawLine(0, iconSize().height() / 2, iconSize().width(), iconSize().height() / 2);
    }
    return QIcon(pixmap);
}

void LineStyleComboBox::setStyle(uint8_t style) {
    // Only the upper four bits select the entry. For example, 0x23 is masked to 0x20 and selects
    // "Dash".
    setCurrentIndex(graphPickerIndex(kGraphLineStyles, static_cast<uint8_t>(style & 0xF0)));
}
