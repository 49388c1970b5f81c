#include "datasheet/widgets/datasheet.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Draws masked points in red and edits a cell's text in a line editor that
// starts with what the cell shows.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(DatasheetModel::MaskedRole).toBool()) {
            option->palette.setColor(QPalette::Text, QColor(255, 0, 0));
            option->palette.setColor(QPalette::HighlightedText, QColor(255, 0, 0));
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor->setFrame(false);
        editor->setMaxLength(255);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(index.data(Qt::DisplayRole).toString());
            line->selectAll();
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // An unchanged text commits nothing.
            if (line->text() == index.data(Qt::DisplayRole).toString()) return;
            model->setData(index, line->text(), Qt::EditRole);
        }
    }
};

}  // namespace

CDatasheet::CDatasheet(CKovraDoc* doc, int table, QWidget* parent)
    : QTableView(parent), m_model(new DatasheetModel(doc, table, this)) {
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    setObjectName(table == 0 ? QStringLiteral("datasheet") : QStringLiteral("fitDatasheet"));
    setAccessibleName(table == 0 ? tr("Datasheet") : tr("Fit datasheet"));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(table == 0
                        ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed)
                        : QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(true);
    setTabKeyNavigation(true);
    horizontalHeader()->setHighlightSections(true);
    // The last column takes the width the window has to spare.
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setHighlightSections(true);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->setSectionsClickable(true);
    horizontalHeader()->setMinimumSectionSize(kMinColumnWidth);
    verticalHeader()->setMinimumSectionSize(kMinRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setGridStyle(Qt::SolidLine);
    applyDefaultSizes();
}

void CDatasheet::setEvaluator(DatasheetModel::Evaluator evaluator) {
    m_model->setEvaluator(std::move(evaluator));
}

void CDatasheet::applyDefaultSizes() {
    const QFontMetrics metrics(font());
    const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 6;
    const int header = metrics.horizontalAdvance(QLatin1String(kHeaderSample)) + margin;
    const int value = metrics.horizontalAdvance(QLatin1String(kValueSample)) + margin;
    const int row = metrics.height() + 5;
    verticalHeader()->setMinimumWidth(std::max(header, kMinColumnWidth));
    verticalHeader()->setDefaultSectionSize(std::max(row, kMinRowHeight));
    horizontalHeader()->setDefaultSectionSize(std::max(value, kMinColumnWidth));
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnWidth(c, std::max(value, kMinColumnWidth));
}

QSize CDatasheet::gridExtent(int maxRows, int maxColumns) const {
    int height = horizontalHeader()->sizeHint().height();
    const int rows = std::min(m_model->rowCount(), maxRows - 1);
    for (int r = 0; r < rows; ++r) height += rowHeight(r);
    int width = std::max(verticalHeader()->sizeHint().width(), verticalHeader()->minimumWidth());
    const int columns = std::min(m_model->columnCount(), maxColumns - 1);
    for (int c = 0; c < columns; ++c) width += columnWidth(c);
    const int frame = 2 * frameWidth();
    return QSize(width + frame, height + frame);
}

void CDatasheet::documentUpdated() {
    const int oldColumns = horizontalHeader()->count();
    m_model->refresh();
    // New columns take the width of the first data column.
    const int width = oldColumns > 0 ? columnWidth(0) : horizontalHeader()->defaultSectionSize();
    for (int c = oldColumns; c < m_model->columnCount(); ++c)
        setColumnWidth(c, std::max(width, kMinColumnWidth));
    viewport()->update();
}

void CDatasheet::endCellEdit() {
    if (state() == QAbstractItemView::EditingState) {
        QWidget* editor = indexWidget(currentIndex());
        if (editor == nullptr) editor = QApplication::focusWidget();
        if (editor != nullptr && isAncestorOf(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

bool CDatasheet::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!QTableView::edit(index, trigger, event)) return false;
    // A typed character replaces the whole text (the view selects it); F2,
    // Enter and a double click put the caret at the end instead.
    if (trigger != QAbstractItemView::AnyKeyPressed) {
        if (auto* line = qobject_cast<QLineEdit*>(indexWidget(index))) line->end(false);
    }
    return true;
}

void CDatasheet::keyPressEvent(QKeyEvent* event) {
    // F2 and Enter open the editor with the caret at the end of the text.
    if (isEditable() && state() != QAbstractItemView::EditingState &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        edit(currentIndex(), QAbstractItemView::EditKeyPressed, event);
        return;
    }
    QTableView::keyPressEvent(event);
}
