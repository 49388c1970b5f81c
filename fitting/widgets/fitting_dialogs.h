#pragma once
// The dialogs of the fitting logic: the I(V) calculation, the fitting
// session's sheet, the photovoltaic performances and the fit report. Each
// binds its boxes and buttons to its logic class and nothing more; the logic
// decides, validates and reports.

#include <QDialog>
#include <array>
#include <functional>

#include "fitting/fitting_session.h"
#include "fitting/iv_calculation.h"
#include "fitting/pv_figures.h"
#include "fitting/pv_performance.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class ReadOnlyEdit;
class PlatformServices;

// The picture of the two-diode equivalent circuit that the I(V) Calculation
// dialog shows beside its boxes.
class EquivalentCircuitPicture : public QWidget {
    Q_OBJECT

public:
    explicit EquivalentCircuitPicture(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "I(V) Calculation": the groups "Sweep", "Temperature parameters" and
// "Parameters" beside the picture of the equivalent circuit. Apply, enabled
// by an edit, calculates; OK calculates when a box changed; OK and Cancel ask
// "Stop calculation ?" while the document is busy. "&Plot Options" runs
// `plotOptions` (disabled when there is none: no graph window to open it on).
class PlainCalcDialog : public QDialog {
    Q_OBJECT

public:
    PlainCalcDialog(IvCalculation& calculation, QWidget* parent,
                    std::function<void()> plotOptions = {});
    QLineEdit* box(IvCalculation::Box box) const { return m_boxes[box]; }
    QLineEdit* cellsBox() const { return m_cellsBox; }
    QPushButton* applyButton() const { return m_applyButton; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* plotOptionsButton() const { return m_plotOptionsButton; }
    QWidget* circuitPicture() const { return m_circuit; }
    void apply();

protected:
    void done(int result) override;

private:
    void showBoxes();

    IvCalculation& m_calc;
    std::array<QLineEdit*, IvCalculation::kBoxCount> m_boxes{};
    QLineEdit* m_cellsBox = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_applyButton = nullptr;
    QPushButton* m_plotOptionsButton = nullptr;
    QWidget* m_circuit = nullptr;
};

// "Fitter": the fitting session's property sheet with its three pages — the
// fitting parameters (start values, fixed flags, fitting points and interval,
// Guess, Fit, Reset, the result), "Mask and Smooth" and "Fitting Options"
// (iterations, damping, tolerances, current range and the model). Apply and
// OK apply a changed options page; OK and Cancel ask first while the document
// is busy.
class FitterSheet : public QDialog {
    Q_OBJECT

public:
    enum Page : int { kParametersPage, kMaskPage, kOptionsPage };

    FitterSheet(FittingSession& session, QWidget* parent);

    QTabWidget* pages() const { return m_pages; }
    void showPage(Page page);

    // the fitting parameters page
    QLineEdit* parameterBox(FittingSession::Parameter p) const { return m_params[p]; }
    QCheckBox* fixedBox(FittingSession::Parameter p) const { return m_fixed[p]; }
    QString resultText() const;
    void fit();
    void guess();
    void reset();

    // the mask and smooth page (opened when first shown)
    QLineEdit* maskFromBox() const { return m_maskFrom; }
    QCheckBox* maskCheck() const { return m_maskCheck; }
    QPushButton* undoButton() const { return m_undo; }
    QString maskStatus() const;
    void maskAndSmooth();
    void undoMask();

    // the fitting options page
    QLineEdit* optionBox(FittingOptionsPage::Box box) const { return m_options[box]; }
    QComboBox* modelBox() const { return m_model; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* okButton() const { return m_ok; }
    ReadOnlyEdit* resultBox() const { return m_result; }
    // the analysis settings on the options page (AnalysisPage)
    QLineEdit* analysisBox(AnalysisPage::Box box) const { return m_analysisBoxes[box]; }
    QComboBox* weightingBox() const { return m_weighting; }
    QCheckBox* boundsCheck(int p) const { return m_bounded[p]; }
    QLineEdit* lowerBox(int p) const { return m_lower[p]; }
    QLineEdit* upperBox(int p) const { return m_upper[p]; }
    // Apply: the fitting options, then the analysis settings; false when the
    // analysis settings were refused (reported).
    bool applyOptions();

protected:
    void done(int result) override;

private:
    QWidget* makeParametersPage();
    QWidget* makeMaskPage();
    QWidget* makeOptionsPage();
    QWidget* makeAnalysisGroup(QWidget* page);
    void showAnalysis();
    void showParameters();
    void readParameters();
    void showMask();
    void showOptions();
    void pageChanged(int index);

    FittingSession& m_session;
    QTabWidget* m_pages = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_apply = nullptr;

    QLineEdit* m_points = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    std::array<QLineEdit*, FittingSession::kParameterCount> m_params{};
    std::array<QCheckBox*, FittingSession::kParameterCount> m_fixed{};
    QCheckBox* m_report = nullptr;
    ReadOnlyEdit* m_result = nullptr;

    QLineEdit* m_maskPoints = nullptr;
    QLineEdit* m_maskFrom = nullptr;
    QLineEdit* m_maskTo = nullptr;
    QLineEdit* m_order = nullptr;
    QCheckBox* m_maskCheck = nullptr;
    QCheckBox* m_smoothCheck = nullptr;
    QPushButton* m_undo = nullptr;
    QLabel* m_maskStatus = nullptr;

    std::array<QLineEdit*, FittingOptionsPage::kBoxCount> m_options{};
    QComboBox* m_model = nullptr;

    std::array<QLineEdit*, AnalysisPage::kBoxCount> m_analysisBoxes{};
    QComboBox* m_weighting = nullptr;
    std::array<QCheckBox*, AnalysisPage::kParameterCount> m_bounded{};
    std::array<QLineEdit*, AnalysisPage::kParameterCount> m_lower{};
    std::array<QLineEdit*, AnalysisPage::kParameterCount> m_upper{};
};

// "Photovoltaic Performances": the six figures and Copy; with `figures`, the
// key figures from local fits below them (Copy copies the six).
class PlainPvDialog : public QDialog {
    Q_OBJECT

public:
    PlainPvDialog(const PvPerformance& performance, PlatformServices& platform, QWidget* parent,
                  const PvFigures* figures = nullptr);
    const PvDialogTexts& texts() const { return m_texts; }

private:
    PvDialogTexts m_texts;
};

// "Fitting Report": the report text, read-only, the caret at its end; with
// `details` (fitDetailsText: key figures, RMSE, uncertainty) a second box
// below it.
class PlainReportDialog : public QDialog {
    Q_OBJECT

public:
    PlainReportDialog(const QString& text, QWidget* parent, const QString& details = QString());
    ReadOnlyEdit* reportBox() const { return m_box; }
    ReadOnlyEdit* detailsBox() const { return m_details; }

private:
    ReadOnlyEdit* m_box = nullptr;
    ReadOnlyEdit* m_details = nullptr;
};
