// The "Graph Options" sheet, headless: its pages on a document's graph, the
// pickers, Apply/OK/Cancel and the close box, fonts and colours through the
// seams, the link formula through a real line interpreter, Set as default.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <map>
#include <memory>

#include "console/line_interpreter.h"
#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"
#include "graph/widgets/graph_options_pickers.h"
#include "graph/widgets/graph_options_sheet.h"
#include "graph/widgets/graph_view.h"
#include "libmath/ml_number.h"

namespace {

// Reads a fixed-capacity UTF-16 field of the plot as a QString through pl_field_text, so
// comparisons see only the text before its terminator.
QString field(const char16_t* text, int capacity) {
    return QString::fromStdU16String(pl_field_text(text, capacity));
}

// Chooses a list entry as the user does (the entry becomes current and is activated).
void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Clicks a check box or radio button on its indicator (a stretched box
// answers only there and on its text).
void clickBox(QAbstractButton* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Select-all and Backspace empty the edit, then the text is typed one key at a time, so any
// per-keystroke filtering of the box applies as it does for a user; the number-box test depends on
// this.
void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// A new document (its data curve on the graph) with its graph view, and the
// sheet's host with recording seams.
struct Environment {
    RecordingServices ui;
    BasicDocumentHost host;
    OutputLog log{&ui, &host.status()};
    ScopedOutputLog scope{&log};
    CalculatorState calculator;
    LineInterpreter interpreter{calculator};
    std::unique_ptr<Document> doc;
    std::unique_ptr<GraphView> view;
    GraphOptionsHost options;
    int questions = 0;
    bool answer = false;
    bool refreshing = false;
    std::vector<QString> status;
    std::vector<pl_rgb> defaults;  // what "Set as default" was given (the title colour)

    // The graph view is made and attached only if the new document succeeds. The modified flag is
    // cleared afterwards so each test can tell whether Apply or a picker marked the document.
    Environment() {
        doc = std::make_unique<Document>(host);
        if (!doc->onNewDocument()) return;
        view = std::make_unique<GraphView>(doc.get());
        view->attach();
        doc->setModifiedFlag(false);
        // Formulas run through the real line interpreter in calculations-only mode, and the sheet
        // gets both the reply text and the value.
        options.evaluate = [this](const QString& line, QString& reply, double& value) {
            return interpreter.run(line, reply, &value, QString(),
                                   LineInterpreter::Mode::CalculationsOnly);
        };
        // Tests set refreshing to make the sheet believe the data view is busy refreshing.
        options.dataViewRefreshing = [this] { return refreshing; };
        // Only the title colour is recorded, enough to show that the sheet passed the whole graph
        // and not just the open page.
        options.setAsDefault = [this](const pl_graph& g) {
            defaults.push_back(g.image.title.font.color);
        };
        options.showStatus = [this](const QString& text) { status.push_back(text); };
        // Counts each question and gives the preset answer, so tests can check both how many times
        // the sheet asked and what it then wrote.
        options.askApplyChanges = [this](QWidget*) {
            ++questions;
            return answer;
        };
    }
    // The view is destroyed before the document it was attached to is closed.
    ~Environment() {
        view.reset();
        if (doc) doc->onCloseDocument();
    }
    plot_t& plot() { return doc->graph().image; }

    // Each call builds a fresh sheet on the document's graph with the seams above; repaint updates
    // the view. Returns null when the window is never exposed, so tests stop at QVERIFY(s).
    std::unique_ptr<GraphOptionsSheet> sheet(GraphOptionsPage page, int curve = 0, int axis = 0) {
        PlotoptContext c;
        c.graph = &doc->graph();
        c.doc = doc.get();
        c.repaint = [this] { view->update(); };
        c.host = options;
        auto s = std::make_unique<GraphOptionsSheet>(c, page, curve, axis);
        s->show();
        if (!QTest::qWaitForWindowExposed(s.get())) return nullptr;
        return s;
    }
};

}  // namespace

// Each slot builds its own Environment, so no document or seam state carries from one test to the
// next.
class GraphOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnThePageAskedForInTabOrder();
    void curveColoursAreStoredAndTheLegendFollows();
    void curvePageWithoutCurvesIsDisabled();
    void closeBoxAsksToApplyTheChanges();
    void cancelDropsWhatWasNotApplied();
    void maximumPointsAreCorrectedAndShown();
    void secondLineAtTheSamePositionIsNotAdded();
    void scalePageWithInvalidDigitsKeepsTheSheetOpen();
    void numberBoxesKeepOnlyNumbersAndRefuseApplyWithoutOne_data();
    void numberBoxesKeepOnlyNumbersAndRefuseApplyWithoutOne();
    void autoScaleShowsTheNewRange();
    void linkFormulaIsTriedThroughTheInterpreter();
    void axisRadioLoadsAndApplyToAllAxes();
    void fontButtonWritesTheFontAtOnce();
    void colourPickerShowsTheNameAndTheCustomColour();
    void setAsDefaultGivesTheWholeGraph();
    void entryFunctionRunsTheSheet();
};

void GraphOptionsTest::opensOnThePageAskedForInTabOrder() {
    Environment env;
    QVERIFY(env.doc);
    // The axis argument is shared by every page: asking for the Scale page on the left axis also
    // puts the Axes page on the left axis.
    auto s = env.sheet(GraphOptionsPage::Scale, 0, PL_AXIS_LEFT);
    QVERIFY(s);
    QCOMPARE(s->windowTitle(), QStringLiteral("Graph Options"));
    const QStringList tabs{"Curve", "Axes", "Line", "Scale", "General"};
    for (int i = 0; i < tabs.size(); ++i) QCOMPARE(s->tabs()->tabText(i), tabs[i]);
    QCOMPARE(s->tabs()->currentWidget(), s->scalePage());
    QVERIFY(s->scalePage()->controls().axis[PL_AXIS_LEFT]->isChecked());
    QCOMPARE(s->axisPage()->axis(), PL_AXIS_LEFT);
    QVERIFY(!s->applyButton()->isEnabled());  // nothing changed yet
}

void GraphOptionsTest::curveColoursAreStoredAndTheLegendFollows() {
    Environment env;
    QVERIFY(env.doc);
    QVERIFY(env.plot().curve_count >= 1);
    pl_curve& curve = env.plot().curves[0];
    // Known line and symbol bytes are set first so the written bytes can be compared exactly.
    curve.line = 0x11;
    curve.symbol = 0x10;
    auto s = env.sheet(GraphOptionsPage::Curve);
    QVERIFY(s);
    const CurveOptionsPage::Controls& c = s->curvePage()->controls();
    QCOMPARE(c.curve->count(), env.plot().curve_count);
    choose(c.lineColor, 8);     // Olive
    choose(c.symbolColor, 10);  // Teal
    choose(c.symbol, 12);       // Triangle Up, filled
    choose(c.connection, 1);    // Step Horz
    QVERIFY(s->applyButton()->isEnabled());
    QTest::mouseClick(s->applyButton(), Qt::LeftButton);
    // Entries 8 and 10 of the colour list give Olive (128, 128, 0) and Teal (0, 128, 128); symbol
    // entry 12 gives 0x41, and the Step Horz connection changes the line byte from 0x11 to 0x12,
    // keeping its high nibble.
    QCOMPARE(curve.line_color, (pl_rgb{128, 128, 0}));
    QCOMPARE(curve.symbol_color, (pl_rgb{0, 128, 128}));
    QCOMPARE(curve.symbol, uint8_t{0x41});
    QCOMPARE(curve.line, uint8_t{0x12});
    QCOMPARE(curve.legend.font.color, (pl_rgb{128, 128, 0}));  // the curve has a line
    QVERIFY(env.doc->isModified());
    // A successful Apply leaves nothing pending, so the button turns off again.
    QVERIFY(!s->applyButton()->isEnabled());

    // Without a line the symbol colour leads the legend.
    choose(c.lineStyle, 5);  // the empty entry: no line
    // Colour entry 4 is Blue, (0, 0, 255).
    choose(c.symbolColor, 4);
    QTest::mouseClick(s->applyButton(), Qt::LeftButton);
    QCOMPARE(curve.line & 0xF0, 0);
    QCOMPARE(curve.legend.font.color, (pl_rgb{0, 0, 255}));
}

void GraphOptionsTest::curvePageWithoutCurvesIsDisabled() {
    Environment env;
    QVERIFY(env.doc);
    // With no curves the curve list is empty and per-curve controls are off, but Set as default
    // stays on because it concerns the whole graph.
    env.plot().curve_count = 0;
    auto s = env.sheet(GraphOptionsPage::Curve);
    QVERIFY(s);
    const CurveOptionsPage::Controls& c = s->curvePage()->controls();
    QCOMPARE(c.curve->count(), 0);
    QVERIFY(!c.lineColor->isEnabled());
    QVERIFY(!c.applyToAll->isEnabled());
    QVERIFY(s->curvePage()->defaultButton()->isEnabled());
}

void GraphOptionsTest::closeBoxAsksToApplyTheChanges() {
    // Runs once for each answer: the title is written and the document marked modified only when
    // the host's question is answered yes.
    for (const bool yes : {false, true}) {
        Environment env;
        QVERIFY(env.doc);
        const QString before = field(env.plot().title.text, PL_TEXT_LEN);
        auto s = env.sheet(GraphOptionsPage::General);
        QVERIFY(s);
        typeInto(s->generalPage()->controls().title, QStringLiteral("Cell 12"));
        QVERIFY(s->anyChanged());
        env.answer = yes;
        s->close();
        QCOMPARE(env.questions, 1);
        QCOMPARE(field(env.plot().title.text, PL_TEXT_LEN),
                 yes ? QStringLiteral("Cell 12") : before);
        QCOMPARE(env.doc->isModified(), yes);
    }
    // Without the host's question the sheet asks through the program's
    // dialogs: "Apply change ?" under its title, Yes and No only, owned by it.
    {
        Environment env;
        // Clearing the host seam makes the sheet fall back to the program's dialogs, which
        // RecordingServices records along with their owner.
        env.options.askApplyChanges = nullptr;
        auto s = env.sheet(GraphOptionsPage::General);
        QVERIFY(s);
        typeInto(s->generalPage()->controls().title, QStringLiteral("Cell 12"));
        env.ui.answers = {QuestionAnswer::Yes};
        s->close();
        QCOMPARE(env.ui.questions.size(), size_t(1));
        QCOMPARE(env.ui.questions[0].text, QStringLiteral("Apply change ?"));
        QCOMPARE(env.ui.questions[0].caption, s->windowTitle());
        QVERIFY(!env.ui.questions[0].withCancel);
        QCOMPARE(env.ui.owners.back(), static_cast<QWidget*>(s.get()));
        QCOMPARE(field(env.plot().title.text, PL_TEXT_LEN), QStringLiteral("Cell 12"));
    }
    // Nothing changed: no question.
    Environment env;
    auto s = env.sheet(GraphOptionsPage::General);
    QVERIFY(s);
    s->close();
    QCOMPARE(env.questions, 0);
}

void GraphOptionsTest::cancelDropsWhatWasNotApplied() {
    Environment env;
    QVERIFY(env.doc);
    auto s = env.sheet(GraphOptionsPage::Axes, 0, PL_AXIS_BOTTOM);
    QVERIFY(s);
    typeInto(s->axisPage()->controls().title, QStringLiteral("Voltage"));
    // Cancel rejects the sheet without asking and without writing the typed axis title.
    QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
    QCOMPARE(s->result(), int(QDialog::Rejected));
    QCOMPARE(env.questions, 0);
    QVERIFY(field(env.plot().axes[PL_AXIS_BOTTOM].title.text, PL_TEXT_LEN) !=
            QStringLiteral("Voltage"));
    QVERIFY(!env.doc->isModified());
}

void GraphOptionsTest::maximumPointsAreCorrectedAndShown() {
    Environment env;
    QVERIFY(env.doc);
    auto s = env.sheet(GraphOptionsPage::General);
    QVERIFY(s);
    QLineEdit* points = s->generalPage()->controls().maxPoints;
    // The document starts at 128 points; below-range 5 is stored as 32 and 4096 as 1024, and the
    // edit is rewritten with the stored value.
    QCOMPARE(points->text(), QStringLiteral("128"));
    typeInto(points, QStringLiteral("5"));
    QTest::mouseClick(s->applyButton(), Qt::LeftButton);
    QCOMPARE(env.plot().max_points, 32);
    QCOMPARE(points->text(), QStringLiteral("32"));
    typeInto(points, QStringLiteral("4096"));
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    QCOMPARE(s->result(), int(QDialog::Accepted));
    QCOMPARE(env.plot().max_points, 1024);
}

void GraphOptionsTest::secondLineAtTheSamePositionIsNotAdded() {
    Environment env;
    QVERIFY(env.doc);
    // Both line lists start empty so counts and the new line's slot are known.
    env.plot().hline_count = 0;
    env.plot().vline_count = 0;
    auto s = env.sheet(GraphOptionsPage::Line);
    QVERIFY(s);
    const LineOptionsPage::Controls& c = s->linePage()->controls();
    QVERIFY(c.horizontal->isChecked());
    QVERIFY(!c.remove->isEnabled());
    typeInto(c.position, QStringLiteral("0.25"));
    typeInto(c.min, QStringLiteral("0.1"));
    typeInto(c.max, QStringLiteral("0.4"));
    QTest::mouseClick(c.add, Qt::LeftButton);
    QCOMPARE(env.plot().hline_count, 1);
    // A horizontal line's box runs from Min. to Max. in x at the Position in y: (0.1, 0.25) to
    // (0.4, 0.25).
    QCOMPARE(env.plot().hlines[0].ends, (pl_box{0.1, 0.25, 0.4, 0.25}));
    QCOMPARE(c.line->count(), 1);
    QTest::mouseClick(c.add, Qt::LeftButton);  // the same position again
    QCOMPARE(env.plot().hline_count, 1);

    // A vertical line, then a colour for every vertical line.
    clickBox(c.vertical);
    QCOMPARE(s->linePage()->kind(), RefLineKind::Vertical);
    typeInto(c.position, QStringLiteral("0.5"));
    QTest::mouseClick(c.add, Qt::LeftButton);
    typeInto(c.position, QStringLiteral("0.6"));
    QTest::mouseClick(c.add, Qt::LeftButton);
    QCOMPARE(env.plot().vline_count, 2);
    // After two additions the last added line (index 1) is current; Apply to all then colours both
    // vertical lines, and Remove takes only the current vertical line, leaving the horizontal one.
    QCOMPARE(s->linePage()->line(), 1);
    choose(c.color, 2);  // Red
    QTest::mouseClick(c.applyToAll, Qt::LeftButton);
    QCOMPARE(env.plot().vlines[0].color, (pl_rgb{255, 0, 0}));
    QCOMPARE(env.plot().vlines[1].color, (pl_rgb{255, 0, 0}));
    QTest::mouseClick(c.remove, Qt::LeftButton);
    QCOMPARE(env.plot().vline_count, 1);
    QCOMPARE(env.plot().hline_count, 1);
}

void GraphOptionsTest::scalePageWithInvalidDigitsKeepsTheSheetOpen() {
    Environment env;
    QVERIFY(env.doc);
    auto s = env.sheet(GraphOptionsPage::Scale, 0, PL_AXIS_BOTTOM);
    QVERIFY(s);
    const ScaleOptionsPage::Controls& c = s->scalePage()->controls();
    typeInto(c.from, QStringLiteral("-1"));
    typeInto(c.to, QStringLiteral("2"));
    // A precision of 12 is refused: OK leaves the sheet open, returns to the Scale page although
    // the General tab was showing, and fills the problem label.
    typeInto(c.pre, QStringLiteral("12"));
    s->tabs()->setCurrentIndex(0);
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    QVERIFY(s->isVisible());
    QCOMPARE(s->tabs()->currentWidget(), s->scalePage());
    QVERIFY(!c.problem->text().isEmpty());
    const pl_axis& a = env.plot().axes[PL_AXIS_BOTTOM];
    QCOMPARE(a.min, -1.0);  // the range was written before the stop
    QCOMPARE(a.max, 2.0);

    typeInto(c.pre, QStringLiteral("2"));
    typeInto(c.suf, QStringLiteral("3"));
    clickBox(c.log);
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    QCOMPARE(s->result(), int(QDialog::Accepted));
    // Precision 2 with 3 decimals is stored as the format "%2.3f", and choosing a log scale also
    // sets 9 minor divisions.
    QCOMPARE(field(a.format, PL_FORMAT_LEN), QStringLiteral("%2.3f"));
    QCOMPARE(a.scale, PL_SCALE_LOG);
    QCOMPARE(a.minor_divisions, uint8_t{9});
}

// From, To, Position, Min. and Max. drop letters as they are typed; a box
// left without a number keeps the sheet open on its page with "Please enter
// a number." and nothing of the page is written.
void GraphOptionsTest::numberBoxesKeepOnlyNumbersAndRefuseApplyWithoutOne_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("box");
    // The page travels as an int and the box as a name looked up in the test's map of edits.
    QTest::newRow("Scale From") << int(GraphOptionsPage::Scale) << QStringLiteral("from");
    QTest::newRow("Scale To") << int(GraphOptionsPage::Scale) << QStringLiteral("to");
    QTest::newRow("Line Position") << int(GraphOptionsPage::Line) << QStringLiteral("position");
    QTest::newRow("Line Max.") << int(GraphOptionsPage::Line) << QStringLiteral("max");
}

void GraphOptionsTest::numberBoxesKeepOnlyNumbersAndRefuseApplyWithoutOne() {
    QFETCH(int, page);
    QFETCH(QString, box);
    Environment env;
    QVERIFY(env.doc);
    // A horizontal line exists so the Line page has one loaded into Position and Max.
    env.plot().hline_count = 1;
    env.plot().hlines[0].ends = pl_box{0.1, 0.25, 0.4, 0.25};
    auto s = env.sheet(GraphOptionsPage(page), 0, PL_AXIS_BOTTOM);
    QVERIFY(s);
    const ScaleOptionsPage::Controls& scale = s->scalePage()->controls();
    const LineOptionsPage::Controls& line = s->linePage()->controls();
    const std::map<QString, QLineEdit*> boxes{
        {"from", scale.from}, {"to", scale.to}, {"position", line.position}, {"max", line.max}};
    QLineEdit* edit = boxes.at(box);
    // A whole copy of the plot is kept so the stored range and line ends can be compared after the
    // refused Apply.
    const plot_t before = env.plot();

    typeInto(edit, QStringLiteral("abc0.7x6/*"));
    QCOMPARE(edit->text(), QStringLiteral("0.76"));
    // "0..7" passes the filter but is not a number; Apply, pressed from the General tab, shows one
    // message, returns to the page holding the box and writes none of its values.
    typeInto(edit, QStringLiteral("0..7"));
    s->tabs()->setCurrentIndex(int(GraphOptionsPage::General));
    QTest::mouseClick(s->applyButton(), Qt::LeftButton);
    QCOMPARE(env.ui.messageTexts(), QStringList{QStringLiteral("Please enter a number.")});
    QCOMPARE(s->tabs()->currentIndex(), page);
    QVERIFY(s->applyButton()->isEnabled());
    QCOMPARE(env.plot().axes[PL_AXIS_BOTTOM].min, before.axes[PL_AXIS_BOTTOM].min);
    QCOMPARE(env.plot().axes[PL_AXIS_BOTTOM].max, before.axes[PL_AXIS_BOTTOM].max);
    QCOMPARE(env.plot().hlines[0].ends, before.hlines[0].ends);

    typeInto(edit, QStringLiteral("0.7"));
    QTest::mouseClick(s->applyButton(), Qt::LeftButton);
    // With a valid number the Apply goes through without a second message and turns the button
    // off.
    QCOMPARE(env.ui.messageTexts().size(), 1);
    QVERIFY(!s->applyButton()->isEnabled());
}

void GraphOptionsTest::autoScaleShowsTheNewRange() {
    Environment env;
    QVERIFY(env.doc);
    for (int c = 0; c < 2; ++c) {
        vector_t& column = env.doc->data()->data[c];
        for (int k = 0; k < column.count; ++k) {
            // Column 0 runs evenly from 2 (k = 0) to 9 (k = count - 1) and column 1 is 0.1 k;
            // masks and status are cleared so every point counts for the auto scale.
            column.values[k] = c == 0 ? 2.0 + 7.0 * k / (column.count - 1) : 0.1 * k;
            column.masks[k] = 0;
        }
        column.status = 0;
    }
    pl_axis& a = env.plot().axes[PL_AXIS_BOTTOM];
    a.min = -50;
    a.max = 50;
    auto s = env.sheet(GraphOptionsPage::Scale, 0, PL_AXIS_BOTTOM);
    QVERIFY(s);
    const ScaleOptionsPage::Controls& c = s->scalePage()->controls();
    // The range is shown with three decimals.
    QCOMPARE(c.from->text(), QStringLiteral("-50.000"));
    QTest::mouseClick(c.autoScale, Qt::LeftButton);
    QCOMPARE(a.min, 2.0);  // data from 2 to 9
    QCOMPARE(a.max, 9.0);
    QCOMPARE(c.from->text().toDouble(), 2.0);
    QCOMPARE(c.to->text().toDouble(), 9.0);
    // Auto scale writes the new range and marks the document at once, so nothing is left pending
    // for Apply.
    QVERIFY(env.doc->isModified());
    QVERIFY(!s->anyChanged());  // nothing left to apply
}

void GraphOptionsTest::linkFormulaIsTriedThroughTheInterpreter() {
    Environment env;
    QVERIFY(env.doc);
    env.plot().axes[PL_AXIS_BOTTOM].min = 0.5;
    auto s = env.sheet(GraphOptionsPage::Axes, 0, PL_AXIS_BOTTOM);
    QVERIFY(s);
    const AxisOptionsPage::Controls& c = s->axisPage()->controls();
    typeInto(c.link, QStringLiteral("x*4"));
    QTest::mouseClick(s->applyButton(), Qt::LeftButton);
    // With the bottom axis starting at 0.5, the tried formula x*4 shows 2 and is stored; the
    // document's busy count is back to 0 afterwards.
    QCOMPARE(c.linkResult->text(), QStringLiteral("2"));
    QCOMPARE(field(env.plot().link[PL_AXIS_BOTTOM], PL_LINK_LEN), QStringLiteral("x*4"));
    QCOMPARE(env.doc->busy, 0);

    typeInto(c.link, QStringLiteral("x*/4"));
    QTest::mouseClick(s->applyButton(), Qt::LeftButton);
    // A formula that fails leaves the last stored link unchanged.
    QCOMPARE(c.linkResult->text(), QStringLiteral("Invalid expression."));
    QCOMPARE(field(env.plot().link[PL_AXIS_BOTTOM], PL_LINK_LEN), QStringLiteral("x*4"));

    env.refreshing = true;  // cannot be tried now
    typeInto(c.link, QStringLiteral("x*5"));
    QTest::mouseClick(s->applyButton(), Qt::LeftButton);
    // While the data view is refreshing the formula cannot be tried, and the stored link stays.
    QCOMPARE(c.linkResult->text(), QStringLiteral("Internal error."));
    QCOMPARE(field(env.plot().link[PL_AXIS_BOTTOM], PL_LINK_LEN), QStringLiteral("x*4"));

    // "x5" is refused in a different way: the edit is emptied, and the stored link is still "x*4".
    typeInto(c.link, QStringLiteral("x5"));  // too short: the edit is emptied
    QTest::mouseClick(s->applyButton(), Qt::LeftButton);
    QVERIFY(c.link->text().isEmpty());
    QCOMPARE(field(env.plot().link[PL_AXIS_BOTTOM], PL_LINK_LEN), QStringLiteral("x*4"));

    // The top axis has no link.
    clickBox(c.axis[PL_AXIS_TOP]);
    QVERIFY(!c.link->isEnabled());
}

void GraphOptionsTest::axisRadioLoadsAndApplyToAllAxes() {
    Environment env;
    QVERIFY(env.doc);
    ml_u16_copy(env.plot().axes[PL_AXIS_LEFT].title.text, PL_TEXT_LEN, u"Current");
    auto s = env.sheet(GraphOptionsPage::Axes, 0, PL_AXIS_BOTTOM);
    QVERIFY(s);
    const AxisOptionsPage::Controls& c = s->axisPage()->controls();
    // Choosing an axis by its radio loads that axis's settings, here its title.
    clickBox(c.axis[PL_AXIS_LEFT]);
    QCOMPARE(s->axisPage()->axis(), PL_AXIS_LEFT);
    QCOMPARE(c.title->text(), QStringLiteral("Current"));
    c.thickness->setValue(3);
    choose(c.axisColor, 4);  // Blue
    clickBox(c.showAxis);    // hidden
    QTest::mouseClick(c.applyToAll, Qt::LeftButton);
    // Width, colour and the hidden flag go to all four axes, but titles stay per axis.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(env.plot().axes[i].line_width, uint8_t{3});
        QCOMPARE(env.plot().axes[i].line_color, (pl_rgb{0, 0, 255}));
        QVERIFY(pl_is_hidden(env.plot().axes[i].flags));
    }
    QCOMPARE(
        field(env.plot().axes[PL_AXIS_BOTTOM].title.text, PL_TEXT_LEN) == QStringLiteral("Current"),
        false);
    QVERIFY(env.doc->isModified());
}

void GraphOptionsTest::fontButtonWritesTheFontAtOnce() {
    Environment env;
    QVERIFY(env.doc);
    std::optional<QFont> next;
    QFont offered;
    // The chooser seam records the font offered and returns next; an empty next stands for a
    // cancelled dialog.
    env.options.chooseFont = [&](const QFont& current, QWidget*) {
        offered = current;
        return next;
    };
    auto s = env.sheet(GraphOptionsPage::Curve);
    QVERIFY(s);
    pl_font& legend = env.plot().curves[0].legend.font;
    QPushButton* font = s->curvePage()->controls().font;
    QTest::mouseClick(font, Qt::LeftButton);  // cancelled
    // A cancelled choice leaves the legend font, whose face is Tahoma here, and the modified flag
    // as they were.
    QCOMPARE(offered.pointSize(), legend.size);
    QCOMPARE(field(legend.face, PL_FACE_LEN), QStringLiteral("Tahoma"));
    QVERIFY(!env.doc->isModified());

    QFont chosen(QStringLiteral("Courier"), 14);
    chosen.setBold(true);
    chosen.setItalic(true);
    next = chosen;
    QTest::mouseClick(font, Qt::LeftButton);
    QCOMPARE(field(legend.face, PL_FACE_LEN), QStringLiteral("Courier"));
    QCOMPARE(legend.size, 14);
    // Courier 14 bold italic is written at once, without Apply, with style byte 0x11.
    QCOMPARE(legend.style, uint8_t{0x11});
    QVERIFY(env.doc->isModified());
}

void GraphOptionsTest::colourPickerShowsTheNameAndTheCustomColour() {
    Environment env;
    QVERIFY(env.doc);
    env.options.chooseColor = [](const QColor&, QWidget*) {
        return std::optional<QColor>(QColor(10, 20, 30));
    };
    auto s = env.sheet(GraphOptionsPage::General);
    QVERIFY(s);
    ColorComboBox* area = s->generalPage()->controls().areaColor;
    // Hovering entry 8 shows its name through the status seam.
    emit area->highlighted(8);
    QCOMPARE(env.status.back(), QStringLiteral("Color: Olive"));
    // The "..." entry runs the colour chooser seam, and the colour it returns is kept in the
    // custom entry.
    choose(area, ColorComboBox::kMoreIndex);  // "...": the colour dialog
    QCOMPARE(area->currentIndex(), ColorComboBox::kCustomIndex);
    QTest::mouseClick(s->applyButton(), Qt::LeftButton);
    QCOMPARE(env.plot().area_color, (pl_rgb{10, 20, 30}));
    // The frame colour was not chosen and keeps the document's white.
    QCOMPARE(env.plot().frame_color, (pl_rgb{255, 255, 255}));  // not chosen
}

void GraphOptionsTest::setAsDefaultGivesTheWholeGraph() {
    Environment env;
    QVERIFY(env.doc);
    env.plot().title.font.color = {1, 2, 3};
    auto s = env.sheet(GraphOptionsPage::Line);
    QVERIFY(s);
    // The title colour reaches the recorder even from the Line page, so the whole graph was
    // passed.
    QTest::mouseClick(s->linePage()->defaultButton(), Qt::LeftButton);
    QCOMPARE(env.defaults.size(), size_t{1});
    QCOMPARE(env.defaults[0], (pl_rgb{1, 2, 3}));  // not only the page's settings

    // Without the setAsDefault seam the button is off.
    env.options.setAsDefault = nullptr;  // no application: no button
    auto t = env.sheet(GraphOptionsPage::General);
    QVERIFY(t);
    QVERIFY(!t->generalPage()->defaultButton()->isEnabled());
}

void GraphOptionsTest::entryFunctionRunsTheSheet() {
    Environment env;
    QVERIFY(env.doc);
    GraphOptionsPage shown = GraphOptionsPage::Curve;
    // The runDialog seam stands in for running the sheet: it records the page shown, switches the
    // title on and accepts.
    env.options.runDialog = [&](QDialog& dialog) {
        auto* sheet = qobject_cast<GraphOptionsSheet*>(&dialog);
        if (sheet == nullptr) return -1;
        shown = static_cast<GraphOptionsPage>(sheet->tabs()->currentIndex());
        sheet->generalPage()->controls().showTitle->click();
        sheet->accept();
        return sheet->result();
    };
    QVERIFY(runGraphOptions(*env.view, GraphOptionsPage::General, 0, 0, env.options));
    QCOMPARE(shown, GraphOptionsPage::General);
    QCOMPARE(env.plot().show_title, uint8_t{1});
    // After the view is detached runGraphOptions refuses to run and returns false.
    env.view->detach();
    QVERIFY(!runGraphOptions(*env.view, GraphOptionsPage::General, 0, 0, env.options));
}

QTEST_MAIN(GraphOptionsTest)
#include "graph_options_test.moc"
