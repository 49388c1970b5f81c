#pragma once
// Plain dialogs over the fitting logic (fitting/): the I(V) calculation, the
// fitting session's parameters page, the photovoltaic performances and the
// fit report. Each binds a form of line edits and buttons to its logic class
// and nothing more; the logic decides, validates and reports.

#include <QDialog>
#include <array>

#include "fitting/fitting_session.h"
#include "fitting/iv_calculation.h"
#include "fitting/pv_performance.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class PlatformServices;

// "I(V) Calculation": the sweep, the temperature and band gap and the seven
// model parameters; Apply calculates, OK calculates when a box changed.
class PlainCalcDialog : public QDialog {
    Q_OBJECT

public:
    PlainCalcDialog(IvCalculation& calculation, QWidget* parent);
    QLineEdit* box(IvCalculation::Box box) const { return m_boxes[box]; }
    void apply();

private:
    void showBoxes();

    IvCalculation& m_calc;
    std::array<QLineEdit*, IvCalculation::kBoxCount> m_boxes{};
    QPushButton* m_applyButton = nullptr;
};

// "Fitter": the fitting parameters page — start values, fixed flags, the
// fitting points and interval, Guess, Fit, Reset, the result.
class PlainFitDialog : public QDialog {
    Q_OBJECT

public:
    PlainFitDialog(FittingSession& session, QWidget* parent);
    void fit();
    void guess();

protected:
    void done(int result) override;

private:
    void showPage();
    void readPage();

    FittingSession& m_session;
    QLineEdit* m_points = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    std::array<QLineEdit*, FittingSession::kParameterCount> m_params{};
    std::array<QCheckBox*, FittingSession::kParameterCount> m_fixed{};
    QCheckBox* m_report = nullptr;
    QLabel* m_result = nullptr;
};

// "Photovoltaic Performances": the six figures and Copy.
class PlainPvDialog : public QDialog {
    Q_OBJECT

public:
    PlainPvDialog(const PvPerformance& performance, PlatformServices& platform, QWidget* parent);
    const PvDialogTexts& texts() const { return m_texts; }

private:
    PvDialogTexts m_texts;
};

// "Fitting Report": the report text, read-only.
class PlainReportDialog : public QDialog {
    Q_OBJECT

public:
    PlainReportDialog(const QString& text, QWidget* parent);
};
