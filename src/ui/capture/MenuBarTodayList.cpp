#include "ui/capture/MenuBarTodayList.h"

#include "model/TaskRecord.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/capture/MenuBarTodayDelegate.h"
#include "ui/capture/MenuBarTodayModel.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

MenuBarTodayList::MenuBarTodayList(QWidget *parent)
    : QListView(parent), m_model(new MenuBarTodayModel(this)),
      m_delegate(new MenuBarTodayDelegate(this)), m_markCursor(*viewport())
{
    setObjectName(u"menuBarTodayList"_s);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    DorvikTaskScroller::configure(*this);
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

void MenuBarTodayList::mouseMoveEvent(QMouseEvent *event)
{
    m_markCursor.follow(event->buttons() == Qt::NoButton &&
                        openTaskMarkAt(event->position().toPoint()) != nullptr);
    QListView::mouseMoveEvent(event);
}

bool MenuBarTodayList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        m_markCursor.release();
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (openTaskMarkAt(help->pos()))
            QToolTip::showText(help->globalPos(), completionHelp, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QListView::viewportEvent(event);
}
