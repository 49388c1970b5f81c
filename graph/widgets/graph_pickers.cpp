#include "graph/widgets/graph_pickers.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>

#include "platform/widgets/qt_user_dialogs.h"

namespace {

struct NamedColor {
    const char* name;
    uint8_t r, g, b;
};

constexpr NamedColor kColors[] = {
    {"Black", 0, 0, 0},        {"White", 255, 255, 255}, {"Red", 255, 0, 0},
    {"Green", 0, 128, 0},      {"Blue", 0, 0, 255},      {"Yellow", 255, 255, 0},
    {"Navy", 0, 0, 128},       {"Maroon", 128, 0, 0},    {"Olive", 128, 128, 0},
    {"Purple", 128, 0, 128},   {"Teal", 0, 128, 128},    {"Grey", 128, 128, 128},
    {"Silver", 192, 192, 192}, {"Lime", 0, 255, 0},      {"Magenta", 255, 0, 255},
    {"Aqua", 0, 255, 255},
};

constexpr QSize kSwatch(56, 14);

QIcon swatch(const QColor& color) {
    QPixmap pixmap(kSwatch);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(color);
    p.drawRect(QRect(QPoint(0, 0), kSwatch - QSize(1, 1)));
    return QIcon(pixmap);
}

struct StyleEntry {
    const char* name;
    uint8_t style;
    Qt::PenStyle pen;
};

constexpr StyleEntry kStyles[] = {
    {"Solid", PL_STYLE_SOLID, Qt::SolidLine},
    {"Dash", PL_STYLE_DASH, Qt::DashLine},
    {"Dot", PL_STYLE_DOT, Qt::DotLine},
    {"Dash Dot", PL_STYLE_DASH_DOT, Qt::DashDotLine},
    {"Dash Dot Dot", PL_STYLE_DASH_DOT_DOT, Qt::DashDotDotLine},
    {"", PL_STYLE_NONE, Qt::NoPen},
};

}  // namespace

// ---------------------------------------------------------------------------
// ColorComboBox

ColorComboBox::ColorComboBox(QWidget* parent) : QComboBox(parent) {
    setIconSize(kSwatch);
    setMaxVisibleItems(8);
    for (int i = 0; i < 16; ++i) {
        const NamedColor& c = kColors[i];
        addItem(swatch(QColor(c.r, c.g, c.b)), QString(), QColor(c.r, c.g, c.b));
        setItemData(i, colorName(i), Qt::ToolTipRole);
        setItemData(i, colorName(i), Qt::AccessibleTextRole);
    }
    addItem(swatch(m_custom), QString(), m_custom);
    setItemData(kCustomIndex, colorName(kCustomIndex), Qt::ToolTipRole);
    setItemData(kCustomIndex, colorName(kCustomIndex), Qt::AccessibleTextRole);
    addItem(QStringLiteral("..."));
    setItemData(kMoreIndex, tr("Choose a colour"), Qt::ToolTipRole);
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, &ColorComboBox::entryActivated);
}

QString ColorComboBox::colorName(int index) {
    if (index >= 0 && index < 16) return QString::fromLatin1(kColors[index].name);
    if (index == kCustomIndex) return QStringLiteral("Custom");
    return QString();
}

void ColorComboBox::setCustom(const QColor& color) {
    m_custom = color;
    setItemIcon(kCustomIndex, swatch(color));
    setItemData(kCustomIndex, color);
}

void ColorComboBox::setColor(pl_rgb color) {
    const QColor c(color.r, color.g, color.b);
    for (int i = 0; i < 16; ++i) {
        if (itemData(i).value<QColor>() == c) {
            setCurrentIndex(i);
            m_previous = i;
            return;
        }
    }
    setCustom(c);
    setCurrentIndex(kCustomIndex);
    m_previous = kCustomIndex;
}

pl_rgb ColorComboBox::color() const {
    int index = currentIndex();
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
            setCurrentIndex(m_previous);
            return;
        }
        setCustom(*chosen);
        setCurrentIndex(kCustomIndex);
        index = kCustomIndex;
    }
    m_previous = index;
    m_changed = true;
    emit colorChosen(color());
}

// ---------------------------------------------------------------------------
// LineStyleComboBox

LineStyleComboBox::LineStyleComboBox(QWidget* parent) : QComboBox(parent) {
    setIconSize(QSize(56, 10));
    for (const StyleEntry& e : kStyles) {
        addItem(QIcon(), QString(), e.style);
        const int i = count() - 1;
        setItemData(i, QString::fromLatin1(e.name), Qt::ToolTipRole);
        setItemData(i, QString::fromLatin1(e.name), Qt::AccessibleTextRole);
    }
    rebuildIcons();
    connect(this, &QComboBox::activated, this, [this] { m_changed = true; });
}

void LineStyleComboBox::rebuildIcons() {
    for (int i = 0; i < count(); ++i) {
        QPixmap pixmap(iconSize());
        pixmap.fill(Qt::transparent);
        if (kStyles[i].pen != Qt::NoPen) {
            QPainter p(&pixmap);
            p.setPen(QPen(m_color, 1, kStyles[i].pen));
            p.drawLine(0, iconSize().height() / 2, iconSize().width(), iconSize().height() / 2);
        }
        setItemIcon(i, QIcon(pixmap));
    }
}

void LineStyleComboBox::setStyle(uint8_t style) {
    const uint8_t upper = style & 0xF0;
    setCurrentIndex(-1);
    for (int i = 0; i < count(); ++i) {
        if (itemData(i).toInt() == upper) {
            setCurrentIndex(i);
            return;
        }
    }
}

uint8_t LineStyleComboBox::style() const {
    if (currentIndex() < 0) return PL_STYLE_SOLID;
    return static_cast<uint8_t>(currentData().toInt());
}

void LineStyleComboBox::setSampleColor(pl_rgb color) {
    m_color = QColor(color.r, color.g, color.b);
    rebuildIcons();
}

// ---------------------------------------------------------------------------
// LineWidthComboBox

LineWidthComboBox::LineWidthComboBox(QWidget* parent) : QComboBox(parent) {
    for (int w = 1; w <= 7; ++w) addItem(QString::number(w));
}

void LineWidthComboBox::setWidth(int width) {
    setCurrentIndex(width >= 1 && width <= 7 ? width - 1 : -1);
}
