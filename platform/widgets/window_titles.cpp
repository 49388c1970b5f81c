#include "platform/widgets/window_titles.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// The icon, the three buttons and the margins of a title bar.
constexpr int kTitleBarDecoration = 160;

}  // namespace

int titleBarWidth(const QWidget& window, const QString& title) {
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarDecoration;
}

void widenForTitle(QMessageBox& box) {
    // A message box sizes itself to its text; an empty row as wide as the
    // title needs keeps it from being narrower.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    grid->addItem(new QSpacerItem(titleBarWidth(box, box.windowTitle()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
