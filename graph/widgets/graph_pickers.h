#pragma once
// The picker lists of the graph's dialogs: colours (ColorComboBox) and line
// styles (LineStyleComboBox), plus the width list "1".."7". Each picker remembers
// whether the user changed it, so that a dialog writes back only what was
// changed.

#include <QColor>
#include <QComboBox>
#include <algorithm>
#include <functional>
#include <optional>

#include "libplot/pl_plot.h"

// Asks the user for a colour (the program's colour chooser,
// currentUserDialogs(), by default); nullopt on Cancel. A seam, so that tests need no modal dialog.
using ChooseColorFunction = std::function<std::optional<QColor>(const QColor&, QWidget*)>;

// What the picker lists share: the flag that tells whether the user changed
// the choice, and the value behind the chosen entry.
class PickerComboBox : public QComboBox {
public:
    explicit PickerComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    bool changed() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }

protected:
    // The value (item data) of the chosen entry; `none` when none is chosen.
    uint8_t chosenValue(uint8_t none) const;

private:
    bool m_changed = false;
};

// A picker whose entries show a sample drawn in the colour chosen for the
// item; choosing any entry marks it changed.
class SamplePickerComboBox : public PickerComboBox {
public:
    explicit SamplePickerComboBox(QSize sampleSize, QWidget* parent = nullptr);

    void setSampleColor(pl_rgb color);

protected:
    // The sample of entry `index` in `color`.
    virtual QIcon sampleIcon(int index, const QColor& color) const = 0;
    // Draws the samples of all entries again.
    void rebuildIcons();

private:
    QColor m_color{Qt::black};
};

// A list of the numbers 1 to `highest` (the number is the position + 1).
class NumberListComboBox : public QComboBox {
public:
    NumberListComboBox(int highest, QWidget* parent = nullptr);

protected:
    // Selects the number (numbers outside the list select nothing).
    void selectNumber(int number);
    // The chosen number: position + 1 (1 when nothing is chosen).
    int number() const { return std::max(currentIndex(), 0) + 1; }

private:
    int m_highest;
};

// The colour picker: 16 named colours, "Custom" (initially 64,64,64) and
// "...", which opens the colour dialog on the custom colour; its choice
// becomes the custom colour and is selected. Entries are swatches; their
// names are their tool tips and accessible texts.
class ColorComboBox : public PickerComboBox {
    Q_OBJECT

public:
    explicit ColorComboBox(QWidget* parent = nullptr);

    // Selects the entry of that colour, or makes it the custom colour.
    void setColor(pl_rgb color);
    pl_rgb color() const;
    void setChooser(ChooseColorFunction chooser) { m_chooser = std::move(chooser); }

    static constexpr int kCustomIndex = 16;
    static constexpr int kMoreIndex = 17;
    // The name of a colour entry ("Black" ... "Aqua", "Custom").
    static QString colorName(int index);

signals:
    // The user chose a colour (also through "...").
    void colorChosen(pl_rgb color);

private:
    void entryActivated(int index);
    void setCustom(const QColor& color);

    QColor m_custom;
    int m_previous = 0;
    ChooseColorFunction m_chooser;
};

// The line-style picker: "Solid" 0x10, "Dash" 0x20, "Dot" 0x30, "Dash Dot"
// 0x40, "Dash Dot Dot" 0x50 and an empty entry 0; each entry shows a sample
// line in the item's colour.
class LineStyleComboBox : public SamplePickerComboBox {
    Q_OBJECT

public:
    explicit LineStyleComboBox(QWidget* parent = nullptr);

    // Selects the entry of a style byte's upper four bits (other values:
    // none selected).
    void setStyle(uint8_t style);
    // The chosen style (upper four bits), solid when no entry is chosen.
    uint8_t style() const { return chosenValue(PL_STYLE_SOLID); }

protected:
    QIcon sampleIcon(int index, const QColor& color) const override;
};

// The width list "1" to "7" (the width is the position + 1).
class LineWidthComboBox : public NumberListComboBox {
    Q_OBJECT

public:
    explicit LineWidthComboBox(QWidget* parent = nullptr) : NumberListComboBox(7, parent) {}
    // Selects the width (1..7; others select nothing).
    void setWidth(int width) { selectNumber(width); }
    // The chosen width: position + 1 (1 when nothing is chosen).
    int width() const { return number(); }
};
