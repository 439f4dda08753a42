#include "TaskRowsView.h"

namespace {

// Enough for one row to show however little room the window leaves.
constexpr int smallestHeight = 80;

} // namespace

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
