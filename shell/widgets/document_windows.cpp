/*
 * Builds a document's windows. A DataView puts the Datasheet of one table into a layout with no
 * margins and passes focus on to it. A ChildWindow wraps any view in a sub-window whose close box
 * is handed to the CloseHandler instead of closing it. The frame only really closes after
 * destroyFrame has set m_destroying, or once detach has cleared its document. GraphWindow only
 * adds a typed accessor for the GraphView it holds.
 */
#include "shell/widgets/document_windows.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "core/document.h"
#include "datasheet/widgets/datasheet.h"
#include "graph/widgets/graph_view.h"
#include "shell/widgets/document_commands.h"
#include "shell/widgets/icons.h"

DataView::DataView(Document* doc, int table, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_table(table) {
    auto* layout = new QVBoxLayout(this);
    // Without margins the sheet fills the whole client area, and the focus proxy below sends any
    // focus given to the view on to the sheet.
    layout->setContentsMargins(0, 0, 0, 0);
    m_sheet = new Datasheet(doc, table, this);
    layout->addWidget(m_sheet);
    setFocusProxy(m_sheet);
}

void DataView::detach() {
    // The cell edit is ended while the model still has its document, and only then is the model
    // emptied.
    m_sheet->endCellEdit();
    m_sheet->sheetModel()->setDocument(nullptr);
    m_doc = nullptr;
}

void DataView::documentUpdated() {
    // A detached view ignores updates; the scope object spans the whole of the sheet's refresh.
    if (m_doc == nullptr) return;
    const DataViewRefreshScope refreshing;
    m_sheet->documentUpdated();
}

ChildWindow::ChildWindow(FrameKind kind, Document* doc, QWidget* view, CloseHandler onClose)
    : m_kind(kind), m_doc(doc), m_onClose(std::move(onClose)) {
    setWidget(view);
    // With deletion on close turned off, an accepted close only hides the frame; destroyFrame's
    // deleteLater is what deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(kFrameMinimum);
    // Each graph kind takes its command's drawn icon; data and fit frames take the theme's
    // spreadsheet icon, or the ToggleOutput drawing when the theme lacks that icon.
    setWindowIcon(kind == FrameKind::Graph       ? commandIcon(Cmd::ViewGraph)
                  : kind == FrameKind::Residuals ? commandIcon(Cmd::ViewResiduals)
                  : kind == FrameKind::SemiLog   ? commandIcon(Cmd::ViewSemiLog)
                      : QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"),
                                         commandIcon(Cmd::ToggleOutput)));
    updateCaption();
}

void ChildWindow::updateCaption() {
    if (m_doc != nullptr) setWindowTitle(frameCaption(m_kind, m_doc->getBaseTitle()));
}

void ChildWindow::destroyFrame() {
    // Setting this before the frame is hidden means any close event reaching the frame from now on
    // is accepted instead of being passed to the handler again.
    m_destroying = true;
    hide();
    deleteLater();
}

void ChildWindow::closeEvent(QCloseEvent* event) {
    // A frame being destroyed, or one without a document, closes the normal way. Otherwise the
    // ignored event keeps the frame open and the handler decides what happens.
    if (m_destroying || m_doc == nullptr) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    // The main window decides: hide this frame, or close the document.
    event->ignore();
    if (m_onClose) m_onClose(this);
}

GraphWindow::GraphWindow(Document* doc, GraphView* view, CloseHandler onClose,
                                 FrameKind kind)
    : ChildWindow(kind, doc, view, std::move(onClose)) {}

GraphView* GraphWindow::view() const {
    return static_cast<GraphView*>(widget());
}
