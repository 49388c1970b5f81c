// Graph options: the Curve page.
#include "graph/widgets/graph_options_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/document.h"
#include "graph/widgets/graph_options_pickers.h"
#include "graph/widgets/graph_view.h"
#include "libplot/pl_axis.h"
#include "platform/widgets/edit_boxes.h"

// ---------------------------------------------------------------------------
// CurveOptionsPage

CurveOptionsPage::CurveOptionsPage(PlotoptContext& context, int curve, QWidget* parent)
    : GraphOptionsPageWidget(context, parent) {
    Controls& c = m_c;
    c.curve = new QComboBox(this);
    c.legend = new QLineEdit(this);
    c.legend->setReadOnly(true);
    c.legend->setMaxLength(60);
    c.showLegend = new QCheckBox(tr("Show &Legend:"), this);
    c.font = new QPushButton(tr("&Font..."), this);
    c.lineStyle = new LineStyleComboBox(this);
    c.lineWidth = new LineWidthComboBox(this);
    c.lineColor = colorPicker();
    c.connection = new ConnectionComboBox(this);
    c.symbol = new SymbolComboBox(this);
    c.symbolSize = new SymbolSizeComboBox(this);
    c.symbolColor = colorPicker();
    c.xDropStyle = new LineStyleComboBox(this);
    c.xDropWidth = new LineWidthComboBox(this);
    c.xDropColor = colorPicker();
    c.yDropStyle = new LineStyleComboBox(this);
    c.yDropWidth = new LineWidthComboBox(this);
    c.yDropColor = colorPicker();
    c.applyToAll = new QPushButton(tr("Apply To &All Curves"), this);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(buddyLabel(tr("&Curve:"), c.curve), 0, 0);
    top->addWidget(c.curve, 0, 1);
    top->addWidget(c.showLegend, 1, 0);
    top->addWidget(c.legend, 1, 1);
    top->addWidget(c.font, 1, 2);
    layout->addLayout(top);

    auto* styles = new QGridLayout;
    styles->addWidget(new QLabel(tr("Style")), 0, 1);
    styles->addWidget(new QLabel(tr("Width / Size")), 0, 2);
    styles->addWidget(new QLabel(tr("Color")), 0, 3);
    styles->addWidget(new QLabel(tr("Connection")), 0, 4);
    styles->addWidget(buddyLabel(tr("L&ine:"), c.lineStyle), 1, 0);
    styles->addWidget(c.lineStyle, 1, 1);
    styles->addWidget(c.lineWidth, 1, 2);
    styles->addWidget(c.lineColor, 1, 3);
    styles->addWidget(c.connection, 1, 4);
    styles->addWidget(buddyLabel(tr("&Symbol:"), c.symbol), 2, 0);
    styles->addWidget(c.symbol, 2, 1);
    styles->addWidget(c.symbolSize, 2, 2);
    styles->addWidget(c.symbolColor, 2, 3);
    styles->addWidget(buddyLabel(tr("Drop lines to &X axis:"), c.xDropStyle), 3, 0);
    styles->addWidget(c.xDropStyle, 3, 1);
    styles->addWidget(c.xDropWidth, 3, 2);
    styles->addWidget(c.xDropColor, 3, 3);
    styles->addWidget(buddyLabel(tr("Drop lines to &Y axis:"), c.yDropStyle), 4, 0);
    styles->addWidget(c.yDropStyle, 4, 1);
    styles->addWidget(c.yDropWidth, 4, 2);
    styles->addWidget(c.yDropColor, 4, 3);
    layout->addLayout(styles);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaultButton());
    buttons->addStretch();
    buttons->addWidget(c.applyToAll);
    layout->addLayout(buttons);
    layout->addStretch();

    connectEdits({c.showLegend, c.lineStyle, c.lineWidth, c.connection, c.symbol, c.symbolSize,
                  c.xDropStyle, c.xDropWidth, c.yDropStyle, c.yDropWidth});
    // The samples take the colour chosen for their item.
    connect(c.lineColor, &ColorComboBox::colorChosen, this, [this](pl_rgb color) {
        m_c.lineStyle->setSampleColor(color);
        m_c.connection->setSampleColor(color);
    });
    connect(c.symbolColor, &ColorComboBox::colorChosen, c.symbol, &SymbolComboBox::setSampleColor);
    connect(c.xDropColor, &ColorComboBox::colorChosen, c.xDropStyle,
            &LineStyleComboBox::setSampleColor);
    connect(c.yDropColor, &ColorComboBox::colorChosen, c.yDropStyle,
            &LineStyleComboBox::setSampleColor);
    connect(c.curve, &QComboBox::activated, this, [this](int index) { selectCurve(index); });
    connect(c.font, &QPushButton::clicked, this,
            [this] { chooseFont(pl_font_kind::legend, m_curve); });
    connect(c.applyToAll, &QPushButton::clicked, this, &CurveOptionsPage::applyToAll);

    m_curve = curve;
    load();
}

void CurveOptionsPage::selectCurve(int curve) {
    m_curve = curve;
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void CurveOptionsPage::load() {
    m_loading = true;
    const int count = graphCurveCount(plot());
    if (m_curve < 0 || m_curve >= count) m_curve = 0;
    m_c.curve->clear();
    for (int i = 0; i < count; ++i) m_c.curve->addItem(QString::number(i + 1));
    CurveOptions o;
    const bool any = loadCurveOptions(plot(), m_curve, o);
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w != defaultButton()) w->setEnabled(any);
    }
    if (any) {
        m_c.curve->setCurrentIndex(m_curve);
        m_c.legend->setText(o.legend);
        m_c.showLegend->setChecked(o.showLegend);
        m_c.lineStyle->setStyle(o.lineStyle);
        m_c.lineWidth->setWidth(o.lineWidth);
        m_c.lineColor->setColor(o.lineColor);
        m_c.connection->setConnection(o.connection);
        m_c.symbol->setSymbol(o.symbol);
        m_c.symbolSize->setSize(o.symbolSize);
        m_c.symbolColor->setColor(o.symbolColor);
        m_c.xDropStyle->setStyle(o.xDropStyle);
        m_c.xDropWidth->setWidth(o.xDropWidth);
        m_c.xDropColor->setColor(o.xDropColor);
        m_c.yDropStyle->setStyle(o.yDropStyle);
        m_c.yDropWidth->setWidth(o.yDropWidth);
        m_c.yDropColor->setColor(o.yDropColor);
        m_c.lineStyle->setSampleColor(o.lineColor);
        m_c.connection->setSampleColor(o.lineColor);
        m_c.symbol->setSampleColor(o.symbolColor);
        m_c.xDropStyle->setSampleColor(o.xDropColor);
        m_c.yDropStyle->setSampleColor(o.yDropColor);
    } else {
        m_c.legend->clear();
    }
    clearPickerFlags();
    m_loading = false;
    setChanged(false);
}

CurveOptions CurveOptionsPage::values() const {
    CurveOptions o;
    o.legend = m_c.legend->text();
    o.showLegend = m_c.showLegend->isChecked();
    o.lineStyle = m_c.lineStyle->currentIndex() < 0 ? PL_STYLE_NONE : m_c.lineStyle->style();
    o.lineWidth = m_c.lineWidth->width();
    o.lineColor = m_c.lineColor->color();
    o.connection = m_c.connection->connection();
    o.symbol = m_c.symbol->symbol();
    o.symbolSize = m_c.symbolSize->size();
    o.symbolColor = m_c.symbolColor->color();
    o.xDropStyle = m_c.xDropStyle->currentIndex() < 0 ? PL_STYLE_NONE : m_c.xDropStyle->style();
    o.xDropWidth = m_c.xDropWidth->width();
    o.xDropColor = m_c.xDropColor->color();
    o.yDropStyle = m_c.yDropStyle->currentIndex() < 0 ? PL_STYLE_NONE : m_c.yDropStyle->style();
    o.yDropWidth = m_c.yDropWidth->width();
    o.yDropColor = m_c.yDropColor->color();
    return o;
}

CurveOptionsChanged CurveOptionsPage::changedPickers() const {
    CurveOptionsChanged c;
    c.lineStyle = m_c.lineStyle->changed();
    c.lineColor = m_c.lineColor->changed();
    c.connection = m_c.connection->changed();
    c.symbol = m_c.symbol->changed();
    c.symbolColor = m_c.symbolColor->changed();
    c.xDropStyle = m_c.xDropStyle->changed();
    c.xDropColor = m_c.xDropColor->changed();
    c.yDropStyle = m_c.yDropStyle->changed();
    c.yDropColor = m_c.yDropColor->changed();
    return c;
}

void CurveOptionsPage::clearPickerFlags() {
    for (LineStyleComboBox* p : {m_c.lineStyle, m_c.xDropStyle, m_c.yDropStyle}) p->setChanged(false);
    for (ColorComboBox* p : {m_c.lineColor, m_c.symbolColor, m_c.xDropColor, m_c.yDropColor})
        p->setChanged(false);
    m_c.connection->setChanged(false);
    m_c.symbol->setChanged(false);
}

bool CurveOptionsPage::apply() {
    if (applyCurveOptions(plot(), m_curve, values(), changedPickers())) {
        pl_font_rebuild(m_context.graph, pl_font_kind::legend, m_curve);
        graphChanged();
    }
    clearPickerFlags();
    setChanged(false);
    return true;
}

void CurveOptionsPage::applyToAll() {
    const int count = applyCurveOptionsToAll(plot(), values(), changedPickers());
    if (count == 0) return;
    for (int i = 0; i < count; ++i) pl_font_rebuild(m_context.graph, pl_font_kind::legend, i);
    graphChanged();
}

// ---------------------------------------------------------------------------
