/*
 * Builds the modal "Graph Options" sheet and the base class shared by its five pages. The sheet
 * keeps its own copy of the PlotoptContext, and every page holds a reference to that copy. A user
 * edit calls edited(), which sets the page's changed flag. The page then emits
 * changedStateChanged, and the sheet re-enables or disables Apply. OK and Apply call apply() on
 * each changed page in tab order. load() refills a page's controls from the plot record without
 * marking it changed. runGraphOptions builds the context from a GraphView and runs the sheet.
 */
#include "graph/widgets/graph_options_sheet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/document.h"
#include "graph/widgets/graph_options_pickers.h"
#include "graph/widgets/graph_view.h"
#include "libplot/pl_axis.h"
#include "platform/widgets/edit_boxes.h"
#include "platform/widgets/qt_user_dialogs.h"

// ---------------------------------------------------------------------------
// GraphOptionsPageWidget

GraphOptionsPageWidget::GraphOptionsPageWidget(PlotoptContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    m_default = new QPushButton(tr("Set as &default"), this);
    // The button is disabled when the host gives no setAsDefault callback. The lambda checks the
    // callback again because the host can be replaced through m_context.
    m_default->setEnabled(static_cast<bool>(context.host.setAsDefault));
    connect(m_default, &QPushButton::clicked, this, [this] {
        // The graph pointer is dereferenced here without a check, so m_context.graph must be set
        // before the button can be clicked.
        if (m_context.host.setAsDefault) m_context.host.setAsDefault(*m_context.graph);
    });
}

void GraphOptionsPageWidget::setChanged(bool changed) {
    // The signal fires only when the flag actually flips, so the sheet recomputes the Apply button
    // only on transitions.
    if (m_changed == changed) return;
    m_changed = changed;
    emit changedStateChanged();
}

void GraphOptionsPageWidget::load() {
    // m_loading makes edited() ignore signals raised while controls are filled.
    // QSpinBox::valueChanged fires on a programmatic setValue, whereas the other signals in
    // connectEdits fire only on user action.
    m_loading = true;
    loadControls();
    m_loading = false;
    setChanged(false);
}

void GraphOptionsPageWidget::reloadKeepingChanged() {
    // load() ends by clearing the flag, so the previous state is saved here and restored
    // afterwards.
    const bool wasChanged = isChanged();
    load();
    setChanged(wasChanged);
}

void GraphOptionsPageWidget::edited() {
    if (!m_loading) setChanged(true);
}

void GraphOptionsPageWidget::graphChanged() {
    // doc may be null and repaint may be empty, so each is checked before use.
    if (m_context.doc != nullptr) m_context.doc->setModifiedFlag(true);
    if (m_context.repaint) m_context.repaint();
}

ColorComboBox* GraphOptionsPageWidget::colorPicker() {
    auto* picker = new ColorComboBox(this);
    picker->setChooser(m_context.host.chooseColor);
    // Picking a colour, including one chosen through "...", marks the page changed.
    connect(picker, &ColorComboBox::colorChosen, this, [this] { edited(); });
    connect(picker, &QComboBox::highlighted, this, [this](int index) {
        if (m_context.host.showStatus) m_context.host.showStatus(colorStatusText(index));
    });
    return picker;
}

void GraphOptionsPageWidget::chooseFont(pl_font_kind kind, int index) {
    // A null result means the graph has no font of that kind and index, so no dialog is shown.
    pl_font* fields = pl_font_fields(plot(), kind, index);
    if (fields == nullptr) return;
    const QFont current = fontFromFields(*fields);
    std::optional<QFont> chosen;
    // The host's chooser is used when one is given. Otherwise the program's dialog edits a copy of
    // the font, and only a true result takes it.
    if (m_context.host.chooseFont) {
        chosen = m_context.host.chooseFont(current, this);
    } else {
        QFont font = current;
        if (currentUserDialogs().chooseFont(this, font)) chosen = font;
    }
    if (!chosen) return;
    // The font is written into the record and rebuilt immediately. The page's changed flag is left
    // as it was, so Apply is not needed for fonts.
    fontToFields(*chosen, *fields);
    pl_font_rebuild(m_context.graph, kind, index);
    graphChanged();
}

// Only the listed widget types are connected, and any other widget is skipped. Each signal is one
// the user raises, except the spin box's, which is why load() sets m_loading.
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

QLabel* GraphOptionsPageWidget::buddyLabel(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// The caller's array receives the buttons by axis index: 0 Bottom, 1 Left, 2 Top, 3 Right.
// QObject::tr is used because the function is static.
QGroupBox* GraphOptionsPageWidget::axisButtons(QRadioButton* (&buttons)[4], const QString& title) {
    auto* box = new QGroupBox(title);
    auto* row = new QHBoxLayout(box);
    const char* names[4] = {"&Bottom", "&Left", "&Top", "&Right"};
    for (int i = 0; i < 4; ++i) {
        buttons[i] = new QRadioButton(QObject::tr(names[i]), box);
        row->addWidget(buttons[i]);
    }
    return box;
}

QSpinBox* GraphOptionsPageWidget::spin(int low, int high) {
    auto* s = new QSpinBox;
    s->setRange(low, high);
    return s;
}

void GraphOptionsPageWidget::addLabelledRow(QGridLayout* grid, int row, const QString& label,
                                            std::initializer_list<QWidget*> controls) {
    // controls must hold at least one widget. The first becomes the label's buddy, so the label's
    // mnemonic focuses it. For example, a label with three controls fills columns 0, 1, 2 and 3.
    grid->addWidget(buddyLabel(label, *controls.begin()), row, 0);
    int column = 1;
    for (QWidget* control : controls) grid->addWidget(control, row, column++);
}

void GraphOptionsPageWidget::addButtonRow(QVBoxLayout* layout, QPushButton* applyToAll) {
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaultButton());
    // The stretch pushes the optional applyToAll button to the right edge. The final stretch keeps
    // the page's rows at the top.
    buttons->addStretch();
    if (applyToAll != nullptr) buttons->addWidget(applyToAll);
    layout->addLayout(buttons);
    layout->addStretch();
}

// ---------------------------------------------------------------------------
// GraphOptionsSheet

GraphOptionsSheet::GraphOptionsSheet(const PlotoptContext& context, GraphOptionsPage page, int curve, int axis,
                   QWidget* parent)
    : QDialog(parent), m_context(context) {
    setWindowTitle(tr("Graph Options"));
    setObjectName(QStringLiteral("graphOptions"));
    m_tabs = new QTabWidget(this);
    // The pages receive m_context, the sheet's member copy, so their references stay valid for as
    // long as the sheet exists.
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
    // An out-of-range page value opens the nearest end. For example, 7 opens General (4) and -1
    // opens Curve (0).
    m_tabs->setCurrentIndex(std::clamp(static_cast<int>(page), 0, 4));

    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QDialogButtonBox::Ok);
    m_ok->setText(tr("OK"));
    m_cancel = box->addButton(QDialogButtonBox::Cancel);
    m_cancel->setText(tr("Cancel"));
    m_apply = box->addButton(QDialogButtonBox::Apply);
    m_apply->setText(tr("&Apply"));
    // accepted is routed to the overridden accept(), so OK applies the pages before closing.
    connect(box, &QDialogButtonBox::accepted, this, &GraphOptionsSheet::accept);
    connect(box, &QDialogButtonBox::rejected, this, &GraphOptionsSheet::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { applyChanges(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(box);
    for (GraphOptionsPageWidget* p :
         std::initializer_list<GraphOptionsPageWidget*>{m_curve, m_axis, m_line, m_scale, m_general})
        connect(p, &GraphOptionsPageWidget::changedStateChanged, this, &GraphOptionsSheet::updateApplyButton);
    // Every page starts unchanged, so Apply starts disabled.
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
        // The loop stops at the first page that cannot be applied and shows it. Pages before it
        // stay applied, and pages after it are not tried.
        if (p->isChanged() && !p->apply()) {
            m_tabs->setCurrentWidget(p);
            return false;
        }
    }
    return true;
}

void GraphOptionsSheet::accept() {
    // The sheet stays open when a page refuses its values.
    if (applyChanges()) QDialog::accept();
}

void GraphOptionsSheet::closeEvent(QCloseEvent* event) {
    // Cancel goes through reject() and never reaches this handler, so only closing the window asks
    // the question.
    if (anyChanged()) {
        bool yes = false;
        if (m_context.host.askApplyChanges) {
            yes = m_context.host.askApplyChanges(this);
        } else {
            yes = currentUserDialogs().askYesNo(this, tr("Apply change ?"), windowTitle());
        }
        if (yes) {
            // This order (Curve, General, Axes, Line, Scale) differs from applyChanges' tab order.
            // The graph is repainted once after all pages are applied.
            for (GraphOptionsPageWidget* p :
                 std::initializer_list<GraphOptionsPageWidget*>{m_curve, m_general, m_axis, m_line, m_scale})
                if (p->isChanged()) p->apply();
            if (m_context.repaint) m_context.repaint();
        }
    }
    // Whatever the answer, the base handler then closes the sheet as rejected.
    QDialog::closeEvent(event);
}

bool runGraphOptions(GraphView& view, GraphOptionsPage page, int curve, int axis,
                     const GraphOptionsHost& host, QWidget* parent) {
    Document* doc = view.document();
    // Without a document the sheet is not shown.
    if (doc == nullptr) return false;
    PlotoptContext context;
    context.graph = &view.graph();
    context.doc = doc;
    // The lambda captures the view by reference. The context lives only while the sheet runs
    // inside this function.
    context.repaint = [&view] { view.update(); };
    context.host = host;
    GraphOptionsSheet sheet(context, page, curve, axis, parent != nullptr ? parent : &view);
    // runDialog lets tests answer the sheet without an event loop. Only an Accepted result returns
    // true.
    const int result = host.runDialog ? host.runDialog(sheet) : sheet.exec();
    return result == QDialog::Accepted;
}
