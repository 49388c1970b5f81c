// The program driven through its windows, headless: start-up, the example
// opened with its datasheet and graph, cell editing with undo, saving and
// reopening, the save question when closing, the document limit, the closing
// rules of the document windows, the output window, dropped files and the
// painting of a graph that cannot be drawn.

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <clocale>
#include <cmath>
#include <functional>
#include <memory>

#include "console/widgets/column_dialogs.h"
#include "console/widgets/console_window.h"
#include "core/document.h"
#include "core/output.h"
#include "core/recording_services.h"
#include "datasheet/widgets/datasheet.h"
#include "fitting/fit_model.h"
#include "fitting/widgets/fitting_dialogs.h"
#include "graph/widgets/export_graph_dialog.h"
#include "graph/widgets/graph_options_sheet.h"
#include "graph/widgets/graph_view.h"
#include "platform/scripted_services.h"
#include "shell/widgets/column_dialog.h"
#include "shell/widgets/document_windows.h"
#include "shell/widgets/import_ascii_dialogs.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/shell_application.h"
#include "shell/widgets/tool_windows.h"

namespace {

const QString kExample = QStringLiteral(JM_EXAMPLES_DIR "/rtc-france-33C.txt");

QStringList menuTitles(QMainWindow* window) {
    QStringList out;
    for (QAction* a : window->menuBar()->actions()) out << a->text();
    return out;
}

}  // namespace

class MainFrameTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPlatformServices> m_platform;
    std::unique_ptr<RecordingServices> m_dialogs;  //!< the user's part: messages, questions, files
    std::unique_ptr<ShellApplication> m_shell;
    QTimer* m_importAcceptor = nullptr;
    bool m_acceptImports = true;

    MainWindow* frame() const { return m_shell->mainFrame(); }
    Application& app() const { return m_shell->app(); }
    QString tempPath(const QString& name) const { return m_dir->filePath(name); }

    void startWith(const QStringList& arguments = {}) {
        // A text file opened or dropped first goes through the import dialog:
        // it is accepted with the saved options unless a test takes it.
        if (!m_importAcceptor) {
            m_importAcceptor = new QTimer(this);
            m_importAcceptor->setInterval(10);
            connect(m_importAcceptor, &QTimer::timeout, this, [this] {
                auto* d = qobject_cast<ImportDropDialogWidget*>(QApplication::activeModalWidget());
                if (d != nullptr && m_acceptImports) d->accept();
            });
        }
        m_acceptImports = true;
        m_importAcceptor->start();
        m_platform = std::make_unique<ScriptedPlatformServices>(tempPath("config/Junctiometer"));
        ShellApplication::Options options;
        options.recentFilesIni = tempPath("recent.ini");
        m_dialogs = std::make_unique<RecordingServices>();
        m_shell = std::make_unique<ShellApplication>(*m_platform, *m_dialogs, options);
        QVERIFY(m_shell->start(arguments));
        QVERIFY(QTest::qWaitForWindowExposed(frame()));
    }

    Document* onlyDocument() const {
        return app().documents().size() == 1 ? app().documents().front().get() : nullptr;
    }

    DocumentWindows* windows(Document* doc) const { return frame()->windowsOf(doc); }

    Datasheet* datasheet(Document* doc) const {
        auto* view = qobject_cast<DataView*>(windows(doc)->data->widget());
        return view ? view->sheet() : nullptr;
    }

    GraphView* graphView(Document* doc) const {
        return qobject_cast<GraphView*>(windows(doc)->graph->widget());
    }

    // Runs `act` on the next modal dialog once it is open (the dialog must
    // then close itself or be closed by `act`).
    template <typename Dialog>
    void onNextDialog(std::function<void(Dialog*)> act) {
        auto* timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [timer, act] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            timer->stop();
            timer->deleteLater();
            act(dialog);
        });
        timer->start();
    }

    // The close box of a document window.
    void clickClose(ChildWindow* f) {
        f->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup() {
        m_shell.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_platform.reset();
        m_dialogs.reset();
        m_dir.reset();
    }

    void startsWithTheNoDocumentMenus() {
        startWith();
        QCOMPARE(frame()->windowTitle(), QStringLiteral("Junctiometer"));
        QCOMPARE(frame()->menuKind(), MenuKind::NoDocument);
        QCOMPARE(menuTitles(frame()), (QStringList{QStringLiteral("&File"), QStringLiteral("&View"),
                                                   QStringLiteral("&Help")}));
        QVERIFY(app().documents().empty());
        QVERIFY(frame()->action(Cmd::FileNew)->isEnabled());
        QVERIFY(frame()->action(Cmd::FileOpen)->isEnabled());
        QVERIFY(!frame()->action(Cmd::FileSave)->isEnabled());
        QVERIFY(!frame()->action(Cmd::FileClose)->isEnabled());
        QVERIFY(frame()->action(Cmd::ToggleOutput)->isEnabled());
        QVERIFY(frame()->action(Cmd::ToggleConsole)->isEnabled());
        QCOMPARE(frame()->paneText(MainWindow::kMessagePane), QStringLiteral("Ready"));
        QCOMPARE(frame()->paneText(MainWindow::kAnglePane), QStringLiteral("Radian"));
        // At least 800 x 600 as far as the screen has room (the test screen is
        // 800 x 600 with window frames round it).
        const QRect available = frame()->screen()->availableGeometry();
        const QRect outer = frame()->frameGeometry();
        QVERIFY(available.contains(outer));
        QVERIFY(frame()->width() >= 800 || outer.width() == available.width());
        QVERIFY(frame()->height() >= 600 || outer.height() == available.height());
        QCOMPARE(frame()->minimumSize(), QSize(600, 450));
        for (ToolBarKind k : {ToolBarKind::Standard, ToolBarKind::Data, ToolBarKind::Graph}) {
            QToolBar* bar = frame()->toolBar(k);
            QVERIFY(bar->isVisible());
            QCOMPARE(frame()->toolBarArea(bar), Qt::TopToolBarArea);
            for (QAction* a : bar->actions()) QVERIFY(a->isSeparator() || !a->icon().isNull());
        }
    }

    void opensTheExampleWithItsDatasheetAndGraph() {
        startWith({kExample});
        Document* doc = onlyDocument();
        QVERIFY(doc);
        QCOMPARE(doc->getTitle(), QStringLiteral("rtc-france-33C"));
        DocumentWindows* w = windows(doc);
        QVERIFY(w->data && w->graph);
        QVERIFY(!w->fit);
        QVERIFY(w->data->isVisible());
        QVERIFY(w->graph->isVisible());
        QCOMPARE(w->data->windowTitle(), QStringLiteral("rtc-france-33C : Datasheet"));
        QCOMPARE(w->graph->windowTitle(), QStringLiteral("rtc-france-33C : Graph"));

        // The datasheet opens at the top-left, one caption height in; the
        // graph beside it, at the datasheet's top, at least 600 x 450.
        const QRect data = w->data->geometry();
        const QRect graph = w->graph->geometry();
        const int offset = w->data->contentsMargins().top();
        QCOMPARE(data.topLeft(), QPoint(offset, offset));
        QCOMPARE(graph.left(), data.right() + 1);
        QCOMPARE(graph.top(), data.top());
        QVERIFY(graph.width() >= 600 && graph.height() >= 450);
        QVERIFY(w->placed);

        // The datasheet shows 14 grid rows (the header and 13 points) and the
        // two columns; 26 points need scrolling.
        Datasheet* sheet = datasheet(doc);
        QCOMPARE(sheet->model()->rowCount(), 26);
        QCOMPARE(sheet->model()->columnCount(), 2);
        QCOMPARE(sheet->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("V (V)"));
        QCOMPARE(sheet->model()->data(sheet->model()->index(0, 0)).toString(),
                 QStringLiteral("-0.2057"));
        QCOMPARE(sheet->model()->data(sheet->model()->index(25, 1)).toString(),
                 QStringLiteral("2.1e-1"));
        QVERIFY(data.height() < 14 * sheet->rowHeight(0) + 120);
        QVERIFY(data.height() >= 14 * sheet->rowHeight(0));

        // The graph window was opened last and is active: the graph menus.
        QCOMPARE(frame()->activeFrame(), w->graph.data());
        QCOMPARE(frame()->menuKind(), MenuKind::Graph);
        QVERIFY(menuTitles(frame()).contains(QStringLiteral("&Graph")));
        QCOMPARE(frame()->windowTitle(), QStringLiteral("Junctiometer - rtc-france-33C"));
        QVERIFY(frame()->action(Cmd::AutoScale)->isEnabled());
        QVERIFY(!frame()->action(Cmd::FileSave)->isEnabled());

        // Activating the datasheet switches to the datasheet menus.
        frame()->mdiArea()->setActiveSubWindow(w->data);
        QCOMPARE(frame()->menuKind(), MenuKind::Datasheet);
        QVERIFY(menuTitles(frame()).contains(QStringLiteral("&Datasheet")));
        QVERIFY(!frame()->action(Cmd::AutoScale)->isEnabled());
        QVERIFY(frame()->action(Cmd::ImportAscii)->isEnabled());
        QVERIFY(!frame()->action(Cmd::ViewConductance)->isEnabled());

        // The graph was painted with its curve, without a message.
        QTRY_VERIFY(graphView(doc)->paintCount() > 0);
        QVERIFY(graphView(doc)->lastPaint().valid);
        // A document read from a text file has its axes fitted to the data.
        const plot_t& plot = doc->graph().image;
        QVERIFY(plot.axes[PL_AXIS_LEFT].min <= -0.764 && plot.axes[PL_AXIS_LEFT].max >= 0.21);
        QVERIFY(plot.axes[PL_AXIS_BOTTOM].min <= -0.2057 && plot.axes[PL_AXIS_BOTTOM].max >= 0.59);
        QVERIFY(app().outputLog().text().endsWith(
            QStringLiteral("Data read from file: 26 lines.\r\n")));
        QVERIFY(!app().outputLog().text().contains(QStringLiteral("Invalid")));
    }

    void editsACellWithAnExpressionAndUndoesIt() {
        startWith({kExample});
        Document* doc = onlyDocument();
        QVERIFY(doc);
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        Datasheet* sheet = datasheet(doc);
        frame()->activateWindow();
        QApplication::setActiveWindow(frame());
        sheet->setFocus();
        const QModelIndex cell = sheet->model()->index(2, 1);
        sheet->setCurrentIndex(cell);
        const double before = doc->getValue(0, 1, 2);

        // Typing starts the editor with the first character; Enter commits.
        QTest::keyClick(sheet, Qt::Key_Minus);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("0.76*2/2"));
        QCOMPARE(editor->text(), QStringLiteral("-0.76*2/2"));
        QTest::keyClick(editor, Qt::Key_Return);  // commits once the event loop runs
        QTRY_COMPARE(doc->getValue(0, 1, 2), -0.76);
        QCOMPARE(sheet->model()->data(cell).toString(), QStringLiteral("-7.6e-1"));
        QVERIFY(doc->isModified());
        QCOMPARE(doc->getTitle(), QStringLiteral("rtc-france-33C*"));
        QCOMPARE(windows(doc)->data->windowTitle(), QStringLiteral("rtc-france-33C : Datasheet"));
        QCOMPARE(frame()->windowTitle(), QStringLiteral("Junctiometer - rtc-france-33C*"));

        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::EditUndo)->isEnabled());
        QVERIFY(!frame()->action(Cmd::EditRedo)->isEnabled());
        QVERIFY(frame()->runCommand(Cmd::EditUndo));
        QCOMPARE(doc->getValue(0, 1, 2), before);
        QCOMPARE(sheet->model()->data(cell).toString(), QStringLiteral("-7.605e-1"));
        frame()->updateCommands();
        QVERIFY(!frame()->action(Cmd::EditUndo)->isEnabled());
        QVERIFY(frame()->action(Cmd::EditRedo)->isEnabled());
        QVERIFY(frame()->runCommand(Cmd::EditRedo));
        QCOMPARE(doc->getValue(0, 1, 2), -0.76);

        // A text the line interpreter refuses changes nothing.
        QVERIFY(!sheet->model()->setData(cell, QStringLiteral("2*")));
        QCOMPARE(doc->getValue(0, 1, 2), -0.76);
    }

    void savesToIvmAndReopens() {
        startWith({kExample});
        Document* doc = onlyDocument();
        QVERIFY(doc);
        const QString path = tempPath(QStringLiteral("cell.ivm"));
        m_dialogs->chosenFiles = {path};
        QVERIFY(frame()->runCommand(Cmd::FileSaveAs));
        QVERIFY(QFile::exists(path));
        QCOMPARE(m_dialogs->fileDialogs.back().filter,
                 QStringLiteral("Junctiometer Document (*.ivm)||"));
        QCOMPARE(doc->getTitle(), QStringLiteral("cell"));
        QVERIFY(!doc->isModified());
        QCOMPARE(windows(doc)->data->windowTitle(), QStringLiteral("cell : Datasheet"));
        QCOMPARE(windows(doc)->graph->windowTitle(), QStringLiteral("cell : Graph"));
        QCOMPARE(frame()->paneText(MainWindow::kMessagePane),
                 QStringLiteral("Junctiometer document saved."));
        QVERIFY(app().recentFiles().contains(path));

        const double v = doc->getValue(0, 0, 5);
        QVERIFY(frame()->runCommand(Cmd::FileClose));
        QVERIFY(m_dialogs->questions.empty());  // not modified: no question
        QVERIFY(app().documents().empty());
        QCOMPARE(frame()->menuKind(), MenuKind::NoDocument);

        m_dialogs->chosenFiles = {path};
        QVERIFY(frame()->runCommand(Cmd::FileOpen));
        Document* reopened = onlyDocument();
        QVERIFY(reopened);
        QCOMPARE(reopened->getTitle(), QStringLiteral("cell"));
        QCOMPARE(reopened->getColumnLength(0, 0), 26);
        QCOMPARE(reopened->getValue(0, 0, 5), v);
        QVERIFY(windows(reopened)->data->isVisible());
        QVERIFY(windows(reopened)->graph->isVisible());

        // The recent file opens it again: the open document is activated.
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::RecentFile1)->isEnabled());
        QVERIFY(frame()->runCommand(Cmd::RecentFile1));
        QCOMPARE(app().documents().size(), size_t(1));
        QCOMPARE(frame()->activeFrame(), windows(reopened)->data.data());
    }

    // The first Save of an imported document is a Save As: the dialog opens
    // in the text file's folder proposing the document's name, the windows
    // take the new title and the file goes to the recent files. The file
    // dialogs open in the document's folder, or where the last file was.
    void firstSaveOfAnImportedDocumentAndTheFoldersOfTheFileDialogs() {
        startWith({kExample});
        Document* doc = onlyDocument();
        const QString examples = QFileInfo(kExample).absolutePath();
        doc->setModifiedFlag(true);
        const QString path = tempPath(QStringLiteral("first.ivm"));
        m_dialogs->chosenFiles = {path};
        frame()->updateCommands();
        QVERIFY(frame()->runCommand(Cmd::FileSave));
        QVERIFY(QFile::exists(path));
        QCOMPARE(m_dialogs->fileDialogs.back().folder, examples);
        QCOMPARE(m_dialogs->fileDialogs.back().initialName, QStringLiteral("rtc-france-33C.ivm"));
        QCOMPARE(doc->getTitle(), QStringLiteral("first"));
        QCOMPARE(windows(doc)->data->windowTitle(), QStringLiteral("first : Datasheet"));
        QCOMPARE(windows(doc)->graph->windowTitle(), QStringLiteral("first : Graph"));
        QCOMPARE(app().recentFiles().at(0), path);

        // Export Data and Export Graph open in the document's folder now.
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        QVERIFY(frame()->runCommand(Cmd::ExportData));
        QCOMPARE(m_dialogs->fileDialogs.back().folder, m_dir->path());
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->graph);
        QVERIFY(frame()->runCommand(Cmd::ExportGraph));
        QCOMPARE(m_dialogs->fileDialogs.back().folder, m_dir->path());

        // Open has no document: it opens where the last file was chosen.
        m_dialogs->chosenFiles = {kExample};
        QVERIFY(frame()->runCommand(Cmd::FileOpen));
        QCOMPARE(m_dialogs->fileDialogs.back().folder, m_dir->path());
        QVERIFY(frame()->runCommand(Cmd::FileOpen));  // cancelled
        QCOMPARE(m_dialogs->fileDialogs.back().folder, examples);
    }

    // What the windows tell: the close question names its document, a
    // command's status message gives way at the next command, the fit
    // datasheet opens beside the datasheet, and the output window closed by
    // the user stays closed on the next import.
    void windowsSayWhatTheyAreAboutAndStayOutOfTheWay() {
        startWith({kExample});
        Document* doc = onlyDocument();
        QVERIFY(frame()->outputWindow() && frame()->outputWindow()->isVisible());
        frame()->outputWindow()->close();

        m_dialogs->chosenFiles = {tempPath(QStringLiteral("cell.ivm"))};
        QVERIFY(frame()->runCommand(Cmd::FileSaveAs));
        QCOMPARE(frame()->paneText(MainWindow::kMessagePane),
                 QStringLiteral("Junctiometer document saved."));
        QVERIFY(frame()->runCommand(Cmd::ViewDatasheet));
        QCOMPARE(frame()->paneText(MainWindow::kMessagePane), QStringLiteral("Ready"));

        QVERIFY(frame()->runCommand(Cmd::ViewFitDatasheet));
        QVERIFY(windows(doc)->fit && windows(doc)->fit->isVisible());
        QVERIFY(!windows(doc)->fit->geometry().intersects(windows(doc)->data->geometry()));

        doc->setModifiedFlag(true);
        m_dialogs->answers = {QuestionAnswer::No};
        QVERIFY(frame()->closeDocument(doc));
        QCOMPARE(m_dialogs->questions.back().text,
                 QStringLiteral("Save document before closing ?"));
        QCOMPARE(m_dialogs->questions.back().caption, QStringLiteral("Junctiometer - cell"));

        m_dialogs->chosenFiles = {kExample};
        QVERIFY(frame()->runCommand(Cmd::FileOpen));
        QVERIFY(onlyDocument());
        QVERIFY(frame()->outputWindow()->text().contains(QStringLiteral("Data read from file")));
        QVERIFY(!frame()->outputWindow()->isVisible());
    }

    // Every toolbar icon shows the difference between enabled and disabled,
    // even with a desktop theme whose legacy icons are pale (Adwaita): an
    // enabled icon has dark ink, a disabled one is lighter. Both arrows of
    // Column Properties are active with their tool tips, and the label's Up
    // and Down keys step as they do.
    void enabledIconsLookEnabledAndColumnArrowsHaveTips() {
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString theme = QIcon::themeName();
        QIcon::setThemeSearchPaths(searchPaths + QStringList{QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        startWith({kExample});
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(theme);
        // Ink: opaque pixels that are dark, or of a strong colour.
        auto ink = [](const QImage& image) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() < 128) continue;
                    if (c.lightness() < 110 || (c.hslSaturation() > 100 && c.lightness() < 160))
                        ++n;
                }
            return n;
        };
        for (ToolBarKind k : {ToolBarKind::Standard, ToolBarKind::Data, ToolBarKind::Graph}) {
            for (QAction* a : frame()->toolBar(k)->actions()) {
                if (a->isSeparator()) continue;
                const int normal = ink(a->icon().pixmap(22, 22, QIcon::Normal).toImage());
                const int disabled = ink(a->icon().pixmap(22, 22, QIcon::Disabled).toImage());
                QVERIFY2(normal >= 40 && disabled < normal * 0.6, qPrintable(a->text()));
            }
        }

        Document* doc = onlyDocument();
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        datasheet(doc)->selectColumn(0);
        frame()->updateCommands();
        int shown = -1;
        onNextDialog<ColumnDialog>([&](ColumnDialog* d) {
            QVERIFY(d->previousButton()->isEnabled() && d->nextButton()->isEnabled());
            QVERIFY(!d->previousButton()->toolTip().isEmpty());
            QVERIFY(!d->nextButton()->toolTip().isEmpty());
            QTest::keyClick(d->labelBox(), Qt::Key_Up);
            shown = d->labelBox()->text() == QStringLiteral("I (A)") ? 1 : 0;
            QVERIFY(d->previousButton()->isEnabled() && d->nextButton()->isEnabled());
            d->reject();
        });
        QVERIFY(frame()->runCommand(Cmd::ColumnProperties));
        QCOMPARE(shown, 1);
    }

    // The Caps Lock and Num Lock panes show "CAP" and "NUM" as the platform
    // tells the locks, following a press of a lock key; where it tells
    // nothing (the headless platform, Wayland) they are not shown.
    void lockPanesFollowTheKeyboard() {
        startWith();
        QLabel* caps = frame()->pane(MainWindow::kCapsPane);
        QLabel* num = frame()->pane(MainWindow::kNumPane);
        QVERIFY(!caps->isVisible() && !num->isVisible());

        m_platform->locks = KeyboardLocks{true, false};
        QTest::keyClick(frame(), Qt::Key_CapsLock);
        QTRY_COMPARE(frame()->paneText(MainWindow::kCapsPane), QStringLiteral("CAP"));
        QVERIFY(caps->isVisible() && num->isVisible());
        QCOMPARE(frame()->paneText(MainWindow::kNumPane), QString());

        m_platform->locks = KeyboardLocks{false, true};
        QTest::keyClick(frame(), Qt::Key_NumLock);
        QTRY_COMPARE(frame()->paneText(MainWindow::kNumPane), QStringLiteral("NUM"));
        QCOMPARE(frame()->paneText(MainWindow::kCapsPane), QString());

        m_platform->locks.reset();
        QTest::keyClick(frame(), Qt::Key_CapsLock);
        QTRY_VERIFY(!caps->isVisible());
    }

    void closingAModifiedDocumentAsksToSave() {
        startWith();
        QVERIFY(frame()->runCommand(Cmd::FileNew));
        Document* doc = onlyDocument();
        QVERIFY(doc);
        QVERIFY(doc->isModified());
        QCOMPARE(doc->getTitle(), QStringLiteral("Junctiometer 1*"));
        DocumentWindows* w = windows(doc);
        QVERIFY(w->data->isVisible());
        QVERIFY(w->graph->isVisible());

        // The graph's close box hides it and shows the datasheet; the
        // datasheet's close box then closes the document.
        clickClose(w->graph);
        QVERIFY(!w->graph->isVisible());
        QVERIFY(w->data->isVisible());
        QCOMPARE(frame()->activeFrame(), w->data.data());

        m_dialogs->answers = {QuestionAnswer::Cancel};
        clickClose(w->data);
        QCOMPARE(m_dialogs->questions.size(), size_t(1));
        QCOMPARE(m_dialogs->questions[0].text, QStringLiteral("Save document before closing ?"));
        QVERIFY(onlyDocument() == doc);
        QVERIFY(doc->isModified());
        QVERIFY(w->data->isVisible());

        m_dialogs->answers = {QuestionAnswer::No};
        clickClose(w->data);
        QVERIFY(app().documents().empty());
        QCOMPARE(app().openDocuments(), 0);
        QVERIFY(frame()->mdiArea()->subWindowList().isEmpty());
        QCOMPARE(frame()->menuKind(), MenuKind::NoDocument);
    }

    void closingTheProgramAsksForEachModifiedDocument() {
        startWith();
        QVERIFY(frame()->runCommand(Cmd::FileNew));
        QVERIFY(frame()->runCommand(Cmd::FileNew));
        m_dialogs->answers = {QuestionAnswer::No, QuestionAnswer::Cancel};
        QVERIFY(!frame()->close());
        QCOMPARE(m_dialogs->questions.size(), size_t(2));
        QCOMPARE(app().documents().size(), size_t(2));
        QVERIFY(frame()->isVisible());

        // Yes on a document without a file asks for a name.
        const QString path = tempPath(QStringLiteral("second.ivm"));
        m_dialogs->answers = {QuestionAnswer::Yes};
        m_dialogs->chosenFiles = {path};
        QVERIFY(frame()->close());
        QVERIFY(QFile::exists(path));
        QVERIFY(app().documents().empty());
        m_shell->shutdown();
        QVERIFY(QFile::exists(tempPath("config/Junctiometer/options.par")));
    }

    void endOfSessionAsksAndSavesOrKeepsFiles() {
        startWith();
        QVERIFY(frame()->runCommand(Cmd::FileNew));
        QVERIFY(frame()->runCommand(Cmd::FileNew));
        const QString existing = tempPath(QStringLiteral("existing.ivm"));
        {
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // First document: Yes, an existing file chosen, overwriting refused:
        // nothing written, yet the document counts as answered. Second: No.
        m_dialogs->answers = {QuestionAnswer::Yes, QuestionAnswer::No, QuestionAnswer::No};
        m_dialogs->chosenFiles = {existing};
        QVERIFY(m_shell->endSessionDialogue());
        QCOMPARE(m_dialogs->questions.size(), size_t(3));
        QCOMPARE(m_dialogs->questions[1].text,
                 QStringLiteral("File already exists. Overwrite it ?"));
        QVERIFY(m_dialogs->questions[1].defaultCancel);
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
        for (const auto& d : app().documents()) QVERIFY(!d->isModified());

        // Cancel refuses the end of the session.
        QVERIFY(frame()->runCommand(Cmd::FileNew));
        m_dialogs->answers = {QuestionAnswer::Cancel};
        QVERIFY(!m_shell->endSessionDialogue());
        QVERIFY(app().documents().back()->isModified());
    }

    void restartsInTheStoredStateWithADocumentFile() {
        startWith({kExample});
        const QString path = tempPath(QStringLiteral("again.ivm"));
        m_dialogs->chosenFiles = {path};
        QVERIFY(frame()->runCommand(Cmd::FileSaveAs));
        frame()->showMaximized();
        QVERIFY(frame()->close());
        m_shell.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        startWith({path});
        Document* doc = onlyDocument();
        QVERIFY(doc);
        QCOMPARE(doc->getTitle(), QStringLiteral("again"));
        QCOMPARE(doc->getPath(), path);
        QCOMPARE(app().options().window_state, APP_WINDOW_MAXIMISED);
        QVERIFY(frame()->isMaximized());
        QVERIFY(app().recentFiles().contains(path));
    }

    void refusesTheSeventeenthDocument() {
        startWith();
        for (int i = 0; i < 16; ++i) QVERIFY(frame()->runCommand(Cmd::FileNew));
        QCOMPARE(app().openDocuments(), 16);
        QVERIFY(m_dialogs->messageBoxes.empty());

        frame()->runCommand(Cmd::FileNew);
        QCOMPARE(app().openDocuments(), 16);
        QCOMPARE(m_dialogs->messageTexts(),
                 QStringList{QStringLiteral("Cannot create a new document.\r\nMaximum number of "
                                            "documents in this Junctiometer version reached.")});
        QCOMPARE(m_dialogs->messageBoxes[0].icon, MessageIcon::Error);
        // The refusal is in the output log too, and the output window shows it.
        QVERIFY(app().outputLog().text().contains(QStringLiteral("Maximum number of documents")));
        QVERIFY(frame()->outputWindow() && frame()->isOutputVisible());

        frame()->runCommand(Cmd::FileOpen);
        QVERIFY(m_dialogs->fileDialogs.empty());
        QCOMPARE(m_dialogs->messageBoxes.size(), size_t(2));
        QVERIFY(
            m_dialogs->messageBoxes[1].text.startsWith(QStringLiteral("Cannot open document.")));

        // Dropped files find no free place either.
        frame()->openDroppedFiles({kExample});
        QCOMPARE(app().openDocuments(), 16);

        // After closing one, New works again.
        m_dialogs->answers = {QuestionAnswer::No};
        QVERIFY(frame()->closeDocument(app().documents().front().get()));
        QVERIFY(frame()->runCommand(Cmd::FileNew));
        QCOMPARE(app().openDocuments(), 16);
        QCOMPARE(app().documents().back()->getTitle(), QStringLiteral("Junctiometer 17*"));
    }

    void closingTheDatasheetWhileTheGraphIsVisibleHidesIt() {
        startWith({kExample});
        Document* doc = onlyDocument();
        QVERIFY(doc);
        DocumentWindows* w = windows(doc);
        clickClose(w->data);
        QVERIFY(onlyDocument() == doc);
        QVERIFY(!w->data->isVisible());
        QVERIFY(w->graph->isVisible());
        QCOMPARE(frame()->activeFrame(), w->graph.data());
        QCOMPARE(frame()->menuKind(), MenuKind::Graph);

        // F6 brings the datasheet back; closing the graph while it is
        // visible only hides the graph.
        QVERIFY(frame()->runCommand(Cmd::ViewDatasheet));
        QVERIFY(w->data->isVisible());
        clickClose(w->graph);
        QVERIFY(w->data->isVisible());
        QVERIFY(!w->graph->isVisible());
        QCOMPARE(frame()->menuKind(), MenuKind::Datasheet);

        // F7 shows the graph again; closing the datasheet while the graph is
        // hidden closes the document (no question: it is unmodified).
        QVERIFY(frame()->runCommand(Cmd::ViewGraph));
        QVERIFY(w->graph->isVisible());
        clickClose(w->graph);
        clickClose(w->data);
        QVERIFY(app().documents().empty());
        QVERIFY(m_dialogs->questions.empty());
    }

    void fitDatasheetIsReadOnlyAndClosesWithTheRules() {
        startWith({kExample});
        Document* doc = onlyDocument();
        QVERIFY(frame()->runCommand(Cmd::ViewFitDatasheet));
        DocumentWindows* w = windows(doc);
        QVERIFY(w->fit && w->fit->isVisible());
        QCOMPARE(w->fit->windowTitle(), QStringLiteral("rtc-france-33C : Datasheet (Fit)"));
        auto* view = qobject_cast<DataView*>(w->fit->widget());
        QVERIFY(!(view->sheet()->model()->flags(view->sheet()->model()->index(0, 0)) &
                  Qt::ItemIsEditable));
        QCOMPARE(frame()->menuKind(), MenuKind::Datasheet);
        clickClose(w->fit);
        QVERIFY(onlyDocument() == doc);
        QVERIFY(!w->fit->isVisible());
    }

    void outputWindowTogglesWithoutACheckMark() {
        startWith();
        QVERIFY(!frame()->outputWindow());
        QVERIFY(frame()->runCommand(Cmd::ToggleOutput));
        QVERIFY(frame()->outputWindow()->isVisible());
        QVERIFY(!frame()->action(Cmd::ToggleOutput)->isChecked());
        QVERIFY(frame()->runCommand(Cmd::ToggleOutput));
        QVERIFY(!frame()->outputWindow()->isVisible());

        logLine(QStringLiteral("Fitting error: no data.\r\n"));
        QVERIFY(
            frame()->outputWindow()->text().endsWith(QStringLiteral("Fitting error: no data.\n")));
        QVERIFY(!frame()->outputWindow()->isVisible());  // a hidden window stays hidden

        // The close box hides the window: the next report goes into it without
        // showing it (it would cover the graph on every import); F8 shows it.
        frame()->runCommand(Cmd::ToggleOutput);
        frame()->outputWindow()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(frame()->outputWindow());
        logContinuation(QStringLiteral("Second line.\r\n"));
        QVERIFY(!frame()->outputWindow()->isVisible());
        QVERIFY(frame()->outputWindow()->text().endsWith(QStringLiteral("Second line.\n")));
        QVERIFY(frame()->runCommand(Cmd::ToggleOutput));
        QVERIFY(frame()->outputWindow()->isVisible());
        QVERIFY(frame()->outputWindow()->text().contains(QStringLiteral("Fitting error")));
    }

    // F9 shows and hides the console; its lines reach the program's
    // calculator (the angle-unit pane follows), and its history and place
    // outlive the window.
    void consoleWindowTogglesAndCalculates() {
        startWith();
        QVERIFY(!frame()->consoleWindow());
        QVERIFY(frame()->runCommand(Cmd::ToggleConsole));
        ConsoleWindow* console = frame()->consoleWindow();
        QVERIFY(console && console->isVisible());
        QVERIFY(!frame()->action(Cmd::ToggleConsole)->isChecked());
        QTest::keyClicks(console->editor(), QStringLiteral("unit deg"));
        QTest::keyClick(console->editor(), Qt::Key_Return);
        QCOMPARE(frame()->paneText(MainWindow::kAnglePane), QStringLiteral("Degree"));
        QTest::keyClicks(console->editor(), QStringLiteral("sin(90)"));
        QTest::keyClick(console->editor(), Qt::Key_Return);
        QVERIFY(console->editor()->toPlainText().endsWith(QStringLiteral("$ sin(90)\n1\n$ ")));
        QVERIFY(frame()->runCommand(Cmd::ToggleConsole));
        QVERIFY(!console->isVisible());
        QVERIFY(frame()->runCommand(Cmd::ToggleConsole));
        QVERIFY(console->isVisible());

        // Closing forgets the window and keeps its history for the next one.
        console->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frame()->consoleWindow());
        const QString history = tempPath(QStringLiteral("config/Junctiometer/ConsoleHistory.par"));
        QVERIFY(QFile::exists(history));
        QVERIFY(frame()->runCommand(Cmd::ToggleConsole));
        QCOMPARE(frame()->consoleWindow()->session().history(),
                 (QStringList{QStringLiteral("unit deg"), QStringLiteral("sin(90)")}));
        QVERIFY(frame()->close());
        QVERIFY(!frame()->consoleWindow());
    }

    void droppedFilesOpenAsDocuments() {
        startWith();
        frame()->openDroppedFiles({kExample, QStringLiteral("a.b"), kExample});
        QCOMPARE(app().documents().size(), size_t(2));
        QCOMPARE(app().documents()[0]->getTitle(), QStringLiteral("rtc-france-33C"));
        // The second datasheet opens one caption height right of and below the first.
        const QRect first = windows(app().documents()[0].get())->data->geometry();
        const QRect second = windows(app().documents()[1].get())->data->geometry();
        const int offset = windows(app().documents()[0].get())->data->contentsMargins().top();
        QCOMPARE(second.topLeft(), first.topLeft() + QPoint(offset, offset));
    }

    // A tracer's file of forward and reverse sweeps with a positive
    // photocurrent: the program asks whether to turn the sign (the answer
    // holds for both sweeps) and opens each sweep in its own document.
    void tracerFileOfTwoSweepsOpensBothTurned() {
        startWith();
        const QString path = tempPath(QStringLiteral("loop.txt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("V\tI\n0\t1\n0.1\t0.9\n0.2\t0.5\n0.3\t-0.2\n"
                       "0.25\t0.2\n0.15\t0.8\n0.05\t0.95\n0\t1.1\n");
        }
        m_dialogs->answers = {QuestionAnswer::Yes};
        frame()->openDroppedFiles({path});
        QCOMPARE(app().documents().size(), size_t(2));
        QVERIFY(m_dialogs->answers.empty());  // one question for the file
        const doc_data_t& first = *app().documents()[0]->data();
        const doc_data_t& second = *app().documents()[1]->data();
        QCOMPARE(first.data[0].count, 4);
        QCOMPARE(first.data[1].values[0], -1.0);
        QCOMPARE(second.data[0].count, 4);
        QCOMPARE(second.data[0].values[0], 0.0);
        QCOMPARE(second.data[1].values[0], -1.1);
    }

    void noteWindowEditsTheNote() {
        startWith({kExample});
        Document* doc = onlyDocument();
        QVERIFY(frame()->runCommand(Cmd::ViewNote));
        NoteWindow* note = frame()->noteWindow(doc);
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->windowTitle(), QStringLiteral("rtc-france-33C : Note"));
        QVERIFY(note->text().contains(QStringLiteral("rtc-france-33C.txt")));  // the import log
        note->editor()->setPlainText(QString(1100, u'n'));
        QVERIFY(doc->isModified());
        QCOMPARE(note->text().size(), 1023);
        note->close();
        QCOMPARE(doc->getNote(), QString(1023, u'n'));
    }

    void invalidGraphPaintsItsFrameAndLogsOncePerPaint() {
        startWith({kExample});
        Document* doc = onlyDocument();
        GraphView* view = graphView(doc);
        QTRY_VERIFY(view->paintCount() > 0);
        // An axis whose minimum is not below its maximum cannot be drawn.
        doc->graph().image.axes[PL_AXIS_LEFT].min = 1;
        doc->graph().image.axes[PL_AXIS_LEFT].max = 1;
        app().outputLog().clear();
        const int before = view->paintCount();
        view->repaint();
        QCOMPARE(view->paintCount(), before + 1);
        QVERIFY(!view->lastPaint().valid);
        QCOMPARE(view->lastPaint().logged, QStringLiteral("Invalid axis properties."));
        QStringList lines = app().outputLog().lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].endsWith(QStringLiteral("] Invalid axis properties.")));
        QVERIFY(m_dialogs->messageBoxes.empty());

        // Nothing repaints by itself: the log does not grow while idle.
        QTest::qWait(100);
        QCOMPARE(app().outputLog().lines().size(), view->paintCount() - before);

        // Auto Scale repairs the axes from the data.
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->graph);
        QVERIFY(frame()->runCommand(Cmd::AutoScale));
        view->repaint();
        QVERIFY(view->lastPaint().valid);
        QVERIFY(doc->graph().image.axes[PL_AXIS_LEFT].min < -0.7);
    }

    void readoutShowsDataCoordinates() {
        startWith({kExample});
        Document* doc = onlyDocument();
        GraphView* view = graphView(doc);
        QTRY_VERIFY(view->paintCount() > 0);
        const pl_rect area = doc->graph().image.area_px;
        QVERIFY(area.right > area.left);
        const QPoint centre((area.left + area.right) / 2, (area.top + area.bottom) / 2);
        const auto [x, y] = view->readoutAt(centre);
        QVERIFY(x.startsWith(QStringLiteral("x = ")));
        QVERIFY(y.startsWith(QStringLiteral("y = ")));
        QCOMPARE(view->readoutAt(QPoint(area.left, area.top)).first, QString());
        emit view->readoutChanged(x, y);
        QCOMPARE(frame()->paneText(MainWindow::kReadoutXPane), x);
        QCOMPARE(frame()->paneText(MainWindow::kReadoutYPane), y);
    }

    void pvPerformancesOfTheExample() {
        startWith({kExample});
        Document* doc = onlyDocument();
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::ViewPvPerformances)->isEnabled());
        QVERIFY(frame()->action(Cmd::FitCurve)->isEnabled());
        PvDialogTexts shown;
        onNextDialog<PlainPvDialog>([&](PlainPvDialog* d) {
            shown = d->texts();
            d->accept();
        });
        QVERIFY(frame()->runCommand(Cmd::ViewPvPerformances));
        QCOMPARE(shown.isc, QStringLiteral("7.605e-1"));
        QCOMPARE(shown.voc, QStringLiteral("0.56845"));
        // The maximum-power marks are on the graph.
        QCOMPARE(doc->graph().image.hline_count, 2);
        QCOMPARE(doc->graph().image.vline_count, 2);

        // With the graph hidden, the analyses are disabled.
        clickClose(windows(doc)->graph);
        frame()->updateCommands();
        QVERIFY(!frame()->action(Cmd::ViewPvPerformances)->isEnabled());
        QVERIFY(!frame()->action(Cmd::FitCurve)->isEnabled());
    }

    void calculatesACharacteristic() {
        startWith();
        QVERIFY(frame()->runCommand(Cmd::FileNew));
        Document* doc = onlyDocument();
        onNextDialog<PlainCalcDialog>([&](PlainCalcDialog* d) {
            d->box(IvCalculation::kPoints)->setText(QStringLiteral("21"));
            emit d->box(IvCalculation::kPoints)->textEdited(QStringLiteral("21"));
            d->apply();
            d->accept();
        });
        QVERIFY(frame()->runCommand(Cmd::CalculateIV));
        QCOMPARE(doc->getColumnLength(0, 0), 21);
        QCOMPARE(datasheet(doc)->model()->rowCount(), 21);
        QVERIFY(doc->calculated);
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::EditUndo)->isEnabled());
    }

    void duplicatesAndCopiesTheGraphFormat() {
        startWith({kExample});
        Document* source = onlyDocument();
        frame()->mdiArea()->setActiveSubWindow(windows(source)->data);
        QVERIFY(frame()->runCommand(Cmd::Duplicate));
        QCOMPARE(app().documents().size(), size_t(2));
        Document* copy = app().documents().back().get();
        QCOMPARE(copy->getTitle(), QStringLiteral("Junctiometer 2*"));
        QCOMPARE(copy->getColumnLength(0, 1), 26);
        QCOMPARE(copy->getValue(0, 1, 7), source->getValue(0, 1, 7));
        QCOMPARE(copy->graph().image.curve_count, 1);

        // Copy Format from the source's graph, Paste Format onto the copy's.
        frame()->mdiArea()->setActiveSubWindow(windows(source)->graph);
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::CopyFormat)->isEnabled());
        QVERIFY(!frame()->action(Cmd::PasteFormat)->isEnabled());
        source->graph().image.area_color = {250, 250, 200};
        QVERIFY(frame()->runCommand(Cmd::CopyFormat));
        frame()->mdiArea()->setActiveSubWindow(windows(copy)->graph);
        copy->setModifiedFlag(false);
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::PasteFormat)->isEnabled());
        QVERIFY(frame()->runCommand(Cmd::PasteFormat));
        QVERIFY((copy->graph().image.area_color == pl_rgb{250, 250, 200}));
        QVERIFY(copy->isModified());
    }

    void importsAndExportsAsciiData() {
        startWith();
        QVERIFY(frame()->runCommand(Cmd::FileNew));
        Document* doc = onlyDocument();
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        m_dialogs->chosenFiles = {kExample};
        QVERIFY(frame()->runCommand(Cmd::ImportAscii));
        QCOMPARE(doc->getColumnLength(0, 0), 26);
        QCOMPARE(datasheet(doc)->model()->rowCount(), 26);
        QVERIFY(doc->isUndoAvailable());
        // The import asks the graph to fit its axes; the next paint does it.
        graphView(doc)->repaint();
        QVERIFY(doc->graph().image.axes[PL_AXIS_LEFT].min <= -0.764);

        const QString out = tempPath(QStringLiteral("out.txt"));
        m_dialogs->chosenFiles = {out};
        QVERIFY(frame()->runCommand(Cmd::ExportData));
        QCOMPARE(frame()->paneText(MainWindow::kMessagePane), QStringLiteral("Data exported."));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().count('\n') >= 26);
    }

    void fitsTheExampleAndShowsTheReport() {
        startWith({kExample});
        Document* doc = onlyDocument();
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        onNextDialog<FitterSheet>([](FitterSheet* d) {
            d->guess();
            d->fit();
            d->accept();
        });
        QVERIFY(frame()->runCommand(Cmd::FitCurve));
        // The session ran in the graph window, which was brought forward.
        QCOMPARE(frame()->activeFrame(), windows(doc)->graph.data());
        const fit_t* fit = doc->getFitRecord(0);
        QVERIFY(fit);
        QVERIFY(std::abs(fit->params[0] - 0.76) < 0.01);  // ISC near 0.76 A
        QVERIFY(doc->isModified());

        QString report;
        onNextDialog<QDialog>([&](QDialog* d) {
            report = d->findChild<QPlainTextEdit*>()->toPlainText();
            d->accept();
        });
        QVERIFY(frame()->runCommand(Cmd::ViewFitReport));
        QVERIFY(report.startsWith(QStringLiteral("Current-Voltage Characteristic")));
        QVERIFY(report.contains(QStringLiteral("ISC (A) = 0.76")));
    }

    // The two-diode model chosen on the Fitter's options page is fitted, saved
    // with the document and shown again when the session reopens.
    void twoDiodeFitSurvivesSaveAndReopen() {
        startWith({kExample});
        Document* doc = onlyDocument();
        onNextDialog<FitterSheet>([](FitterSheet* d) {
            d->showPage(FitterSheet::kOptionsPage);
            const int two = fitModelIndex(FitModel::TwoDiodes);
            d->modelBox()->setCurrentIndex(two);
            emit d->modelBox()->activated(two);
            d->applyOptions();
            d->showPage(FitterSheet::kParametersPage);
            d->guess();
            d->fixedBox(FittingSession::kN2)->setChecked(true);
            d->fit();
            d->accept();
        });
        QVERIFY(frame()->runCommand(Cmd::FitCurve));
        const fit_t fitted = *doc->getFitRecord(0);
        QCOMPARE(fitted.model_id, 83);
        QCOMPARE(fitted.param_count, 7);
        QVERIFY(fitted.errors[6] > 0);  // RS was fitted

        const QString path = tempPath(QStringLiteral("two-diodes.ivm"));
        m_dialogs->chosenFiles = {path};
        QVERIFY(frame()->runCommand(Cmd::FileSaveAs));
        QVERIFY(frame()->runCommand(Cmd::FileClose));
        m_dialogs->chosenFiles = {path};
        QVERIFY(frame()->runCommand(Cmd::FileOpen));
        Document* reopened = onlyDocument();
        QVERIFY(reopened);
        QCOMPARE(reopened->getFitRecord(0)->params[6], fitted.params[6]);
        int shownModel = -1;
        bool rsChangeable = false;
        onNextDialog<FitterSheet>([&](FitterSheet* d) {
            shownModel = d->modelBox()->currentIndex();
            rsChangeable = d->fixedBox(FittingSession::kRs)->isEnabled();
            d->reject();
        });
        QVERIFY(frame()->runCommand(Cmd::FitCurve));
        QCOMPARE(shownModel, fitModelIndex(FitModel::TwoDiodes));
        QVERIFY(rsChangeable);
    }

    // Export Graph and printing belong to the graph window.
    void graphWindowExportsItsBitmap() {
        startWith({kExample});
        Document* doc = onlyDocument();
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        frame()->updateCommands();
        QVERIFY(!frame()->action(Cmd::ExportGraph)->isEnabled());
        QVERIFY(frame()->action(Cmd::PrintSetup)->isEnabled());  // the application's

        frame()->mdiArea()->setActiveSubWindow(windows(doc)->graph);
        frame()->updateCommands();
        for (Cmd cmd : {Cmd::ExportGraph, Cmd::Print, Cmd::PrintPreview})
            QVERIFY(frame()->action(cmd)->isEnabled());
        const QString path = tempPath(QStringLiteral("graph.bmp"));
        m_dialogs->chosenFiles = {path};
        // The size dialog after the file: the window's size, OK.
        onNextDialog<ExportGraphDialog>([](ExportGraphDialog* d) { d->accept(); });
        QVERIFY(frame()->runCommand(Cmd::ExportGraph));
        QTRY_VERIFY(QFile::exists(path));
        QTRY_VERIFY(app().outputLog().text().contains(QStringLiteral("Graph exported.")));
        QFile bmp(path);
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        QCOMPARE(bmp.read(2), QByteArray("BM"));

        doc->busy = 1;
        frame()->updateCommands();
        QVERIFY(!frame()->action(Cmd::ExportGraph)->isEnabled());
        doc->busy = 0;
    }

    // A whole column selected in the datasheet: Set Column Values and Create
    // Series fill it; Undo takes the dialog's work back.
    void datasheetColumnFromFormulaAndSeries() {
        startWith({kExample});
        Document* doc = onlyDocument();
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        Datasheet* sheet = datasheet(doc);
        sheet->clearSelection();
        frame()->updateCommands();
        QVERIFY(!frame()->action(Cmd::SetColumnValues)->isEnabled());
        sheet->selectColumn(1);
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::SetColumnValues)->isEnabled());
        QVERIFY(frame()->action(Cmd::CreateSeries)->isEnabled());

        const double v3 = doc->getValue(0, 0, 3);
        onNextDialog<FormulaDialog>([](FormulaDialog* d) {
            d->formulaBox()->setText(QStringLiteral("a*2"));
            emit d->formulaBox()->textEdited(QStringLiteral("a*2"));
            d->accept();
        });
        QVERIFY(frame()->runCommand(Cmd::SetColumnValues));
        QCOMPARE(doc->getValue(0, 1, 3), 2 * v3);
        QVERIFY(doc->isModified());
        QVERIFY(doc->isUndoAvailable());

        sheet->selectColumn(0);
        onNextDialog<SeriesDialog>([](SeriesDialog* d) {
            d->fromBox()->setText(QStringLiteral("-0.2"));
            d->incrementBox()->setText(QStringLiteral("0.05"));
            d->accept();
        });
        QVERIFY(frame()->runCommand(Cmd::CreateSeries));
        QCOMPARE(doc->getValue(0, 0, 0), -0.2);
        QVERIFY(std::abs(doc->getValue(0, 0, 2) - (-0.1)) < 1e-12);
        QVERIFY(frame()->runCommand(Cmd::EditUndo));
        QCOMPARE(doc->getValue(0, 0, 3), v3);
    }

    // Text from outside the program never runs a console command: a pasted
    // "quit" and a formula "quit" are invalid expressions; the program keeps
    // running and nothing asks to save. A typed "quit" still ends it.
    void pastedTextAndFormulasRunNoCommands() {
        startWith({kExample});
        Document* doc = onlyDocument();
        doc->setModifiedFlag(true);  // an exit would ask about saving
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        Datasheet* sheet = datasheet(doc);
        const double v3 = doc->getValue(0, 0, 3);
        sheet->setCurrentIndex(sheet->model()->index(3, 0));
        sheet->selectionModel()->select(sheet->model()->index(3, 0),
                                        QItemSelectionModel::ClearAndSelect);
        m_platform->clipboard = QStringLiteral("quit");
        frame()->updateCommands();
        QVERIFY(frame()->runCommand(Cmd::EditPaste));
        QTest::qWait(20);
        QVERIFY(m_dialogs->questions.empty());
        QVERIFY(frame()->isVisible());
        QCOMPARE(doc->getValue(0, 0, 3), v3);

        sheet->selectColumn(1);
        frame()->updateCommands();
        onNextDialog<FormulaDialog>([](FormulaDialog* d) {
            d->formulaBox()->setText(QStringLiteral("quit"));
            emit d->formulaBox()->textEdited(QStringLiteral("quit"));
            d->apply();
            d->reject();
        });
        QVERIFY(frame()->runCommand(Cmd::SetColumnValues));
        QTest::qWait(20);
        QVERIFY(m_dialogs->questions.empty());
        QVERIFY(frame()->isVisible());
        QVERIFY(m_dialogs->messageTexts().contains(
            QStringLiteral("Cannot evaluate expression: ! Invalid expression.")));

        // Typed into a cell, the command is the user's own.
        m_dialogs->answers = {QuestionAnswer::Cancel};
        sheet->setCurrentIndex(sheet->model()->index(3, 0));
        QVERIFY(sheet->beginCellEdit(3, 0));
        sheet->cellEditor()->setText(QStringLiteral("quit"));
        sheet->endCellEdit();
        QTRY_COMPARE(m_dialogs->questions.size(), size_t(1));
        QCOMPARE(m_dialogs->questions[0].text, QStringLiteral("Save document before closing ?"));
    }

    // Column Properties takes the undo snapshot: Undo after a format change
    // brings the format back and leaves an earlier cell entry alone.
    void columnPropertiesCanBeUndone() {
        startWith({kExample});
        Document* doc = onlyDocument();
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        Datasheet* sheet = datasheet(doc);
        QVERIFY(sheet->sheetModel()->commitCellEdit(2, 1, QStringLiteral("0.5")));
        QString before;
        doc->getFormat(0, 1, before);
        sheet->selectColumn(1);
        frame()->updateCommands();
        onNextDialog<ColumnDialog>([](ColumnDialog* d) {
            d->formatBox()->setCurrentIndex(0);
            d->preBox()->setText(QStringLiteral("0"));
            d->sufBox()->setText(QStringLiteral("2"));
            d->accept();
        });
        QVERIFY(frame()->runCommand(Cmd::ColumnProperties));
        QString format;
        doc->getFormat(0, 1, format);
        QCOMPARE(format, QStringLiteral("%.2f"));
        QVERIFY(frame()->runCommand(Cmd::EditUndo));
        doc->getFormat(0, 1, format);
        QCOMPARE(format, before);
        QCOMPARE(doc->getValue(0, 1, 2), 0.5);
    }

    // The accelerators reach their commands while a cell editor has the
    // keyboard: Ctrl+Z and Ctrl+Y undo and redo the document's last change,
    // not the entry's typing.
    void acceleratorsReachTheDocumentFromACellEntry() {
        startWith({kExample});
        Document* doc = onlyDocument();
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        Datasheet* sheet = datasheet(doc);
        const double before = doc->getValue(0, 1, 2);
        QVERIFY(sheet->sheetModel()->commitCellEdit(2, 1, QStringLiteral("0.5")));
        frame()->updateCommands();

        QApplication::setActiveWindow(frame());
        QVERIFY(QTest::qWaitForWindowActive(frame()));
        sheet->setFocus();
        sheet->setCurrentIndex(sheet->model()->index(5, 0));
        QVERIFY(sheet->beginCellEdit(5, 0));
        QLineEdit* editor = sheet->cellEditor();
        QVERIFY(editor != nullptr);
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(doc->getValue(0, 1, 2), before);
        QVERIFY(sheet->cellEditor() == nullptr);  // the entry ended first

        frame()->updateCommands();
        QVERIFY(sheet->beginCellEdit(5, 0));
        editor = sheet->cellEditor();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(doc->getValue(0, 1, 2), 0.5);
    }

    // Import ASCII Dialog: "..." chooses and previews the file, OK imports it.
    void importDialogPreviewsAndImports() {
        startWith();
        QVERIFY(frame()->runCommand(Cmd::FileNew));
        Document* doc = onlyDocument();
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        m_dialogs->chosenFiles = {kExample};
        QString preview;
        onNextDialog<ImportAsciiDialogWidget>([&](ImportAsciiDialogWidget* d) {
            d->browse();
            preview = d->previewBox()->toPlainText();
            d->titlesBox()->setChecked(true);
            d->accept();
        });
        QVERIFY(frame()->runCommand(Cmd::ImportAsciiDialog));
        QVERIFY(preview.startsWith(QStringLiteral("V (V)\tI (A)\n-0.2057\t-0.7640")));
        QCOMPARE(doc->getColumnLength(0, 0), 26);
        QCOMPARE(app().options().read_titles, 1);

        // Cancelled: the document stays as it was.
        const double v = doc->getValue(0, 0, 3);
        onNextDialog<ImportAsciiDialogWidget>([](ImportAsciiDialogWidget* d) { d->reject(); });
        QVERIFY(frame()->runCommand(Cmd::ImportAsciiDialog));
        QCOMPARE(doc->getValue(0, 0, 3), v);
    }

    // The graph's tool modes show as checked commands; Remove needs a selection.
    void graphToolModesAreCheckedCommands() {
        startWith({kExample});
        Document* doc = onlyDocument();
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->graph);
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::ZoomIn)->isEnabled());
        QVERIFY(!frame()->action(Cmd::RemoveItem)->isEnabled());
        QVERIFY(frame()->runCommand(Cmd::AddLine));
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::AddLine)->isChecked());
        QVERIFY(!frame()->action(Cmd::ZoomIn)->isChecked());
        QVERIFY(frame()->runCommand(Cmd::AddLine));  // a second time ends the mode
        frame()->updateCommands();
        QVERIFY(!frame()->action(Cmd::AddLine)->isChecked());
    }

    // The datasheet's clipboard, Delete and Column Properties through the
    // main window.
    void datasheetClipboardDeleteAndProperties() {
        startWith({kExample});
        Document* doc = onlyDocument();
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->data);
        Datasheet* sheet = datasheet(doc);
        sheet->setFocus();
        sheet->setCurrentIndex(sheet->model()->index(0, 0));
        sheet->selectionModel()->select(
            QItemSelection(sheet->model()->index(0, 0), sheet->model()->index(1, 1)),
            QItemSelectionModel::ClearAndSelect);
        frame()->updateCommands();
        QVERIFY(frame()->runCommand(Cmd::EditCopy));
        QVERIFY(m_platform->clipboard.startsWith(QStringLiteral("-0.2057")));
        QVERIFY(m_platform->clipboard.contains(u'\t'));

        // Paste over row 3, then Undo.
        const double before = doc->getValue(0, 0, 3);
        sheet->selectionModel()->select(sheet->model()->index(3, 0),
                                        QItemSelectionModel::ClearAndSelect);
        sheet->setCurrentIndex(sheet->model()->index(3, 0));
        m_platform->clipboard = QStringLiteral("0.123");
        frame()->updateCommands();
        QVERIFY(frame()->runCommand(Cmd::EditPaste));
        QCOMPARE(doc->getValue(0, 0, 3), 0.123);
        QVERIFY(frame()->runCommand(Cmd::EditUndo));
        QCOMPARE(doc->getValue(0, 0, 3), before);

        // Delete reaches the sheet (the graph's Del accelerator is off here).
        sheet->setCurrentIndex(sheet->model()->index(3, 0));
        QTest::keyClick(sheet, Qt::Key_Delete);
        QCOMPARE(doc->getValue(0, 0, 3), 0.0);  // a cleared cell holds 0

        // Column Properties of the current column.
        sheet->selectColumn(1);
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::ColumnProperties)->isEnabled());
        onNextDialog<ColumnDialog>([](ColumnDialog* d) {
            d->formatBox()->setCurrentIndex(0);
            d->preBox()->setText(QStringLiteral("0"));
            d->sufBox()->setText(QStringLiteral("3"));
            d->accept();
        });
        QVERIFY(frame()->runCommand(Cmd::ColumnProperties));
        QString format;
        doc->getFormat(0, 1, format);
        QCOMPARE(format, QStringLiteral("%.3f"));
    }

    // Graph Options opens on the Curve page; a changed title applied with OK
    // marks the document modified.
    void graphOptionsFromTheGraphMenu() {
        startWith({kExample});
        Document* doc = onlyDocument();
        doc->setModifiedFlag(false);
        frame()->mdiArea()->setActiveSubWindow(windows(doc)->graph);
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::GraphOptions)->isEnabled());
        int shownPage = -1;
        onNextDialog<GraphOptionsSheet>([&](GraphOptionsSheet* d) {
            shownPage = d->tabs()->currentIndex();
            QLineEdit* title = d->generalPage()->controls().title;
            title->setText(QStringLiteral("Cell at 33 C"));
            emit title->textEdited(title->text());
            d->accept();
        });
        QVERIFY(frame()->runCommand(Cmd::GraphOptions));
        QCOMPARE(shownPage, 0);
        QCOMPARE(QString::fromUtf16(doc->graph().image.title.text), QStringLiteral("Cell at 33 C"));
        QVERIFY(doc->isModified());
    }

    void busyDocumentKeepsItsWindowsAndWaitsWithCommands() {
        startWith({kExample});
        Document* doc = onlyDocument();
        doc->setModifiedFlag(true);
        doc->busy = 1;  // as while an import or a formula dispatches events
        frame()->updateCommands();
        QVERIFY(!frame()->action(Cmd::FileSave)->isEnabled());
        QVERIFY(!frame()->action(Cmd::FileNew)->isEnabled());
        QVERIFY(!frame()->action(Cmd::AutoScale)->isEnabled());
        QVERIFY(!frame()->runCommand(Cmd::FileClose));
        clickClose(windows(doc)->graph);
        clickClose(windows(doc)->data);
        QVERIFY(!frame()->close());
        QVERIFY(onlyDocument() == doc);
        QVERIFY(m_dialogs->questions.empty());
        frame()->openDroppedFiles({kExample});
        QCOMPARE(app().documents().size(), size_t(1));
        QVERIFY(!app().isFileToOpenPending());

        doc->busy = 0;
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::FileSave)->isEnabled());
        m_dialogs->answers = {QuestionAnswer::No};
        QVERIFY(frame()->runCommand(Cmd::FileClose));
        QVERIFY(app().documents().empty());
    }

    // View > Graph > Semi-log |I| and Residuals open windows of their own
    // beside the graph, take the graph window's commands (Copy puts image and
    // SVG on the clipboard), leave the document unmodified and close alone.
    void residualAndSemiLogWindows() {
        startWith({kExample});
        Document* doc = onlyDocument();
        QVERIFY(doc);
        DocumentWindows* w = windows(doc);
        frame()->mdiArea()->setActiveSubWindow(w->graph);
        frame()->updateCommands();
        QVERIFY(!frame()->action(Cmd::ViewResiduals)->isEnabled());  // no fit yet
        QVERIFY(frame()->action(Cmd::ViewSemiLog)->isEnabled());
        QVERIFY(frame()->runCommand(Cmd::ViewSemiLog));
        QVERIFY(w->semiLog && w->semiLog->isVisible());
        QCOMPARE(w->semiLog->windowTitle(), QStringLiteral("rtc-france-33C : Semi-log |I|"));
        QCOMPARE(frame()->activeFrame(), w->semiLog.data());
        QCOMPARE(frame()->menuKind(), MenuKind::Graph);
        auto* semi = qobject_cast<GraphView*>(w->semiLog->widget());
        QVERIFY(semi && semi->ownsGraph());
        QCOMPARE(semi->graph().image.axes[PL_AXIS_LEFT].scale, PL_SCALE_LOG);
        QCOMPARE(doc->graph().image.axes[PL_AXIS_LEFT].scale, PL_SCALE_LINEAR);

        // Edit > Copy in a graph window.
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::EditCopy)->isEnabled());
        QVERIFY(frame()->runCommand(Cmd::EditCopy));
        QCOMPARE(m_platform->clipboardImage.size(), semi->size());
        QVERIFY(m_platform->clipboardSvg.contains("<svg"));

        // A fit (its record and curve) makes the residuals available.
        doc_data_t& d = *doc->data();
        fit_t& fit = d.fits[0];
        setFitModel(fit, FitModel::OneDiodeRs);
        const double params[7] = {0.7605, 53.7, 3.2e-7, 1.48, 0, 2, 0.0364};
        for (int p = 0; p < 7; ++p) fit.params[p] = params[p];
        fit.extra[1] = 306.15;
        fit.extra[2] = -10;
        fit.extra[3] = 10;
        ml_status st;
        ml_status_reset(st);
        for (int c = 0; c < 2; ++c) {
            vector_t& column = d.fit[c];
            while (column.count < 11) ml_vector_add(&column, 0.0, st);
            if (column.count > 11) ml_vector_rem(&column, 11, column.count - 1, st);
            for (int k = 0; k < 11; ++k) {
                const double v = -0.2 + 0.08 * k;
                column.values[k] = c == 0 ? v : fitCurveCurrent(fit, v);
                column.masks[k] = 0;
            }
            column.status = 0;
        }
        frame()->updateCommands();
        QVERIFY(frame()->action(Cmd::ViewResiduals)->isEnabled());
        QVERIFY(frame()->runCommand(Cmd::ViewResiduals));
        QVERIFY(w->residuals && w->residuals->isVisible());
        QCOMPARE(w->residuals->windowTitle(), QStringLiteral("rtc-france-33C : Residuals"));
        QVERIFY(frame()->outputWindow()->text().contains(QStringLiteral("Residuals: RMSE = ")));
        QVERIFY(!doc->isModified());

        // Their close boxes close them alone.
        w->residuals->close();
        QVERIFY(!w->residuals);
        w->semiLog->close();
        QVERIFY(!w->semiLog);
        QCOMPARE(app().documents().size(), size_t(1));
        QVERIFY(w->graph->isVisible());
    }

    // F1 is the help window's key; without its pages beside the program the
    // output log says so and the PDF opens instead.
    void helpWindowByF1() {
        startWith();
        QVERIFY(frame()->action(Cmd::HelpWindow)->shortcuts().contains(QKeySequence(Qt::Key_F1)));
        QVERIFY(!frame()->action(Cmd::HelpContents)->shortcuts().contains(QKeySequence(Qt::Key_F1)));
        QVERIFY(frame()->runCommand(Cmd::HelpWindow));
        QVERIFY(frame()->outputWindow()->text().contains(
            QStringLiteral("Cannot show the help window: the help pages were not found")));
        QCOMPARE(m_platform->openedPaths.size(), 1);
        QVERIFY(m_platform->openedPaths[0].endsWith(QStringLiteral("Junctiometer_Contents.pdf")));
    }

    void helpContentsAsksTheDesktop() {
        startWith();
        QVERIFY(frame()->runCommand(Cmd::HelpContents));
        QCOMPARE(m_platform->openedPaths.size(), 1);
        QVERIFY(
            m_platform->openedPaths[0].endsWith(QStringLiteral("Help/Junctiometer_Contents.pdf")));
        QVERIFY(m_dialogs->messageBoxes.empty());

        // Without a program for PDF files (or without the file) the user is told.
        m_platform->openSucceeds = false;
        QVERIFY(frame()->runCommand(Cmd::HelpContents));
        QCOMPARE(m_dialogs->messageBoxes.size(), size_t(1));
        QVERIFY(m_dialogs->messageBoxes[0].text.startsWith(QStringLiteral("Cannot show the help")));
        QVERIFY(
            m_dialogs->messageBoxes[0].text.contains(QStringLiteral("Junctiometer_Contents.pdf")));
        QVERIFY(frame()->outputWindow()->text().contains(QStringLiteral("Cannot show the help")));
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    MainFrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
