#pragma once
// "Graph Options": the property sheet CPlotopt with its five pages, Curve
// (CPlotoptCurve), Axes (CPlotoptAxis), Line (CPlotoptLine), Scale
// (CPlotoptScale) and General (CPlotoptGeneral), in that tab order. Every page
// edits the graph view's plot record in place through graph/graph_options.h.
//
// A page is "changed" by any edit of its controls; OK and Apply write every
// changed page in tab order, and a page that cannot be applied (the Scale
// page with invalid digits) is shown and keeps the sheet open. Cancel drops
// what was not applied. Closing with the title bar's close box while a page
// has unapplied changes asks "Apply change ?": Yes applies every page (Curve,
// General, Axes, Line, Scale), No drops the changes. Applying marks the
// document modified and repaints the graph.
//
// At once, without Apply: the fonts chosen with the "Font..." buttons, Add and
// Remove of reference lines, AutoScale, "Apply To All ..." and "Set as
// default" (which makes the whole current graph the default graph).

#include <QDialog>
#include <QWidget>
#include <functional>

#include "graph/coordinate_readout.h"
#include "graph/graph_options.h"
#include "graph/widgets/annotation_dialogs.h"
#include "graph/widgets/graph_pickers.h"

class CKovraDoc;
class CKovraViewPlot;
class CComboBoxConnect;
class CComboBoxDot;
class CComboBoxSymbolSize;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

// What the sheet needs from the program around the graph.
struct GraphOptionsHost {
    // Evaluates one line with the line interpreter in its calculations-only
    // mode (the axis link formulas); none: a link formula cannot be tried.
    ReadoutEvaluator evaluate;
    // True while a datasheet view adjusts its rows after a document update.
    std::function<bool()> dataViewRefreshing;
    // "Set as default": makes the graph the application's default graph and
    // saves it (SetGraphAsDefault); none: the buttons are disabled.
    std::function<void(const pl_graph&)> setAsDefault;
    // Shows a text in the main window's status bar ("Color: Olive" while a
    // colour entry is highlighted); may be empty.
    std::function<void(const QString&)> showStatus;
    // The font and colour dialogs (the system dialogs when empty).
    ChooseFontFunction chooseFont;
    ChooseColorFunction chooseColor;
    // Asks "Apply change ?" with Yes and No; true for Yes (a message box when empty).
    std::function<bool(QWidget* parent)> askApplyChanges;
    // Runs the sheet (exec() when empty); tests answer it without an event loop.
    std::function<int(QDialog&)> runDialog;
};

// What the pages share.
struct PlotoptContext {
    pl_graph* graph = nullptr;
    CKovraDoc* doc = nullptr;       //!< marked modified on changes (may be null)
    std::function<void()> repaint;  //!< asks the graph view to repaint
    GraphOptionsHost host;
};

// The base of the five pages.
class CPlotoptPage : public QWidget {
    Q_OBJECT

public:
    CPlotoptPage(PlotoptContext& context, QWidget* parent);

    bool isChanged() const { return m_changed; }
    // Writes the page into the record; false when it cannot be applied (the
    // page stays changed).
    virtual bool apply() = 0;
    // Shows the record's values again (the page is then unchanged).
    virtual void load() = 0;
    QPushButton* defaultButton() const { return m_default; }

signals:
    void changedStateChanged();

protected:
    plot_t& plot() const { return m_context.graph->image; }
    void setChanged(bool changed);
    // A control was edited by the user (not while the page loads).
    void edited();
    // The record changed: the document is marked modified, the graph repainted.
    void graphChanged();
    CComboBoxColor* colorPicker();
    // "Font...": the font dialog on a font of the graph; the chosen font is
    // written at once and its font object rebuilt.
    void chooseFont(pl_font_kind kind, int index);
    void connectEdits(const QList<QWidget*>& controls);

    PlotoptContext& m_context;
    bool m_loading = false;

private:
    bool m_changed = false;
    QPushButton* m_default = nullptr;
};

class CPlotoptCurve : public CPlotoptPage {
    Q_OBJECT

public:
    CPlotoptCurve(PlotoptContext& context, int curve, QWidget* parent = nullptr);
    bool apply() override;
    void load() override;
    int curve() const { return m_curve; }
    void selectCurve(int curve);

    struct Controls {
        QComboBox* curve;
        QLineEdit* legend;
        QCheckBox* showLegend;
        QPushButton* font;
        CComboBoxLine* lineStyle;
        CComboBoxWidth* lineWidth;
        CComboBoxColor* lineColor;
        CComboBoxConnect* connection;
        CComboBoxDot* symbol;
        CComboBoxSymbolSize* symbolSize;
        CComboBoxColor* symbolColor;
        CComboBoxLine* xDropStyle;
        CComboBoxWidth* xDropWidth;
        CComboBoxColor* xDropColor;
        CComboBoxLine* yDropStyle;
        CComboBoxWidth* yDropWidth;
        CComboBoxColor* yDropColor;
        QPushButton* applyToAll;
    };
    const Controls& controls() const { return m_c; }

private:
    CurveOptions values() const;
    CurveOptionsChanged changedPickers() const;
    void clearPickerFlags();
    void applyToAll();

    Controls m_c{};
    int m_curve = 0;
};

class CPlotoptAxis : public CPlotoptPage {
    Q_OBJECT

public:
    CPlotoptAxis(PlotoptContext& context, int axis, QWidget* parent = nullptr);
    bool apply() override;
    void load() override;
    int axis() const { return m_axis; }
    void selectAxis(int axis);

    struct Controls {
        QRadioButton* axis[4];  //!< by axis index: bottom, left, top, right
        QCheckBox* showAxis;
        QLineEdit* title;
        QCheckBox* showTitle;
        CComboBoxColor* titleColor;
        QPushButton* titleFont;
        CComboBoxColor* axisColor;
        QSpinBox* thickness;
        CComboBoxColor* labelColor;
        QPushButton* labelFont;
        QCheckBox* showLabels;
        CComboBoxColor* majorColor;
        QSpinBox* majorDivisions;
        QCheckBox* majorGrid;
        QCheckBox* majorTicks;
        CComboBoxColor* minorColor;
        QSpinBox* minorDivisions;
        QCheckBox* minorGrid;
        QCheckBox* minorTicks;
        QLineEdit* link;
        QLabel* linkResult;
        QPushButton* applyToAll;
    };
    const Controls& controls() const { return m_c; }

private:
    AxisOptions values() const;
    AxisOptionsChanged changedPickers() const;
    void clearPickerFlags();
    void applyToAll();

    Controls m_c{};
    int m_axis = 0;
};

class CPlotoptLine : public CPlotoptPage {
    Q_OBJECT

public:
    explicit CPlotoptLine(PlotoptContext& context, QWidget* parent = nullptr);
    bool apply() override;
    void load() override;
    RefLineKind kind() const { return m_kind; }
    int line() const { return m_line; }
    void selectKind(RefLineKind kind);
    void selectLine(int line);

    struct Controls {
        QRadioButton* horizontal;
        QRadioButton* vertical;
        QComboBox* line;
        QPushButton* add;
        QPushButton* remove;
        CComboBoxLine* style;
        CComboBoxWidth* width;
        CComboBoxColor* color;
        QLineEdit* position;
        QLineEdit* min;
        QLineEdit* max;
        QPushButton* applyToAll;
    };
    const Controls& controls() const { return m_c; }

private:
    RefLineOptions values() const;
    // Position, Min. and Max. hold numbers; else the first that does not is
    // refused ("Please enter a number.") and false returned.
    bool numbersValid(const RefLineOptions& options) const;
    RefLineChanged changedPickers() const;
    void loadLine();
    void add();
    void removeLast();
    void applyToAll();

    Controls m_c{};
    RefLineKind m_kind = RefLineKind::Horizontal;
    int m_line = 0;
    RefLineOptions m_loaded;
};

class CPlotoptScale : public CPlotoptPage {
    Q_OBJECT

public:
    CPlotoptScale(PlotoptContext& context, int axis, QWidget* parent = nullptr);
    bool apply() override;
    void load() override;
    int axis() const { return m_axis; }
    void selectAxis(int axis);

    struct Controls {
        QRadioButton* axis[4];
        QLineEdit* from;
        QLineEdit* to;
        QPushButton* autoScale;
        QRadioButton* linear;
        QRadioButton* log;
        QCheckBox* absolute;
        QComboBox* format;  //!< "Decimal 1000", "Scientific 1E3"
        QLineEdit* pre;
        QLineEdit* suf;
        QCheckBox* roundLimits;  //!< "&Round limits to the tick step" (the whole graph)
        QLabel* problem;  //!< why the page could not be applied
    };
    const Controls& controls() const { return m_c; }

private:
    void autoScale();

    Controls m_c{};
    int m_axis = 0;
    ScaleOptions m_loaded;
};

class CPlotoptGeneral : public CPlotoptPage {
    Q_OBJECT

public:
    explicit CPlotoptGeneral(PlotoptContext& context, QWidget* parent = nullptr);
    bool apply() override;
    void load() override;

    struct Controls {
        QLineEdit* title;
        CComboBoxColor* titleColor;
        QPushButton* font;
        QCheckBox* showTitle;
        CComboBoxColor* areaColor;
        CComboBoxColor* frameColor;
        QLineEdit* maxPoints;
    };
    const Controls& controls() const { return m_c; }

private:
    Controls m_c{};
};

class CPlotopt : public QDialog {
    Q_OBJECT

public:
    // The sheet on `graph` (of `doc`), opened on `page` with `curve` and
    // `axis` selected (out-of-range selections fall back to the first).
    CPlotopt(const PlotoptContext& context, GraphOptionsPage page, int curve, int axis,
             QWidget* parent = nullptr);

    CPlotoptCurve* curvePage() const { return m_curve; }
    CPlotoptAxis* axisPage() const { return m_axis; }
    CPlotoptLine* linePage() const { return m_line; }
    CPlotoptScale* scalePage() const { return m_scale; }
    CPlotoptGeneral* generalPage() const { return m_general; }
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* applyButton() const { return m_apply; }
    bool anyChanged() const;

    // Apply: every changed page in tab order; false (that page shown) when
    // one cannot be applied.
    bool applyChanges();
    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateApplyButton();

    PlotoptContext m_context;
    QTabWidget* m_tabs = nullptr;
    CPlotoptCurve* m_curve = nullptr;
    CPlotoptAxis* m_axis = nullptr;
    CPlotoptLine* m_line = nullptr;
    CPlotoptScale* m_scale = nullptr;
    CPlotoptGeneral* m_general = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
};

// Opens "Graph Options" on the view's graph, on `page` with `curve` and
// `axis` selected, and runs it modally (host.runDialog, else exec()).
// Returns true when the sheet was closed with OK. False without a document.
bool RunGraphOptions(CKovraViewPlot& view, GraphOptionsPage page, int curve, int axis,
                     const GraphOptionsHost& host, QWidget* parent = nullptr);
