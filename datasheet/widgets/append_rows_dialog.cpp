/*
 * Builds a modal dialog that asks for a row count in one line edit. The edit is seeded with 1 and
 * fully selected, so typing replaces it. value() parses the trimmed text in the C locale and
 * rejects text that is not a number and infinities. Both the OK button's enabled state and
 * acceptance go through value(), so the dialog cannot close with OK on a bad entry. ask() runs the
 * dialog and returns the parsed number only when it was accepted.
 */
#include "datasheet/widgets/append_rows_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "platform/widgets/edit_boxes.h"

AppendRowsDialog::AppendRowsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("appendRowsDialog"));
    setWindowTitle(tr("Input"));
    m_entry = new RealEdit(QStringLiteral("1"), this);
    m_entry->setObjectName(QStringLiteral("rowCount"));
    m_entry->setMaxLength(kMaxLength);
    m_entry->selectAll();
    auto* form = new QFormLayout;
    form->addRow(tr("Number of rows:"), m_entry);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (value()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_entry, &QLineEdit::textChanged, this,
            [this] { m_ok->setEnabled(value().has_value()); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::optional<double> AppendRowsDialog::value() const {
    bool ok = false;
    // The C locale wants a point: "2.5" gives 2.5, while "2,5" fails. Three characters still admit
    // "1e3" (1000) or "-5", because no range is checked here.
    const double number = QLocale::c().toDouble(m_entry->text().trimmed(), &ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<double> AppendRowsDialog::ask(QWidget* parent) {
    AppendRowsDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.value();
}
