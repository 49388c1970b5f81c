// Graph options: the Line page (reference lines).
#include "graph/widgets/graph_options_sheet.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/document.h"
#include "graph/widgets/graph_options_pickers.h"
#include "graph/widgets/graph_view.h"
#include "libplot/pl_axis.h"
#include "platform/widgets/edit_boxes.h"

// ---------------------------------------------------------------------------
// LineOptionsPage

LineOptionsPage::LineOptionsPage(PlotoptContext& context, QWidget* parent)
    : GraphOptionsPageWidget(context, parent) {
    Controls& c = m_c;
    c.horizontal = new QRadioButton(tr("&Horizontal"), this);
    c.vertical = new QRadioButton(tr("&Vertical"), this);
    c.line = new QComboBox(this);
    c.add = new QPushButton(tr("A&dd"), this);
    c.remove = new QPushButton(tr("&Remove"), this);
    c.style = new LineStyleComboBox(this);
    c.width = new LineWidthComboBox(this);
    c.color = colorPicker();
    c.position = new RealEdit(this);
    c.min = new RealEdit(this);
    c.max = new RealEdit(this);
    // All three number boxes share one length limit, the same one numbersValid checks against.
    for (QLineEdit* e : {c.position, c.min, c.max}) e->setMaxLength(kRefLineTextLength);
    c.applyToAll = new QPushButton(tr("Apply To &All Lines"), this);

    auto* layout = new QVBoxLayout(this);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(c.horizontal);
    kinds->addWidget(c.vertical);
    kinds->addStretch();
    layout->addLayout(kinds);
    auto* grid = new QGridLayout;
    addLabelledRow(grid, 0, tr("Line &#"), {c.line, c.add, c.remove});
    addLabelledRow(grid, 1, tr("&Style:"), {c.style, c.width, c.color});
    addLabelledRow(grid, 2, tr("&Position:"), {c.position});
    grid->addWidget(buddyLabel(tr("M&in.:"), c.min), 3, 0);
    grid->addWidget(c.min, 3, 1);
    grid->addWidget(buddyLabel(tr("Ma&x.:"), c.max), 3, 2);
    grid->addWidget(c.max, 3, 3);
    layout->addLayout(grid);
    addButtonRow(layout, c.applyToAll);

    // The colour picker is not in this list; its changes go through m_pickers with the style
    // list's.
    connectEdits({c.style, c.width, c.position, c.min, c.max});
    connect(c.color, &ColorComboBox::colorChosen, c.style, &LineStyleComboBox::setSampleColor);
    // clicked fires only on a user click, so setChecked in loadControls does not call selectKind
    // again.
    connect(c.horizontal, &QRadioButton::clicked, this,
            [this] { selectKind(RefLineKind::Horizontal); });
    connect(c.vertical, &QRadioButton::clicked, this,
            [this] { selectKind(RefLineKind::Vertical); });
    connect(c.line, &QComboBox::activated, this, [this](int index) { selectLine(index); });
    connect(c.add, &QPushButton::clicked, this, &LineOptionsPage::add);
    connect(c.remove, &QPushButton::clicked, this, &LineOptionsPage::removeLast);
    connect(c.applyToAll, &QPushButton::clicked, this, &LineOptionsPage::applyToAll);
    // Only the style and colour pickers are recorded; the width list has no entry.
    m_pickers = {{c.style, &RefLineChanged::style}, {c.color, &RefLineChanged::color}};
    load();
}

void LineOptionsPage::selectKind(RefLineKind kind) {
    m_kind = kind;
    // Line indices belong to one kind, so switching kind starts again at the first line.
    m_line = 0;
    reloadKeepingChanged();
}

void LineOptionsPage::selectLine(int line) {
    m_line = line;
    reloadKeepingChanged();
}

void LineOptionsPage::loadControls() {
    (m_kind == RefLineKind::Horizontal ? m_c.horizontal : m_c.vertical)->setChecked(true);
    const int count = refLineCount(plot(), m_kind);
    // Clamped from both sides: with 3 lines m_line 5 becomes 2, and with no lines it goes to -1
    // and then 0, while the list shows no selection (-1).
    if (m_line >= count) m_line = count - 1;
    if (m_line < 0) m_line = 0;
    m_c.line->clear();
    for (int i = 0; i < count; ++i) m_c.line->addItem(QString::number(i + 1));
    m_c.line->setCurrentIndex(count > 0 ? m_line : -1);
    loadLine();
    m_c.remove->setEnabled(count > 0);
    // Add is disabled once the kind holds PL_MAX_ITEMS lines.
    m_c.add->setEnabled(count < PL_MAX_ITEMS);
    m_c.applyToAll->setEnabled(count > 0);
}

void LineOptionsPage::loadLine() {
    // m_loaded keeps the whole record, including fields the page does not show, for values() to
    // start from.
    loadRefLineOptions(plot(), m_kind, m_line, m_loaded);
    // Reference lines are always drawn: a style outside dash..dash-dot-dot is solid.
    const uint8_t upper = m_loaded.style & 0xF0;
    m_c.style->setStyle(upper >= PL_STYLE_DASH && upper <= PL_STYLE_DASH_DOT_DOT ? upper
                                                                                 : PL_STYLE_SOLID);
    m_c.width->setWidth(m_loaded.width);
    m_c.color->setColor(m_loaded.color);
    m_c.style->setSampleColor(m_loaded.color);
    m_c.position->setText(m_loaded.position.text);
    m_c.min->setText(m_loaded.min.text);
    m_c.max->setText(m_loaded.max.text);
    m_pickers.clear();
}

// Starts from the loaded record so fields that have no control on the page pass through unchanged.
RefLineOptions LineOptionsPage::values() const {
    RefLineOptions o = m_loaded;
    o.style = m_c.style->style();
    o.width = m_c.width->width();
    o.color = m_c.color->color();
    o.position.text = m_c.position->text();
    o.min.text = m_c.min->text();
    o.max.text = m_c.max->text();
    return o;
}

bool LineOptionsPage::numbersValid(const RefLineOptions& o) const {
    const std::pair<QLineEdit*, const NumberField*> fields[] = {
        {m_c.position, &o.position}, {m_c.min, &o.min}, {m_c.max, &o.max}};
    // Checked in the order position, min, max; the first box that fails is handed to
    // refuseNotANumber and the rest are not looked at.
    for (const auto& [box, field] : fields) {
        if (!field->isNumber(kRefLineTextLength)) {
            refuseNotANumber(box);
            return false;
        }
    }
    return true;
}

bool LineOptionsPage::apply() {
    const RefLineOptions o = values();
    if (!numbersValid(o)) return false;
    if (applyRefLineOptions(plot(), m_kind, m_line, o, m_pickers.read())) graphChanged();
    // m_loading is raised around loadLine and then restored to its earlier value, not simply set
    // false, so a call made while a load is already under way leaves it raised.
    const bool wasLoading = m_loading;
    m_loading = true;
    loadLine();
    m_loading = wasLoading;
    setChanged(false);
    return true;
}

void LineOptionsPage::add() {
    // A new line takes the page's values as they stand.
    const RefLineOptions o = values();
    if (!numbersValid(o)) return;
    const int index = addRefLine(plot(), m_kind, o);
    // A negative index means no line was added, so the selection and the graph are left alone.
    if (index < 0) return;
    graphChanged();
    m_line = index;
    reloadKeepingChanged();
}

void LineOptionsPage::removeLast() {
    // The last line of the kind is removed whatever line is selected; loadControls then clamps
    // m_line if it now points past the end.
    if (!removeLastRefLine(plot(), m_kind)) return;
    graphChanged();
    reloadKeepingChanged();
}

void LineOptionsPage::applyToAll() {
    // Picker record and changed flag are not reset here; the graph is only redrawn when at least
    // one line changed.
    if (applyRefLineStyleToAll(plot(), m_kind, values(), m_pickers.read()) > 0) graphChanged();
}

// ---------------------------------------------------------------------------
