/*
 * Shows one column's statistics as a form of twelve read-only line edits with OK and a Copy button
 * that hands the statistics' copy text to the given clipboard setter. Each edit is named after its
 * caption, which is how box() finds it again.
 */
#include "fitting/widgets/statistics_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ColumnStatisticsDialog::ColumnStatisticsDialog(const ColumnStatistics& statistics, ClipboardSetter clipboard,
                         QWidget* parent)
    : QDialog(parent), m_statistics(statistics), m_clipboard(std::move(clipboard)) {
    setObjectName(QStringLiteral("statisticsDialog"));
    setWindowTitle(tr("Statistics"));
    const ColumnStatistics::Texts& t = m_statistics.texts();
    // Each caption is paired with its already formatted text, and rows appear in this order.
    const std::pair<QString, QString> rows[] = {
        {tr("Points"), t.points},
        {tr("Minimum"), t.minimum},
        {tr("Maximum"), t.maximum},
        {tr("Sum"), t.sum},
        {tr("Mean"), t.mean},
        {tr("Median"), t.median},
        {tr("Variance"), t.variance},
        {tr("Std Deviation"), t.stdDev},
        {tr("Var. Coeff."), t.varCoeff},
        {tr("RMS"), t.rms},
        {tr("Skewness"), t.skewness},
        {tr("Kurtosis"), t.kurtosis},
    };
    auto* form = new QFormLayout;
    for (const auto& [caption, text] : rows) {
        auto* edit = new QLineEdit(text, this);
        edit->setReadOnly(true);
        // box() looks the edit up by this name, so callers must pass the caption as translated
        // here.
        edit->setObjectName(caption);
        edit->setAccessibleName(caption);
        // The width follows the font: 24 times the advance of '0', not a fixed pixel count.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 24);
        form->addRow(caption, edit);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyButton"));
    connect(copy, &QPushButton::clicked, this, [this] {
        // With an empty setter, Copy does nothing.
        if (m_clipboard) m_clipboard(m_statistics.copyText());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QLineEdit* ColumnStatisticsDialog::box(const QString& caption) const {
    // findChild searches children recursively and returns null when no edit has that name.
    return findChild<QLineEdit*>(caption);
}
