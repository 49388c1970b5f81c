/*
 * Lets the user choose the pixel size and resolution of an exported graph, either the window's own
 * size or a custom one. The constructor builds and wires the controls. Toggling "Custom size"
 * enables the boxes. Width and height edits go through widthEdited and heightEdited, which keep
 * the window's aspect while "Keep proportions" is checked. Every change ends in updateInfo.
 * exportSize is the one value that both updateInfo and accept check with graphExportSizeProblem,
 * so the info line and OK's refusal give the same reason.
 */
#include "graph/widgets/export_graph_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

ExportGraphDialog::ExportGraphDialog(const GraphExportSize& window, GraphFileKind kind,
                                 QWidget* parent)
    : QDialog(parent), m_windowSize(window), m_kind(kind) {
    setWindowTitle(tr("Export Graph"));
    setObjectName(QStringLiteral("exportGraphDialog"));
    auto* layout = new QVBoxLayout(this);
    m_window = new QRadioButton(
        tr("&Window size (%1 x %2 pixels)").arg(window.width).arg(window.height), this);
    m_custom = new QRadioButton(tr("&Custom size"), this);
    m_window->setChecked(true);
    layout->addWidget(m_window);
    layout->addWidget(m_custom);

    auto* form = new QFormLayout;
    m_width = new QSpinBox(this);
    m_height = new QSpinBox(this);
    for (QSpinBox* box : {m_width, m_height}) {
        box->setRange(1, 32767);
        box->setSuffix(tr(" px"));
    }
    m_width->setValue(window.width);
    m_height->setValue(window.height);
    m_dpi = new QSpinBox(this);
    m_dpi->setRange(GRAPH_EXPORT_MIN_DPI, GRAPH_EXPORT_MAX_DPI);
    m_dpi->setSuffix(tr(" dpi"));
    m_dpi->setValue(window.dpi);
    m_keep = new QCheckBox(tr("&Keep proportions"), this);
    m_keep->setChecked(true);
    form->addRow(tr("W&idth:"), m_width);
    form->addRow(tr("&Height:"), m_height);
    form->addRow(tr("&Resolution:"), m_dpi);
    form->addRow(QString(), m_keep);
    layout->addLayout(form);

    m_info = new QLabel(this);
    m_info->setWordWrap(true);
    layout->addWidget(m_info);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ExportGraphDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto enable = [this] {
        const bool custom = m_custom->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{m_width, m_height, m_dpi, m_keep})
            w->setEnabled(custom);
        updateInfo();
    };
    connect(m_custom, &QRadioButton::toggled, this, enable);
    connect(m_width, &QSpinBox::valueChanged, this, &ExportGraphDialog::widthEdited);
    connect(m_height, &QSpinBox::valueChanged, this, &ExportGraphDialog::heightEdited);
    connect(m_dpi, &QSpinBox::valueChanged, this, [this] { updateInfo(); });
    // Run once by hand so that the boxes start disabled (Window size is checked) and the info line
    // is filled before the dialog is shown.
    enable();
}

GraphExportSize ExportGraphDialog::exportSize() const {
    // With Window size checked, the boxes are ignored even if they hold edited values.
    if (m_window->isChecked()) return m_windowSize;
    return {m_width->value(), m_height->value(), m_dpi->value()};
}

void ExportGraphDialog::widthEdited(int width) {
    // m_following stops the two boxes from chasing each other: setting the height emits
    // valueChanged, which calls heightEdited, which would set the width back; with the flag set,
    // that nested call only refreshes the info. A zero window width skips the ratio rather than
    // divide by it. Example: window 800 x 600, width typed 1000, ratio 0.75, height 750.
    if (!m_following && m_keep->isChecked() && m_windowSize.width > 0) {
        m_following = true;
        const double ratio = double(m_windowSize.height) / m_windowSize.width;
        // Rounding can reach 0 for a very wide window (window 1000 x 1, width 400 gives 0.4,
        // rounded to 0), so the result is held at the box minimum of 1.
        m_height->setValue(std::max(1, int(std::lround(width * ratio))));
        m_following = false;
    }
    updateInfo();
}

void ExportGraphDialog::heightEdited(int height) {
    if (!m_following && m_keep->isChecked() && m_windowSize.height > 0) {
        m_following = true;
        const double ratio = double(m_windowSize.width) / m_windowSize.height;
        m_width->setValue(std::max(1, int(std::lround(height * ratio))));
        m_following = false;
    }
    updateInfo();
}

void ExportGraphDialog::updateInfo() {
    const GraphExportSize size = exportSize();
    const QString problem = graphExportSizeProblem(m_kind, size);
    if (!problem.isEmpty()) {
        m_info->setText(problem);
        return;
    }
    // Millimetres per dot: 25.4 mm per inch over dots per inch. For example 1200 px at 300 dpi is
    // 4 inches, shown as 101.6 mm.
    const double mm = 25.4 / size.dpi;
    m_info->setText(tr("%1 x %2 mm at %3 dpi, %4 megapixels; laid out as a window of %5 x %6 "
                       "pixels.")
                        .arg(size.width * mm, 0, 'f', 1)
                        .arg(size.height * mm, 0, 'f', 1)
                        .arg(size.dpi)
                        .arg(double(size.width) * size.height / 1e6, 0, 'f', 2)
                        .arg(size.layoutWidth())
                        .arg(size.layoutHeight()));
}

void ExportGraphDialog::accept() {
    // OK checks the size again because showing a problem in the line does not by itself stop the
    // dialog; on a problem the dialog stays open with the reason shown.
    const QString problem = graphExportSizeProblem(m_kind, exportSize());
    if (!problem.isEmpty()) {
        m_info->setText(problem);
        return;
    }
    QDialog::accept();
}
