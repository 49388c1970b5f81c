// Graph options: the Scale page.
#include "graph/widgets/graph_options_sheet.h"

#include <QCheckBox>
#include <QComboBox>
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
// ScaleOptionsPage

ScaleOptionsPage::ScaleOptionsPage(PlotoptContext& context, int axis, QWidget* parent)
    : GraphOptionsPageWidget(context, parent) {
    Controls& c = m_c;
    // axisButtons fills c.axis, which the loop below and loadControls index 0 to 3.
    QGroupBox* axes = axisButtons(c.axis, tr("Axis"));
    c.from = new RealEdit(this);
    c.to = new RealEdit(this);
    for (QLineEdit* e : {c.from, c.to}) e->setMaxLength(kScaleTextLength);
    c.autoScale = new QPushButton(tr("&AutoScale"), this);
    c.linear = new QRadioButton(tr("L&inear"), this);
    c.log = new QRadioButton(tr("Lo&g"), this);
    c.absolute = new QCheckBox(tr("Absolute &Value"), this);
    c.format = new QComboBox(this);
    // The item order has to match LabelFormatKind: index 0 is cast to decimal and index 1 to
    // scientific, both when loading and when applying.
    c.format->addItem(tr("Decimal 1000"));
    c.format->addItem(tr("Scientific 1E3"));
    c.pre = new RealEdit(this);
    c.suf = new RealEdit(this);
    for (QLineEdit* e : {c.pre, c.suf}) {
        // Pre and Suf hold at most two characters each.
        e->setMaxLength(2);
        e->setMaximumWidth(48);
    }
    c.roundLimits = new QCheckBox(tr("&Round limits to the tick step"), this);
    c.roundLimits->setToolTip(
        tr("Auto scale widens the ranges of all linear axes to round tick steps"));
    c.problem = new QLabel(this);
    c.problem->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(axes);
    auto* grid = new QGridLayout;
    grid->addWidget(buddyLabel(tr("&From:"), c.from), 0, 0);
    grid->addWidget(c.from, 0, 1);
    grid->addWidget(buddyLabel(tr("T&o:"), c.to), 0, 2);
    grid->addWidget(c.to, 0, 3);
    grid->addWidget(c.autoScale, 0, 4);
    auto* scale = new QGroupBox(tr("Scale"));
    auto* scaleRow = new QHBoxLayout(scale);
    scaleRow->addWidget(c.linear);
    scaleRow->addWidget(c.log);
    grid->addWidget(scale, 1, 0, 1, 3);
    grid->addWidget(c.absolute, 1, 3, 1, 2);
    grid->addWidget(buddyLabel(tr("For&mat:"), c.format), 2, 0);
    grid->addWidget(c.format, 2, 1);
    grid->addWidget(buddyLabel(tr("&Pre:"), c.pre), 2, 2);
    grid->addWidget(c.pre, 2, 3);
    grid->addWidget(buddyLabel(tr("&Suf:"), c.suf), 3, 2);
    grid->addWidget(c.suf, 3, 3);
    grid->addWidget(c.roundLimits, 4, 0, 1, 5);
    layout->addLayout(grid);
    layout->addWidget(c.problem);
    addButtonRow(layout);

    connectEdits(
        {c.from, c.to, c.linear, c.log, c.absolute, c.format, c.pre, c.suf, c.roundLimits});
    for (int i = 0; i < 4; ++i)
        connect(c.axis[i], &QRadioButton::clicked, this, [this, i] { selectAxis(i); });
    connect(c.autoScale, &QPushButton::clicked, this, &ScaleOptionsPage::autoScale);
    // An axis outside 0 to 3 falls back to 0.
    m_axis = axis >= 0 && axis < 4 ? axis : 0;
    load();
}

void ScaleOptionsPage::selectAxis(int axis) {
    if (axis < 0 || axis >= 4) return;
    m_axis = axis;
    reloadKeepingChanged();
}

void ScaleOptionsPage::loadControls() {
    // The loaded record is kept so apply carries over fields the page does not edit.
    loadScaleOptions(plot(), m_axis, m_loaded);
    m_c.axis[m_axis]->setChecked(true);
    m_c.from->setText(m_loaded.from.text);
    m_c.to->setText(m_loaded.to.text);
    (m_loaded.log ? m_c.log : m_c.linear)->setChecked(true);
    m_c.absolute->setChecked(m_loaded.absolute);
    m_c.format->setCurrentIndex(static_cast<int>(m_loaded.format));
    m_c.pre->setText(m_loaded.pre);
    m_c.suf->setText(m_loaded.suf);
    m_c.roundLimits->setChecked(m_loaded.roundLimits);
    // Any earlier refusal message goes away when the page is reloaded.
    m_c.problem->clear();
}

bool ScaleOptionsPage::apply() {
    ScaleOptions o = m_loaded;
    o.from.text = m_c.from->text();
    o.to.text = m_c.to->text();
    o.log = m_c.log->isChecked();
    o.absolute = m_c.absolute->isChecked();
    o.format = static_cast<LabelFormatKind>(m_c.format->currentIndex());
    o.pre = m_c.pre->text();
    o.suf = m_c.suf->text();
    o.roundLimits = m_c.roundLimits->isChecked();
    // From is checked before To, and the first box that fails is handed to refuseNotANumber.
    for (const auto& [box, field] : {std::pair{m_c.from, &o.from}, std::pair{m_c.to, &o.to}}) {
        if (!field->isNumber(kScaleTextLength)) {
            refuseNotANumber(box);
            return false;
        }
    }
    // a is a reference into the plot, so the values copied beforehand let the failure branch see
    // whether applyScaleOptions moved the range or rounding anyway.
    const pl_axis& a = plot().axes[m_axis];
    const double min = a.min;
    const double max = a.max;
    const uint8_t round = plot().round_limits;
    const bool applied = applyScaleOptions(plot(), m_axis, o);
    if (!applied) {
        // The range is written even so; the page stays unapplied.
        if (a.min != min || a.max != max || plot().round_limits != round) graphChanged();
        m_c.problem->setText(tr("Pre and Suf take 0 to 9 digits, and a format must be chosen."));
        return false;
    }
    graphChanged();
    // Reloading shows the values as the plot now holds them and clears the problem text.
    load();
    return true;
}

void ScaleOptionsPage::autoScale() {
    pl_graph* graph = m_context.graph;
    // The button scales as the box says now.
    graph->image.round_limits = m_c.roundLimits->isChecked() ? 1 : 0;
    graph->image.invalid = 0;
    // image.invalid is set to 0 both before and after the call.
    pl_auto_scale(graph);
    graph->image.invalid = 0;
    graphChanged();
    // The new range of the selected axis replaces the one shown.
    ScaleOptions now;
    loadScaleOptions(plot(), m_axis, now);
    const bool wasLoading = m_loading;
    m_loading = true;
    // Only From and To are refreshed; the other controls and the changed flag stay as they are,
    // and m_loading is raised while the text is set, then restored to its earlier value.
    m_loaded.from = now.from;
    m_loaded.to = now.to;
    m_c.from->setText(now.from.text);
    m_c.to->setText(now.to.text);
    m_loading = wasLoading;
}

// ---------------------------------------------------------------------------
