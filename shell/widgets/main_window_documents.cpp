// The main window: documents, their child windows and which one is active.
#include "shell/widgets/main_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>

#include "console/widgets/console_window.h"
#include "core/document.h"
#include "datasheet/widgets/datasheet.h"
#include "fitting/fit_graphs.h"
#include "fitting/pv_performance.h"
#include "graph/graph_cascade.h"
#include "graph/graph_options.h"
#include "graph/widgets/graph_options_sheet.h"
#include "graph/widgets/graph_view.h"
#include "platform/platform_services.h"
#include "shell/widgets/data_view_commands.h"
#include "shell/widgets/document_commands.h"
#include "shell/widgets/document_windows.h"
#include "shell/widgets/graph_view_commands.h"
#include "shell/widgets/icons.h"
#include "shell/widgets/import_ascii_dialogs.h"
#include "shell/widgets/shell_application.h"
#include "shell/widgets/tool_windows.h"

// ---------------------------------------------------------------------------
// DocumentWindows

QPointer<ChildWindow>& DocumentWindows::frame(FrameKind kind) {
    // Maps a frame kind to the member slot that holds its window. Data, and any value not listed
    // in the switch, falls through to the data slot. The returned reference lets callers both read
    // the slot and reassign it.
    switch (kind) {
        case FrameKind::Fit:
            return fit;
        case FrameKind::Graph:
            return graph;
        case FrameKind::Residuals:
            return residuals;
        case FrameKind::SemiLog:
            return semiLog;
        case FrameKind::Data:
            break;
    }
    return data;
}

bool DocumentWindows::visible(FrameKind kind) {
    QPointer<ChildWindow>& f = frame(kind);
    // The QPointer turns null once its window is deleted, so a destroyed window counts as not
    // visible and is never dereferenced.
    return f && !f->isHidden();
}

// ---------------------------------------------------------------------------
// activation

Document* MainWindow::activeDocument() const {
    // Goes through activeFrame, so a hidden window, or one without a document, gives a null
    // document.
    ChildWindow* frame = activeFrame();
    return frame ? frame->document() : nullptr;
}

ChildWindow* MainWindow::activeFrame() const {
    // m_activeFrame is a guarded pointer, and data() is null after the window is deleted. A window
    // that is hidden or has no document is also reported as none, so callers only ever get a shown
    // document window.
    ChildWindow* frame = m_activeFrame.data();
    if (frame == nullptr || frame->document() == nullptr || frame->isHidden()) return nullptr;
    return frame;
}

DocumentWindows* MainWindow::windowsOf(const Document* doc) {
    // Gives null for a document without an entry, such as one already closed. The map owns each
    // window set through a unique_ptr.
    auto it = m_windows.find(doc);
    return it == m_windows.end() ? nullptr : it->second.get();
}

void MainWindow::subWindowActivated(QMdiSubWindow* window) {
    // While the main window is closing, activation changes are ignored, so menus and the active
    // document are not rebuilt for windows being torn down.
    if (m_closing) return;
    // A null window, or a sub-window that is not a ChildWindow, casts to null and falls back to
    // the area's current sub-window.
    auto* frame = qobject_cast<ChildWindow*>(window);
    if (frame == nullptr) {
        // The main window lost the focus to another window (the output or a
        // note window): the current document window stays the active one.
        frame = qobject_cast<ChildWindow*>(m_mdi->currentSubWindow());
        if (frame != nullptr && frame->isHidden()) frame = nullptr;
        // If no shown current sub-window exists but the existing active frame is still shown, it
        // is kept. Otherwise setActiveFrame(nullptr) clears the active document.
        if (frame == nullptr && m_activeFrame && !m_activeFrame->isHidden()) return;
    }
    setActiveFrame(frame);
}

void MainWindow::setActiveFrame(ChildWindow* frame) {
    // A hidden or document-less frame is treated as no frame. This keeps the application's active
    // document, the menus and the title consistent with what activeFrame() returns.
    if (frame != nullptr && (frame->document() == nullptr || frame->isHidden())) frame = nullptr;
    m_activeFrame = frame;
    Document* doc = frame ? frame->document() : nullptr;
    m_app.app().setActiveDocument(doc);
    // No frame gives the NoDocument menus, a graph kind gives the Graph menus, and every other
    // kind gives the Datasheet menus. rebuildMenus does nothing if the kind is unchanged.
    MenuKind kind = MenuKind::NoDocument;
    if (frame != nullptr)
        kind = isGraphFrame(frame->kind()) ? MenuKind::Graph : MenuKind::Datasheet;
    rebuildMenus(kind);
    updateMainTitle();
    // The cursor readouts belonged to the previously active window, so both panes are emptied.
    setPaneText(kReadoutXPane, QString());
    setPaneText(kReadoutYPane, QString());
    // Called directly rather than scheduled, so the commands' enabled states match the new active
    // window at once.
    updateCommands();
}

void MainWindow::activateSomeFrame() {
    // The most recently active window that is still shown.
    const QList<QMdiSubWindow*> history = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    // Walking the list from its end finds the most recent candidate first. If no shown window with
    // a document exists, the active frame is cleared below.
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        auto* frame = qobject_cast<ChildWindow*>(*it);
        if (frame != nullptr && !frame->isHidden() && frame->document() != nullptr) {
            // setActiveFrame is also called directly, so the main window's state does not depend
            // on the area emitting its activation signal.
            m_mdi->setActiveSubWindow(frame);
            setActiveFrame(frame);
            return;
        }
    }
    setActiveFrame(nullptr);
}

void MainWindow::updateMainTitle() {
    Document* doc = activeDocument();
    // With no active document, the title is the program name alone.
    setWindowTitle(doc ? QStringLiteral("Junctiometer - ") + doc->getTitle()
                       : QStringLiteral("Junctiometer"));
}

// ---------------------------------------------------------------------------
// documents and their windows

bool MainWindow::createFrame(Document& doc) {
    // The window set is registered before the data frame is made, because createDataFrame finds it
    // through windowsOf and returns null without it.
    auto w = std::make_unique<DocumentWindows>();
    w->doc = &doc;
    Document* d = &doc;
    // These lambdas capture the raw document pointer. destroyWindowsOf disconnects every signal
    // from the document to this window before its entry is erased.
    connect(d, &Document::viewsUpdated, this, [this, d] { documentUpdated(d); });
    connect(d, &Document::titleChanged, this, [this, d] { documentRetitled(d); });
    // Just before the document saves, an open note window stores its note, so edits in the note
    // window are part of the save.
    connect(d, &Document::aboutToSave, this, [this, d] {
        if (NoteWindow* note = noteWindow(d)) note->storeNote();
    });
    // A second call for the same document replaces its entry.
    m_windows[d] = std::move(w);
    // The data frame is created hidden, and showFrame shows it. This function always returns true.
    createDataFrame(d, FrameKind::Data);
    return true;
}

void MainWindow::destroyFrame(Document& doc) {
    // The windows go first and the map entry second, because destroyWindowsOf finds the windows
    // through windowsOf.
    destroyWindowsOf(&doc);
    m_windows.erase(&doc);
    // While the main window is closing, no other frame is activated.
    if (!m_closing) activateSomeFrame();
}

void MainWindow::showFrame(Document& doc) {
    DocumentWindows* w = windowsOf(&doc);
    // Does nothing for an unknown document or for one whose data frame is gone.
    if (w == nullptr || !w->data) return;
    // A document just read from a text file has the new-document axes
    // (-1..1 V, +-1 mA), which would show none of a typical measurement: its
    // graph fits the axes to the data when first painted.
    const QString textFile = doc.getPathName();
    // The rescale is requested only when the path name is non-empty and differs from getPath().
    // The graph's documentUpdated call in createGraphFrame takes the request over.
    if (!textFile.isEmpty() && textFile != doc.getPath()) doc.rescaleRequest = 1;
    firstShowOfDataView(*w, w->data);
}

bool MainWindow::activateDatasheet(Document& doc) {
    DocumentWindows* w = windowsOf(&doc);
    // The datasheet is shown restored rather than maximized, then made the area's active window
    // and the main window's active frame.
    if (w == nullptr || !w->data) return false;
    showFrameWindow(w->data, false);
    m_mdi->setActiveSubWindow(w->data);
    setActiveFrame(w->data);
    return true;
}

void MainWindow::announce(const QString& text) {
    setPaneText(kMessagePane, text);
}

void MainWindow::markPerformances(Document& doc) {
    // The PV performance evaluated from the document is marked on the document's graph image as
    // maximum power marks.
    setMaximumPowerMarks(doc.graph().image, evaluatePvPerformance(doc));
}

void MainWindow::reloadNoteWindow(Document& doc) {
    if (NoteWindow* note = noteWindow(&doc)) note->reload();
}

ChildWindow* MainWindow::createDataFrame(Document* doc, FrameKind kind) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return nullptr;
    // Every close request goes to frameCloseRequested, which decides whether to hide the window,
    // close it, or close the whole document.
    auto onClose = [this](ChildWindow* f) { frameCloseRequested(f); };
    // The data sheet is table 0 of the document, the fit sheet table 1.
    auto* view = new DataView(doc, kind == FrameKind::Data ? 0 : 1, nullptr);
    // Neither the view nor the frame has a parent until addSubWindow puts the frame into the area.
    auto* frame = new ChildWindow(kind, doc, view, onClose);
    // The sheet's clipboard is the program's (the platform service).
    view->sheet()->setClipboard([this] { return m_app.platform().clipboardText(); },
                                [this](const QString& text) {
                                    m_app.platform().setClipboardText(text);
                                });
    // The application evaluates cell entries. The last argument is true only for entries the user
    // typed.
    view->sheet()->setEvaluator([this](const QString& text, const QString& format, double& value,
                                       DatasheetModel::EntrySource source) {
        return m_app.evaluateCell(text, format, value,
                                  source == DatasheetModel::EntrySource::Typed);
    });
    // Data and selection changes only schedule a command update, so many changes in one event-loop
    // pass lead to a single update.
    connect(view->sheet()->sheetModel(), &QAbstractItemModel::dataChanged, this,
            &MainWindow::scheduleCommandUpdate);
    connect(view->sheet()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::scheduleCommandUpdate);
    // Only the data sheet's system menu gets the Duplicate command.
    if (kind == FrameKind::Data) {
        frame->systemMenu()->addSeparator();
        frame->systemMenu()->addAction(action(Cmd::Duplicate));
    }
    m_mdi->addSubWindow(frame);
    // The frame is hidden as soon as it is added. Callers size and place it before showing it, so
    // it never appears at a default spot first.
    frame->hide();
    w->frame(kind) = frame;
    return frame;
}

ChildWindow* MainWindow::createGraphFrame(Document* doc, FrameKind kind,
                                          std::shared_ptr<pl_graph> own) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return nullptr;
    auto* view = new GraphView(doc, nullptr);
    // Only fit graphs from showFitGraph pass a graph of their own; the plain graph window is
    // created without one.
    if (own) view->setOwnGraph(std::move(own));
    auto* frame = new GraphWindow(
        doc, view, [this](ChildWindow* f) { frameCloseRequested(f); }, kind);
    view->setClipboard([this](const QImage& image, const QByteArray& svg) {
        m_app.platform().setClipboardGraph(image, svg);
    });
    view->setLinkEvaluator([this](const QString& line, QString& answer, double& value) {
        return m_app.evaluateLink(line, answer, value);
    });
    // Link evaluation is refused while a data view is refreshing.
    view->setEvaluationAllowed([] { return !dataViewRefreshing(); });
    connect(view, &GraphView::readoutChanged, this,
            [this](const QString& x, const QString& y) {
                setPaneText(kReadoutXPane, x);
                setPaneText(kReadoutYPane, y);
            });
    connect(view, &GraphView::interactionChanged, this, [this] { scheduleCommandUpdate(); });
    connect(view, &GraphView::graphOptionsRequested, this,
            [this, view](int page, int curve, int axis) {
                openGraphOptions(view, page, curve, axis);
            });
    // A request to view the data force-shows the document's data window and activates it.
    connect(view, &GraphView::viewDataRequested, this,
            [this, doc] { showOrCreateView(doc, FrameKind::Data, true); });
    frame->systemMenu()->addSeparator();
    frame->systemMenu()->addAction(action(Cmd::CopyFormat));
    frame->systemMenu()->addAction(action(Cmd::PasteFormat));
    m_mdi->addSubWindow(frame);
    frame->hide();
    w->frame(kind) = frame;

    // The graph window cascades from the shared rectangle and opens at least
    // 600 x 450 pixels large.
    const QRect cascade = GraphCascade::shared().next(m_mdi->viewport()->size());
    // The cascade position is kept, and the size only grows to the first minimum. For example, a
    // 500 x 500 cascade opens at 600 x 500.
    frame->setGeometry(
        QRect(cascade.topLeft(), cascade.size().expandedTo(kGraphFrameFirstMinimum)));
    view->attach();
    view->documentUpdated();  // takes over a pending rescale request
    frame->updateCaption();
    return frame;
}

int MainWindow::captionOffset(const QMdiSubWindow* frame) const {
    // Uses the frame's top contents margin, but at least 1 pixel; a top margin of 0 gives 1.
    return std::max(frame->contentsMargins().top(), 1);
}

void MainWindow::firstShowOfDataView(DocumentWindows& w, ChildWindow* frame) {
    // Frames whose widget is not a DataView are left untouched.
    auto* view = qobject_cast<DataView*>(frame->widget());
    if (view == nullptr) return;
    Datasheet* sheet = view->sheet();
    sheet->applyDefaultSizes();
    // Once the document's windows have been placed at an explicit position, no caption offset is
    // added.
    const int offset = w.placed ? 0 : captionOffset(frame);
    const QSize grid = sheet->gridExtent();
    // The frame holds the grid of the first rows and columns; it is never
    // smaller than the grid with the frame's own decorations.
    const QMargins m = frame->contentsMargins();
    const QSize decorated = grid + QSize(m.left() + m.right(), m.top() + m.bottom());
    // For example, a 400 x 300 grid with margins of 4, 24, 4 and 4 (left, top, right, bottom)
    // gives a decorated size of 408 x 328, and the frame is at least that large.
    const QSize size = datasheetFrameSize(grid, offset).expandedTo(decorated);
    // The position steps on from the previous datasheet's rectangle, so successive sheets do not
    // open on top of each other.
    QPoint position = datasheetFramePosition(m_lastDatasheetRect, offset);
    // The fit datasheet opens beside the document's datasheet, below it
    // where the area has room, else at its right; never over it.
    if (view->kind() == FrameKind::Fit && w.visible(FrameKind::Data)) {
        const QRect data = w.data->geometry();
        // For example, a data window whose bottom is 299 and a 200-pixel-high sheet need 300 + 200
        // = 500 pixels. In a 600-pixel viewport that fits, so the sheet opens at y = 300;
        // otherwise it opens at the right of the data window, top aligned.
        const bool roomBelow = data.bottom() + 1 + size.height() <= m_mdi->viewport()->height();
        position = roomBelow ? QPoint(data.left(), data.bottom() + 1)
                             : QPoint(data.right() + 1, data.top());
    }
    frame->setGeometry(QRect(position, size));
    showFrameWindow(frame, false);
    m_mdi->setActiveSubWindow(frame);
    setActiveFrame(frame);
    // Stores the grid size, not the frame size, at the chosen position; the next datasheet is
    // placed from this rectangle.
    m_lastDatasheetRect = QRect(position, grid);
    frame->updateCaption();

    // For a document with at least one curve, the data window also opens its graph just to its
    // right, with a top of at least 1.
    if (view->kind() == FrameKind::Data && w.doc->graph().image.curve_count >= 1) {
        const QRect g = frame->geometry();
        showOrCreateView(w.doc, FrameKind::Graph, true, g.right() + 1, std::max(g.top(), 1));
    }
}

void MainWindow::showFrameWindow(ChildWindow* frame, bool maximized) {
    // A maximized or minimized frame is restored to normal unless maximizing was asked for.
    if (maximized)
        frame->showMaximized();
    else if (frame->isMaximized() || frame->isMinimized())
        frame->showNormal();
    else
        frame->show();
}

bool MainWindow::showOrCreateActiveView(FrameKind kind, bool forceShow, int x, int y) {
    return showOrCreateView(activeDocument(), kind, forceShow, x, y);
}

bool MainWindow::showOrCreateView(Document* doc, FrameKind kind, bool forceShow, int x, int y) {
    // A null document or one with no window set gives false.
    DocumentWindows* w = doc ? windowsOf(doc) : nullptr;
    if (w == nullptr) return false;
    ChildWindow* current = activeFrame();
    // The window that opens follows the current one: it is maximized if the active window is.
    const bool maximized = current != nullptr && current->isMaximized();
    if (ChildWindow* frame = w->frame(kind)) {
        // Acts as a toggle. A hidden window, or any window when forceShow is set, is shown and
        // activated and gives true. A shown window with forceShow unset is hidden, another frame
        // is activated, and the result is false.
        if (frame->isHidden() || forceShow) {
            showFrameWindow(frame, maximized);
            m_mdi->setActiveSubWindow(frame);
            setActiveFrame(frame);
            return true;
        }
        frame->hide();
        activateSomeFrame();
        return false;
    }
    ChildWindow* frame = nullptr;
    // A graph window is shown and activated here; the other kinds are shown and activated inside
    // firstShowOfDataView.
    if (kind == FrameKind::Graph) {
        frame = createGraphFrame(doc);
        if (frame == nullptr) return false;
        showFrameWindow(frame, maximized);
        m_mdi->setActiveSubWindow(frame);
        setActiveFrame(frame);
    } else {
        frame = createDataFrame(doc, kind);
        if (frame == nullptr) return false;
        firstShowOfDataView(*w, frame);
    }
    // An explicit position is applied once per document. The first call with a non-zero x or y
    // moves the frame and sets placed, and later positions are ignored. The pair (0, 0) means no
    // position.
    if (!w->placed && (x != 0 || y != 0)) {
        frame->move(x, y);
        w->placed = true;
    }
    return true;
}

bool MainWindow::showFitGraph(Document* doc, FrameKind kind) {
    DocumentWindows* w = doc ? windowsOf(doc) : nullptr;
    // Only the Residuals and SemiLog kinds are built here; any other kind gives false.
    if (w == nullptr || (kind != FrameKind::Residuals && kind != FrameKind::SemiLog)) return false;
    QString failure;
    const std::shared_ptr<FitGraph> built = kind == FrameKind::Residuals
                                                ? buildResidualGraph(*doc, &failure)
                                                : buildSemiLogGraph(*doc, &failure);
    if (!built) {
        // The builder's failure text is reported, ended with CRLF.
        reportError(failure + QStringLiteral("\r\n"));
        return false;
    }
    // If the builder produced a report, it is logged as a line.
    if (!built->report.isEmpty()) logLine(built->report + QStringLiteral("\r\n"));
    // The view keeps the whole graph, columns included, alive.
    std::shared_ptr<pl_graph> graph(built, &built->graph);
    ChildWindow* current = activeFrame();
    const bool maximized = current != nullptr && current->isMaximized();
    ChildWindow* frame = w->frame(kind);
    // An existing window gets the new graph in place of its old one; otherwise a new window is
    // created with it.
    if (frame != nullptr) {
        if (auto* view = qobject_cast<GraphView*>(frame->widget()))
            view->setOwnGraph(std::move(graph));
    } else {
        frame = createGraphFrame(doc, kind, std::move(graph));
        if (frame == nullptr) return false;
    }
    // The window is shown and activated in both cases, even when it was already visible.
    showFrameWindow(frame, maximized);
    m_mdi->setActiveSubWindow(frame);
    setActiveFrame(frame);
    return true;
}

void MainWindow::frameCloseRequested(ChildWindow* frame) {
    Document* doc = frame->document();
    DocumentWindows* w = doc ? windowsOf(doc) : nullptr;
    if (w == nullptr) return;
    // A document in the middle of a long operation keeps its windows.
    if (doc->busy != 0) return;
    // Open cell edits in the document's sheets are ended before any window goes or the document
    // closes.
    endCellEditsOf(doc);
    // The action depends on the closing frame's kind and on which of the data, fit and graph
    // windows are visible.
    switch (closeActionFor(frame->kind(), w->visible(FrameKind::Data), w->visible(FrameKind::Fit),
                           w->visible(FrameKind::Graph))) {
        case FrameCloseAction::Hide:
            frame->hide();
            activateSomeFrame();
            break;
        case FrameCloseAction::HideAndShowData:
            frame->hide();
            showOrCreateView(doc, FrameKind::Data, true);
            break;
        case FrameCloseAction::CloseDocument:
            // closeDocument can refuse, for example when saveModified returns false; the window
            // then stays.
            closeDocument(doc);
            break;
        case FrameCloseAction::CloseWindow: {
            // The slot is taken by reference before the frame is destroyed, so it can be cleared
            // if it still holds this frame.
            QPointer<ChildWindow>& f = w->frame(frame->kind());
            if (auto* view = qobject_cast<GraphView*>(frame->widget())) view->detach();
            frame->detach();
            frame->destroyFrame();
            // Both pointers are cleared here, before activateSomeFrame runs, so neither refers to
            // the closed window.
            if (m_activeFrame == frame) m_activeFrame = nullptr;
            if (f == frame) f = nullptr;
            activateSomeFrame();
            break;
        }
    }
    scheduleCommandUpdate();
}

void MainWindow::endCellEditsOf(Document* doc) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return;
    // Only the data and fit frames hold sheets.
    for (FrameKind k : {FrameKind::Data, FrameKind::Fit})
        if (ChildWindow* f = w->frame(k))
            if (auto* view = qobject_cast<DataView*>(f->widget()))
                view->sheet()->endCellEdit();
}

bool MainWindow::closeDocument(Document* doc) {
    // Gives false for a null document, an unknown one, or one that is busy.
    if (doc == nullptr || windowsOf(doc) == nullptr || doc->busy != 0) return false;
    endCellEditsOf(doc);
    // If saveModified returns false, the document and its windows stay as they are.
    if (!doc->saveModified()) return false;
    // The windows and the map entry go before the application closes the document.
    destroyWindowsOf(doc);
    m_windows.erase(doc);
    m_app.app().closeDocument(doc);
    // While the main window is closing, no other frame is activated.
    if (!m_closing) activateSomeFrame();
    scheduleCommandUpdate();
    return true;
}

void MainWindow::closeAllDocuments() {
    // Unlike closeDocument, this skips saveModified and the busy check and clears the modified
    // flag. It closes documents from the back of the list. The loop ends only because each
    // application closeDocument call removes that document from the list.
    while (!m_app.app().documents().empty()) {
        Document* doc = m_app.app().documents().back().get();
        doc->setModifiedFlag(false);
        DocumentWindows* w = windowsOf(doc);
        if (w != nullptr) {
            destroyWindowsOf(doc);
            m_windows.erase(doc);
        }
        m_app.app().closeDocument(doc);
    }
}

void MainWindow::destroyWindowsOf(Document* doc) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return;
    // Removes every connection from the document to this window, including the three made in
    // createFrame.
    disconnect(doc, nullptr, this, nullptr);
    if (w->note) {
        // The note window's place is written into the options' note_rect fractions only while the
        // note is shown.
        double* fractions = m_app.app().options().note_rect;
        if (!w->note->isHidden()) rememberToolWindow(w->note, fractions);
        w->note->detach();
        w->note->hide();
        // The note is deleted later by the event loop, not immediately.
        w->note->deleteLater();
    }
    // For each kind, the view is detached before its frame, and the slot is then nulled.
    for (FrameKind k : kAllFrameKinds) {
        QPointer<ChildWindow>& f = w->frame(k);
        if (!f) continue;
        if (auto* view = qobject_cast<DataView*>(f->widget())) view->detach();
        if (auto* view = qobject_cast<GraphView*>(f->widget())) view->detach();
        f->detach();
        f->destroyFrame();
        if (m_activeFrame == f) m_activeFrame = nullptr;
        f = nullptr;
    }
}

void MainWindow::documentUpdated(Document* doc) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return;
    // Only the data views, the fit views and the main graph view are refreshed here; the residual
    // and semilog windows are not.
    for (FrameKind k : {FrameKind::Data, FrameKind::Fit})
        if (ChildWindow* f = w->frame(k))
            if (auto* view = qobject_cast<DataView*>(f->widget()))
                view->documentUpdated();
    if (w->graph)
        if (auto* view = qobject_cast<GraphView*>(w->graph->widget())) view->documentUpdated();
    scheduleCommandUpdate();
}

void MainWindow::documentRetitled(Document* doc) {
    DocumentWindows* w = windowsOf(doc);
    if (w == nullptr) return;
    for (FrameKind k : kAllFrameKinds)
        if (ChildWindow* f = w->frame(k)) f->updateCaption();
    if (w->note) w->note->updateCaption();
    updateMainTitle();
    scheduleCommandUpdate();
}
