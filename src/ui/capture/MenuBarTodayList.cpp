#include "ui/capture/MenuBarTodayList.h"

#include "model/CalendarEventRecord.h"
#include "model/DisplayTitle.h"
#include "model/TaskRecord.h"
#include "ui/base/CompletionMarkName.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/capture/MenuBarTodayDelegate.h"
#include "ui/capture/MenuBarTodayModel.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

MenuBarTodayList::MenuBarTodayList(QWidget *parent)
    : PaintedItemList(parent), m_model(new MenuBarTodayModel(this)),
      m_delegate(new MenuBarTodayDelegate(this))
{
    setObjectName(u"menuBarTodayList"_s);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    DorvikTaskScroller::configure(*this);
    setItemDescriber([this](int row) { return describeRow(row); });
}

int MenuBarTodayList::contentHeight() const
{
    int height = 0;
    const QStyleOptionViewItem option;
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += m_delegate->sizeHint(option, m_model->index(row, 0)).height();
    return height;
}

void MenuBarTodayList::updateHeight()
{
    setFixedHeight(std::min(contentHeight(), maximumHeight));
    updateGeometry();
}

QSize MenuBarTodayList::sizeHint() const
{
    return {QListView::sizeHint().width(), std::min(contentHeight(), maximumHeight)};
}

std::shared_ptr<TaskRecord> MenuBarTodayList::openTaskMarkAt(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return nullptr;
    const MenuBarTodayModel::Row &row = m_model->row(index.row());
    if (row.kind != MenuBarTodayModel::Kind::task || row.task->status() == u"completed")
        return nullptr;
    return MenuBarTodayDelegate::markRect(visualRect(index)).contains(position) ? row.task
                                                                                : nullptr;
}

void MenuBarTodayList::mousePressEvent(QMouseEvent *event)
{
    m_pressedTask =
        event->button() == Qt::LeftButton ? openTaskMarkAt(event->position().toPoint()) : nullptr;
    event->accept();
}

// A click completes the task whose mark was both pressed and released, as a
// button would.
void MenuBarTodayList::mouseReleaseEvent(QMouseEvent *event)
{
    const std::shared_ptr<TaskRecord> pressed = std::exchange(m_pressedTask, nullptr);
    if (pressed && event->button() == Qt::LeftButton &&
        openTaskMarkAt(event->position().toPoint()) == pressed)
        Q_EMIT completionRequested(pressed);
    event->accept();
}

bool MenuBarTodayList::isOverCompletionMark(const QPoint &position) const
{
    return QGuiApplication::mouseButtons() == Qt::NoButton && openTaskMarkAt(position) != nullptr;
}

AccessibleListItem MenuBarTodayList::describeRow(int index)
{
    const MenuBarTodayModel::Row &row = m_model->row(index);
    AccessibleListItem item;
    item.rect =
        visualRect(m_model->index(index, 0)).adjusted(0, 0, 0, -MenuBarTodayDelegate::rowSpacing);
    item.name = m_model->data(m_model->index(index, 0)).toString();
    if (row.kind == MenuBarTodayModel::Kind::header ||
        row.kind == MenuBarTodayModel::Kind::emptyText) {
        item.isFocusable = false;
        item.role = row.kind == MenuBarTodayModel::Kind::header ? QAccessible::Heading
                                                                : QAccessible::StaticText;
        return item;
    }
    if (item.name.isEmpty())
        item.name = DisplayTitle::untitled;
    item.actions.append(
        {AccessibleListItem::press(), u"Dorvikを開く"_s, [this] { Q_EMIT appRequested(); }});
    if (row.kind == MenuBarTodayModel::Kind::event) {
        item.key = u"event:"_s + row.event->remoteKey();
        item.description = MenuBarTodayDelegate::timeText(*row.event);
        return item;
    }
    const std::shared_ptr<TaskRecord> task = row.task;
    const bool completed = task->status() == u"completed";
    item.key = u"task:"_s + task->remoteID();
    item.description = completionHelp;
    item.isCheckable = true;
    item.isChecked = completed;
    const auto complete = [this, task] { Q_EMIT completionRequested(task); };
    if (!completed)
        item.actions.append({AccessibleListItem::toggle(), completionHelp, complete});
    AccessibleListItem::Part mark;
    // Only an open task's mark acts here.
    mark.name = CompletionMarkName::of(task->title(), false);
    mark.role = QAccessible::CheckBox;
    mark.rect = MenuBarTodayDelegate::markRect(visualRect(m_model->index(index, 0)));
    mark.isEnabled = !completed;
    mark.isCompletionMark = true;
    mark.isChecked = completed;
    mark.click = complete;
    item.parts = {mark};
    return item;
}

bool MenuBarTodayList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (openTaskMarkAt(help->pos()))
            QToolTip::showText(help->globalPos(), completionHelp, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return PaintedItemList::viewportEvent(event);
}
