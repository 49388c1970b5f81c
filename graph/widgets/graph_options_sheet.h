#pragma once
// "Graph Options": the property sheet GraphOptionsSheet with its five pages, Curve
// (CurveOptionsPage), Axes (AxisOptionsPage), Line (LineOptionsPage), Scale
// (ScaleOptionsPage) and General (GeneralOptionsPage), in that tab order. Every page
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
#include <initializer_list>
#include <utility>
#include <vector>

#include "graph/coordinate_readout.h"
#include "graph/graph_options.h"
#include "graph/widgets/annotation_dialogs.h"
#include "graph/widgets/graph_pickers.h"

class Document;
class GraphView;
class ConnectionComboBox;
class SymbolComboBox;
class SymbolSizeComboBox;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

// What the sheet needs from the program around the graph.
struct GraphOptionsHost {
    // Evaluates one line with the line interpreter in its calculations-only
    // mode (the axis link formulas); none: a link formula cannot be tried.
    ReadoutEvaluator evaluate;
    // True while a datasheet view adjusts its rows after a document update.
    std::function<bool()> dataViewRefreshing;
    // "Set as default": makes the graph the application's default graph and
    // saves it (setGraphAsDefault); none: the buttons are disabled.
    std::function<void(const pl_graph&)> setAsDefault;
    // Shows a text in the main window's status bar ("Color: Olive" while a
    // colour entry is highlighted); may be empty.
    std::function<void(const QString&)> showStatus;
    // The font and colour dialogs (the program's, currentUserDialogs(), when empty).
    ChooseFontFunction chooseFont;
    ChooseColorFunction chooseColor;
    // Asks "Apply change ?" with Yes and No; true for Yes (the program's
    // question, currentUserDialogs(), when empty).
    std::function<bool(QWidget* parent)> askApplyChanges;
    // Runs the sheet (exec() when empty); tests answer it without an event loop.
    std::function<int(QDialog&)> runDialog;
};

// What the pages share.
struct PlotoptContext {
    pl_graph* graph = nullptr;
    Document* doc = nullptr;       //!< marked modified on changes (may be null)
    std::function<void()> repaint;  //!< asks the graph view to repaint
    GraphOptionsHost host;
};

// The pickers of a page that are written back only when the user changed
// them, each with its flag in the page's record of changed pickers.
template <class Changed>
class ChangedPickers {
public:
    using Entry = std::pair<PickerComboBox*, bool Changed::*>;

    ChangedPickers& operator=(std::initializer_list<Entry> entries) {
        m_entries = entries;
        return *this;
    }
    Changed read() const {
        Changed changed;
        for (const auto& [picker, flag] : m_entries) changed.*flag = picker->changed();
        return changed;
    }
    void clear() const {
        for (const auto& entry : m_entries) entry.first->setChanged(false);
    }

private:
    std::vector<Entry> m_entries;
};

// The base of the five pages.
class GraphOptionsPageWidget : public QWidget {
    Q_OBJECT

public:
    GraphOptionsPageWidget(PlotoptContext& context, QWidget* parent);

    bool isChanged() const { return m_changed; }
    // Writes the page into the record; false when it cannot be applied (the
    // page stays changed).
    virtual bool apply() = 0;
    // Shows the record's values again (the page is then unchanged).
    void load();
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
    ColorComboBox* colorPicker();
    // "Font...": the font dialog on a font of the graph; the chosen font is
    // written at once and its font object rebuilt.
    void chooseFont(pl_font_kind kind, int index);
    void connectEdits(const QList<QWidget*>& controls);
    // Shows the record's values (for load(), which marks the page unchanged).
    virtual void loadControls() = 0;
    // load() for another item (curve, axis, line) or after a change made at
    // once: the page keeps its changed state.
    void reloadKeepingChanged();

    // Building blocks of the pages' layouts.
    static QLabel* buddyLabel(const QString& text, QWidget* buddy);
    // The four axis radio buttons, by axis index, in the order Bottom, Left,
    // Top, Right.
    static QGroupBox* axisButtons(QRadioButton* (&buttons)[4], const QString& title);
    static QSpinBox* spin(int low, int high);
    // A grid row: a label for the first control in column 0, the controls
    // from column 1 on.
    static void addLabelledRow(QGridLayout* grid, int row, const QString& label,
                               std::initializer_list<QWidget*> controls);
    // The page's last rows: "Set as default", `applyToAll` (when given) at the
    // right, and the stretch below.
    void addButtonRow(QVBoxLayout* layout, QPushButton* applyToAll = nullptr);

    PlotoptContext& m_context;
    bool m_loading = false;

private:
    bool m_changed = false;
    QPushButton* m_default = nullptr;
};

class CurveOptionsPage : public GraphOptionsPageWidget {
    Q_OBJECT

public:
    CurveOptionsPage(PlotoptContext& context, int curve, QWidget* parent = nullptr);
    bool apply() override;
    int curve() const { return m_curve; }
    void selectCurve(int curve);

    struct Controls {
        QComboBox* curve;
        QLineEdit* legend;
        QCheckBox* showLegend;
        QPushButton* font;
        LineStyleComboBox* lineStyle;
        LineWidthComboBox* lineWidth;
        ColorComboBox* lineColor;
        ConnectionComboBox* connection;
        SymbolComboBox* symbol;
        SymbolSizeComboBox* symbolSize;
        ColorComboBox* symbolColor;
        LineStyleComboBox* xDropStyle;
        LineWidthComboBox* xDropWidth;
        ColorComboBox* xDropColor;
        LineStyleComboBox* yDropStyle;
        LineWidthComboBox* yDropWidth;
        ColorComboBox* yDropColor;
        QPushButton* applyToAll;
    };
    const Controls& controls() const { return m_c; }

private:
    void loadControls() override;
    CurveOptions values() const;
    void applyToAll();

    Controls m_c{};
    ChangedPickers<CurveOptionsChanged> m_pickers;
    int m_curve = 0;
};

class AxisOptionsPage : public GraphOptionsPageWidget {
    Q_OBJECT

public:
    AxisOptionsPage(PlotoptContext& context, int axis, QWidget* parent = nullptr);
    bool apply() override;
    int axis() const { return m_axis; }
    void selectAxis(int axis);

    struct Controls {
        QRadioButton* axis[4];  //!< by axis index: bottom, left, top, right
        QCheckBox* showAxis;
        QLineEdit* title;
        QCheckBox* showTitle;
        ColorComboBox* titleColor;
        QPushButton* titleFont;
        ColorComboBox* axisColor;
        QSpinBox* thickness;
        ColorComboBox* labelColor;
        QPushButton* labelFont;
        QCheckBox* showLabels;
        ColorComboBox* majorColor;
        QSpinBox* majorDivisions;
        QCheckBox* majorGrid;
        QCheckBox* majorTicks;
        ColorComboBox* minorColor;
        QSpinBox* minorDivisions;
        QCheckBox* minorGrid;
        QCheckBox* minorTicks;
        QLineEdit* link;
        QLabel* linkResult;
        QPushButton* applyToAll;
    };
    const Controls& controls() const { return m_c; }

private:
    void loadControls() override;
    AxisOptions values() const;
    void applyToAll();

    Controls m_c{};
    ChangedPickers<AxisOptionsChanged> m_pickers;
    int m_axis = 0;
};

class LineOptionsPage : public GraphOptionsPageWidget {
    Q_OBJECT

public:
    explicit LineOptionsPage(PlotoptContext& context, QWidget* parent = nullptr);
    bool apply() override;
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
        LineStyleComboBox* style;
        LineWidthComboBox* width;
        ColorComboBox* color;
        QLineEdit* position;
        QLineEdit* min;
        QLineEdit* max;
        QPushButton* applyToAll;
    };
    const Controls& controls() const { return m_c; }

private:
    void loadControls() override;
    RefLineOptions values() const;
    // Position, Min. and Max. hold numbers; else the first that does not is
    // refused ("Please enter a number.") and false returned.
    bool numbersValid(const RefLineOptions& options) const;
    void loadLine();
    void add();
    void removeLast();
    void applyToAll();

    Controls m_c{};
    ChangedPickers<RefLineChanged> m_pickers;
    RefLineKind m_kind = RefLineKind::Horizontal;
    int m_line = 0;
    RefLineOptions m_loaded;
};

class ScaleOptionsPage : public GraphOptionsPageWidget {
    Q_OBJECT

public:
    ScaleOptionsPage(PlotoptContext& context, int axis, QWidget* parent = nullptr);
    bool apply() override;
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
    void loadControls() override;
    void autoScale();

    Controls m_c{};
    int m_axis = 0;
    ScaleOptions m_loaded;
};

class GeneralOptionsPage : public GraphOptionsPageWidget {
    Q_OBJECT

public:
    explicit GeneralOptionsPage(PlotoptContext& context, QWidget* parent = nullptr);
    bool apply() override;

    struct Controls {
        QLineEdit* title;
        ColorComboBox* titleColor;
        QPushButton* font;
        QCheckBox* showTitle;
        ColorComboBox* areaColor;
        ColorComboBox* frameColor;
        QLineEdit* maxPoints;
    };
    const Controls& controls() const { return m_c; }

private:
    void loadControls() override;

    Controls m_c{};
    ChangedPickers<GeneralChanged> m_pickers;
};

class GraphOptionsSheet : public QDialog {
    Q_OBJECT

public:
    // The sheet on `graph` (of `doc`), opened on `page` with `curve` and
    // `axis` selected (out-of-range selections fall back to the first).
    GraphOptionsSheet(const PlotoptContext& context, GraphOptionsPage page, int curve, int axis,
             QWidget* parent = nullptr);

    CurveOptionsPage* curvePage() const { return m_curve; }
    AxisOptionsPage* axisPage() const { return m_axis; }
    LineOptionsPage* linePage() const { return m_line; }
    ScaleOptionsPage* scalePage() const { return m_scale; }
    GeneralOptionsPage* generalPage() const { return m_general; }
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
    CurveOptionsPage* m_curve = nullptr;
    AxisOptionsPage* m_axis = nullptr;
    LineOptionsPage* m_line = nullptr;
    ScaleOptionsPage* m_scale = nullptr;
    GeneralOptionsPage* m_general = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
};

// Opens "Graph Options" on the view's graph, on `page` with `curve` and
// `axis` selected, and runs it modally (host.runDialog, else exec()).
// Returns true when the sheet was closed with OK. False without a document.
bool runGraphOptions(GraphView& view, GraphOptionsPage page, int curve, int axis,
                     const GraphOptionsHost& host, QWidget* parent = nullptr);
