/*
 * Provides the MDI child frames of a document and the datasheet view placed in them. A data view
 * embeds a sheet for one table and passes focus to it. It can be detached from its document, after
 * which document updates are ignored. A frame picks its icon by kind and takes its caption from
 * the document title. On a user close it ignores the event and calls a handler, while destroyFrame
 * marks it so the close goes through.
 */
#include "shell/widgets/document_frames.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "core/kovra_doc.h"
#include "datasheet/widgets/datasheet.h"
#include "graph/widgets/kovra_view_plot.h"
#include "shell/widgets/document_commands.h"
#include "shell/widgets/icons.h"

CKovraViewDataBase::CKovraViewDataBase(CKovraDoc* doc, int table, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_table(table) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sheet = new CDatasheet(doc, table, this);
    layout->addWidget(m_sheet);
    // Giving focus to the view gives it to the sheet.
    setFocusProxy(m_sheet);
}

void CKovraViewDataBase::detach() {
    // The cell edit is ended while the model still has its document, and only then is the document
    // cleared.
    m_sheet->endCellEdit();
    m_sheet->sheetModel()->setDocument(nullptr);
    m_doc = nullptr;
}

void CKovraViewDataBase::documentUpdated() {
    if (m_doc == nullptr) return;
    // The refreshing flag is set for the duration of the sheet's update.
    SetDataViewRefreshing(true);
    m_sheet->documentUpdated();
    SetDataViewRefreshing(false);
}

CChildFrame::CChildFrame(FrameKind kind, CKovraDoc* doc, QWidget* view, CloseHandler onClose)
    : m_kind(kind), m_doc(doc), m_onClose(std::move(onClose)) {
    setWidget(view);
    // A closed frame is not deleted by Qt. Frames are hidden, or removed through destroyFrame.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(kFrameMinimum);
    setWindowIcon(kind == FrameKind::Graph       ? CommandIcon(Cmd::ViewGraph)
                  : kind == FrameKind::Residuals ? CommandIcon(Cmd::ViewResiduals)
                  : kind == FrameKind::SemiLog   ? CommandIcon(Cmd::ViewSemiLog)
                      : QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"),
                                         CommandIcon(Cmd::ToggleOutput)));
    updateCaption();
}

void CChildFrame::updateCaption() {
    if (m_doc != nullptr) setWindowTitle(FrameCaption(m_kind, m_doc->GetBaseTitle()));
}

void CChildFrame::destroyFrame() {
    // m_destroying lets closeEvent accept the close instead of calling the handler.
    m_destroying = true;
    hide();
    // deleteLater defers deletion to the event loop, so code still running on this frame can
    // finish first.
    deleteLater();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    if (m_destroying || m_doc == nullptr) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    // The main window decides: hide this frame, or close the document.
    event->ignore();
    if (m_onClose) m_onClose(this);
}

CChildFramePlot::CChildFramePlot(CKovraDoc* doc, CKovraViewPlot* view, CloseHandler onClose,
                                 FrameKind kind)
    : CChildFrame(kind, doc, view, std::move(onClose)) {}

CKovraViewPlot* CChildFramePlot::view() const {
    return static_cast<CKovraViewPlot*>(widget());
}
