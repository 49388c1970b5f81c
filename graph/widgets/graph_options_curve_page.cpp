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
    // Row 1 fills all four columns under the Style, Width / Size, Color and Connection headings;
    // the symbol and drop-line rows pass three widgets, so their Connection cell stays empty.
    addLabelledRow(styles, 1, tr("L&ine:"), {c.lineStyle, c.lineWidth, c.lineColor, c.connection});
    addLabelledRow(styles, 2, tr("&Symbol:"), {c.symbol, c.symbolSize, c.symbolColor});
    addLabelledRow(styles, 3, tr("Drop lines to &X axis:"), {c.xDropStyle, c.xDropWidth, c.xDropColor});
    addLabelledRow(styles, 4, tr("Drop lines to &Y axis:"), {c.yDropStyle, c.yDropWidth, c.yDropColor});
    layout->addLayout(styles);
    addButtonRow(layout, c.applyToAll);

    // The colour pickers are left out of this list; they appear in m_pickers below instead, as do
    // the style, connection and symbol lists.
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
    // QComboBox::activated fires only on a user choice, so the setCurrentIndex call in
    // loadControls does not loop back into selectCurve.
    connect(c.curve, &QComboBox::activated, this, [this](int index) { selectCurve(index); });
    connect(c.font, &QPushButton::clicked, this,
            [this] { chooseFont(pl_font_kind::legend, m_curve); });
    connect(c.applyToAll, &QPushButton::clicked, this, &CurveOptionsPage::applyToAll);
    // Each listed picker is paired with the CurveOptionsChanged member it stands for; apply and
    // applyToAll pass m_pickers.read() on with the values, and loadControls clears it. The line
    // width, symbol size and drop widths have no entry here.
    m_pickers = {{c.lineStyle, &CurveOptionsChanged::lineStyle},
                 {c.lineColor, &CurveOptionsChanged::lineColor},
                 {c.connection, &CurveOptionsChanged::connection},
                 {c.symbol, &CurveOptionsChanged::symbol},
                 {c.symbolColor, &CurveOptionsChanged::symbolColor},
                 {c.xDropStyle, &CurveOptionsChanged::xDropStyle},
                 {c.xDropColor, &CurveOptionsChanged::xDropColor},
                 {c.yDropStyle, &CurveOptionsChanged::yDropStyle},
                 {c.yDropColor, &CurveOptionsChanged::yDropColor}};

    // m_curve has to be set before load(), because loadControls reads it to clamp the index and to
    // select the curve.
    m_curve = curve;
    load();
}

void CurveOptionsPage::selectCurve(int curve) {
    m_curve = curve;
    // loadControls clamps the index again, so an index that has gone out of range since the list
    // was filled falls back to 0.
    reloadKeepingChanged();
}

void CurveOptionsPage::loadControls() {
    const int count = graphCurveCount(plot());
    // A negative or too-large index becomes 0. For example, with 3 curves and m_curve 5 the first
    // curve is shown, and with no curves m_curve is 0 over an empty list.
    if (m_curve < 0 || m_curve >= count) m_curve = 0;
    m_c.curve->clear();
    // The list shows 1-based numbers: index 0 reads "1".
    for (int i = 0; i < count; ++i) m_c.curve->addItem(QString::number(i + 1));
    CurveOptions o;
    const bool any = loadCurveOptions(plot(), m_curve, o);
    // findChildren searches recursively, so labels and every control are switched together; only
    // the default button is left as it is.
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
        // The samples are recoloured here directly from the loaded colours rather than through the
        // colorChosen connections made in the constructor.
        m_c.lineStyle->setSampleColor(o.lineColor);
        m_c.connection->setSampleColor(o.lineColor);
        m_c.symbol->setSampleColor(o.symbolColor);
        m_c.xDropStyle->setSampleColor(o.xDropColor);
        m_c.yDropStyle->setSampleColor(o.yDropColor);
    } else {
        // With no curve, only the legend text is cleared; the other controls keep their last
        // values but stay disabled.
        m_c.legend->clear();
    }
    // Cleared after the controls are set, so the record starts empty for the curve just loaded.
    m_pickers.clear();
}

// Gathers the page into a CurveOptions. The symbol and connection getters fall back to 0 and 1
// when no entry is chosen, and a style list with no selection gives PL_STYLE_NONE.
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

bool CurveOptionsPage::apply() {
    // The legend font is rebuilt for this curve only when applyCurveOptions reports that it
    // applied; the picker record and the changed flag are reset either way, and the page never
    // refuses (always true).
    if (applyCurveOptions(plot(), m_curve, values(), m_pickers.read())) {
        pl_font_rebuild(m_context.graph, pl_font_kind::legend, m_curve);
        graphChanged();
    }
    m_pickers.clear();
    setChanged(false);
    return true;
}

void CurveOptionsPage::applyToAll() {
    // The returned count is taken as the number of curves changed, so legend fonts 0 to count - 1
    // are rebuilt; e.g. 3 rebuilds fonts 0, 1 and 2. The picker record and changed flag are left
    // as they are.
    const int count = applyCurveOptionsToAll(plot(), values(), m_pickers.read());
    if (count == 0) return;
    for (int i = 0; i < count; ++i) pl_font_rebuild(m_context.graph, pl_font_kind::legend, i);
    graphChanged();
}

// ---------------------------------------------------------------------------
