// Graph options: the General page.
#include "graph/widgets/graph_options_sheet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/document.h"
#include "graph/widgets/graph_options_pickers.h"
#include "graph/widgets/graph_view.h"
#include "libplot/pl_axis.h"
#include "platform/widgets/edit_boxes.h"

// ---------------------------------------------------------------------------
// GeneralOptionsPage

GeneralOptionsPage::GeneralOptionsPage(PlotoptContext& context, QWidget* parent)
    : GraphOptionsPageWidget(context, parent) {
    Controls& c = m_c;
    c.title = new QLineEdit(this);
    c.title->setMaxLength(kPlotTitleMaxLength);
    c.titleColor = colorPicker();
    c.font = new QPushButton(tr("&Font..."), this);
    c.showTitle = new QCheckBox(tr("Show &Title"), this);
    c.areaColor = colorPicker();
    c.frameColor = colorPicker();
    c.maxPoints = new QLineEdit(this);
    // At most four digits, and the validator's "[0-9]*" also lets the box be empty; the 32 to 1024
    // range in the label is not enforced by these controls but left to checkNumberBox and
    // applyGeneralOptions.
    c.maxPoints->setMaxLength(4);
    c.maxPoints->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), c.maxPoints));
    c.maxPoints->setMaximumWidth(64);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QGroupBox(tr("Title"));
    auto* titleGrid = new QGridLayout(title);
    titleGrid->addWidget(buddyLabel(tr("Te&xt:"), c.title), 0, 0);
    // The title spans columns 1 to 3 so it lines up with the colour, font and show-title widgets
    // of row 1.
    titleGrid->addWidget(c.title, 0, 1, 1, 3);
    addLabelledRow(titleGrid, 1, tr("Font &Color:"), {c.titleColor, c.font, c.showTitle});
    layout->addWidget(title);
    auto* colors = new QGroupBox(tr("Graph background colors"));
    auto* colorGrid = new QGridLayout(colors);
    colorGrid->addWidget(buddyLabel(tr("&Plot area:"), c.areaColor), 0, 0);
    colorGrid->addWidget(c.areaColor, 0, 1);
    colorGrid->addWidget(buddyLabel(tr("Fra&me:"), c.frameColor), 0, 2);
    colorGrid->addWidget(c.frameColor, 0, 3);
    layout->addWidget(colors);
    auto* points = new QHBoxLayout;
    auto* pointsLabel =
        buddyLabel(tr("Maximum points per curve that display in the graph (between 32 and 1024)"),
                   c.maxPoints);
    pointsLabel->setWordWrap(true);
    points->addWidget(pointsLabel, 1);
    points->addWidget(c.maxPoints);
    layout->addLayout(points);
    addButtonRow(layout);

    // The three colour pickers are not connected here; their changes are recorded through
    // m_pickers.
    connectEdits({c.title, c.showTitle, c.maxPoints});
    // The title font is a single one, so its index is always 0.
    connect(c.font, &QPushButton::clicked, this, [this] { chooseFont(pl_font_kind::title, 0); });
    m_pickers = {{c.titleColor, &GeneralChanged::titleColor},
                 {c.areaColor, &GeneralChanged::areaColor},
                 {c.frameColor, &GeneralChanged::frameColor}};
    load();
}

void GeneralOptionsPage::loadControls() {
    GeneralOptions o;
    loadGeneralOptions(plot(), o);
    m_c.title->setText(o.title);
    m_c.titleColor->setColor(o.titleColor);
    m_c.showTitle->setChecked(o.showTitle);
    m_c.areaColor->setColor(o.areaColor);
    m_c.frameColor->setColor(o.frameColor);
    // The maximum is kept as text in GeneralOptions and written back into the box as it is.
    m_c.maxPoints->setText(o.maxPoints);
    // Cleared after loading, so the record only covers what happens from here on.
    m_pickers.clear();
}

bool GeneralOptionsPage::apply() {
    // A box that fails the number check keeps the page open (false) before anything is written.
    if (!checkNumberBox(m_c.maxPoints)) return false;
    GeneralOptions o;
    o.title = m_c.title->text();
    o.titleColor = m_c.titleColor->color();
    o.showTitle = m_c.showTitle->isChecked();
    o.areaColor = m_c.areaColor->color();
    o.frameColor = m_c.frameColor->color();
    o.maxPoints = m_c.maxPoints->text();
    // The result of applyGeneralOptions is not looked at; graphChanged and the reload below happen
    // in every case that passes the number check.
    applyGeneralOptions(plot(), o, m_pickers.read());
    graphChanged();
    load();  // shows the corrected maximum
    return true;
}
