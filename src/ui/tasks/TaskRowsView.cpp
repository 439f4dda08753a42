#include "TaskRowsView.h"

#include "TaskRowDelegate.h"
#include "TaskRowModel.h"

namespace {

// Enough for one row to show however little room the window leaves.
constexpr int smallestHeight = 80;

} // namespace

TaskRowsView::TaskRowsView(QWidget *parent) : PaintedItemList(parent)
{}

void TaskRowsView::setContentHeight(int height)
{
    if (m_contentHeight == height)
        return;
    m_contentHeight = height;
    updateGeometry();
}

QSize TaskRowsView::sizeHint() const
{
    return {QListView::sizeHint().width(), m_contentHeight + 2 * frameWidth()};
}

QSize TaskRowsView::minimumSizeHint() const
{
    return {0, std::min(smallestHeight, m_contentHeight)};
}

bool TaskRowsView::isOverCompletionMark(const QPoint &position) const
{
    const auto *rows = qobject_cast<const TaskRowModel *>(model());
    const auto *delegate = qobject_cast<const TaskRowDelegate *>(itemDelegate());
    const QModelIndex index = indexAt(position);
    if (!rows || !delegate || !index.isValid())
        return false;
    return delegate
        ->buttonRect(visualRect(index), rows->row(index.row()), rows->isManualOrder(),
                     TaskRowDelegate::Button::complete)
        .contains(position);
}
