/*
 * Builds the Qt dialogs of the fitting tools. They are the I(V) calculation form with a drawn
 * equivalent circuit, the three-tab fitter sheet, the photovoltaic performance table and the fit
 * report. Widgets hold no state of their own: each keystroke goes through a model object
 * (IvCalculation, FittingSession and its pages), which filters and stores the text, and the box
 * then shows what the model kept. The show* methods copy model state back into the widgets. They
 * block check-box signals and skip unchanged texts, so a refresh neither feeds changes back into
 * the model nor moves the caret. OK, Cancel and Apply reach the models through overridden done()
 * and apply methods, which can keep a dialog open when the model refuses to close.
 */
#include "fitting/widgets/fitting_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "fitting/box_text.h"
#include "fitting/fit_uncertainty.h"
#include "platform/platform_services.h"
#include "platform/widgets/edit_boxes.h"
#include "platform/widgets/window_titles.h"

namespace {

// Makes a right-aligned number box for typed values, returned through its QLineEdit base so every
// caller can treat it as a plain line edit.
QLineEdit* numberBox(QWidget* parent, int maxLength) {
    auto* edit = new RealEdit(parent);
    edit->setMaxLength(maxLength);
    edit->setAlignment(Qt::AlignRight);
    // The minimum width fits the widest scientific-notation text the program shows, plus 16 pixels
    // for the frame and margins, so a full value never scrolls out of sight.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-1.23456e-123")) +
                          16);
    return edit;
}

// Makes a right-aligned box that can be selected and copied but not edited. The dialogs use it for
// computed results.
QLineEdit* readOnlyBox(QWidget* parent, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// Typing into a box goes through `filter` (which stores the text where it
// belongs and returns it as kept); the box then shows what was kept.
template <class Filter>
void bindTyping(QLineEdit* edit, Filter filter) {
    // textEdited fires only for user edits, never for setText, so the setText below does not call
    // this lambda again. Passing edit as the context object drops the connection when the box is
    // destroyed.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, filter](const QString& typed) {
        const QString kept = filter(typed);
        // When the filter kept the text unchanged, the box is left alone, so the caret and undo
        // history stay as the user left them.
        if (kept == typed) return;
        // setText puts the caret at the end, so it is restored here, moved left by the number of
        // characters dropped. Example: typed "12a3" with the caret after "a" (position 3) and kept
        // "123" gives 3 - (4 - 3) = 2, the caret sits after "2". std::max clamps it at 0 when more
        // characters were dropped than stood before the caret.
        const int cursor = edit->cursorPosition() - int(typed.size() - kept.size());
        edit->setText(kept);
        edit->setCursorPosition(std::max(0, cursor));
    });
}

// Shows a text without moving the caret when it is already there.
void showText(QLineEdit* edit, const QString& text) {
    // Refreshes run while the user may be typing in the same box. Setting equal text would still
    // reset the caret and undo history, so it is skipped.
    if (edit->text() != text) edit->setText(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// I(V) calculation

EquivalentCircuitPicture::EquivalentCircuitPicture(QWidget* parent) : QWidget(parent) {
    // The accessible name and description give screen readers the content of the drawing, since
    // nothing in it is text a reader can walk through.
    setObjectName(QStringLiteral("equivalentCircuit"));
    setAccessibleName(tr("Equivalent circuit"));
    setAccessibleDescription(
        tr("A current source ISC, the diodes D1 (IS1, n1) and D2 (IS2, n2) and the shunt "
           "resistance RP in parallel, and the series resistance RS to the terminals"));
    const QFontMetrics m = fontMetrics();
    // The size follows the font: 24 widths of "W" by 7 line heights, so the labels drawn in
    // paintEvent keep their room at any font size.
    setFixedSize(m.horizontalAdvance(QStringLiteral("W")) * 24, m.height() * 7);
}

void EquivalentCircuitPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.5));
    const QFontMetrics m = fontMetrics();
    const double w = width();
    const double h = height();
    // The rails are inset by 1.2 line heights, leaving space for "RS" above the top rail. u is a
    // sixth of the rail gap, and each symbol spans 3u, half the gap, around mid. Example: a
    // 140-pixel height with 20-pixel lines gives top 24, bottom 116, mid 70 and u of about 15.3.
    const double top = m.height() * 1.2;
    const double bottom = h - m.height() * 1.2;
    const double mid = (top + bottom) / 2;
    const double u = (bottom - top) / 6;  // the size of a symbol
    // Branches: the source, D1, D2 and RP; then RS and the terminals.
    const double xs[4] = {w * 0.08, w * 0.28, w * 0.46, w * 0.64};
    const double rsLeft = w * 0.72;
    const double rsRight = w * 0.86;
    const double terminal = w * 0.95;
    // The top rail is broken between rsLeft and rsRight, where the RS rectangle bridges it. The
    // bottom rail runs unbroken from the source to the lower terminal.
    p.drawLine(QPointF(xs[0], top), QPointF(rsLeft, top));
    p.drawLine(QPointF(rsRight, top), QPointF(terminal, top));
    p.drawLine(QPointF(xs[0], bottom), QPointF(terminal, bottom));
    // Each branch gets wires from both rails that stop 1.5u from mid, leaving a 3u gap that its
    // symbol fills exactly.
    for (double x : xs) {
        p.drawLine(QPointF(x, top), QPointF(x, mid - 1.5 * u));
        p.drawLine(QPointF(x, mid + 1.5 * u), QPointF(x, bottom));
    }
    // The current source: a circle with an arrow upwards.
    p.drawEllipse(QPointF(xs[0], mid), 1.5 * u, 1.5 * u);
    // The arrow shaft runs from mid + u up to mid - u. The two head strokes start at its upper
    // end, so the arrow points towards the top rail.
    p.drawLine(QPointF(xs[0], mid + u), QPointF(xs[0], mid - u));
    p.drawLine(QPointF(xs[0], mid - u), QPointF(xs[0] - 0.4 * u, mid - 0.5 * u));
    p.drawLine(QPointF(xs[0], mid - u), QPointF(xs[0] + 0.4 * u, mid - 0.5 * u));
    // The diodes, conducting downwards.
    for (int d = 1; d <= 2; ++d) {
        const double x = xs[d];
        // The leads from the gap edge reach ±0.7u. The triangle's base is at the top and its apex
        // touches the bar at the bottom, which is the diode symbol conducting downwards.
        p.drawLine(QPointF(x, mid - 1.5 * u), QPointF(x, mid - 0.7 * u));
        p.drawLine(QPointF(x, mid + 0.7 * u), QPointF(x, mid + 1.5 * u));
        const QPointF triangle[3] = {QPointF(x - u, mid - 0.7 * u), QPointF(x + u, mid - 0.7 * u),
                                     QPointF(x, mid + 0.7 * u)};
        p.drawPolygon(triangle, 3);
        p.drawLine(QPointF(x - u, mid + 0.7 * u), QPointF(x + u, mid + 0.7 * u));
    }
    // The resistances.
    p.drawRect(QRectF(xs[3] - 0.6 * u, mid - 1.5 * u, 1.2 * u, 3 * u));
    p.drawRect(QRectF(rsLeft, top - 0.6 * u, rsRight - rsLeft, 1.2 * u));
    // The painter has no brush until here, so the source circle, the diodes and the resistances
    // stay hollow. Only the terminal circles drawn next are filled with the window colour, which
    // covers the rail ends beneath them.
    p.setBrush(palette().color(QPalette::Window));
    p.drawEllipse(QPointF(terminal, top), 0.35 * u, 0.35 * u);
    p.drawEllipse(QPointF(terminal, bottom), 0.35 * u, 0.35 * u);
    // The names.
    auto label = [&](const QString& text, double x, double y) {
        p.drawText(QPointF(x, y + m.ascent() / 2.0), text);
    };
    label(QStringLiteral("ISC"), xs[0] + 1.7 * u, mid);
    label(QStringLiteral("D1"), xs[1] + 1.2 * u, mid);
    label(QStringLiteral("D2"), xs[2] + 1.2 * u, mid);
    label(QStringLiteral("RP"), xs[3] + 0.9 * u, mid);
    // "RS" is centred in the band between the widget's top edge and the RS rectangle. "V" is
    // centred in the strip left of the terminals, between the rails.
    p.drawText(QRectF(rsLeft, 0, rsRight - rsLeft, top - 0.6 * u), Qt::AlignCenter,
               QStringLiteral("RS"));
    p.drawText(QRectF(terminal - 2 * u, top + 0.5 * u, 2.5 * u, bottom - top - u),
               Qt::AlignCenter, QStringLiteral("V"));
}

PlainCalcDialog::PlainCalcDialog(IvCalculation& calculation, QWidget* parent,
                                 std::function<void()> plotOptions)
    : QDialog(parent), m_calc(calculation) {
    // The labels are indexed by Box value and hold kBoxCount entries. The ampersands mark each
    // caption's keyboard shortcut, which selects its box through the form's buddy link.
    setObjectName(QStringLiteral("calcDialog"));
    setWindowTitle(tr("I(V) Calculation"));
    static const char* const labels[IvCalculation::kBoxCount] = {
        "&Initial (V)", "&Final (V)", "&Points",         "&Bandgap (eV)", "&Temperature (K)",
        "I&SC (A)",     "&RP (Ohms)", "IS&1 (A) @ 300K", "n&1",           "IS&2 (A) @ 300K",
        "n&2",          "RS (&Ohms)"};
    using B = IvCalculation::Box;
    // Groups the boxes under their titles. The three groups below list 3, 2 and 7 boxes, together
    // the 12 labels. Every Box must appear in exactly one group, because m_boxes is filled only
    // here and showBoxes reads all kBoxCount entries.
    struct Group {
        const char* title;
        std::vector<B> boxes;
    };
    const Group groups[] = {
        {"Sweep", {B::kInitial, B::kFinal, B::kPoints}},
        {"Temperature parameters", {B::kBandgap, B::kTemperature}},
        {"Parameters", {B::kIsc, B::kRp, B::kIs1, B::kN1, B::kIs2, B::kN2, B::kRs}},
    };
    // Group 2, Parameters, also receives the cells row after the loop and becomes the right-hand
    // column.
    QGroupBox* boxes[3] = {};
    for (int g = 0; g < 3; ++g) {
        auto* group = new QGroupBox(tr(groups[g].title), this);
        auto* form = new QFormLayout(group);
        // Captions keep their whole width; the boxes take what is left.
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setRowWrapPolicy(QFormLayout::DontWrapRows);
        for (B box : groups[g].boxes) {
            // The Points box allows fewer characters than the real-valued boxes.
            QLineEdit* edit = numberBox(group, box == B::kPoints ? IvCalculation::kMaxPointsDigits
                                                                 : IvCalculation::kMaxTyped);
            edit->setObjectName(QStringLiteral("box%1").arg(int(box)));
            // These boxes are not filtered back. The calculation stores the text as typed, and
            // Apply is re-enabled or disabled after every keystroke from the calculation's own
            // check.
            connect(edit, &QLineEdit::textEdited, this, [this, box](const QString& text) {
                m_calc.setText(box, text);
                m_applyButton->setEnabled(m_calc.isApplyEnabled());
            });
            form->addRow(tr(labels[box]), edit);
            m_boxes[box] = edit;
        }
        boxes[g] = group;
    }
    // Cells in series: n1 and n2 per cell, RS and RP of the string.
    m_cellsBox = new QLineEdit(boxes[2]);
    m_cellsBox->setObjectName(QStringLiteral("cellsBox"));
    m_cellsBox->setMaxLength(IvCalculation::kMaxCellsDigits);
    m_cellsBox->setAlignment(Qt::AlignRight);
    bindTyping(m_cellsBox, [this](const QString& typed) {
        m_calc.typeCells(typed);
        m_applyButton->setEnabled(m_calc.isApplyEnabled());
        return m_calc.cellsText();
    });
    // The group's layout is the QFormLayout made in the loop above, so the static_cast matches the
    // real type.
    static_cast<QFormLayout*>(boxes[2]->layout())->addRow(tr("&Cells in series"), m_cellsBox);
    m_circuit = new EquivalentCircuitPicture(this);

    auto* buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    m_applyButton = buttons->addButton(tr("&Apply"), QDialogButtonBox::ApplyRole);
    m_plotOptionsButton = buttons->addButton(tr("&Plot Options"), QDialogButtonBox::ActionRole);
    // OK is the default, so Enter accepts. Apply and Plot Options lose autoDefault, so giving them
    // focus does not take Enter over.
    m_okButton->setDefault(true);
    m_applyButton->setAutoDefault(false);
    m_plotOptionsButton->setAutoDefault(false);
    // Without a callback the button is disabled. The lambda checks again so a click can never call
    // an empty std::function.
    m_plotOptionsButton->setEnabled(static_cast<bool>(plotOptions));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // An ApplyRole button emits neither accepted nor rejected, so Apply is wired directly to its
    // clicked signal.
    connect(m_applyButton, &QPushButton::clicked, this, &PlainCalcDialog::apply);
    connect(m_plotOptionsButton, &QPushButton::clicked, this, [plotOptions] {
        if (plotOptions) plotOptions();
    });

    auto* left = new QVBoxLayout;
    left->addWidget(boxes[0]);
    left->addWidget(boxes[1]);
    left->addWidget(m_circuit, 0, Qt::AlignHCenter);
    left->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(boxes[2], 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    // SetMinimumSize keeps the dialog from being made smaller than its contents need.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // This must come after all the boxes and the Apply button exist, because showBoxes writes to
    // every one of them.
    showBoxes();
}

void PlainCalcDialog::showBoxes() {
    // Unlike showText, this always calls setText. It runs only at construction and after apply or
    // OK, never while a box is being typed in.
    for (int b = 0; b < IvCalculation::kBoxCount; ++b)
        m_boxes[b]->setText(m_calc.text(static_cast<IvCalculation::Box>(b)));
    showText(m_cellsBox, m_calc.cellsText());
    m_applyButton->setEnabled(m_calc.isApplyEnabled());
}

void PlainCalcDialog::apply() {
    // The calculation may rewrite its texts when applying, so every box is refreshed afterwards.
    m_calc.apply();
    showBoxes();
}

// accept and reject both end here. When confirmClose refuses, the method returns before
// QDialog::done, and the dialog stays open with nothing changed. On OK the calculation's ok() runs
// and the boxes are refreshed before the dialog closes.
void PlainCalcDialog::done(int result) {
    // While a calculation runs, OK and Cancel ask first.
    if (!m_calc.confirmClose()) return;
    if (result == QDialog::Accepted) {
        m_calc.ok();
        showBoxes();
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------------------
// fitting session

FitterSheet::FitterSheet(FittingSession& session, QWidget* parent)
    : QDialog(parent), m_session(session) {
    // Builds the three tabs in the order Parameters, Mask and Options. pageChanged and showPage
    // use the tab index as a Page value, so this order must match that enum.
    setObjectName(QStringLiteral("fitterSheet"));
    setWindowTitle(tr("Fitter"));
    m_pages = new QTabWidget(this);
    m_pages->addTab(makeParametersPage(), tr("Fiiting Parameters"));
    m_pages->addTab(makeMaskPage(), tr("Mask and Smooth"));
    m_pages->addTab(makeOptionsPage(), tr("Fitting Options"));
    // It is connected only after the tabs exist, so adding them does not reach pageChanged while
    // boxes are still empty.
    connect(m_pages, &QTabWidget::currentChanged, this, &FitterSheet::pageChanged);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_apply = buttons->button(QDialogButtonBox::Apply);
    // Apply stays disabled until showOptions, at the end of construction, sets it from the pages'
    // isChanged.
    m_apply->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &FitterSheet::applyOptions);
    // OK is the sheet's default button: Enter in any box presses it, as in
    // every dialog of the program; Guess, Fit and Reset are pressed by
    // their own keys.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
    // Parameters and options are filled now. The Mask page is filled by pageChanged when it is
    // first shown.
    showParameters();
    showOptions();
}

QWidget* FitterSheet::makeParametersPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("parametersPage"));
    // The names are indexed by Parameter and hold kParameterCount entries. They serve as captions
    // and as the accessible names of the boxes and check boxes.
    static const char* const names[FittingSession::kParameterCount] = {
        "ISC (A)", "RP (Ohms)", "IS1 (A)", "n1", "IS2 (A)", "n2", "RS (Ohms)"};

    auto* params = new QGroupBox(tr("Fitting Parameters"), page);
    auto* grid = new QGridLayout(params);
    // Row 0 is the header over the check-box column. Each parameter then takes row p + 1.
    grid->addWidget(new QLabel(tr("Fixed"), params), 0, 2);
    for (int p = 0; p < FittingSession::kParameterCount; ++p) {
        const auto param = static_cast<FittingSession::Parameter>(p);
        auto* label = new QLabel(QString::fromLatin1(names[p]), params);
        QLineEdit* edit = numberBox(params, FittingSession::kMaxTyped);
        edit->setAccessibleName(QString::fromLatin1(names[p]));
        // Each parameter box shows only what the session kept of the typed text.
        bindTyping(edit, [this, param](const QString& typed) {
            m_session.typeParameter(param, typed);
            return m_session.parameterText(param);
        });
        auto* fixed = new QCheckBox(params);
        fixed->setAccessibleName(tr("%1 fixed").arg(QString::fromLatin1(names[p])));
        label->setBuddy(edit);
        // toggled also fires for programmatic setChecked, so showParameters blocks this signal
        // while it restores the boxes from the session.
        connect(fixed, &QCheckBox::toggled, this,
                [this, param](bool on) { m_session.setFixed(param, on); });
        grid->addWidget(label, p + 1, 0);
        grid->addWidget(edit, p + 1, 1);
        grid->addWidget(fixed, p + 1, 2, Qt::AlignCenter);
        m_params[p] = edit;
        m_fixed[p] = fixed;
    }

    auto* range = new QGroupBox(tr("Fitting Interval"), page);
    auto* form = new QFormLayout(range);
    m_points = numberBox(range, FittingSession::kMaxTyped);
    // The points box is centred, unlike the other number boxes. Its text goes through typePoints,
    // not a real-number filter.
    m_points->setAlignment(Qt::AlignCenter);
    m_from = numberBox(range, FittingSession::kMaxTyped);
    m_to = numberBox(range, FittingSession::kMaxTyped);
    bindTyping(m_points, [this](const QString& typed) {
        m_session.typePoints(typed);
        return m_session.pointsText();
    });
    bindTyping(m_from, [this](const QString& typed) {
        m_session.typeFrom(typed);
        return m_session.fromText();
    });
    bindTyping(m_to, [this](const QString& typed) {
        m_session.typeTo(typed);
        return m_session.toText();
    });
    form->addRow(tr("Fitting points"), m_points);
    form->addRow(tr("From"), m_from);
    form->addRow(tr("To"), m_to);
    m_report = new QCheckBox(tr("Show Fitting Report on Graph"), range);
    connect(m_report, &QCheckBox::toggled, this,
            [this](bool on) { m_session.setShowReportOnGraph(on); });
    form->addRow(m_report);

    m_result = new ReadOnlyEdit(page);
    m_result->setObjectName(QStringLiteral("result"));
    // The result box is capped at four lines plus 12 pixels for the frame, so the parameter grid
    // keeps most of the page.
    m_result->setMaximumHeight(m_result->fontMetrics().lineSpacing() * 4 + 12);

    auto* guess = new QPushButton(tr("&Guess"), page);
    auto* fit = new QPushButton(tr("&Fit"), page);
    fit->setObjectName(QStringLiteral("fitButton"));
    auto* reset = new QPushButton(tr("&Reset"), page);
    connect(guess, &QPushButton::clicked, this, &FitterSheet::guess);
    connect(fit, &QPushButton::clicked, this, &FitterSheet::fit);
    connect(reset, &QPushButton::clicked, this, &FitterSheet::reset);
    auto* actions = new QHBoxLayout;
    actions->addWidget(guess);
    actions->addWidget(fit);
    actions->addWidget(reset);
    actions->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(range);
    right->addLayout(actions);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addWidget(params, 0, Qt::AlignTop);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(columns);
    layout->addWidget(m_result);
    return page;
}

QWidget* FitterSheet::makeMaskPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("maskPage"));
    // The point count is shown but not typed. showMask fills it from the mask page.
    m_maskPoints = readOnlyBox(page, QString());
    m_maskFrom = numberBox(page, FittingSession::kMaxTyped);
    m_maskTo = numberBox(page, FittingSession::kMaxTyped);
    // The X-range boxes are filtered here by typeIntoRealBox with the session's length limit. The
    // mask page then stores the kept text as it is, unlike the other pages, which filter inside
    // their type* calls.
    auto realFilter = [](const QString& typed) {
        return fitting::typeIntoRealBox(typed, FittingSession::kMaxTyped);
    };
    bindTyping(m_maskFrom, [this, realFilter](const QString& typed) {
        const QString kept = realFilter(typed);
        m_session.maskPage().setFromText(kept);
        return kept;
    });
    bindTyping(m_maskTo, [this, realFilter](const QString& typed) {
        const QString kept = realFilter(typed);
        m_session.maskPage().setToText(kept);
        return kept;
    });
    // The smoothing order allows at most two characters. The mask page filters it and returns the
    // text it kept.
    m_order = numberBox(page, 2);
    bindTyping(m_order, [this](const QString& typed) {
        m_session.maskPage().typeOrder(typed);
        return m_session.maskPage().orderText();
    });
    m_maskCheck = new QCheckBox(tr("&Mask"), page);
    m_smoothCheck = new QCheckBox(tr("Smoo&th"), page);
    connect(m_maskCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_session.maskPage().setMask(on); });
    connect(m_smoothCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_session.maskPage().setSmooth(on); });
    // In a button caption "&&" shows a literal ampersand, so this button has no keyboard shortcut.
    auto* run = new QPushButton(tr("Mask && Smooth"), page);
    m_undo = new QPushButton(tr("&Undo"), page);
    connect(run, &QPushButton::clicked, this, &FitterSheet::maskAndSmooth);
    connect(m_undo, &QPushButton::clicked, this, &FitterSheet::undoMask);
    m_maskStatus = new QLabel(page);
    m_maskStatus->setObjectName(QStringLiteral("maskStatus"));
    m_maskStatus->setAlignment(Qt::AlignCenter);

    auto* xRange = new QGroupBox(tr("X-Range"), page);
    auto* rangeForm = new QFormLayout(xRange);
    rangeForm->addRow(tr("From:"), m_maskFrom);
    rangeForm->addRow(tr("To:"), m_maskTo);
    rangeForm->addRow(m_maskCheck);
    auto* smoothing = new QGroupBox(tr("Smoothing"), page);
    auto* smoothForm = new QFormLayout(smoothing);
    smoothForm->addRow(tr("Order:"), m_order);
    smoothForm->addRow(m_smoothCheck);

    auto* top = new QFormLayout;
    top->addRow(tr("Points #:"), m_maskPoints);
    auto* groups = new QHBoxLayout;
    groups->addWidget(xRange, 0, Qt::AlignTop);
    groups->addWidget(smoothing, 0, Qt::AlignTop);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(run);
    actions->addWidget(m_undo);
    actions->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(groups);
    layout->addLayout(actions);
    layout->addWidget(m_maskStatus);
    layout->addStretch(1);
    return page;
}

QWidget* FitterSheet::makeOptionsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("optionsPage"));
    // The lambdas below capture the session's own options page, not a copy. That page must outlive
    // the widgets built here.
    FittingOptionsPage& options = m_session.optionsPage();
    for (int b = 0; b < FittingOptionsPage::kBoxCount; ++b) {
        const auto box = static_cast<FittingOptionsPage::Box>(b);
        QLineEdit* edit = numberBox(
            page, box == FittingOptionsPage::kIterations ? 4 : FittingOptionsPage::kMaxTyped);
        bindTyping(edit, [this, box, &options](const QString& typed) {
            options.typeText(box, typed);
            // Apply is enabled while either the options or the analysis settings differ from what
            // was last applied. The same test recurs in each handler that can change them.
            m_apply->setEnabled(options.isChanged() || m_session.analysisPage().isChanged());
            return options.text(box);
        });
        m_options[b] = edit;
    }
    m_options[FittingOptionsPage::kIterations]->setAlignment(Qt::AlignCenter);
    m_model = new QComboBox(page);
    m_model->addItems(fitModelCaptions());
    // activated fires only for the user's choice, not for setCurrentIndex in showOptions. Choosing
    // the model already set returns early, leaving Apply as it was.
    connect(m_model, &QComboBox::activated, this, [this, &options](int index) {
        const FitModel model = fitModelAt(index);
        if (model == options.model()) return;
        options.setModel(model);
        m_apply->setEnabled(options.isChanged() || m_session.analysisPage().isChanged());
    });

    auto* algorithm = new QGroupBox(tr("Fitting Algorithm"), page);
    auto* form = new QFormLayout(algorithm);
    form->addRow(tr("Model"), m_model);
    form->addRow(tr("Maximum number of iterations"), m_options[FittingOptionsPage::kIterations]);
    form->addRow(tr("Fitting Algorithm Parameter"), m_options[FittingOptionsPage::kDamping]);
    // The empty caption places the allowed range of the algorithm parameter under its box, aligned
    // with the boxes.
    form->addRow(QString(), new QLabel(tr("Between 1e-12 and 1e12"), algorithm));
    form->addRow(tr("Tolerance"), m_options[FittingOptionsPage::kTolerance]);
    form->addRow(tr("Relative Tolerance"), m_options[FittingOptionsPage::kRelTolerance]);
    auto* range = new QGroupBox(tr("Current Range (Amps)"), page);
    auto* rangeForm = new QFormLayout(range);
    rangeForm->addRow(tr("Minimum"), m_options[FittingOptionsPage::kRangeMin]);
    rangeForm->addRow(tr("Maximum"), m_options[FittingOptionsPage::kRangeMax]);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(algorithm);
    layout->addWidget(range);
    layout->addWidget(makeAnalysisGroup(page));
    layout->addStretch(1);
    return page;
}

// The analysis settings beside the fitting options: cells in series,
// weighting, area and irradiance, and the bounds of each parameter.
QWidget* FitterSheet::makeAnalysisGroup(QWidget* page) {
    // The changed lambda is copied into each handler below. It keeps Apply enabled whenever either
    // page has unapplied edits.
    AnalysisPage& analysis = m_session.analysisPage();
    auto changed = [this, &analysis] {
        m_apply->setEnabled(m_session.optionsPage().isChanged() || analysis.isChanged());
    };
    auto* group = new QGroupBox(tr("Device and Weighting"), page);
    group->setObjectName(QStringLiteral("analysisGroup"));
    auto* form = new QFormLayout(group);
    for (int b = 0; b < AnalysisPage::kBoxCount; ++b) {
        const auto box = static_cast<AnalysisPage::Box>(b);
        // The cells count is a plain line edit with its own digit limit, like the cells box of the
        // calculation dialog. The other analysis boxes are number boxes.
        QLineEdit* edit = box == AnalysisPage::kCells ? new QLineEdit(group)
                                                      : numberBox(group, AnalysisPage::kMaxTyped);
        if (box == AnalysisPage::kCells) {
            edit->setMaxLength(AnalysisPage::kMaxCellsDigits);
            edit->setAlignment(Qt::AlignRight);
        }
        edit->setObjectName(QStringLiteral("analysis%1").arg(b));
        bindTyping(edit, [box, &analysis, changed](const QString& typed) {
            analysis.typeText(box, typed);
            changed();
            return analysis.text(box);
        });
        m_analysisBoxes[b] = edit;
    }
    m_weighting = new QComboBox(group);
    m_weighting->setObjectName(QStringLiteral("weighting"));
    m_weighting->addItems({tr("Absolute (least squares on I)"),
                           tr("Relative (on I / |I|, for dark curves)")});
    // Index 1 means relative weighting and any other index means absolute. showAnalysis maps back
    // the same way, so the order of the two items must not change.
    connect(m_weighting, &QComboBox::activated, this, [&analysis, changed](int index) {
        analysis.setWeighting(index == 1 ? FitWeighting::Relative : FitWeighting::Absolute);
        changed();
    });
    form->addRow(tr("Cells in series"), m_analysisBoxes[AnalysisPage::kCells]);
    form->addRow(tr("Weighting"), m_weighting);
    // An empty area is allowed and stands for no area.
    form->addRow(tr("Area (cm\u00b2, empty: none)"), m_analysisBoxes[AnalysisPage::kArea]);
    form->addRow(tr("Irradiance (W/m\u00b2)"), m_analysisBoxes[AnalysisPage::kIrradiance]);

    auto* bounds = new QGroupBox(tr("Bounds"), group);
    auto* grid = new QGridLayout(bounds);
    grid->addWidget(new QLabel(tr("Lower"), bounds), 0, 1);
    grid->addWidget(new QLabel(tr("Upper"), bounds), 0, 2);
    // Each row holds a check box naming the parameter and two boxes for the lower and upper bound.
    // The bound boxes are enabled only while the check box is on.
    for (int p = 0; p < AnalysisPage::kParameterCount; ++p) {
        auto* check = new QCheckBox(parameterName(p), bounds);
        check->setObjectName(QStringLiteral("bounded%1").arg(p));
        QLineEdit* low = numberBox(bounds, AnalysisPage::kMaxTyped);
        QLineEdit* high = numberBox(bounds, AnalysisPage::kMaxTyped);
        low->setObjectName(QStringLiteral("lower%1").arg(p));
        high->setObjectName(QStringLiteral("upper%1").arg(p));
        // m_lower[p] and m_upper[p] are read when the box is toggled, not when the lambda is made.
        // They are assigned later in this same iteration, before any toggle can happen.
        connect(check, &QCheckBox::toggled, this, [this, p, &analysis, changed](bool on) {
            analysis.setBounds(p, on);
            m_lower[p]->setEnabled(on);
            m_upper[p]->setEnabled(on);
            changed();
        });
        bindTyping(low, [p, &analysis, changed](const QString& typed) {
            analysis.typeLower(p, typed);
            changed();
            return analysis.lowerText(p);
        });
        bindTyping(high, [p, &analysis, changed](const QString& typed) {
            analysis.typeUpper(p, typed);
            changed();
            return analysis.upperText(p);
        });
        grid->addWidget(check, p + 1, 0);
        grid->addWidget(low, p + 1, 1);
        grid->addWidget(high, p + 1, 2);
        m_bounded[p] = check;
        m_lower[p] = low;
        m_upper[p] = high;
    }
    form->addRow(bounds);
    return group;
}

void FitterSheet::showAnalysis() {
    // The setChecked calls are made inside a QSignalBlocker, so restoring a bound does not go back
    // through setBounds or mark the page changed. That is why the enabled state of the bound boxes
    // is also set directly here.
    const AnalysisPage& analysis = m_session.analysisPage();
    for (int b = 0; b < AnalysisPage::kBoxCount; ++b)
        showText(m_analysisBoxes[b], analysis.text(static_cast<AnalysisPage::Box>(b)));
    // setCurrentIndex does not emit activated, so showing the weighting does not change the page.
    m_weighting->setCurrentIndex(analysis.weighting() == FitWeighting::Relative ? 1 : 0);
    for (int p = 0; p < AnalysisPage::kParameterCount; ++p) {
        const QSignalBlocker block(m_bounded[p]);
        m_bounded[p]->setChecked(analysis.hasBounds(p));
        showText(m_lower[p], analysis.lowerText(p));
        showText(m_upper[p], analysis.upperText(p));
        m_lower[p]->setEnabled(analysis.hasBounds(p));
        m_upper[p]->setEnabled(analysis.hasBounds(p));
    }
}

// The Page value is used as the tab index, which holds because the tabs were added in Page order.
void FitterSheet::showPage(Page page) { m_pages->setCurrentIndex(page); }

void FitterSheet::pageChanged(int index) {
    // The parameters are refreshed each time their tab is shown again, so changes made on other
    // tabs, such as an applied model, appear there.
    if (index == kMaskPage) showMask();  // the page opens when first shown
    if (index == kParametersPage) showParameters();
}

void FitterSheet::showParameters() {
    showText(m_points, m_session.pointsText());
    showText(m_from, m_session.fromText());
    showText(m_to, m_session.toText());
    for (int p = 0; p < FittingSession::kParameterCount; ++p) {
        const auto param = static_cast<FittingSession::Parameter>(p);
        showText(m_params[p], m_session.parameterText(param));
        // The blocker lasts one iteration, so setChecked does not call setFixed. Whether the box
        // can be toggled is taken from the session each time.
        const QSignalBlocker block(m_fixed[p]);
        m_fixed[p]->setChecked(m_session.isFixed(param));
        m_fixed[p]->setEnabled(m_session.isFixedEnabled(param));
    }
    // The report check box is blocked the same way, so showing it does not call
    // setShowReportOnGraph.
    const QSignalBlocker block(m_report);
    m_report->setChecked(m_session.showReportOnGraph());
    m_result->setText(m_session.resultText());
}

void FitterSheet::readParameters() {
    // This sends the shown texts through the same type* calls the boxes use while typing, so guess
    // and fit start from exactly what the boxes show.
    m_session.typePoints(m_points->text());
    m_session.typeFrom(m_from->text());
    m_session.typeTo(m_to->text());
    for (int p = 0; p < FittingSession::kParameterCount; ++p)
        m_session.typeParameter(static_cast<FittingSession::Parameter>(p), m_params[p]->text());
}

QString FitterSheet::resultText() const { return m_result->toPlainText(); }

// Guess and fit both read the boxes first and refresh them afterwards, since the session rewrites
// parameters, interval and result.
void FitterSheet::guess() {
    readParameters();
    m_session.guess();
    showParameters();
}

void FitterSheet::fit() {
    readParameters();
    m_session.fit();
    showParameters();
}

// Reset discards the session's values instead of reading the boxes, then shows what the session
// restored.
void FitterSheet::reset() {
    m_session.reset();
    showParameters();
}

void FitterSheet::showMask() {
    MaskSmoothPage& page = m_session.maskPage();
    // The count is formatted with QString::number. showText leaves the range and order boxes alone
    // when their text is unchanged.
    showText(m_maskPoints, QString::number(page.points()));
    showText(m_maskFrom, page.fromText());
    showText(m_maskTo, page.toText());
    showText(m_order, page.orderText());
    // Both check boxes are blocked while restored, so setMask and setSmooth are not called again
    // by a refresh.
    const QSignalBlocker blockMask(m_maskCheck);
    const QSignalBlocker blockSmooth(m_smoothCheck);
    m_maskCheck->setChecked(page.mask());
    m_smoothCheck->setChecked(page.smooth());
    m_undo->setEnabled(page.isUndoEnabled());
    m_maskStatus->setText(page.statusText());
}

QString FitterSheet::maskStatus() const { return m_maskStatus->text(); }

// After masking, smoothing or undoing, the whole page is refreshed, including the count, the Undo
// button and the status line.
void FitterSheet::maskAndSmooth() {
    m_session.maskPage().maskAndSmooth();
    showMask();
}

void FitterSheet::undoMask() {
    m_session.maskPage().undo();
    showMask();
}

void FitterSheet::showOptions() {
    const FittingOptionsPage& options = m_session.optionsPage();
    for (int b = 0; b < FittingOptionsPage::kBoxCount; ++b)
        showText(m_options[b], options.text(static_cast<FittingOptionsPage::Box>(b)));
    // fitModelIndex maps the stored model to its row in the combo box, the reverse of the
    // fitModelAt lookup used when the user chooses.
    m_model->setCurrentIndex(fitModelIndex(options.model()));
    showAnalysis();
    m_apply->setEnabled(options.isChanged() || m_session.analysisPage().isChanged());
}

// The options page is applied before the analysis page. Only the analysis page's result is
// returned, false when its settings do not pass its check.
bool FitterSheet::applyOptions() {
    m_session.optionsPage().apply();
    const bool analysed = m_session.analysisPage().apply();
    showOptions();
    showParameters();  // the model decides which Fixed boxes may change
    return analysed;
}

// When confirmClose refuses, the method returns before any stop request or apply, and the sheet
// stays open. Cancel closes without applying pending option or analysis edits. OK applies them
// first and closes only when the analysis settings are accepted.
void FitterSheet::done(int result) {
    if (!m_session.confirmClose()) return;
    m_session.requestStop();  // a running fit ends at its next iteration
    // OK with analysis settings that do not pass their check stays open.
    if (result == QDialog::Accepted &&
        (m_session.optionsPage().isChanged() || m_session.analysisPage().isChanged()) &&
        !applyOptions())
        return;
    QDialog::done(result);
}

// ---------------------------------------------------------------------------
// photovoltaic performances

PlainPvDialog::PlainPvDialog(const PvPerformance& performance, PlatformServices& platform,
                             QWidget* parent, const PvFigures* figures)
    : QDialog(parent), m_texts(makePvDialogTexts(performance)) {
    // The texts are built once from the performance passed in, and the Copy button copies those
    // same texts. The figures pointer is read only while building and is not kept.
    setObjectName(QStringLiteral("pvDialog"));
    setWindowTitle(tr("Photovoltaic Performances"));
    auto* form = new QFormLayout;
    form->addRow(tr("ISC (A)"), readOnlyBox(this, m_texts.isc));
    form->addRow(tr("VOC (V)"), readOnlyBox(this, m_texts.voc));
    form->addRow(tr("IM (A)"), readOnlyBox(this, m_texts.im));
    form->addRow(tr("VM (V)"), readOnlyBox(this, m_texts.vm));
    form->addRow(tr("PM (W)"), readOnlyBox(this, m_texts.pm));
    form->addRow(tr("FF (%)"), readOnlyBox(this, m_texts.ff));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    // The platform services are captured by reference, so they must outlive the dialog.
    connect(copy, &QPushButton::clicked, this,
            [this, &platform] { platform.setClipboardText(pvCopyText(m_texts)); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (figures) {
        // The key figures from local fits, with current density and
        // efficiency when the document holds an area.
        const PvFigures& f = *figures;
        // Without valid figures the group shows only its title, saying nothing was found, and
        // holds no rows.
        auto* group = new QGroupBox(f.valid ? tr("Key figures (%1)").arg(f.method)
                                            : tr("Key figures: not found"),
                                    this);
        group->setObjectName(QStringLiteral("figuresGroup"));
        auto* figureForm = new QFormLayout(group);
        // Each figure becomes a read-only row, formatted with fitting::numberText and named after
        // its key.
        auto add = [&](const QString& caption, const char* name, double value) {
            QLineEdit* box = readOnlyBox(group, fitting::numberText(value));
            box->setObjectName(QString::fromLatin1(name));
            figureForm->addRow(caption, box);
        };
        if (f.valid) {
            add(tr("ISC (A)"), "figureIsc", f.isc);
            add(tr("VOC (V)"), "figureVoc", f.voc);
            add(tr("IMP (A)"), "figureImp", f.imp);
            add(tr("VMP (V)"), "figureVmp", f.vmp);
            add(tr("PMAX (W)"), "figurePmax", f.pmax);
            add(tr("FF (%)"), "figureFf", f.ff);
            // Jsc and efficiency need the device area, so they appear only when the figures carry
            // one.
            if (f.hasArea) {
                add(tr("Jsc (mA/cm\u00b2)"), "figureJsc", f.jsc);
                add(tr("Efficiency (%)"), "figureEfficiency", f.efficiency);
            }
        }
        layout->addWidget(group);
    }
    layout->addWidget(buttons);
    // The title bar shows the whole title: the dialog is at least as wide as
    // it, with room for the window's icon and buttons.
    setMinimumWidth(titleBarWidth(*this, windowTitle()));
}

// ---------------------------------------------------------------------------
// fit report

PlainReportDialog::PlainReportDialog(const QString& text, QWidget* parent, const QString& details)
    : QDialog(parent) {
    // The report text always fills the first box. A second box for details is added only when
    // details is non-empty, and both get the same minimum size so neither collapses.
    setObjectName(QStringLiteral("reportDialog"));
    setWindowTitle(tr("Fitting Report"));
    m_box = new ReadOnlyEdit(this);
    m_box->setObjectName(QStringLiteral("report"));
    m_box->setText(text);
    m_box->setMinimumSize(380, 220);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_box);
    if (!details.isEmpty()) {
        // Key figures, RMSE and uncertainty, below the report.
        m_details = new ReadOnlyEdit(this);
        m_details->setObjectName(QStringLiteral("details"));
        m_details->setText(details);
        m_details->setMinimumSize(380, 220);
        layout->addWidget(m_details);
    }
    layout->addWidget(buttons);
}
