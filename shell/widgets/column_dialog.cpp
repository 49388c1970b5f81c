/*
 * Edits one column's properties through a ColumnProperties object that the caller owns. showColumn
 * loads the controls from the object's fields, readControls copies them back, and the object's
 * apply commits them. Stepping, with the arrow buttons or Up and Down in the label, runs
 * readControls, asks the logic to move, passes the new column index to the caller's callback and
 * reloads the controls. OK closes the dialog only when apply succeeds; Apply runs apply and leaves
 * the dialog open.
 */
#include "shell/widgets/column_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

ColumnDialog::ColumnDialog(ColumnProperties& logic, std::function<void(int)> selectColumn,
                       QWidget* parent)
    : QDialog(parent), m_logic(logic), m_selectColumn(std::move(selectColumn)) {
    setObjectName(QStringLiteral("columnDialog"));
    setWindowTitle(tr("Column Properties"));
    m_label = new QLineEdit(this);
    // The label's length limit comes from ColumnProperties::kMaxLabel, so the box cannot hold more
    // than the logic accepts.
    m_label->setMaxLength(ColumnProperties::kMaxLabel);
    m_format = new QComboBox(this);
    // The item order is a rule shared with showColumn and readControls: index 0 is Decimal, index
    // 1 is Scientific.
    m_format->addItems({tr("Decimal 1000"), tr("Scientific 1E3")});
    m_pre = new QLineEdit(this);
    m_suf = new QLineEdit(this);
    for (QLineEdit* e : {m_pre, m_suf}) {
        // Each digit box takes at most two characters. Its width fits three zeros in the current
        // font plus 16 pixels for the frame.
        e->setMaxLength(2);
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 16);
    }

    auto* show = new QGroupBox(tr("Show:"), this);
    auto* showLayout = new QHBoxLayout(show);
    m_heading = new QButtonGroup(this);
    // Each caption's index becomes its radio button's id. showColumn and readControls cast the
    // Heading value to and from that id, so the Heading values must be 0, 1 and 2 in this order.
    const char* const captions[] = {"&Label", "&Name", "&Both"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(tr(captions[i]), show);
        m_heading->addButton(radio, i);
        showLayout->addWidget(radio);
    }

    m_previous = new QToolButton(this);
    m_previous->setArrowType(Qt::DownArrow);
    m_previous->setAccessibleName(tr("Previous column"));
    m_previous->setToolTip(tr("Apply and show the previous column (Down in the label)"));
    m_next = new QToolButton(this);
    m_next->setArrowType(Qt::UpArrow);
    m_next->setAccessibleName(tr("Next column"));
    m_next->setToolTip(tr("Apply and show the next column (Up in the label)"));
    // The arrows of the label step like the two buttons.
    m_label->installEventFilter(this);
    // Previous steps by -1 and Next steps by +1. The Up and Down keys in eventFilter use the same
    // numbers.
    connect(m_previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(+1); });

    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(m_label, 1);
    labelRow->addWidget(m_previous);
    labelRow->addWidget(m_next);
    auto* digits = new QHBoxLayout;
    auto* preLabel = new QLabel(tr("Pre:"), this);
    preLabel->setBuddy(m_pre);
    auto* sufLabel = new QLabel(tr("Suf:"), this);
    sufLabel->setBuddy(m_suf);
    digits->addWidget(preLabel);
    digits->addWidget(m_pre);
    digits->addWidget(sufLabel);
    digits->addWidget(m_suf);
    digits->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(tr("Label"), labelRow);
    form->addRow(show);
    form->addRow(tr("Format"), m_format);
    form->addRow(digits);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(tr("&Apply"), QDialogButtonBox::ApplyRole);
    // OK is the default button, so Enter in any line edit triggers accept, which applies first.
    buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    // Without this, Apply would become the default button whenever it has focus, and Enter would
    // apply without closing.
    apply->setAutoDefault(false);
    // The bool returned by apply is dropped here, so the dialog stays open whether or not the
    // apply succeeded.
    connect(apply, &QPushButton::clicked, this, &ColumnDialog::apply);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The controls are filled from the logic before the dialog is first shown.
    showColumn();
}

void ColumnDialog::showColumn() {
    m_label->setText(m_logic.label);
    // Any Kind other than Decimal or Scientific gives index -1, which leaves the combo blank.
    // readControls maps -1 back to Kind::None.
    m_format->setCurrentIndex(m_logic.kind == ColumnProperties::Kind::Decimal      ? 0
                              : m_logic.kind == ColumnProperties::Kind::Scientific ? 1
                                                                                   : -1);
    m_pre->setText(m_logic.pre);
    m_suf->setText(m_logic.suf);
    // The Heading value is used directly as the button id. The button group is exclusive, so
    // checking one button unchecks the others.
    m_heading->button(static_cast<int>(m_logic.heading))->setChecked(true);
    // Both arrows stay active (a step past the first or last column stays
    // there), so that each always shows its tool tip.
}

bool ColumnDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the label are intercepted, and only with no modifier. Shift+Up and the
    // like keep the line edit's normal handling.
    if (watched == m_label && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // Up steps to the next column (+1) and Down to the previous one (-1), matching the
            // arrow buttons.
            step(key->key() == Qt::Key_Up ? +1 : -1);
            // Returning true consumes the key, so the line edit never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ColumnDialog::readControls() {
    m_logic.label = m_label->text();
    m_logic.kind = m_format->currentIndex() == 0   ? ColumnProperties::Kind::Decimal
                   : m_format->currentIndex() == 1 ? ColumnProperties::Kind::Scientific
                                                   : ColumnProperties::Kind::None;
    m_logic.pre = m_pre->text();
    m_logic.suf = m_suf->text();
    // checkedId is -1 when no button is checked. The clamp turns that into 0, the first heading
    // (Label).
    m_logic.heading = static_cast<ColumnProperties::Heading>(std::max(0, m_heading->checkedId()));
}

bool ColumnDialog::apply() {
    readControls();
    // The logic's apply decides success, and accept relies on this result.
    return m_logic.apply();
}

void ColumnDialog::step(int direction) {
    readControls();
    // The edits are already stored in m_logic at this point. If the logic refuses to move, the
    // controls stay as they are and the callback is not called.
    if (!m_logic.step(direction)) return;
    // The callback is optional; an empty std::function is skipped.
    if (m_selectColumn) m_selectColumn(m_logic.index());
    // The controls are reloaded from the column the logic now points at.
    showColumn();
}

void ColumnDialog::accept() {
    // A failed apply keeps the dialog open, so the user can correct the input.
    if (apply()) QDialog::accept();
}
