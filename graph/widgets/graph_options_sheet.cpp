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

#include "core/document.h"
#include "graph/widgets/graph_options_pickers.h"
#include "graph/widgets/graph_view.h"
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
// GraphOptionsPageWidget

GraphOptionsPageWidget::GraphOptionsPageWidget(PlotoptContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    m_default = new QPushButton(tr("Set as &default"), this);
    m_default->setEnabled(static_cast<bool>(context.host.setAsDefault));
    connect(m_default, &QPushButton::clicked, this, [this] {
        if (m_context.host.setAsDefault) m_context.host.setAsDefault(*m_context.graph);
    });
}

void GraphOptionsPageWidget::setChanged(bool changed) {
    if (m_changed == changed) return;
    m_changed = changed;
    emit changedStateChanged();
}

void GraphOptionsPageWidget::edited() {
    if (!m_loading) setChanged(true);
}

void GraphOptionsPageWidget::graphChanged() {
    if (m_context.doc != nullptr) m_context.doc->setModifiedFlag(true);
    if (m_context.repaint) m_context.repaint();
}

ColorComboBox* GraphOptionsPageWidget::colorPicker() {
    auto* picker = new ColorComboBox(this);
    picker->setChooser(m_context.host.chooseColor);
    connect(picker, &ColorComboBox::colorChosen, this, [this] { edited(); });
    connect(picker, &QComboBox::highlighted, this, [this](int index) {
        if (m_context.host.showStatus) m_context.host.showStatus(colorStatusText(index));
    });
    return picker;
}

void GraphOptionsPageWidget::chooseFont(pl_font_kind kind, int index) {
    pl_font* fields = pl_font_fields(plot(), kind, index);
    if (fields == nullptr) return;
    const QFont current = fontFromFields(*fields);
    std::optional<QFont> chosen;
    if (m_context.host.chooseFont) {
        chosen = m_context.host.chooseFont(current, this);
    } else {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current, this);
        if (ok) chosen = font;
    }
    if (!chosen) return;
    fontToFields(*chosen, *fields);
    pl_font_rebuild(m_context.graph, kind, index);
    graphChanged();
}

void GraphOptionsPageWidget::connectEdits(const QList<QWidget*>& controls) {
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
// AxisOptionsPage

AxisOptionsPage::AxisOptionsPage(PlotoptContext& context, int axis, QWidget* parent)
    : GraphOptionsPageWidget(context, parent) {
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
    connect(c.applyToAll, &QPushButton::clicked, this, &AxisOptionsPage::applyToAll);

    m_axis = axis >= 0 && axis < 4 ? axis : 0;
    load();
}

void AxisOptionsPage::selectAxis(int axis) {
    if (axis < 0 || axis >= 4) return;
    m_axis = axis;
    // Another axis shows its own values; nothing is applied on the way.
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void AxisOptionsPage::load() {
    m_loading = true;
    AxisOptions o;
    loadAxisOptions(plot(), m_axis, o);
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

AxisOptionsChanged AxisOptionsPage::changedPickers() const {
    AxisOptionsChanged c;
    c.titleColor = m_c.titleColor->changed();
    c.axisColor = m_c.axisColor->changed();
    c.labelColor = m_c.labelColor->changed();
    c.majorColor = m_c.majorColor->changed();
    c.minorColor = m_c.minorColor->changed();
    return c;
}

void AxisOptionsPage::clearPickerFlags() {
    for (ColorComboBox* p :
         {m_c.titleColor, m_c.axisColor, m_c.labelColor, m_c.majorColor, m_c.minorColor})
        p->setChanged(false);
}

bool AxisOptionsPage::apply() {
    const AxisOptions o = values();
    applyAxisOptions(plot(), m_axis, o, changedPickers());
    if (m_axis == PL_AXIS_BOTTOM || m_axis == PL_AXIS_LEFT) {
        int idle = 0;
        int& busy = m_context.doc != nullptr ? m_context.doc->busy : idle;
        const bool refreshing =
            m_context.host.dataViewRefreshing && m_context.host.dataViewRefreshing();
        const LinkTrial trial =
            tryLinkFormula(plot(), m_axis, o.link, busy, refreshing, m_context.host.evaluate);
        m_c.linkResult->setText(trial.result);
        if (trial.clearEdit) m_c.link->clear();
    }
    graphChanged();
    clearPickerFlags();
    setChanged(false);
    return true;
}

void AxisOptionsPage::applyToAll() {
    applyAxisOptionsToAll(plot(), values(), changedPickers());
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
    connect(c.color, &ColorComboBox::colorChosen, c.style, &LineStyleComboBox::setSampleColor);
    connect(c.horizontal, &QRadioButton::clicked, this,
            [this] { selectKind(RefLineKind::Horizontal); });
    connect(c.vertical, &QRadioButton::clicked, this,
            [this] { selectKind(RefLineKind::Vertical); });
    connect(c.line, &QComboBox::activated, this, [this](int index) { selectLine(index); });
    connect(c.add, &QPushButton::clicked, this, &LineOptionsPage::add);
    connect(c.remove, &QPushButton::clicked, this, &LineOptionsPage::removeLast);
    connect(c.applyToAll, &QPushButton::clicked, this, &LineOptionsPage::applyToAll);
    load();
}

void LineOptionsPage::selectKind(RefLineKind kind) {
    m_kind = kind;
    m_line = 0;
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void LineOptionsPage::selectLine(int line) {
    m_line = line;
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void LineOptionsPage::load() {
    m_loading = true;
    (m_kind == RefLineKind::Horizontal ? m_c.horizontal : m_c.vertical)->setChecked(true);
    const int count = refLineCount(plot(), m_kind);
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

void LineOptionsPage::loadLine() {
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
    m_c.style->setChanged(false);
    m_c.color->setChanged(false);
}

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

RefLineChanged LineOptionsPage::changedPickers() const {
    return {m_c.style->changed(), m_c.color->changed()};
}

bool LineOptionsPage::numbersValid(const RefLineOptions& o) const {
    const std::pair<QLineEdit*, const NumberField*> fields[] = {
        {m_c.position, &o.position}, {m_c.min, &o.min}, {m_c.max, &o.max}};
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
    if (applyRefLineOptions(plot(), m_kind, m_line, o, changedPickers())) graphChanged();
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
    if (index < 0) return;
    graphChanged();
    m_line = index;
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void LineOptionsPage::removeLast() {
    if (!removeLastRefLine(plot(), m_kind)) return;
    graphChanged();
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void LineOptionsPage::applyToAll() {
    if (applyRefLineStyleToAll(plot(), m_kind, values(), changedPickers()) > 0) graphChanged();
}

// ---------------------------------------------------------------------------
// ScaleOptionsPage

ScaleOptionsPage::ScaleOptionsPage(PlotoptContext& context, int axis, QWidget* parent)
    : GraphOptionsPageWidget(context, parent) {
    Controls& c = m_c;
    QGroupBox* axes = axisButtons(c.axis, tr("Axis"));
    c.from = new RealEdit(this);
    c.to = new RealEdit(this);
    for (QLineEdit* e : {c.from, c.to}) e->setMaxLength(kScaleTextLength);
    c.autoScale = new QPushButton(tr("&AutoScale"), this);
    c.linear = new QRadioButton(tr("L&inear"), this);
    c.log = new QRadioButton(tr("Lo&g"), this);
    c.absolute = new QCheckBox(tr("Absolute &Value"), this);
    c.format = new QComboBox(this);
    c.format->addItem(tr("Decimal 1000"));
    c.format->addItem(tr("Scientific 1E3"));
    c.pre = new RealEdit(this);
    c.suf = new RealEdit(this);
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
    connect(c.autoScale, &QPushButton::clicked, this, &ScaleOptionsPage::autoScale);
    m_axis = axis >= 0 && axis < 4 ? axis : 0;
    load();
}

void ScaleOptionsPage::selectAxis(int axis) {
    if (axis < 0 || axis >= 4) return;
    m_axis = axis;
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void ScaleOptionsPage::load() {
    m_loading = true;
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
    m_c.problem->clear();
    m_loading = false;
    setChanged(false);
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
    for (const auto& [box, field] : {std::pair{m_c.from, &o.from}, std::pair{m_c.to, &o.to}}) {
        if (!field->isNumber(kScaleTextLength)) {
            refuseNotANumber(box);
            return false;
        }
    }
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
    load();
    return true;
}

void ScaleOptionsPage::autoScale() {
    pl_graph* graph = m_context.graph;
    // The button scales as the box says now.
    graph->image.round_limits = m_c.roundLimits->isChecked() ? 1 : 0;
    graph->image.invalid = 0;
    pl_auto_scale(graph);
    graph->image.invalid = 0;
    graphChanged();
    // The new range of the selected axis replaces the one shown.
    ScaleOptions now;
    loadScaleOptions(plot(), m_axis, now);
    const bool wasLoading = m_loading;
    m_loading = true;
    m_loaded.from = now.from;
    m_loaded.to = now.to;
    m_c.from->setText(now.from.text);
    m_c.to->setText(now.to.text);
    m_loading = wasLoading;
}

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

void GeneralOptionsPage::load() {
    m_loading = true;
    GeneralOptions o;
    loadGeneralOptions(plot(), o);
    m_c.title->setText(o.title);
    m_c.titleColor->setColor(o.titleColor);
    m_c.showTitle->setChecked(o.showTitle);
    m_c.areaColor->setColor(o.areaColor);
    m_c.frameColor->setColor(o.frameColor);
    m_c.maxPoints->setText(o.maxPoints);
    for (ColorComboBox* p : {m_c.titleColor, m_c.areaColor, m_c.frameColor}) p->setChanged(false);
    m_loading = false;
    setChanged(false);
}

bool GeneralOptionsPage::apply() {
    if (!checkNumberBox(m_c.maxPoints)) return false;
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
    applyGeneralOptions(plot(), o, changed);
    graphChanged();
    load();  // shows the corrected maximum
    return true;
}

// ---------------------------------------------------------------------------
// GraphOptionsSheet

GraphOptionsSheet::GraphOptionsSheet(const PlotoptContext& context, GraphOptionsPage page, int curve, int axis,
                   QWidget* parent)
    : QDialog(parent), m_context(context) {
    setWindowTitle(tr("Graph Options"));
    setObjectName(QStringLiteral("graphOptions"));
    m_tabs = new QTabWidget(this);
    m_curve = new CurveOptionsPage(m_context, curve);
    m_axis = new AxisOptionsPage(m_context, axis);
    m_line = new LineOptionsPage(m_context);
    m_scale = new ScaleOptionsPage(m_context, axis);
    m_general = new GeneralOptionsPage(m_context);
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
    connect(box, &QDialogButtonBox::accepted, this, &GraphOptionsSheet::accept);
    connect(box, &QDialogButtonBox::rejected, this, &GraphOptionsSheet::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { applyChanges(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(box);
    for (GraphOptionsPageWidget* p :
         std::initializer_list<GraphOptionsPageWidget*>{m_curve, m_axis, m_line, m_scale, m_general})
        connect(p, &GraphOptionsPageWidget::changedStateChanged, this, &GraphOptionsSheet::updateApplyButton);
    updateApplyButton();
}

bool GraphOptionsSheet::anyChanged() const {
    for (const GraphOptionsPageWidget* p :
         std::initializer_list<const GraphOptionsPageWidget*>{m_curve, m_axis, m_line, m_scale, m_general})
        if (p->isChanged()) return true;
    return false;
}

void GraphOptionsSheet::updateApplyButton() {
    m_apply->setEnabled(anyChanged());
}

bool GraphOptionsSheet::applyChanges() {
    for (GraphOptionsPageWidget* p :
         std::initializer_list<GraphOptionsPageWidget*>{m_curve, m_axis, m_line, m_scale, m_general}) {
        if (p->isChanged() && !p->apply()) {
            m_tabs->setCurrentWidget(p);
            return false;
        }
    }
    return true;
}

void GraphOptionsSheet::accept() {
    if (applyChanges()) QDialog::accept();
}

void GraphOptionsSheet::closeEvent(QCloseEvent* event) {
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
            for (GraphOptionsPageWidget* p :
                 std::initializer_list<GraphOptionsPageWidget*>{m_curve, m_general, m_axis, m_line, m_scale})
                if (p->isChanged()) p->apply();
            if (m_context.repaint) m_context.repaint();
        }
    }
    QDialog::closeEvent(event);
}

bool runGraphOptions(GraphView& view, GraphOptionsPage page, int curve, int axis,
                     const GraphOptionsHost& host, QWidget* parent) {
    Document* doc = view.document();
    if (doc == nullptr) return false;
    PlotoptContext context;
    context.graph = &view.graph();
    context.doc = doc;
    context.repaint = [&view] { view.update(); };
    context.host = host;
    GraphOptionsSheet sheet(context, page, curve, axis, parent != nullptr ? parent : &view);
    const int result = host.runDialog ? host.runDialog(sheet) : sheet.exec();
    return result == QDialog::Accepted;
}
