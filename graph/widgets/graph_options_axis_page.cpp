// Graph options: the Axis page.
#include "graph/widgets/graph_options_sheet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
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
// AxisOptionsPage

AxisOptionsPage::AxisOptionsPage(PlotoptContext& context, int axis, QWidget* parent)
    : GraphOptionsPageWidget(context, parent) {
    // Every control goes into m_c first; loadControls and values read and write the same members,
    // so a new control needs a line in each.
    Controls& c = m_c;
    QGroupBox* axes = axisButtons(c.axis, tr("Axis"));
    c.showAxis = new QCheckBox(tr("Sho&w Axis"), this);
    c.title = new QLineEdit(this);
    c.title->setMaxLength(kAxisTitleMaxLength);
    c.showTitle = new QCheckBox(tr("S&how"), this);
    c.titleColor = colorPicker();
    c.titleFont = new QPushButton(tr("&Font..."), this);
    c.axisColor = colorPicker();
    c.thickness = spin(1, 7);
    c.labelColor = colorPicker();
    c.labelFont = new QPushButton(tr("F&ont..."), this);
    c.showLabels = new QCheckBox(tr("Lab&el"), this);
    c.majorColor = colorPicker();
    c.majorDivisions = spin(1, 20);
    c.majorGrid = new QCheckBox(tr("&Grid"), this);
    c.majorTicks = new QCheckBox(tr("Tic&k"), this);
    c.minorColor = colorPicker();
    c.minorDivisions = spin(1, 10);
    c.minorGrid = new QCheckBox(tr("G&rid"), this);
    c.minorTicks = new QCheckBox(tr("T&ick"), this);
    c.link = new QLineEdit(this);
    c.link->setMaxLength(PL_LINK_LEN - 1);
    c.linkResult = new QLabel(this);
    // Selectable so that the user can copy the text of the last link trial.
    c.linkResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    c.linkResult->setMinimumWidth(120);
    c.applyToAll = new QPushButton(tr("Apply To &All Axes"), this);

    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(axes);
    head->addWidget(c.showAxis);
    layout->addLayout(head);
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(buddyLabel(tr("T&itle:"), c.title), row, 0);
    grid->addWidget(c.title, row, 1, 1, 3);
    grid->addWidget(c.showTitle, row, 4);
    ++row;
    addLabelledRow(grid, row++, tr("Title color:"), {c.titleColor, c.titleFont});
    grid->addWidget(buddyLabel(tr("Axis color:"), c.axisColor), row, 0);
    grid->addWidget(c.axisColor, row, 1);
    grid->addWidget(buddyLabel(tr("Thick&ness:"), c.thickness), row, 2);
    grid->addWidget(c.thickness, row, 3);
    ++row;
    addLabelledRow(grid, row++, tr("Label color:"), {c.labelColor, c.labelFont, c.showLabels});
    addLabelledRow(grid, row++, tr("&Major:"),
                   {c.majorColor, c.majorDivisions, c.majorGrid, c.majorTicks});
    addLabelledRow(grid, row++, tr("Mi&nor:"),
                   {c.minorColor, c.minorDivisions, c.minorGrid, c.minorTicks});
    grid->addWidget(buddyLabel(tr("Lin&k:"), c.link), row, 0);
    grid->addWidget(c.link, row, 1, 1, 2);
    grid->addWidget(c.linkResult, row, 3, 1, 2);
    layout->addLayout(grid);
    addButtonRow(layout, c.applyToAll);

    // The colour pickers and the font buttons are not in this list. Colours are tracked through
    // m_pickers, and the font buttons act at once on the current axis.
    connectEdits({c.showAxis, c.title, c.showTitle, c.thickness, c.showLabels, c.majorDivisions,
                  c.majorGrid, c.majorTicks, c.minorDivisions, c.minorGrid, c.minorTicks, c.link});
    // Button index i is the axis number, the same index m_axis and c.axis use.
    for (int i = 0; i < 4; ++i)
        connect(c.axis[i], &QRadioButton::clicked, this, [this, i] { selectAxis(i); });
    // m_axis is read when the button is clicked, not when the lambda is made, so the font goes to
    // whichever axis is selected at that moment.
    connect(c.titleFont, &QPushButton::clicked, this,
            [this] { chooseFont(pl_font_kind::axis_title, m_axis); });
    connect(c.labelFont, &QPushButton::clicked, this,
            [this] { chooseFont(pl_font_kind::tick_label, m_axis); });
    connect(c.applyToAll, &QPushButton::clicked, this, &AxisOptionsPage::applyToAll);
    // Each colour picker is paired with its flag in AxisOptionsChanged. The flags read from this
    // set go to the apply functions alongside values(). loadControls and apply clear the set.
    m_pickers = {{c.titleColor, &AxisOptionsChanged::titleColor},
                 {c.axisColor, &AxisOptionsChanged::axisColor},
                 {c.labelColor, &AxisOptionsChanged::labelColor},
                 {c.majorColor, &AxisOptionsChanged::majorColor},
                 {c.minorColor, &AxisOptionsChanged::minorColor}};

    // An out-of-range axis falls back to 0, so c.axis[m_axis] in loadControls stays within the
    // four buttons. This must be set before load(), which shows the options of m_axis.
    m_axis = axis >= 0 && axis < 4 ? axis : 0;
    load();
}

void AxisOptionsPage::selectAxis(int axis) {
    // Ignores any index outside the four axes and keeps the current one.
    if (axis < 0 || axis >= 4) return;
    m_axis = axis;
    // Another axis shows its own values; nothing is applied on the way.
    reloadKeepingChanged();
}

void AxisOptionsPage::loadControls() {
    AxisOptions o;
    loadAxisOptions(plot(), m_axis, o);
    // Checking the axis button here keeps the radio group in step even when the axis was chosen
    // from code rather than by a click.
    m_c.axis[m_axis]->setChecked(true);
    m_c.showAxis->setChecked(o.showAxis);
    m_c.title->setText(o.title);
    m_c.showTitle->setChecked(o.showTitle);
    m_c.titleColor->setColor(o.titleColor);
    m_c.axisColor->setColor(o.axisColor);
    m_c.thickness->setValue(o.thickness);
    m_c.labelColor->setColor(o.labelColor);
    m_c.showLabels->setChecked(o.showLabels);
    m_c.majorColor->setColor(o.majorColor);
    m_c.majorDivisions->setValue(o.majorDivisions);
    m_c.majorGrid->setChecked(o.majorGrid);
    m_c.majorTicks->setChecked(o.majorTicks);
    m_c.minorColor->setColor(o.minorColor);
    m_c.minorDivisions->setValue(o.minorDivisions);
    m_c.minorGrid->setChecked(o.minorGrid);
    m_c.minorTicks->setChecked(o.minorTicks);
    m_c.link->setText(o.link);
    // Only the bottom and left axes take a link formula, and apply tries a link only for those, so
    // the box is disabled for the other two.
    m_c.link->setEnabled(m_axis == PL_AXIS_BOTTOM || m_axis == PL_AXIS_LEFT);
    // The last trial's result and the picker flags belong to what was shown before. Clearing the
    // flags keeps the colours just loaded from counting as user picks.
    m_c.linkResult->clear();
    m_pickers.clear();
}

AxisOptions AxisOptionsPage::values() const {
    AxisOptions o;
    o.showAxis = m_c.showAxis->isChecked();
    o.title = m_c.title->text();
    o.showTitle = m_c.showTitle->isChecked();
    o.titleColor = m_c.titleColor->color();
    o.axisColor = m_c.axisColor->color();
    o.thickness = m_c.thickness->value();
    o.labelColor = m_c.labelColor->color();
    o.showLabels = m_c.showLabels->isChecked();
    o.majorColor = m_c.majorColor->color();
    o.majorDivisions = m_c.majorDivisions->value();
    o.majorGrid = m_c.majorGrid->isChecked();
    o.majorTicks = m_c.majorTicks->isChecked();
    o.minorColor = m_c.minorColor->color();
    o.minorDivisions = m_c.minorDivisions->value();
    o.minorGrid = m_c.minorGrid->isChecked();
    o.minorTicks = m_c.minorTicks->isChecked();
    o.link = m_c.link->text();
    return o;
}

// Writes the page into the current axis and, for bottom and left, tries the link formula. It then
// repaints and clears the picker flags and the changed mark. It always returns true.
bool AxisOptionsPage::apply() {
    const AxisOptions o = values();
    applyAxisOptions(plot(), m_axis, o, m_pickers.read());
    if (m_axis == PL_AXIS_BOTTOM || m_axis == PL_AXIS_LEFT) {
        // Without a document, busy binds to a local so that tryLinkFormula still gets a counter;
        // whatever it writes there is dropped on return.
        int idle = 0;
        int& busy = m_context.doc != nullptr ? m_context.doc->busy : idle;
        // An empty dataViewRefreshing hook counts as not refreshing.
        const bool refreshing =
            m_context.host.dataViewRefreshing && m_context.host.dataViewRefreshing();
        const LinkTrial trial =
            tryLinkFormula(plot(), m_axis, o.link, busy, refreshing, m_context.host.evaluate);
        m_c.linkResult->setText(trial.result);
        // A trial may ask for the link box to be emptied; its result text stays in the label.
        if (trial.clearEdit) m_c.link->clear();
    }
    graphChanged();
    m_pickers.clear();
    setChanged(false);
    return true;
}

// Writes the values to every axis directly rather than through apply(), so no link trial runs and
// setChanged(false) is not called here.
void AxisOptionsPage::applyToAll() {
    applyAxisOptionsToAll(plot(), values(), m_pickers.read());
    graphChanged();
    // The page shows what its axis now holds; its title and link stay as typed.
    const QString title = m_c.title->text();
    const QString link = m_c.link->text();
    reloadKeepingChanged();
    m_c.title->setText(title);
    m_c.link->setText(link);
}

// ---------------------------------------------------------------------------
