#include "graph/widgets/graph_options_sheet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/kovra_doc.h"
#include "graph/widgets/graph_options_pickers.h"
#include "graph/widgets/kovra_view_plot.h"
#include "libplot/pl_axis.h"
#include "platform/widgets/edit_boxes.h"

namespace {

QLabel* buddyLabel(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// The four axis radio buttons, by axis index, in the order Bottom, Left,
// Top, Right.
QGroupBox* axisButtons(QRadioButton* (&buttons)[4], const QString& title) {
    auto* box = new QGroupBox(title);
    auto* row = new QHBoxLayout(box);
    const char* names[4] = {"&Bottom", "&Left", "&Top", "&Right"};
    for (int i = 0; i < 4; ++i) {
        buttons[i] = new QRadioButton(QObject::tr(names[i]), box);
        row->addWidget(buttons[i]);
    }
    return box;
}

QSpinBox* spin(int low, int high) {
    auto* s = new QSpinBox;
    s->setRange(low, high);
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPlotoptPage

CPlotoptPage::CPlotoptPage(PlotoptContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    m_default = new QPushButton(tr("Set as &default"), this);
    m_default->setEnabled(static_cast<bool>(context.host.setAsDefault));
    connect(m_default, &QPushButton::clicked, this, [this] {
        if (m_context.host.setAsDefault) m_context.host.setAsDefault(*m_context.graph);
    });
}

void CPlotoptPage::setChanged(bool changed) {
    if (m_changed == changed) return;
    m_changed = changed;
    emit changedStateChanged();
}

void CPlotoptPage::edited() {
    if (!m_loading) setChanged(true);
}

void CPlotoptPage::graphChanged() {
    if (m_context.doc != nullptr) m_context.doc->SetModifiedFlag(true);
    if (m_context.repaint) m_context.repaint();
}

CComboBoxColor* CPlotoptPage::colorPicker() {
    auto* picker = new CComboBoxColor(this);
    picker->setChooser(m_context.host.chooseColor);
    connect(picker, &CComboBoxColor::colorChosen, this, [this] { edited(); });
    connect(picker, &QComboBox::highlighted, this, [this](int index) {
        if (m_context.host.showStatus) m_context.host.showStatus(ColorStatusText(index));
    });
    return picker;
}

void CPlotoptPage::chooseFont(pl_font_kind kind, int index) {
    pl_font* fields = pl_font_fields(plot(), kind, index);
    if (fields == nullptr) return;
    const QFont current = FontFromFields(*fields);
    std::optional<QFont> chosen;
    if (m_context.host.chooseFont) {
        chosen = m_context.host.chooseFont(current, this);
    } else {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current, this);
        if (ok) chosen = font;
    }
    if (!chosen) return;
    FontToFields(*chosen, *fields);
    pl_font_rebuild(m_context.graph, kind, index);
    graphChanged();
}

void CPlotoptPage::connectEdits(const QList<QWidget*>& controls) {
    for (QWidget* w : controls) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            connect(e, &QLineEdit::textEdited, this, [this] { edited(); });
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            connect(c, &QCheckBox::clicked, this, [this] { edited(); });
        } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
            connect(r, &QRadioButton::clicked, this, [this] { edited(); });
        } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
            connect(s, &QSpinBox::valueChanged, this, [this] { edited(); });
        } else if (auto* b = qobject_cast<QComboBox*>(w)) {
            connect(b, &QComboBox::activated, this, [this] { edited(); });
        }
    }
}

// ---------------------------------------------------------------------------
// CPlotoptCurve

CPlotoptCurve::CPlotoptCurve(PlotoptContext& context, int curve, QWidget* parent)
    : CPlotoptPage(context, parent) {
    Controls& c = m_c;
    c.curve = new QComboBox(this);
    c.legend = new QLineEdit(this);
    c.legend->setReadOnly(true);
    c.legend->setMaxLength(60);
    c.showLegend = new QCheckBox(tr("Show &Legend:"), this);
    c.font = new QPushButton(tr("&Font..."), this);
    c.lineStyle = new CComboBoxLine(this);
    c.lineWidth = new CComboBoxWidth(this);
    c.lineColor = colorPicker();
    c.connection = new CComboBoxConnect(this);
    c.symbol = new CComboBoxDot(this);
    c.symbolSize = new CComboBoxSymbolSize(this);
    c.symbolColor = colorPicker();
    c.xDropStyle = new CComboBoxLine(this);
    c.xDropWidth = new CComboBoxWidth(this);
    c.xDropColor = colorPicker();
    c.yDropStyle = new CComboBoxLine(this);
    c.yDropWidth = new CComboBoxWidth(this);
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
    connect(c.lineColor, &CComboBoxColor::colorChosen, this, [this](pl_rgb color) {
        m_c.lineStyle->setSampleColor(color);
        m_c.connection->setSampleColor(color);
    });
    connect(c.symbolColor, &CComboBoxColor::colorChosen, c.symbol, &CComboBoxDot::setSampleColor);
    connect(c.xDropColor, &CComboBoxColor::colorChosen, c.xDropStyle,
            &CComboBoxLine::setSampleColor);
    connect(c.yDropColor, &CComboBoxColor::colorChosen, c.yDropStyle,
            &CComboBoxLine::setSampleColor);
    connect(c.curve, &QComboBox::activated, this, [this](int index) { selectCurve(index); });
    connect(c.font, &QPushButton::clicked, this,
            [this] { chooseFont(pl_font_kind::legend, m_curve); });
    connect(c.applyToAll, &QPushButton::clicked, this, &CPlotoptCurve::applyToAll);

    m_curve = curve;
    load();
}

void CPlotoptCurve::selectCurve(int curve) {
    m_curve = curve;
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void CPlotoptCurve::load() {
    m_loading = true;
    const int count = GraphCurveCount(plot());
    if (m_curve < 0 || m_curve >= count) m_curve = 0;
    m_c.curve->clear();
    for (int i = 0; i < count; ++i) m_c.curve->addItem(QString::number(i + 1));
    CurveOptions o;
    const bool any = LoadCurveOptions(plot(), m_curve, o);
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

CurveOptions CPlotoptCurve::values() const {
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

CurveOptionsChanged CPlotoptCurve::changedPickers() const {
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

void CPlotoptCurve::clearPickerFlags() {
    for (CComboBoxLine* p : {m_c.lineStyle, m_c.xDropStyle, m_c.yDropStyle}) p->setChanged(false);
    for (CComboBoxColor* p : {m_c.lineColor, m_c.symbolColor, m_c.xDropColor, m_c.yDropColor})
        p->setChanged(false);
    m_c.connection->setChanged(false);
    m_c.symbol->setChanged(false);
}

bool CPlotoptCurve::apply() {
    if (ApplyCurveOptions(plot(), m_curve, values(), changedPickers())) {
        pl_font_rebuild(m_context.graph, pl_font_kind::legend, m_curve);
        graphChanged();
    }
    clearPickerFlags();
    setChanged(false);
    return true;
}

void CPlotoptCurve::applyToAll() {
    const int count = ApplyCurveOptionsToAll(plot(), values(), changedPickers());
    if (count == 0) return;
    for (int i = 0; i < count; ++i) pl_font_rebuild(m_context.graph, pl_font_kind::legend, i);
    graphChanged();
}

// ---------------------------------------------------------------------------
// CPlotoptAxis

CPlotoptAxis::CPlotoptAxis(PlotoptContext& context, int axis, QWidget* parent)
    : CPlotoptPage(context, parent) {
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
    grid->addWidget(buddyLabel(tr("Title color:"), c.titleColor), row, 0);
    grid->addWidget(c.titleColor, row, 1);
    grid->addWidget(c.titleFont, row, 2);
    ++row;
    grid->addWidget(buddyLabel(tr("Axis color:"), c.axisColor), row, 0);
    grid->addWidget(c.axisColor, row, 1);
    grid->addWidget(buddyLabel(tr("Thick&ness:"), c.thickness), row, 2);
    grid->addWidget(c.thickness, row, 3);
    ++row;
    grid->addWidget(buddyLabel(tr("Label color:"), c.labelColor), row, 0);
    grid->addWidget(c.labelColor, row, 1);
    grid->addWidget(c.labelFont, row, 2);
    grid->addWidget(c.showLabels, row, 3);
    ++row;
    grid->addWidget(buddyLabel(tr("&Major:"), c.majorColor), row, 0);
    grid->addWidget(c.majorColor, row, 1);
    grid->addWidget(c.majorDivisions, row, 2);
    grid->addWidget(c.majorGrid, row, 3);
    grid->addWidget(c.majorTicks, row, 4);
    ++row;
    grid->addWidget(buddyLabel(tr("Mi&nor:"), c.minorColor), row, 0);
    grid->addWidget(c.minorColor, row, 1);
    grid->addWidget(c.minorDivisions, row, 2);
    grid->addWidget(c.minorGrid, row, 3);
    grid->addWidget(c.minorTicks, row, 4);
    ++row;
    grid->addWidget(buddyLabel(tr("Lin&k:"), c.link), row, 0);
    grid->addWidget(c.link, row, 1, 1, 2);
    grid->addWidget(c.linkResult, row, 3, 1, 2);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaultButton());
    buttons->addStretch();
    buttons->addWidget(c.applyToAll);
    layout->addLayout(buttons);
    layout->addStretch();

    connectEdits({c.showAxis, c.title, c.showTitle, c.thickness, c.showLabels, c.majorDivisions,
                  c.majorGrid, c.majorTicks, c.minorDivisions, c.minorGrid, c.minorTicks, c.link});
    for (int i = 0; i < 4; ++i)
        connect(c.axis[i], &QRadioButton::clicked, this, [this, i] { selectAxis(i); });
    connect(c.titleFont, &QPushButton::clicked, this,
            [this] { chooseFont(pl_font_kind::axis_title, m_axis); });
    connect(c.labelFont, &QPushButton::clicked, this,
            [this] { chooseFont(pl_font_kind::tick_label, m_axis); });
    connect(c.applyToAll, &QPushButton::clicked, this, &CPlotoptAxis::applyToAll);

    m_axis = axis >= 0 && axis < 4 ? axis : 0;
    load();
}

void CPlotoptAxis::selectAxis(int axis) {
    if (axis < 0 || axis >= 4) return;
    m_axis = axis;
    // Another axis shows its own values; nothing is applied on the way.
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void CPlotoptAxis::load() {
    m_loading = true;
    AxisOptions o;
    LoadAxisOptions(plot(), m_axis, o);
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
    m_c.link->setEnabled(m_axis == PL_AXIS_BOTTOM || m_axis == PL_AXIS_LEFT);
    m_c.linkResult->clear();
    clearPickerFlags();
    m_loading = false;
    setChanged(false);
}

AxisOptions CPlotoptAxis::values() const {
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

AxisOptionsChanged CPlotoptAxis::changedPickers() const {
    AxisOptionsChanged c;
    c.titleColor = m_c.titleColor->changed();
    c.axisColor = m_c.axisColor->changed();
    c.labelColor = m_c.labelColor->changed();
    c.majorColor = m_c.majorColor->changed();
    c.minorColor = m_c.minorColor->changed();
    return c;
}

void CPlotoptAxis::clearPickerFlags() {
    for (CComboBoxColor* p :
         {m_c.titleColor, m_c.axisColor, m_c.labelColor, m_c.majorColor, m_c.minorColor})
        p->setChanged(false);
}

bool CPlotoptAxis::apply() {
    const AxisOptions o = values();
    ApplyAxisOptions(plot(), m_axis, o, changedPickers());
    if (m_axis == PL_AXIS_BOTTOM || m_axis == PL_AXIS_LEFT) {
        int idle = 0;
        int& busy = m_context.doc != nullptr ? m_context.doc->busy : idle;
        const bool refreshing =
            m_context.host.dataViewRefreshing && m_context.host.dataViewRefreshing();
        const LinkTrial trial =
            TryLinkFormula(plot(), m_axis, o.link, busy, refreshing, m_context.host.evaluate);
        m_c.linkResult->setText(trial.result);
        if (trial.clearEdit) m_c.link->clear();
    }
    graphChanged();
    clearPickerFlags();
    setChanged(false);
    return true;
}

void CPlotoptAxis::applyToAll() {
    ApplyAxisOptionsToAll(plot(), values(), changedPickers());
    graphChanged();
    // The page shows what its axis now holds; its title and link stay as typed.
    const QString title = m_c.title->text();
    const QString link = m_c.link->text();
    const bool wasChanged = isChanged();
    load();
    m_c.title->setText(title);
    m_c.link->setText(link);
    setChanged(wasChanged);
}

// ---------------------------------------------------------------------------
// CPlotoptLine

CPlotoptLine::CPlotoptLine(PlotoptContext& context, QWidget* parent)
    : CPlotoptPage(context, parent) {
    Controls& c = m_c;
    c.horizontal = new QRadioButton(tr("&Horizontal"), this);
    c.vertical = new QRadioButton(tr("&Vertical"), this);
    c.line = new QComboBox(this);
    c.add = new QPushButton(tr("A&dd"), this);
    c.remove = new QPushButton(tr("&Remove"), this);
    c.style = new CComboBoxLine(this);
    c.width = new CComboBoxWidth(this);
    c.color = colorPicker();
    c.position = new CEditReal(this);
    c.min = new CEditReal(this);
    c.max = new CEditReal(this);
    for (QLineEdit* e : {c.position, c.min, c.max}) e->setMaxLength(kRefLineTextLength);
    c.applyToAll = new QPushButton(tr("Apply To &All Lines"), this);

    auto* layout = new QVBoxLayout(this);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(c.horizontal);
    kinds->addWidget(c.vertical);
    kinds->addStretch();
    layout->addLayout(kinds);
    auto* grid = new QGridLayout;
    grid->addWidget(buddyLabel(tr("Line &#"), c.line), 0, 0);
    grid->addWidget(c.line, 0, 1);
    grid->addWidget(c.add, 0, 2);
    grid->addWidget(c.remove, 0, 3);
    grid->addWidget(buddyLabel(tr("&Style:"), c.style), 1, 0);
    grid->addWidget(c.style, 1, 1);
    grid->addWidget(c.width, 1, 2);
    grid->addWidget(c.color, 1, 3);
    grid->addWidget(buddyLabel(tr("&Position:"), c.position), 2, 0);
    grid->addWidget(c.position, 2, 1);
    grid->addWidget(buddyLabel(tr("M&in.:"), c.min), 3, 0);
    grid->addWidget(c.min, 3, 1);
    grid->addWidget(buddyLabel(tr("Ma&x.:"), c.max), 3, 2);
    grid->addWidget(c.max, 3, 3);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaultButton());
    buttons->addStretch();
    buttons->addWidget(c.applyToAll);
    layout->addLayout(buttons);
    layout->addStretch();

    connectEdits({c.style, c.width, c.position, c.min, c.max});
    connect(c.color, &CComboBoxColor::colorChosen, c.style, &CComboBoxLine::setSampleColor);
    connect(c.horizontal, &QRadioButton::clicked, this,
            [this] { selectKind(RefLineKind::Horizontal); });
    connect(c.vertical, &QRadioButton::clicked, this,
            [this] { selectKind(RefLineKind::Vertical); });
    connect(c.line, &QComboBox::activated, this, [this](int index) { selectLine(index); });
    connect(c.add, &QPushButton::clicked, this, &CPlotoptLine::add);
    connect(c.remove, &QPushButton::clicked, this, &CPlotoptLine::removeLast);
    connect(c.applyToAll, &QPushButton::clicked, this, &CPlotoptLine::applyToAll);
    load();
}

void CPlotoptLine::selectKind(RefLineKind kind) {
    m_kind = kind;
    m_line = 0;
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void CPlotoptLine::selectLine(int line) {
    m_line = line;
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void CPlotoptLine::load() {
    m_loading = true;
    (m_kind == RefLineKind::Horizontal ? m_c.horizontal : m_c.vertical)->setChecked(true);
    const int count = RefLineCount(plot(), m_kind);
    if (m_line >= count) m_line = count - 1;
    if (m_line < 0) m_line = 0;
    m_c.line->clear();
    for (int i = 0; i < count; ++i) m_c.line->addItem(QString::number(i + 1));
    m_c.line->setCurrentIndex(count > 0 ? m_line : -1);
    loadLine();
    m_c.remove->setEnabled(count > 0);
    m_c.add->setEnabled(count < PL_MAX_ITEMS);
    m_c.applyToAll->setEnabled(count > 0);
    m_loading = false;
    setChanged(false);
}

void CPlotoptLine::loadLine() {
    LoadRefLineOptions(plot(), m_kind, m_line, m_loaded);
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
    m_c.style->setChanged(false);
    m_c.color->setChanged(false);
}

RefLineOptions CPlotoptLine::values() const {
    RefLineOptions o = m_loaded;
    o.style = m_c.style->style();
    o.width = m_c.width->width();
    o.color = m_c.color->color();
    o.position.text = m_c.position->text();
    o.min.text = m_c.min->text();
    o.max.text = m_c.max->text();
    return o;
}

RefLineChanged CPlotoptLine::changedPickers() const {
    return {m_c.style->changed(), m_c.color->changed()};
}

bool CPlotoptLine::numbersValid(const RefLineOptions& o) const {
    const std::pair<QLineEdit*, const NumberField*> fields[] = {
        {m_c.position, &o.position}, {m_c.min, &o.min}, {m_c.max, &o.max}};
    for (const auto& [box, field] : fields) {
        if (!field->isNumber(kRefLineTextLength)) {
            RefuseNotANumber(box);
            return false;
        }
    }
    return true;
}

bool CPlotoptLine::apply() {
    const RefLineOptions o = values();
    if (!numbersValid(o)) return false;
    if (ApplyRefLineOptions(plot(), m_kind, m_line, o, changedPickers())) graphChanged();
    const bool wasLoading = m_loading;
    m_loading = true;
    loadLine();
    m_loading = wasLoading;
    setChanged(false);
    return true;
}

void CPlotoptLine::add() {
    // A new line takes the page's values as they stand.
    const RefLineOptions o = values();
    if (!numbersValid(o)) return;
    const int index = AddRefLine(plot(), m_kind, o);
    if (index < 0) return;
    graphChanged();
    m_line = index;
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void CPlotoptLine::removeLast() {
    if (!RemoveLastRefLine(plot(), m_kind)) return;
    graphChanged();
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void CPlotoptLine::applyToAll() {
    if (ApplyRefLineStyleToAll(plot(), m_kind, values(), changedPickers()) > 0) graphChanged();
}

// ---------------------------------------------------------------------------
// CPlotoptScale

CPlotoptScale::CPlotoptScale(PlotoptContext& context, int axis, QWidget* parent)
    : CPlotoptPage(context, parent) {
    Controls& c = m_c;
    QGroupBox* axes = axisButtons(c.axis, tr("Axis"));
    c.from = new CEditReal(this);
    c.to = new CEditReal(this);
    for (QLineEdit* e : {c.from, c.to}) e->setMaxLength(kScaleTextLength);
    c.autoScale = new QPushButton(tr("&AutoScale"), this);
    c.linear = new QRadioButton(tr("L&inear"), this);
    c.log = new QRadioButton(tr("Lo&g"), this);
    c.absolute = new QCheckBox(tr("Absolute &Value"), this);
    c.format = new QComboBox(this);
    c.format->addItem(tr("Decimal 1000"));
    c.format->addItem(tr("Scientific 1E3"));
    c.pre = new CEditReal(this);
    c.suf = new CEditReal(this);
    for (QLineEdit* e : {c.pre, c.suf}) {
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
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaultButton());
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    connectEdits(
        {c.from, c.to, c.linear, c.log, c.absolute, c.format, c.pre, c.suf, c.roundLimits});
    for (int i = 0; i < 4; ++i)
        connect(c.axis[i], &QRadioButton::clicked, this, [this, i] { selectAxis(i); });
    connect(c.autoScale, &QPushButton::clicked, this, &CPlotoptScale::autoScale);
    m_axis = axis >= 0 && axis < 4 ? axis : 0;
    load();
}

void CPlotoptScale::selectAxis(int axis) {
    if (axis < 0 || axis >= 4) return;
    m_axis = axis;
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void CPlotoptScale::load() {
    m_loading = true;
    LoadScaleOptions(plot(), m_axis, m_loaded);
    m_c.axis[m_axis]->setChecked(true);
    m_c.from->setText(m_loaded.from.text);
    m_c.to->setText(m_loaded.to.text);
    (m_loaded.log ? m_c.log : m_c.linear)->setChecked(true);
    m_c.absolute->setChecked(m_loaded.absolute);
    m_c.format->setCurrentIndex(static_cast<int>(m_loaded.format));
    m_c.pre->setText(m_loaded.pre);
    m_c.suf->setText(m_loaded.suf);
    m_c.roundLimits->setChecked(m_loaded.roundLimits);
    m_c.problem->clear();
    m_loading = false;
    setChanged(false);
}

bool CPlotoptScale::apply() {
    ScaleOptions o = m_loaded;
    o.from.text = m_c.from->text();
    o.to.text = m_c.to->text();
    o.log = m_c.log->isChecked();
    o.absolute = m_c.absolute->isChecked();
    o.format = static_cast<LabelFormatKind>(m_c.format->currentIndex());
    o.pre = m_c.pre->text();
    o.suf = m_c.suf->text();
    o.roundLimits = m_c.roundLimits->isChecked();
    for (const auto& [box, field] : {std::pair{m_c.from, &o.from}, std::pair{m_c.to, &o.to}}) {
        if (!field->isNumber(kScaleTextLength)) {
            RefuseNotANumber(box);
            return false;
        }
    }
    const pl_axis& a = plot().axes[m_axis];
    const double min = a.min;
    const double max = a.max;
    const uint8_t round = plot().round_limits;
    const bool applied = ApplyScaleOptions(plot(), m_axis, o);
    if (!applied) {
        // The range is written even so; the page stays unapplied.
        if (a.min != min || a.max != max || plot().round_limits != round) graphChanged();
        m_c.problem->setText(tr("Pre and Suf take 0 to 9 digits, and a format must be chosen."));
        return false;
    }
    graphChanged();
    load();
    return true;
}

void CPlotoptScale::autoScale() {
    pl_graph* graph = m_context.graph;
    // The button scales as the box says now.
    graph->image.round_limits = m_c.roundLimits->isChecked() ? 1 : 0;
    graph->image.invalid = 0;
    pl_auto_scale(graph);
    graph->image.invalid = 0;
    graphChanged();
    // The new range of the selected axis replaces the one shown.
    ScaleOptions now;
    LoadScaleOptions(plot(), m_axis, now);
    const bool wasLoading = m_loading;
    m_loading = true;
    m_loaded.from = now.from;
    m_loaded.to = now.to;
    m_c.from->setText(now.from.text);
    m_c.to->setText(now.to.text);
    m_loading = wasLoading;
}

// ---------------------------------------------------------------------------
// CPlotoptGeneral

CPlotoptGeneral::CPlotoptGeneral(PlotoptContext& context, QWidget* parent)
    : CPlotoptPage(context, parent) {
    Controls& c = m_c;
    c.title = new QLineEdit(this);
    c.title->setMaxLength(kPlotTitleMaxLength);
    c.titleColor = colorPicker();
    c.font = new QPushButton(tr("&Font..."), this);
    c.showTitle = new QCheckBox(tr("Show &Title"), this);
    c.areaColor = colorPicker();
    c.frameColor = colorPicker();
    c.maxPoints = new QLineEdit(this);
    c.maxPoints->setMaxLength(4);
    c.maxPoints->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), c.maxPoints));
    c.maxPoints->setMaximumWidth(64);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QGroupBox(tr("Title"));
    auto* titleGrid = new QGridLayout(title);
    titleGrid->addWidget(buddyLabel(tr("Te&xt:"), c.title), 0, 0);
    titleGrid->addWidget(c.title, 0, 1, 1, 3);
    titleGrid->addWidget(buddyLabel(tr("Font &Color:"), c.titleColor), 1, 0);
    titleGrid->addWidget(c.titleColor, 1, 1);
    titleGrid->addWidget(c.font, 1, 2);
    titleGrid->addWidget(c.showTitle, 1, 3);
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
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaultButton());
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    connectEdits({c.title, c.showTitle, c.maxPoints});
    connect(c.font, &QPushButton::clicked, this, [this] { chooseFont(pl_font_kind::title, 0); });
    load();
}

void CPlotoptGeneral::load() {
    m_loading = true;
    GeneralOptions o;
    LoadGeneralOptions(plot(), o);
    m_c.title->setText(o.title);
    m_c.titleColor->setColor(o.titleColor);
    m_c.showTitle->setChecked(o.showTitle);
    m_c.areaColor->setColor(o.areaColor);
    m_c.frameColor->setColor(o.frameColor);
    m_c.maxPoints->setText(o.maxPoints);
    for (CComboBoxColor* p : {m_c.titleColor, m_c.areaColor, m_c.frameColor}) p->setChanged(false);
    m_loading = false;
    setChanged(false);
}

bool CPlotoptGeneral::apply() {
    if (!CheckNumberBox(m_c.maxPoints)) return false;
    GeneralOptions o;
    o.title = m_c.title->text();
    o.titleColor = m_c.titleColor->color();
    o.showTitle = m_c.showTitle->isChecked();
    o.areaColor = m_c.areaColor->color();
    o.frameColor = m_c.frameColor->color();
    o.maxPoints = m_c.maxPoints->text();
    GeneralChanged changed;
    changed.titleColor = m_c.titleColor->changed();
    changed.areaColor = m_c.areaColor->changed();
    changed.frameColor = m_c.frameColor->changed();
    ApplyGeneralOptions(plot(), o, changed);
    graphChanged();
    load();  // shows the corrected maximum
    return true;
}

// ---------------------------------------------------------------------------
// CPlotopt

CPlotopt::CPlotopt(const PlotoptContext& context, GraphOptionsPage page, int curve, int axis,
                   QWidget* parent)
    : QDialog(parent), m_context(context) {
    setWindowTitle(tr("Graph Options"));
    setObjectName(QStringLiteral("graphOptions"));
    m_tabs = new QTabWidget(this);
    m_curve = new CPlotoptCurve(m_context, curve);
    m_axis = new CPlotoptAxis(m_context, axis);
    m_line = new CPlotoptLine(m_context);
    m_scale = new CPlotoptScale(m_context, axis);
    m_general = new CPlotoptGeneral(m_context);
    m_tabs->addTab(m_curve, tr("Curve"));
    m_tabs->addTab(m_axis, tr("Axes"));
    m_tabs->addTab(m_line, tr("Line"));
    m_tabs->addTab(m_scale, tr("Scale"));
    m_tabs->addTab(m_general, tr("General"));
    m_tabs->setCurrentIndex(std::clamp(static_cast<int>(page), 0, 4));

    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QDialogButtonBox::Ok);
    m_ok->setText(tr("OK"));
    m_cancel = box->addButton(QDialogButtonBox::Cancel);
    m_cancel->setText(tr("Cancel"));
    m_apply = box->addButton(QDialogButtonBox::Apply);
    m_apply->setText(tr("&Apply"));
    connect(box, &QDialogButtonBox::accepted, this, &CPlotopt::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CPlotopt::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { applyChanges(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(box);
    for (CPlotoptPage* p :
         std::initializer_list<CPlotoptPage*>{m_curve, m_axis, m_line, m_scale, m_general})
        connect(p, &CPlotoptPage::changedStateChanged, this, &CPlotopt::updateApplyButton);
    updateApplyButton();
}

bool CPlotopt::anyChanged() const {
    for (const CPlotoptPage* p :
         std::initializer_list<const CPlotoptPage*>{m_curve, m_axis, m_line, m_scale, m_general})
        if (p->isChanged()) return true;
    return false;
}

void CPlotopt::updateApplyButton() {
    m_apply->setEnabled(anyChanged());
}

bool CPlotopt::applyChanges() {
    for (CPlotoptPage* p :
         std::initializer_list<CPlotoptPage*>{m_curve, m_axis, m_line, m_scale, m_general}) {
        if (p->isChanged() && !p->apply()) {
            m_tabs->setCurrentWidget(p);
            return false;
        }
    }
    return true;
}

void CPlotopt::accept() {
    if (applyChanges()) QDialog::accept();
}

void CPlotopt::closeEvent(QCloseEvent* event) {
    if (anyChanged()) {
        bool yes = false;
        if (m_context.host.askApplyChanges) {
            yes = m_context.host.askApplyChanges(this);
        } else {
            yes = QMessageBox::question(this, windowTitle(), tr("Apply change ?"),
                                        QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::Yes) == QMessageBox::Yes;
        }
        if (yes) {
            for (CPlotoptPage* p :
                 std::initializer_list<CPlotoptPage*>{m_curve, m_general, m_axis, m_line, m_scale})
                if (p->isChanged()) p->apply();
            if (m_context.repaint) m_context.repaint();
        }
    }
    QDialog::closeEvent(event);
}

bool RunGraphOptions(CKovraViewPlot& view, GraphOptionsPage page, int curve, int axis,
                     const GraphOptionsHost& host, QWidget* parent) {
    CKovraDoc* doc = view.document();
    if (doc == nullptr) return false;
    PlotoptContext context;
    context.graph = &view.graph();
    context.doc = doc;
    context.repaint = [&view] { view.update(); };
    context.host = host;
    CPlotopt sheet(context, page, curve, axis, parent != nullptr ? parent : &view);
    const int result = host.runDialog ? host.runDialog(sheet) : sheet.exec();
    return result == QDialog::Accepted;
}
