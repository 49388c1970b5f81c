#pragma once
// The two picker lists that only the graph options use, beside the colour and
// line-style pickers of graph_pickers.h: symbols (SymbolComboBox) and line
// connections (ConnectionComboBox). Each entry shows a sample of the symbol or
// of the step shape in the colour currently chosen for the item; the entry's
// name is its tool tip and accessible text. Like the other pickers, each
// remembers whether the user changed it.

#include "graph/widgets/graph_pickers.h"

// Symbols: "None", "Dot", "Plus", "Minus", "Bar", then each shape hollow and
// filled, and an empty entry (none).
class SymbolComboBox : public SamplePickerComboBox {
    Q_OBJECT

public:
    explicit SymbolComboBox(QWidget* parent = nullptr);
    // Selects the first entry of that symbol (others: none selected).
    void setSymbol(uint8_t symbol);
    // The chosen symbol (0 when none is chosen).
    uint8_t symbol() const { return chosenValue(0); }

protected:
    QIcon sampleIcon(int index, const QColor& color) const override;
};

// Connections: "Straight" 1, "Step Horz" 2, "Step Vert" 3, "Step Horz
// Center" 4, "Step Vert Center" 5.
class ConnectionComboBox : public SamplePickerComboBox {
    Q_OBJECT

public:
    explicit ConnectionComboBox(QWidget* parent = nullptr);
    void setConnection(uint8_t connection);
    // The chosen connection (1 when none is chosen).
    uint8_t connection() const { return chosenValue(1); }

protected:
    QIcon sampleIcon(int index, const QColor& color) const override;
};

// The symbol-size list "1" to "8" (the size is the position + 1).
class SymbolSizeComboBox : public NumberListComboBox {
    Q_OBJECT

public:
    explicit SymbolSizeComboBox(QWidget* parent = nullptr) : NumberListComboBox(8, parent) {}
    void setSize(int size) { selectNumber(size); }
    int size() const { return number(); }
};

// The name of the colour picker's entry `index` as the status bar shows it
// while the entry is highlighted: "Color: Olive" (empty for "...").
QString colorStatusText(int index);
