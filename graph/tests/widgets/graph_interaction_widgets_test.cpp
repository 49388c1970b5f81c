// The graph view with the mouse and the keyboard, headless: zooming with a
// dragged rectangle, adding, moving and removing annotations, the context
// menus, and the annotation dialogs that a double click opens.

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "core/document_host.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"
#include "graph/widgets/annotation_dialogs.h"
#include "graph/widgets/graph_view.h"
#include "libmath/ml_vector.h"

namespace {

using Mode = GraphView::ToolMode;

// A document with a drawable characteristic and its graph view, shown and
// painted at 600 x 420 pixels.
struct Environment {
    // The members are built in declaration order, so the recorder and the host exist before the
    // log that takes pointers to them, and the scope comes after the log it holds. Destruction
    // runs in reverse, so the scope goes before the log.
    RecordingServices ui;
    BasicDocumentHost host;
    OutputLog log{&ui, &host.status()};
    ScopedOutputLog scope{&log};
    std::unique_ptr<Document> doc;
    std::unique_ptr<GraphView> view;

    // If onNewDocument fails, the constructor returns with view still empty. If the window is
    // never exposed, it returns before the final repaint and before the modified flag is cleared.
    // Tests that depend on a drawn graph check lastPaint().valid first.
    Environment() {
        doc = std::make_unique<Document>(host);
        if (!doc->onNewDocument()) return;
        // Columns 0 and 1 form a curve. Column 0 runs evenly from 0 to 0.6. Column 1 is 0.76 -
        // 1e-6·(exp(v/0.035) - 1). At v = 0 that gives 0.76; at v = 0.6, exp(17.14) is about
        // 2.79e7, so the value falls to about -27.1.
        for (int c = 0; c < 2; ++c) {
            vector_t& column = doc->data()->data[c];
            for (int k = 0; k < column.count; ++k) {
                const double v = 0.6 * k / (column.count - 1);
                column.values[k] = c == 0 ? v : 0.76 - 1e-6 * (std::exp(v / 0.035) - 1);
                column.masks[k] = 0;
            }
            column.status = 0;
        }
        // The view keeps a pointer into doc, so the destructor releases it first.
        view = std::make_unique<GraphView>(doc.get());
        view->setFixedSize(600, 420);
        view->attach();
        // The flag is raised before documentUpdated, and that order is kept here.
        doc->rescaleRequest = 1;
        view->documentUpdated();
        view->show();
        view->activateWindow();
        view->setFocus();
        if (!QTest::qWaitForWindowExposed(view.get())) return;
        // The synchronous repaint fills in the hit boxes that area() and the tests read. Clearing
        // the modified flag afterwards means every later isModified() check sees only what the
        // test itself did.
        view->repaint();
        doc->setModifiedFlag(false);
    }
    ~Environment() {
        view.reset();
        if (doc) doc->onCloseDocument();
    }

    // Returns a reference into the document's graph, so a reference taken once follows every later
    // change.
    plot_t& plot() { return doc->graph().image; }
    // The plot area's hit box in widget pixels, taken from the last paint. It only means something
    // once a paint has run.
    QRect area() const { return toQRect(view->hitBoxes().area); }
    // Press, a move to the midpoint, a move to the end, then release. For example, (100, 100) to
    // (200, 150) passes through (150, 125). The closing repaint refreshes the hit boxes for the
    // next step.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view.get(), (from + to) / 2);
        QTest::mouseMove(view.get(), to);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, to);
        view->repaint();
    }
    // Each key press is followed by a repaint, so hit boxes and positions are current before the
    // test inspects them.
    void key(int k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(view.get(), static_cast<Qt::Key>(k), modifiers);
        view->repaint();
    }
};

}  // namespace

// QTest runs the private slots one after another. Each slot builds its own Environment, so no
// state carries between them.
class GraphInteractionTest : public QObject {
    Q_OBJECT

private slots:
    void zoomWithADraggedRectangle();
    void smallZoomRectangleChangesNothing();
    void addMoveAndRemoveWithTheMouse();
    void releaseNearTheFrameEdgeLeavesTheItem();
    void addMoveAndRemoveWithTheKeyboard();
    void chosenTwiceTheModeEndsWithoutAdding();
    void contextMenuRemovesTheItemUnderTheCursor();
    void addTextByClickThroughTheTextDialog();
    void doubleClickOpensTheTextDialogThatChangesTheText();
    void textDialogEmptiedRemovesTheText();
    void textDialogAppliesColourFontAndOrientationAtOnce();
    void lineDialogStoresStyleWidthAndArrows();
    void rectangleDialogUncheckingFillKeepsTheStyle();
    void dialogsStayInsideTheView();
    void wheelZoomsAboutTheCursor();
    void middleDragPans();
    void ownGraphLeavesTheDocumentUnmodified();
};

void GraphInteractionTest::zoomWithADraggedRectangle() {
    Environment env;
    QVERIFY(env.view->lastPaint().valid);
    QVERIFY(env.area().width() > 200);
    const pl_axis before = env.plot().axes[PL_AXIS_BOTTOM];
    env.view->toggleMode(Mode::ZoomIn);
    QCOMPARE(env.view->mode(), Mode::ZoomIn);
    // The band runs from a quarter to a half of the plot area in both directions. For a
    // 400-pixel-wide area starting at 80, that is x = 180 to 280, which is 0.25 to 0.5 of the
    // bottom axis span.
    const QRect a = env.area();
    const QPoint from(a.left() + a.width() / 4, a.top() + a.height() / 4);
    const QPoint to(a.left() + a.width() / 2, a.top() + a.height() / 2);
    QTest::mousePress(env.view.get(), Qt::LeftButton, {}, from);
    QTest::mouseMove(env.view.get(), to);
    QVERIFY(env.view->rubberBandActive());
    // The rubber band exists only between press and release. The zoom is applied on release.
    QTest::mouseRelease(env.view.get(), Qt::LeftButton, {}, to);
    QVERIFY(!env.view->rubberBandActive());
    const pl_axis& x = env.plot().axes[PL_AXIS_BOTTOM];
    const double span = before.max - before.min;
    // The new range covers the band (rounded outwards) and is narrower.
    QVERIFY(x.min <= before.min + 0.25 * span + 1e-9);
    // For example, with a span of 0 to 0.6 the new range must contain 0.15 to 0.3 and be narrower
    // than 0.45.
    QVERIFY(x.max >= before.min + 0.5 * span - 1e-9);
    QVERIFY(x.max - x.min < 0.75 * span);
    QVERIFY(env.doc->isModified());
    QCOMPARE(env.view->mode(), Mode::ZoomIn);  // the mode stays for the next rectangle
}

void GraphInteractionTest::smallZoomRectangleChangesNothing() {
    Environment env;
    const pl_axis before = env.plot().axes[PL_AXIS_BOTTOM];
    env.view->toggleMode(Mode::ZoomIn);
    const QPoint from = env.area().center();
    // The rectangle is only 8 pixels wide though 50 tall. A band this narrow leaves the axes and
    // the modified flag untouched.
    env.drag(from, from + QPoint(8, 50));
    QCOMPARE(env.plot().axes[PL_AXIS_BOTTOM].min, before.min);
    QCOMPARE(env.plot().axes[PL_AXIS_BOTTOM].max, before.max);
    QVERIFY(!env.doc->isModified());
}

void GraphInteractionTest::addMoveAndRemoveWithTheMouse() {
    Environment env;
    const QRect a = env.area();
    const QPoint from = a.center() + QPoint(-60, -30);
    const QPoint to = a.center() + QPoint(40, 30);
    env.view->toggleMode(Mode::AddRectangle);
    env.drag(from, to);
    QCOMPARE(env.plot().rect_count, 1);
    QCOMPARE(env.view->mode(), Mode::None);  // one item ends the mode
    QVERIFY(env.doc->isModified());
    const pl_box box = env.plot().rects[0].box;
    // Annotation boxes are stored as fractions of the 600 x 420 widget, not in axis units. A left
    // edge at pixel 240 is stored as 0.4, and a bottom at pixel 210 as 0.5.
    QVERIFY(std::abs(box.x0 - from.x() / 600.0) < 1e-9);
    QVERIFY(std::abs(box.y1 - to.y() / 420.0) < 1e-9);

    // Drag the rectangle by its inside: it moves, keeping its size.
    const QPoint inside = from + QPoint(30, 30);
    // The grab point is 30 pixels inside the 100 x 60 rectangle. A 60 x 21 pixel drag shifts the
    // box by 60/600 = 0.1 across and 21/420 = 0.05 down.
    env.drag(inside, inside + QPoint(60, 21));
    const pl_box moved = env.plot().rects[0].box;
    QVERIFY(std::abs(moved.x0 - (box.x0 + 60 / 600.0)) < 1e-9);
    QVERIFY(std::abs(moved.y1 - (box.y1 + 21 / 420.0)) < 1e-9);

    // Select it with a click and remove it with Delete.
    QTest::mouseClick(env.view.get(), Qt::LeftButton, {}, inside + QPoint(60, 21));
    // The click lands at the moved grab point, so it falls inside the moved rectangle.
    QCOMPARE(env.view->selection().item, GraphItem::Rectangle);
    QVERIFY(env.view->canRemoveSelection());
    env.key(Qt::Key_Delete);
    QCOMPARE(env.plot().rect_count, 0);
    QVERIFY(env.view->selection().isNone());
}

void GraphInteractionTest::releaseNearTheFrameEdgeLeavesTheItem() {
    Environment env;
    const QRect a = env.area();
    env.view->toggleMode(Mode::AddEllipse);
    env.drag(a.center(), a.center() + QPoint(50, 40));
    const pl_box box = env.plot().ellipses[0].box;
    // The flag is cleared after the ellipse is added, so the check below covers only the second
    // drag.
    env.doc->setModifiedFlag(false);
    // The release is 5 pixels from the right edge of the 600-pixel widget. The ellipse stays where
    // it was and nothing is marked modified.
    env.drag(a.center() + QPoint(25, 20), QPoint(600 - 5, a.center().y()));
    QCOMPARE(env.plot().ellipses[0].box.x0, box.x0);
    QVERIFY(!env.doc->isModified());
}

void GraphInteractionTest::addMoveAndRemoveWithTheKeyboard() {
    Environment env;
    env.view->toggleMode(Mode::AddLine);
    // In an add mode Return places the item without any mouse input. Key_Enter, the keypad key,
    // does the same below.
    env.key(Qt::Key_Return);  // a line in the middle of the plot area
    QCOMPARE(env.plot().line_count, 1);
    QCOMPARE(env.view->mode(), Mode::None);
    env.view->toggleMode(Mode::AddRectangle);
    env.key(Qt::Key_Enter);
    QCOMPARE(env.plot().rect_count, 1);

    // Tab cycles through the annotations: the line, then the rectangle.
    env.view->setSelection({});
    // The selection was cleared just before this, so the first Tab starts at the first annotation.
    env.key(Qt::Key_Tab);
    QCOMPARE(env.view->selection(), (GraphSelection{GraphItem::Line, 0}));
    env.key(Qt::Key_Tab);
    QCOMPARE(env.view->selection(), (GraphSelection{GraphItem::Rectangle, 0}));

    // The arrow keys move it, Shift by ten pixels.
    const pl_box before = env.plot().rects[0].box;
    // One pixel right is 1/600 of the width. Shift+Down is 10 pixels, or 10/420 of the height.
    // Both are in the same fractional units as the boxes.
    env.key(Qt::Key_Right);
    env.key(Qt::Key_Down, Qt::ShiftModifier);
    const pl_box after = env.plot().rects[0].box;
    QVERIFY(std::abs(after.x0 - (before.x0 + 1 / 600.0)) < 1e-9);
    QVERIFY(std::abs(after.y0 - (before.y0 + 10 / 420.0)) < 1e-9);

    // Delete removes only the selected rectangle; the line stays.
    env.key(Qt::Key_Delete);
    QCOMPARE(env.plot().rect_count, 0);
    QCOMPARE(env.plot().line_count, 1);

    // Escape cancels a pending mode.
    env.view->toggleMode(Mode::AddEllipse);
    // With the mode cancelled, the Return below has no mode to act on and adds no ellipse.
    env.key(Qt::Key_Escape);
    QCOMPARE(env.view->mode(), Mode::None);
    env.key(Qt::Key_Return);
    QCOMPARE(env.plot().ellipse_count, 0);
}

void GraphInteractionTest::chosenTwiceTheModeEndsWithoutAdding() {
    Environment env;
    env.view->toggleMode(Mode::AddLine);
    env.view->toggleMode(Mode::AddLine);
    QCOMPARE(env.view->mode(), Mode::None);
    const QPoint c = env.area().center();
    env.drag(c, c + QPoint(50, 50));
    QCOMPARE(env.plot().line_count, 0);
    // Another mode replaces the current one.
    env.view->toggleMode(Mode::ZoomIn);
    // Zoom-in was pending, and choosing text replaces it rather than toggling it off.
    env.view->toggleMode(Mode::AddText);
    QCOMPARE(env.view->mode(), Mode::AddText);
}

void GraphInteractionTest::contextMenuRemovesTheItemUnderTheCursor() {
    Environment env;
    const QPoint c = env.area().center();
    env.view->toggleMode(Mode::AddLine);
    env.drag(c + QPoint(-50, 0), c + QPoint(50, 0));
    QCOMPARE(env.plot().line_count, 1);
    // The runner stands in for showing the menu. It records the non-separator captions of the last
    // menu and returns its first action, as if that entry had been picked. QList::value(0) gives
    // nullptr for an empty menu, which means nothing was chosen.
    QStringList captions;
    env.view->setMenuRunner([&captions](QMenu& menu, const QPoint&) -> QAction* {
        captions.clear();
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) captions << a->text();
        return menu.actions().value(0);
    });
    // The point is 2 pixels below the horizontal line, close enough to hit it. The menu then holds
    // only the remove entry, and picking it deletes the line.
    QContextMenuEvent onLine(QContextMenuEvent::Mouse, c + QPoint(10, 2),
                             env.view->mapToGlobal(c + QPoint(10, 2)));
    QApplication::sendEvent(env.view.get(), &onLine);
    QCOMPARE(captions, QStringList{QStringLiteral("&Remove line")});
    QCOMPARE(env.plot().line_count, 0);

    // Elsewhere the graph menu, whose first entry toggles zoom-in mode.
    QContextMenuEvent elsewhere(QContextMenuEvent::Mouse, c, env.view->mapToGlobal(c));
    QApplication::sendEvent(env.view.get(), &elsewhere);
    QVERIFY(captions.contains(QStringLiteral("View &Data")));
    QCOMPARE(captions.value(0), QStringLiteral("&Zoom In"));
    QCOMPARE(env.view->mode(), Mode::ZoomIn);
}

void GraphInteractionTest::addTextByClickThroughTheTextDialog() {
    Environment env;
    const QPoint at = env.area().center();
    bool opened = false;
    // The runner stands in for the modal run of the dialog. It fills in the text and accepts, so
    // the view carries on as if the user had typed and pressed OK.
    env.view->setDialogRunner([&opened](QDialog& dialog) {
        auto* text = qobject_cast<TextAnnotationDialog*>(&dialog);
        opened = text != nullptr && text->isNew();
        text->textEdit()->setText(QStringLiteral("Voc = 0.6 V"));
        dialog.accept();
        return int(QDialog::Accepted);
    });
    env.view->toggleMode(Mode::AddText);
    // In text mode a single click opens a new-text dialog at the click point. Accepting it stores
    // the text there and ends the mode.
    QTest::mouseClick(env.view.get(), Qt::LeftButton, {}, at);
    QVERIFY(opened);
    QCOMPARE(env.view->mode(), Mode::None);
    QCOMPARE(env.plot().text_count, 1);
    const pl_text& t = env.plot().texts[0];
    // The stored text is read back from its fixed-size field, bounded by PL_TEXT_LEN.
    QCOMPARE(QString::fromStdU16String(pl_field_text(t.text, PL_TEXT_LEN)),
             QStringLiteral("Voc = 0.6 V"));
    QVERIFY(std::abs(t.box.x0 - at.x() / 600.0) < 1e-9);
    QVERIFY(t.box.x1 > t.box.x0 && t.box.y1 > t.box.y0);
    QVERIFY(env.doc->isModified());
    env.view->repaint();
    // The hit box comes from the repaint above, so this checks where the text was actually drawn,
    // not just what was stored.
    QVERIFY(env.view->hitBoxes().texts[0].right > at.x());  // drawn where it was put
}

void GraphInteractionTest::doubleClickOpensTheTextDialogThatChangesTheText() {
    Environment env;
    const QPoint at = env.area().center() + QPoint(-80, -40);
    // The index returned is that of the new text, and its 40 x 14 pixel box begins at `at`. That
    // is why a double click 3 pixels inside lands on it.
    QCOMPARE(addTextAnnotation(env.plot(), u"Isc", at, QSize(40, 14)), 0);
    env.view->repaint();
    QString shown;
    env.view->setDialogRunner([&shown](QDialog& dialog) {
        auto* text = qobject_cast<TextAnnotationDialog*>(&dialog);
        // Any other dialog is rejected, so an unexpected dialog changes nothing.
        if (text == nullptr) return int(QDialog::Rejected);
        shown = text->textEdit()->text();
        text->textEdit()->setText(QStringLiteral("Isc = 31 mA"));
        dialog.accept();
        return int(QDialog::Accepted);
    });
    QTest::mouseDClick(env.view.get(), Qt::LeftButton, {}, at + QPoint(3, 3));
    QCOMPARE(shown, QStringLiteral("Isc"));
    QCOMPARE(QString::fromStdU16String(pl_field_text(env.plot().texts[0].text, PL_TEXT_LEN)),
             QStringLiteral("Isc = 31 mA"));
    QVERIFY(env.doc->isModified());

    // Enter on the selected text opens the same dialog.
    shown.clear();
    // The dialog must now show the replaced text, which proves the first edit was stored and not
    // just displayed.
    env.view->setSelection({GraphItem::Text, 0});
    env.key(Qt::Key_Return);
    QCOMPARE(shown, QStringLiteral("Isc = 31 mA"));
}

void GraphInteractionTest::textDialogEmptiedRemovesTheText() {
    Environment env;
    for (int i = 0; i < 3; ++i) {
        // The three texts sit 30 pixels apart at y = 60, 90 and 120. Only the last has distinct
        // content, so its place after the removal can be checked.
        const std::u16string text = i == 2 ? u"third" : u"text";
        QCOMPARE(addTextAnnotation(env.plot(), text, QPoint(100, 60 + 30 * i), QSize(30, 12)), i);
    }
    const pl_box thirdBox = env.plot().texts[2].box;
    AnnotationDialogContext context;
    context.graph = &env.doc->graph();
    context.doc = env.doc.get();
    // The dialog is built straight from a context, without the view. Here accept() is what writes
    // the result back.
    TextAnnotationDialog dialog(context, 1);
    QVERIFY(dialog.usable());
    dialog.textEdit()->clear();
    dialog.accept();
    // Removing index 1 closes the gap: the third text moves to index 1 and keeps its box.
    QCOMPARE(env.plot().text_count, 2);
    QCOMPARE(QString::fromStdU16String(pl_field_text(env.plot().texts[1].text, PL_TEXT_LEN)),
             QStringLiteral("third"));
    QVERIFY(env.plot().texts[1].box == thirdBox);

    // The fit report's text only closes: its text, colour and orientation
    // cannot be changed.
    env.plot().texts[0].owner = 1;
    TextAnnotationDialog report(context, 0);
    QVERIFY(report.isReport());
    QVERIFY(!report.textEdit()->isEnabled());
    QVERIFY(!report.colorList()->isEnabled());
    report.textEdit()->setText(QStringLiteral("changed"));
    report.accept();
    QCOMPARE(QString::fromStdU16String(pl_field_text(env.plot().texts[0].text, PL_TEXT_LEN)),
             QStringLiteral("text"));

    // No dialog for a text that does not exist, nor a seventeenth.
    QVERIFY(!TextAnnotationDialog(context, 5).usable());
    // Index -1 asks for a new text. With the count at PL_MAX_ITEMS there is no room for one, while
    // index 15, below the count, still opens.
    env.plot().text_count = PL_MAX_ITEMS;
    QVERIFY(!TextAnnotationDialog(context, -1).usable());
    QVERIFY(TextAnnotationDialog(context, 15).usable());
}

void GraphInteractionTest::textDialogAppliesColourFontAndOrientationAtOnce() {
    Environment env;
    QCOMPARE(addTextAnnotation(env.plot(), u"Pmax", QPoint(100, 60), QSize(30, 12)), 0);
    int repaints = 0;
    AnnotationDialogContext context;
    context.graph = &env.doc->graph();
    context.doc = env.doc.get();
    // Test hooks: the repaint count, a colour picker that always yields (1, 2, 3), and a font
    // picker that returns Courier 14, bold and italic.
    context.repaint = [&repaints] { ++repaints; };
    context.chooseColor = [](const QColor&, QWidget*) { return std::optional(QColor(1, 2, 3)); };
    context.chooseFont = [](const QFont& f, QWidget*) {
        QFont chosen = f;
        chosen.setFamily(QStringLiteral("Courier"));
        chosen.setPointSize(14);
        chosen.setBold(true);
        chosen.setItalic(true);
        return std::optional(chosen);
    };
    TextAnnotationDialog dialog(context, 0);
    const pl_text& t = env.plot().texts[0];

    const struct {
        int index;
        pl_rgb color;
    } colours[] = {
        {8, {128, 128, 0}}, {10, {0, 128, 128}}, {ColorComboBox::kMoreIndex, {1, 2, 3}}};
    // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's choice
    // would. Indices 8 and 10 select fixed colours. kMoreIndex calls chooseColor, and the combo
    // then shows kCustomIndex.
    for (const auto& c : colours) {
        dialog.colorList()->setCurrentIndex(c.index);
        emit dialog.colorList()->activated(c.index);
        QVERIFY(t.font.color == c.color);
    }
    QCOMPARE(dialog.colorList()->currentIndex(), ColorComboBox::kCustomIndex);

    // The font applies as soon as the button is clicked. The stored style for the chosen bold
    // italic font is compared with 0x11.
    dialog.fontButton()->click();
    QCOMPARE(QString::fromStdU16String(pl_field_text(t.font.face, PL_FACE_LEN)),
             QStringLiteral("Courier"));
    QCOMPARE(t.font.size, 14);
    QCOMPARE(int(t.font.style), 0x11);

    // Each orientation button writes its value straight into the text, with no OK needed.
    dialog.orientationButton(2)->click();
    QCOMPARE(t.font.orientation, 39);
    dialog.orientationButton(1)->click();
    QCOMPARE(t.font.orientation, 9);
    // Three colours, one font and two orientations make six changes applied on the spot. At least
    // five repaints are required.
    QVERIFY(repaints >= 5);
    QVERIFY(env.doc->isModified());
    // Cancel keeps what was applied.
    dialog.reject();
    QCOMPARE(t.font.orientation, 9);
}

void GraphInteractionTest::lineDialogStoresStyleWidthAndArrows() {
    Environment env;
    const QPoint c = env.area().center();
    QCOMPARE(addAnnotation(env.plot(), env.view->hitBoxes().frame, GraphItem::Line, c,
                           c + QPoint(80, -40)),
             0);
    AnnotationDialogContext context;
    context.graph = &env.doc->graph();
    context.doc = env.doc.get();
    // The line runs from the plot-area centre 80 pixels right and 40 up. It is added through the
    // same helper the view uses, with the frame from the last paint.
    LineGeometryDialog dialog(context, 0);
    QVERIFY(dialog.usable());
    QVERIFY(dialog.arrowButton(3)->isChecked());  // "&None"

    const struct {
        int arrow;
        int head;
        uint8_t expected;
    } cases[] = {{2, 1, 0x32}, {0, 0, 0x11}, {1, 1, 0x22}, {3, 0, 0x01}};
    // Each case checks an arrow button and a head button, then presses Apply, which stores the
    // result without closing. The stored byte is compared with the value listed for that pair. The
    // last case leaves arrow 3 with head 0, which the reopened dialog must show.
    for (const auto& k : cases) {
        dialog.arrowButton(k.arrow)->setChecked(true);
        dialog.headButton(k.head)->setChecked(true);
        dialog.applyButton()->click();
        QCOMPARE(int(env.plot().lines[0].arrows), int(k.expected));
    }

    // Width index 3 is stored as 4. The style is set through the activated signal, as a user's
    // pick would do.
    dialog.widthList()->setCurrentIndex(3);
    dialog.styleList()->setCurrentIndex(1);  // "Dash"
    emit dialog.styleList()->activated(1);
    dialog.accept();
    QCOMPARE(env.plot().lines[0].width, 4);
    QCOMPARE(int(env.plot().lines[0].style), int(PL_STYLE_DASH));
    QVERIFY(env.doc->isModified());

    // Reopened, the dialog shows what was stored.
    LineGeometryDialog again(context, 0);
    QCOMPARE(again.widthList()->currentText(), QStringLiteral("4"));
    QCOMPARE(again.styleList()->style(), PL_STYLE_DASH);
    QVERIFY(again.arrowButton(3)->isChecked());
    QVERIFY(again.headButton(0)->isChecked());
    // Only one line exists, so index 1 is refused.
    QVERIFY(!LineGeometryDialog(context, 1).usable());
}

void GraphInteractionTest::rectangleDialogUncheckingFillKeepsTheStyle() {
    Environment env;
    const QPoint c = env.area().center();
    QCOMPARE(addAnnotation(env.plot(), env.view->hitBoxes().frame, GraphItem::Rectangle, c,
                           c + QPoint(80, 40)),
             0);
    // The 0x01 bit above PL_STYLE_DASH is what the dialog shows as the checked fill box.
    // Unchecking it strips only that bit and leaves the dash.
    env.plot().rects[0].style = PL_STYLE_DASH | 0x01;
    AnnotationDialogContext context;
    context.graph = &env.doc->graph();
    context.doc = env.doc.get();
    RectGeometryDialog dialog(context, 0, false);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Rectangle Properties"));
    QVERIFY(dialog.fillBox()->isChecked());
    QCOMPARE(dialog.styleList()->style(), PL_STYLE_DASH);
    dialog.fillBox()->setChecked(false);
    dialog.fillColorList()->setCurrentIndex(2);
    // The fill colour is still stored as red even with fill unchecked.
    emit dialog.fillColorList()->activated(2);
    dialog.accept();
    QCOMPARE(int(env.plot().rects[0].style), int(PL_STYLE_DASH));
    QVERIFY(env.plot().rects[0].fill_color == (pl_rgb{255, 0, 0}));

    QCOMPARE(RectGeometryDialog(context, 0, true).windowTitle(),
             QStringLiteral("Ellipse Properties"));
    // The third argument switches the dialog to ellipses. Index 0 names an ellipse that does not
    // exist yet.
    QVERIFY(!RectGeometryDialog(context, 0, true).usable());  // no ellipse yet
}

void GraphInteractionTest::dialogsStayInsideTheView() {
    // The view spans x 100 to 700 and y 50 to 470. The dialog is placed at view origin plus click,
    // then pulled back so that it fits.
    const QRect view(100, 50, 600, 420);
    const QSize size(300, 200);
    const struct {
        const char* name;
        QPoint click;
        QPoint expected;
    } cases[] = {
        {"room enough", {20, 30}, {120, 80}},
        {"near the right edge", {550, 30}, {400, 80}},
        {"near the bottom-right corner", {590, 400}, {400, 270}},
    };
    // For example, 100 + 550 = 650 plus a width of 300 passes 700, so x becomes 700 - 300 = 400.
    // Likewise 50 + 400 = 450 plus 200 passes 470, so y becomes 270.
    for (const auto& c : cases) {
        QCOMPARE(annotationDialogPosition(size, view, c.click), c.expected);
    }
}

namespace {

// Sends a vertical angle delta, with no pixel delta, straight to the widget. In Qt, 120 units is
// one wheel notch, so 60 is half a notch.
void wheel(QWidget* view, QPoint at, int delta, Qt::KeyboardModifiers modifiers = {}) {
    QWheelEvent event(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &event);
}

// Builds the event by hand so that a move can carry the held middle button in buttons while button
// stays NoButton, as Qt reports moves.
void mouse(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view, &event);
}

}  // namespace

// One notch forward keeps the value under the cursor and narrows both axes
// by the wheel factor; back widens them; with Ctrl only the bottom axis,
// with Ctrl+Shift only the left one. Each marks the document modified.
void GraphInteractionTest::wheelZoomsAboutTheCursor() {
    Environment env;
    QVERIFY(env.view->lastPaint().valid);
    const QRect a = env.area();
    // The cursor is a quarter of the way across the area. fx is its fraction of the area width,
    // and xAt is the bottom-axis value under it. For an axis from 0 to 0.6 at fx = 0.25, xAt is
    // 0.15. After the notch the span is 0.48, running from 0.03 to 0.51, with 0.15 still a quarter
    // of the way along.
    const QPoint at(a.left() + a.width() / 4, a.top() + a.height() / 3);
    const pl_axis bx = env.plot().axes[PL_AXIS_BOTTOM];
    const pl_axis ly = env.plot().axes[PL_AXIS_LEFT];
    const pl_rect box = env.view->hitBoxes().area;
    const double fx = double(at.x() - box.left) / (box.right - box.left);
    const double xAt = bx.min + fx * (bx.max - bx.min);

    wheel(env.view.get(), at, 120);
    const pl_axis& x = env.plot().axes[PL_AXIS_BOTTOM];
    const pl_axis& y = env.plot().axes[PL_AXIS_LEFT];
    QVERIFY(qAbs((x.max - x.min) - 0.8 * (bx.max - bx.min)) < 1e-12);
    QVERIFY(qAbs((y.max - y.min) - 0.8 * (ly.max - ly.min)) < 1e-12);
    QVERIFY(qAbs(x.min + fx * (x.max - x.min) - xAt) < 1e-12);
    QVERIFY(env.doc->isModified());

    // Back one notch: the ranges as they were.
    wheel(env.view.get(), at, -120);
    // The reverse notch undoes the zoom to within 1e-12 at both ends.
    QVERIFY(qAbs(x.min - bx.min) < 1e-12 && qAbs(x.max - bx.max) < 1e-12);

    // Half notches add up; Ctrl zooms the bottom axis alone.
    env.view->repaint();
    const pl_axis y0 = y;
    // A half notch alone leaves the range unchanged. The second half completes the notch, which
    // shrinks only the bottom axis to under 0.81 of its span.
    wheel(env.view.get(), at, 60, Qt::ControlModifier);
    QVERIFY(qAbs(x.max - bx.max) < 1e-12);
    wheel(env.view.get(), at, 60, Qt::ControlModifier);
    QVERIFY(x.max - x.min < 0.81 * (bx.max - bx.min));
    QCOMPARE(y.min, y0.min);
    QCOMPARE(y.max, y0.max);
    const pl_axis x0 = x;
    wheel(env.view.get(), at, 120, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(x.min, x0.min);
    QVERIFY(y.max - y.min < 0.81 * (y0.max - y0.min));

    // Outside the plot area the wheel does nothing.
    env.doc->setModifiedFlag(false);
    // The point (2, 2) lies outside the plot area, so the wheel is ignored and nothing is marked
    // modified.
    const pl_axis x1 = x;
    wheel(env.view.get(), QPoint(2, 2), 120);
    QCOMPARE(x.min, x1.min);
    QVERIFY(!env.doc->isModified());
}

// A drag with the middle button moves the ranges with the mouse, from the
// ranges at the press; the release marks the document modified.
void GraphInteractionTest::middleDragPans() {
    Environment env;
    QVERIFY(env.view->lastPaint().valid);
    const QPoint c = env.area().center();
    const pl_axis bx = env.plot().axes[PL_AXIS_BOTTOM];
    const pl_axis ly = env.plot().axes[PL_AXIS_LEFT];
    const pl_rect box = env.view->hitBoxes().area;
    const double w = box.right - box.left;
    const double h = box.bottom - box.top;

    // Pressing inside the plot area with the middle button starts the pan.
    mouse(env.view.get(), QEvent::MouseButtonPress, c, Qt::MiddleButton, Qt::MiddleButton);
    QVERIFY(env.view->panning());
    mouse(env.view.get(), QEvent::MouseMove, c + QPoint(10, 5), Qt::NoButton, Qt::MiddleButton);
    mouse(env.view.get(), QEvent::MouseMove, c + QPoint(40, -20), Qt::NoButton, Qt::MiddleButton);
    const pl_axis& x = env.plot().axes[PL_AXIS_BOTTOM];
    const pl_axis& y = env.plot().axes[PL_AXIS_LEFT];
    // The shift is measured from the press, not added up step by step, so only the total offset of
    // (40, -20) counts. Moving the mouse 40 pixels right moves the bottom range left by 40/w of
    // its span. Moving 20 pixels up lowers the left range by 20/h of its span.
    const double dx = -40 / w * (bx.max - bx.min);
    const double dy = -20 / h * (ly.max - ly.min);
    QVERIFY(qAbs(x.min - (bx.min + dx)) < 1e-12 && qAbs(x.max - (bx.max + dx)) < 1e-12);
    QVERIFY(qAbs(y.min - (ly.min + dy)) < 1e-12 && qAbs(y.max - (ly.max + dy)) < 1e-12);
    // While dragging, the ranges change but the document is not marked modified; the release below
    // marks it.
    QVERIFY(!env.doc->isModified());
    mouse(env.view.get(), QEvent::MouseButtonRelease, c + QPoint(40, -20), Qt::MiddleButton,
          Qt::NoButton);
    QVERIFY(!env.view->panning());
    QVERIFY(env.doc->isModified());

    // A press outside the plot area does not pan.
    mouse(env.view.get(), QEvent::MouseButtonPress, QPoint(2, 2), Qt::MiddleButton,
          Qt::MiddleButton);
    QVERIFY(!env.view->panning());
}

// A view with a graph of its own zooms that graph; the document's graph and
// its modified mark stay as they were.
void GraphInteractionTest::ownGraphLeavesTheDocumentUnmodified() {
    Environment env;
    auto own = std::make_shared<pl_graph>();
    // The document's plot is copied byte for byte, so the own graph starts with the same axes. The
    // calls that follow then set up the copy and add a curve for data columns 0 and 1 before it is
    // handed to the view.
    std::memcpy(static_cast<void*>(&own->image), &env.plot(), sizeof(plot_t));
    pl_clear_runtime(own.get());
    pl_validate(own.get(), PL_VALIDATE_RESET);
    own->image.invalid = 0;
    pl_curve_add(own.get(), &env.doc->data()->data[0], &env.doc->data()->data[1]);
    env.view->setOwnGraph(own);
    QVERIFY(env.view->ownsGraph());
    QCOMPARE(&env.view->graph(), own.get());
    env.view->repaint();
    QVERIFY(env.view->lastPaint().valid);
    const pl_axis docX = env.plot().axes[PL_AXIS_BOTTOM];
    const pl_axis ownX = own->image.axes[PL_AXIS_BOTTOM];
    // The wheel zooms the own graph alone. The document's axes keep their values and its modified
    // flag stays clear.
    wheel(env.view.get(), env.area().center(), 120);
    QVERIFY(own->image.axes[PL_AXIS_BOTTOM].max - own->image.axes[PL_AXIS_BOTTOM].min <
            ownX.max - ownX.min);
    QCOMPARE(env.plot().axes[PL_AXIS_BOTTOM].min, docX.min);
    QCOMPARE(env.plot().axes[PL_AXIS_BOTTOM].max, docX.max);
    QVERIFY(!env.doc->isModified());
    // Passing nullptr drops the own graph, and the view reads the document's graph again.
    env.view->setOwnGraph(nullptr);
    QCOMPARE(&env.view->graph(), &env.doc->graph());
}

// QTEST_MAIN creates the application and runs every private slot. The moc include that follows is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(GraphInteractionTest)
#include "graph_interaction_widgets_test.moc"
