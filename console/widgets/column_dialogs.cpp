/*
 * Builds the two column dialogs over their logic objects. FormulaDialog passes every edit of the
 * row range and formula to its ColumnFormula and writes back any text the logic changes. Apply
 * calls the logic's apply() and stays greyed until an edit or a reported change. done() lets OK
 * close only when ok() succeeds, and Cancel only when canClose() agrees. SeriesDialog shows the
 * ColumnSeries numbers in RealEdit boxes, and accept() reads each enabled box back through
 * checkNumberBox before ok() decides whether the dialog closes.
 */
#include "console/widgets/column_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "console/line_interpreter.h"
#include "console/widgets/insert_menus.h"
#include "core/output.h"
#include "core/services.h"
#include "platform/widgets/edit_boxes.h"

namespace {

// Creates a plain line edit owned by parent, with its length capped at maxLength.
QLineEdit* box(QWidget* parent, int maxLength, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setMaxLength(maxLength);
    return edit;
}

// The length is capped before the text is set, so setText already cuts anything beyond 30
// characters.
QLineEdit* realBox(QWidget* parent, const QString& text) {
    auto* edit = new RealEdit(parent);
    edit->setMaxLength(30);
    edit->setText(text);
    return edit;
}

// A number as the series boxes show it.
QString numberText(double v) { return QString::number(v, 'g', 15); }

}  // namespace

// ---------------------------------------------------------------------------
// Set Column Values

FormulaDialog::FormulaDialog(ColumnFormula& formula, LineInterpreter& interpreter, QWidget* parent)
    : QDialog(parent), m_logic(formula), m_interpreter(interpreter) {
    setObjectName(QStringLiteral("formulaDialog"));
    setWindowTitle(tr("Set Column Values"));

    auto* menuBar = new QMenuBar(this);
    // Inserts at the formula box's caret, then moves the caret left by caretBack: a 5-character
    // text with caretBack 1 leaves the caret before its last character.
    const InsertText insert = [this](const QString& text, int caretBack) {
        m_formula->insert(text);
        m_formula->setCursorPosition(m_formula->cursorPosition() - caretBack);
        m_formula->setFocus();
    };
    fillFunctionsMenu(menuBar->addMenu(tr("F&unctions")), insert);
    fillConstantsMenu(menuBar->addMenu(tr("&Constants")), insert);
    QMenu* options = menuBar->addMenu(tr("&Options"));
    static const char* const units[] = {"&Radian", "&Degree", "&Gradian"};
    // The angle unit changes in the interpreter at once, whether the dialog later ends with OK or
    // Cancel.
    fillAngleUnitItems(options, units, m_interpreter.state().angleUnit(), [this](int u) {
        m_interpreter.state().setAngleUnit(static_cast<uint8_t>(u));
    });

    // The row boxes take at most 3 characters each.
    m_from = box(this, 3, m_logic.fromText());
    m_to = box(this, 3, m_logic.toText());
    m_label = new QLabel(m_logic.label(), this);
    m_formula = box(this, ColumnFormula::kMaxShown, m_logic.formula());
    m_formula->setObjectName(QStringLiteral("formula"));
    // Wide enough for about 40 'x' characters of the box's font.
    m_formula->setMinimumWidth(m_formula->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    m_label->setBuddy(m_formula);
    connect(m_formula, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_logic.setFormula(text);
        m_apply->setEnabled(true);
    });
    connect(m_from, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The box is rewritten only when the logic changed the text, because setText would
        // otherwise move the caret needlessly while the user types.
        m_logic.typeFrom(text);
        if (m_from->text() != m_logic.fromText()) m_from->setText(m_logic.fromText());
        m_apply->setEnabled(true);
    });
    connect(m_to, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_logic.typeTo(text);
        if (m_to->text() != m_logic.toText()) m_to->setText(m_logic.toText());
        m_apply->setEnabled(true);
    });

    auto* rows = new QHBoxLayout;
    auto* fromLabel = new QLabel(tr("From row:"), this);
    fromLabel->setBuddy(m_from);
    auto* toLabel = new QLabel(tr("To:"), this);
    toLabel->setBuddy(m_to);
    rows->addWidget(fromLabel);
    rows->addWidget(m_from);
    rows->addWidget(toLabel);
    rows->addWidget(m_to);
    rows->addStretch(1);
    auto* line = new QHBoxLayout;
    line->addWidget(m_label);
    line->addWidget(m_formula, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(tr("&Apply"), QDialogButtonBox::ApplyRole);
    QPushButton* ok = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    // OK is the default button, so Enter accepts; Apply never becomes default when it gets focus.
    ok->setDefault(true);
    m_apply->setAutoDefault(false);
    connect(m_apply, &QPushButton::clicked, this, &FormulaDialog::apply);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(rows);
    layout->addLayout(line);
    layout->addWidget(buttons);
    // Selecting the whole formula makes the first keystroke replace it.
    m_formula->selectAll();
    m_formula->setFocus();
    // Apply waits for an edit (OK still runs the stored formula once).
    m_apply->setEnabled(false);
}

// Apply is enabled exactly while the logic reports a change, so after a successful apply() it
// greys out again.
void FormulaDialog::showBoxes() {
    m_apply->setEnabled(m_logic.isChanged());
}

void FormulaDialog::apply() {
    m_logic.apply();
    showBoxes();
}

// OK, Cancel, Escape and the close box all end here. An accepted result closes only when ok()
// succeeds, otherwise the dialog stays open with Apply refreshed; any other result needs
// canClose().
void FormulaDialog::done(int result) {
    if (result == QDialog::Accepted) {
        if (!m_logic.ok()) {
            showBoxes();
            return;
        }
    } else if (!m_logic.canClose()) {
        return;
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------------------
// Create Series

SeriesDialog::SeriesDialog(ColumnSeries& series, QWidget* parent) : QDialog(parent), m_logic(series) {
    setObjectName(QStringLiteral("seriesDialog"));
    setWindowTitle(tr("Create Series"));
    // Each value is shown with up to 15 significant digits.
    m_from = realBox(this, numberText(series.from));
    m_toCheck = new QCheckBox(this);
    m_toCheck->setAccessibleName(tr("Use To"));
    m_toCheck->setChecked(series.toEnabled);
    m_to = realBox(this, numberText(series.to));
    m_to->setEnabled(series.toEnabled);
    // A disabled To box is skipped by accept(), so m_logic.to keeps its old value.
    connect(m_toCheck, &QCheckBox::toggled, m_to, &QWidget::setEnabled);
    m_increment = realBox(this, numberText(series.increment));
    m_multiplier = realBox(this, numberText(series.multiplier));
    auto* toRow = new QHBoxLayout;
    toRow->addWidget(m_toCheck);
    toRow->addWidget(m_to, 1);
    auto* form = new QFormLayout;
    form->addRow(tr("&From:"), m_from);
    form->addRow(tr("&To:"), toRow);
    // The To row's label takes the check box as buddy, so its mnemonic focuses the check box.
    qobject_cast<QLabel*>(form->labelForField(toRow))->setBuddy(m_toCheck);
    form->addRow(tr("&Increment:"), m_increment);
    form->addRow(tr("&Multiplier:"), m_multiplier);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void SeriesDialog::accept() {
    // Every box must hold a number.
    struct Field {
        QLineEdit* edit;
        double* value;
    } const fields[] = {{m_from, &m_logic.from},
                        {m_to, &m_logic.to},
                        {m_increment, &m_logic.increment},
                        {m_multiplier, &m_logic.multiplier}};
    // Boxes are checked in order From, To, Increment, Multiplier, and the first enabled box that
    // checkNumberBox rejects stops the dialog from closing.
    for (const Field& f : fields)
        if (f.edit->isEnabled() && !checkNumberBox(f.edit, f.value)) return;
    // The check state is copied only after every enabled box passed, and ok() then decides whether
    // the dialog closes.
    m_logic.toEnabled = m_toCheck->isChecked();
    if (m_logic.ok()) QDialog::accept();
}
