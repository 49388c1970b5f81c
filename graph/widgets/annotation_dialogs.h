#pragma once
// The annotation dialogs of the graph view, each editing one annotation of the
// document's graph in place:
//   TextAnnotationDialog            "Text": a text annotation, new or existing
//   LineGeometryDialog   "Line Properties": a line annotation
//   RectGeometryDialog   "Rectangle Properties" / "Ellipse Properties"
// Each is placed with its top-left corner at the clicked point, moved left or
// up so that it stays inside the view window. A dialog that has no item to
// edit (usable() false) is not shown.
//
// The Text dialog applies its colour, font and orientation at once; OK stores
// the text (a new text is placed at the clicked point, an emptied one is
// removed). The Line and Rectangle dialogs write on Apply and OK. Every
// change marks the document modified and asks the view to repaint; Cancel
// keeps what was already applied.

#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>

#include "graph/widgets/graph_pickers.h"
#include "libplot/pl_plot.h"

class Document;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Asks the user for a font (the program's font chooser, currentUserDialogs(),
// by default); nullopt on Cancel. A seam, so that tests need no modal dialog.
using ChooseFontFunction = std::function<std::optional<QFont>(const QFont&, QWidget*)>;

// What every annotation dialog is given by the view.
struct AnnotationDialogContext {
    pl_graph* graph = nullptr;
    Document* doc = nullptr;       //!< marked modified on changes (may be null)
    QRect viewRect;                 //!< the view window on the screen (global coordinates)
    QPoint click;                   //!< the clicked point in the view's coordinates
    int pixelsPerInch = 96;         //!< the screen's vertical pixels per inch
    std::function<void()> repaint;  //!< asks the view to repaint
    ChooseFontFunction chooseFont;
    ChooseColorFunction chooseColor;
};

// Where a dialog of `size` opens for a click at `click` (view coordinates) in
// the view window `view` (global): its top-left at the point, moved left and
// up as far as needed to stay inside the view.
QPoint annotationDialogPosition(QSize size, const QRect& view, QPoint click);

// The font fields as a Qt font at their point size (bold 0x10, italic bit 0,
// underline bit 1), and back into the fields (face, size, style byte).
QFont fontFromFields(const pl_font& font);
void fontToFields(const QFont& qfont, pl_font& font);

class TextAnnotationDialog : public QDialog {
    Q_OBJECT

public:
    // `index` -1: a new text at the click point.
    TextAnnotationDialog(const AnnotationDialogContext& context, int index, QWidget* parent = nullptr);

    bool usable() const { return m_usable; }
    bool isNew() const { return m_new; }
    bool isReport() const { return m_report; }
    int index() const { return m_index; }

    QLineEdit* textEdit() const { return m_edit; }
    ColorComboBox* colorList() const { return m_color; }
    QPushButton* fontButton() const { return m_font; }
    QRadioButton* orientationButton(int which) const;  // 0: "0°", 1: "90°", 2: "270°"

    void accept() override;

private:
    pl_text& item() const;
    void applyColor(pl_rgb color);
    void chooseFont();
    void applyOrientation(int orientation);
    void changed();
    QSize measuredExtent(const std::u16string& text) const;

    AnnotationDialogContext m_context;
    int m_index = -1;
    bool m_usable = false;
    bool m_new = false;
    bool m_report = false;
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    ColorComboBox* m_color = nullptr;
    QPushButton* m_font = nullptr;
    QButtonGroup* m_orientation = nullptr;
};

class LineGeometryDialog : public QDialog {
    Q_OBJECT

public:
    LineGeometryDialog(const AnnotationDialogContext& context, int index, QWidget* parent = nullptr);

    bool usable() const { return m_usable; }
    LineStyleComboBox* styleList() const { return m_style; }
    LineWidthComboBox* widthList() const { return m_width; }
    ColorComboBox* colorList() const { return m_color; }
    // 0 "&Begin", 1 "&End", 2 "B&oth", 3 "&None"
    QRadioButton* arrowButton(int which) const;
    // 0 filled head, 1 open head
    QRadioButton* headButton(int which) const;
    QPushButton* applyButton() const { return m_apply; }

    // Writes the dialog's values into the line and repaints.
    void apply();
    void accept() override;

private:
    AnnotationDialogContext m_context;
    int m_index = -1;
    bool m_usable = false;
    LineStyleComboBox* m_style = nullptr;
    LineWidthComboBox* m_width = nullptr;
    ColorComboBox* m_color = nullptr;
    QButtonGroup* m_arrows = nullptr;
    QButtonGroup* m_heads = nullptr;
    QPushButton* m_apply = nullptr;
};

class RectGeometryDialog : public QDialog {
    Q_OBJECT

public:
    RectGeometryDialog(const AnnotationDialogContext& context, int index, bool ellipse,
                      QWidget* parent = nullptr);

    bool usable() const { return m_usable; }
    LineStyleComboBox* styleList() const { return m_style; }
    LineWidthComboBox* widthList() const { return m_width; }
    ColorComboBox* colorList() const { return m_color; }
    ColorComboBox* fillColorList() const { return m_fillColor; }
    QCheckBox* fillBox() const { return m_fill; }
    QPushButton* applyButton() const { return m_apply; }

    void apply();
    void accept() override;

private:
    pl_shape& item() const;

    AnnotationDialogContext m_context;
    int m_index = -1;
    bool m_ellipse = false;
    bool m_usable = false;
    LineStyleComboBox* m_style = nullptr;
    LineWidthComboBox* m_width = nullptr;
    ColorComboBox* m_color = nullptr;
    ColorComboBox* m_fillColor = nullptr;
    QCheckBox* m_fill = nullptr;
    QPushButton* m_apply = nullptr;
};
