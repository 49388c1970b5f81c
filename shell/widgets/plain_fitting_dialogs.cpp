/*
 * Builds four Qt dialogs over logic objects held by reference. The calculation dialog pushes each
 * keystroke into IvCalculation and redraws every box from it after Apply. The fitter dialog copies
 * all its line edits into FittingSession only when Guess or Fit is pressed, then redraws the whole
 * page from the session. Its check boxes write their state at once, and the redraw blocks their
 * signals so that showing the session's state does not write it back. The performances and report
 * dialogs only display texts fixed at construction.
 */
#include "shell/widgets/plain_fitting_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/platform_services.h"

namespace {

// The minimum width is measured on a sample number in the edit's own font plus 16 pixels of frame
// margin, so it grows with the font; maxLength only caps what can be typed.
QLineEdit* numberBox(QWidget* parent, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-1.23456e-123")) +
                          16);
    return edit;
}

// A read-only QLineEdit still lets the user select and copy the figure.
QLineEdit* readOnlyBox(QWidget* parent, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

}  // namespace

// ---------------------------------------------------------------------------
// I(V) calculation

PlainCalcDialog::PlainCalcDialog(IvCalculation& calculation, QWidget* parent)
    : QDialog(parent), m_calc(calculation) {
    setObjectName(QStringLiteral("calcDialog"));
    setWindowTitle(tr("I(V) Calculation"));
    // Indexed by the Box value, so the order must follow the IvCalculation::Box enum; each
    // ampersand marks the label's keyboard mnemonic.
    static const char* const labels[IvCalculation::kBoxCount] = {
        "&Initial (V)", "&Final (V)", "&Points",         "&Bandgap (eV)", "&Temperature (K)",
        "I&SC (A)",     "&RP (Ohms)", "IS&1 (A) @ 300K", "n&1",           "IS&2 (A) @ 300K",
        "n&2",          "RS (&Ohms)"};
    auto* sweep = new QGroupBox(tr("Voltage sweep"), this);
    auto* sweepForm = new QFormLayout(sweep);
    auto* model = new QGroupBox(tr("Two-diode model"), this);
    auto* modelForm = new QFormLayout(model);
    for (int b = 0; b < IvCalculation::kBoxCount; ++b) {
        const auto box = static_cast<IvCalculation::Box>(b);
        // Boxes up to and including kTemperature go to the sweep group and the rest to the model
        // group, so this split relies on the enum listing the five sweep boxes first.
        QWidget* group = b <= IvCalculation::kTemperature ? sweep : model;
        // The Points box gets its own shorter length limit; every other box takes kMaxTyped.
        QLineEdit* edit =
            numberBox(group, box == IvCalculation::kPoints ? IvCalculation::kMaxPointsDigits
                                                           : IvCalculation::kMaxTyped);
        edit->setObjectName(QStringLiteral("box%1").arg(b));
        // textEdited fires only on user edits, not on setText(), so showBoxes() refilling the
        // boxes never echoes back into m_calc.
        connect(edit, &QLineEdit::textEdited, this,
                [this, box](const QString& text) { m_calc.setText(box, text); });
        (b <= IvCalculation::kTemperature ? sweepForm : modelForm)->addRow(tr(labels[b]), edit);
        m_boxes[box] = edit;
    }
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_applyButton = buttons->button(QDialogButtonBox::Apply);
    // ok() runs before accept(), so whatever it does happens while the dialog is still shown.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_calc.ok();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_applyButton, &QPushButton::clicked, this, &PlainCalcDialog::apply);
    auto* columns = new QHBoxLayout;
    columns->addWidget(sweep, 0, Qt::AlignTop);
    columns->addWidget(model, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    // Must come after the loop, since it reads every entry of m_boxes.
    showBoxes();
}

// Overwrites every box, including text the user typed, with the calculation's own text for that
// box.
void PlainCalcDialog::showBoxes() {
    for (int b = 0; b < IvCalculation::kBoxCount; ++b)
        m_boxes[b]->setText(m_calc.text(static_cast<IvCalculation::Box>(b)));
}

// Redisplays after apply() so the boxes show whatever texts the calculation keeps once it has run.
void PlainCalcDialog::apply() {
    m_calc.apply();
    showBoxes();
}

// ---------------------------------------------------------------------------
// fitting session

PlainFitDialog::PlainFitDialog(FittingSession& session, QWidget* parent)
    : QDialog(parent), m_session(session) {
    setObjectName(QStringLiteral("fitDialog"));
    setWindowTitle(tr("Fitter"));
    // Indexed by Parameter value, so the order must follow FittingSession's enum; the names are
    // shown as they stand, not through tr().
    static const char* const names[FittingSession::kParameterCount] = {
        "ISC (A)", "RP (Ohms)", "IS1 (A)", "n1", "IS2 (A)", "n2", "RS (Ohms)"};

    auto* params = new QGroupBox(tr("Model parameters"), this);
    auto* grid = new QGridLayout(params);
    // Row 0 holds only the "Fixed" caption over column 2, so parameter p sits on row p + 1.
    grid->addWidget(new QLabel(tr("Fixed"), params), 0, 2);
    for (int p = 0; p < FittingSession::kParameterCount; ++p) {
        const auto param = static_cast<FittingSession::Parameter>(p);
        auto* label = new QLabel(QString::fromLatin1(names[p]), params);
        QLineEdit* edit = numberBox(params, FittingSession::kMaxTyped);
        auto* fixed = new QCheckBox(params);
        // The box has no text of its own, so screen readers get e.g. "n1 fixed".
        fixed->setAccessibleName(tr("%1 fixed").arg(QString::fromLatin1(names[p])));
        label->setBuddy(edit);
        // toggled also fires on setChecked() from code, which is why showPage() blocks these
        // signals.
        connect(fixed, &QCheckBox::toggled, this,
                [this, param](bool on) { m_session.setFixed(param, on); });
        grid->addWidget(label, p + 1, 0);
        grid->addWidget(edit, p + 1, 1);
        grid->addWidget(fixed, p + 1, 2, Qt::AlignCenter);
        m_params[p] = edit;
        m_fixed[p] = fixed;
    }

    auto* range = new QGroupBox(tr("Fitting interval"), this);
    auto* form = new QFormLayout(range);
    // These three boxes have no signal connections; their text reaches the session only through
    // readPage().
    m_points = numberBox(range, FittingSession::kMaxTyped);
    m_from = numberBox(range, FittingSession::kMaxTyped);
    m_to = numberBox(range, FittingSession::kMaxTyped);
    form->addRow(tr("Fitting &points"), m_points);
    form->addRow(tr("F&rom (V)"), m_from);
    form->addRow(tr("&To (V)"), m_to);
    m_report = new QCheckBox(tr("Show &report on the graph"), range);
    connect(m_report, &QCheckBox::toggled, this,
            [this](bool on) { m_session.setShowReportOnGraph(on); });
    form->addRow(m_report);

    m_result = new QLabel(this);
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* guess = new QPushButton(tr("&Guess"), this);
    auto* fit = new QPushButton(tr("&Fit"), this);
    auto* reset = new QPushButton(tr("R&eset"), this);
    // As the default button, Fit runs when Enter is pressed in any line edit.
    fit->setDefault(true);
    connect(guess, &QPushButton::clicked, this, &PlainFitDialog::guess);
    connect(fit, &QPushButton::clicked, this, &PlainFitDialog::fit);
    connect(reset, &QPushButton::clicked, this, [this] { m_session.reset(); });
    auto* actions = new QHBoxLayout;
    actions->addWidget(guess);
    actions->addWidget(fit);
    actions->addWidget(reset);
    actions->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Placed after the stretch, OK and Cancel sit at the right end of the Guess/Fit/Reset row.
    actions->addWidget(buttons);

    auto* columns = new QHBoxLayout;
    columns->addWidget(params, 0, Qt::AlignTop);
    columns->addWidget(range, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(m_result);
    layout->addLayout(actions);
    showPage();
}

void PlainFitDialog::showPage() {
    m_points->setText(m_session.pointsText());
    m_from->setText(m_session.fromText());
    m_to->setText(m_session.toText());
    for (int p = 0; p < FittingSession::kParameterCount; ++p) {
        const auto param = static_cast<FittingSession::Parameter>(p);
        m_params[p]->setText(m_session.parameterText(param));
        // Without the blocker, setChecked() would emit toggled and call setFixed() with the value
        // just read from the session.
        const QSignalBlocker block(m_fixed[p]);
        m_fixed[p]->setChecked(m_session.isFixed(param));
        m_fixed[p]->setEnabled(m_session.isFixedEnabled(param));
    }
    const QSignalBlocker block(m_report);
    m_report->setChecked(m_session.showReportOnGraph());
    m_result->setText(m_session.resultText());
}

// Sends every box's current text, changed or not, so the session has the whole page before it
// acts.
void PlainFitDialog::readPage() {
    m_session.typePoints(m_points->text());
    m_session.typeFrom(m_from->text());
    m_session.typeTo(m_to->text());
    for (int p = 0; p < FittingSession::kParameterCount; ++p)
        m_session.typeParameter(static_cast<FittingSession::Parameter>(p), m_params[p]->text());
}

// Read, act, redraw: the redraw also refreshes the fixed flags and their enabled state, which the
// action may change.
void PlainFitDialog::guess() {
    readPage();
    m_session.guess();
    showPage();
}

void PlainFitDialog::fit() {
    readPage();
    m_session.fit();
    showPage();
}

// OK, Cancel, Escape and closing the window all end in done(), so confirmClose() can veto any of
// them; returning without calling the base keeps the dialog open.
void PlainFitDialog::done(int result) {
    if (!m_session.confirmClose()) return;
    QDialog::done(result);
}

// ---------------------------------------------------------------------------
// photovoltaic performances

PlainPvDialog::PlainPvDialog(const PvPerformance& performance, PlatformServices& platform,
                             QWidget* parent)
    : QDialog(parent), m_texts(MakePvDialogTexts(performance)) {
    setObjectName(QStringLiteral("pvDialog"));
    setWindowTitle(tr("Photovoltaic Performances"));
    auto* form = new QFormLayout;
    // The texts are made once in the initializer, so the boxes and texts() show the figures as
    // they were when the dialog opened.
    form->addRow(tr("ISC (A)"), readOnlyBox(this, m_texts.isc));
    form->addRow(tr("VOC (V)"), readOnlyBox(this, m_texts.voc));
    form->addRow(tr("IM (A)"), readOnlyBox(this, m_texts.im));
    form->addRow(tr("VM (V)"), readOnlyBox(this, m_texts.vm));
    form->addRow(tr("PM (W)"), readOnlyBox(this, m_texts.pm));
    form->addRow(tr("FF (%)"), readOnlyBox(this, m_texts.ff));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    // The lambda holds platform by reference, so the PlatformServices object must outlive this
    // dialog; Copy formats the same stored texts with PvCopyText.
    connect(copy, &QPushButton::clicked, this,
            [this, &platform] { platform.setClipboardText(PvCopyText(m_texts)); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// ---------------------------------------------------------------------------
// fit report

PlainReportDialog::PlainReportDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("reportDialog"));
    setWindowTitle(tr("Fitting Report"));
    auto* box = new QPlainTextEdit(this);
    box->setReadOnly(true);
    // CRLF pairs are reduced to LF before display; the QString copy leaves the caller's text
    // unchanged.
    box->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box->setMinimumSize(380, 220);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(buttons);
}
