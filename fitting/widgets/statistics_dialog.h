#pragma once
// ColumnStatisticsDialog: the "Statistics" dialog of one column: twelve read-only boxes
// (Points, Minimum, Maximum, Sum, Mean, Median, Variance, Std Deviation,
// Var. Coeff., RMS, Skewness, Kurtosis) and "&Copy", which puts the table of
// the texts on the clipboard (see ColumnStatistics::copyText).

#include <QDialog>
#include <functional>

#include "fitting/column_statistics.h"

class QLineEdit;

class ColumnStatisticsDialog : public QDialog {
    Q_OBJECT

public:
    using ClipboardSetter = std::function<void(const QString&)>;

    // `statistics` has been opened on its column (ColumnStatistics::open).
    ColumnStatisticsDialog(const ColumnStatistics& statistics, ClipboardSetter clipboard,
                QWidget* parent = nullptr);

    // The box of a value by its caption ("Mean"), for tests; null when none.
    QLineEdit* box(const QString& caption) const;

private:
    ColumnStatistics m_statistics;
    ClipboardSetter m_clipboard;
};
