#pragma once
// "Export Graph" size dialog (ExportGraphDialog): after the file is chosen, the
// size and resolution of the exported graph. "Window size" exports what the
// window shows (its pixels at 96 dpi); "Custom size" takes a width and height
// in pixels and a resolution in dots per inch, the height following the
// width with the window's proportions while "Keep proportions" is checked.
// The line under the boxes tells the printed size and the image's megapixels;
// OK refuses a size the file type cannot take (graphExportSizeProblem), with
// the reason in that line.

#include <QDialog>

#include "platform/graph_export.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;

class ExportGraphDialog : public QDialog {
    Q_OBJECT

public:
    ExportGraphDialog(const GraphExportSize& window, GraphFileKind kind, QWidget* parent = nullptr);

    // The size the dialog holds now.
    GraphExportSize exportSize() const;

    // The controls, for tests.
    QRadioButton* customButton() const { return m_custom; }
    QSpinBox* widthBox() const { return m_width; }
    QSpinBox* heightBox() const { return m_height; }
    QSpinBox* dpiBox() const { return m_dpi; }
    QCheckBox* keepProportionsBox() const { return m_keep; }
    QLabel* infoLabel() const { return m_info; }

    void accept() override;

private:
    void updateInfo();
    void widthEdited(int width);
    void heightEdited(int height);

    GraphExportSize m_windowSize;
    GraphFileKind m_kind;
    QRadioButton* m_window = nullptr;
    QRadioButton* m_custom = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QSpinBox* m_dpi = nullptr;
    QCheckBox* m_keep = nullptr;
    QLabel* m_info = nullptr;
    bool m_following = false;  // one box is being set from the other
};
