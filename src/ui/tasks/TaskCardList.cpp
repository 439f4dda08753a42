#include "ui/tasks/TaskCardList.h"

#include "model/DisplayTitle.h"
#include "ui/base/CompletionMarkName.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/SpokenValue.h"
#include "ui/tasks/TaskCardDelegate.h"
#include "ui/tasks/TaskCardListView.h"
#include "ui/tasks/TaskCardModel.h"

#include "model/TaskRecord.h"
#include "ui/tasks/TaskRowKey.h"
#include <QLabel>

#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel *emptyStateLabel(const QString &name, const QString &text, const QFont &font,
                        QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

TaskCardList::TaskCardList(const QString &listName, const EmptyState &empty, QWidget *parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_list(new TaskCardListView(this)),
      m_model(new TaskCardModel(this)), m_delegate(new TaskCardDelegate(this))
{
    m_list->setObjectName(listName);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    DorvikTaskScroller::configure(*m_list);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setDefaultDropAction(Qt::CopyAction);
    // Drops belong to the tray or the column around the list.
    m_list->setAcceptDrops(false);
    m_list->viewport()->setAcceptDrops(false);
    m_list->setMouseTracking(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->setAutoFillBackground(false);
    QPalette transparent = m_list->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(transparent);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_list->indexAt(pos);
        if (index.isValid() && m_contextMenu)
            m_contextMenu(m_model->task(index.row()), m_list->viewport()->mapToGlobal(pos));
    });
    m_list->setItemDescriber([this](int row) { return describeCard(row); });
    m_empty = buildEmptyState(empty);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    m_stack->setCurrentWidget(m_empty);
}

QWidget *TaskCardList::buildEmptyState(const EmptyState &empty)
{
    auto *state = new QWidget(this);
    state->setObjectName(m_list->objectName() + QStringLiteral("Empty"));
    auto *column = new QVBoxLayout(state);
    column->setContentsMargins(0, 28, 0, 28);
    column->setSpacing(7);
    auto *icon = new QLabel(state);
    icon->setAlignment(Qt::AlignCenter);
    DorvikTheme::setSymbol(*icon, empty.symbol, 19);
    column->addWidget(icon);
    QFont titleFont = DorvikTheme::font(DorvikTheme::TextStyle::callout);
    titleFont.setWeight(QFont::Medium);
    column->addWidget(
        emptyStateLabel(QStringLiteral("emptyStateTitle"), empty.title, titleFont, state));
    QLabel *message = emptyStateLabel(QStringLiteral("emptyStateMessage"), empty.message,
                                      DorvikTheme::font(DorvikTheme::TextStyle::caption), state);
    DorvikTheme::makeSecondary(*message);
    column->addWidget(message);
    column->addStretch();
    return state;
}

void TaskCardList::setTasks(const QList<TaskPointer> &tasks, const QString &accountID)
{
    m_model->setTasks(tasks, accountID);
    m_stack->setCurrentWidget(tasks.isEmpty() ? m_empty : static_cast<QWidget *>(m_list));
}

void TaskCardList::setListName(const QString &name)
{
    SpokenValue::name(*m_list, name);
}

void TaskCardList::setCompact(bool compact)
{
    if (m_delegate->isCompact() == compact)
        return;
    m_delegate->setCompact(compact);
    // Uniform sizes are measured once; a new height needs a new layout.
    m_list->reset();
    m_list->doItemsLayout();
}

void TaskCardList::setToggle(std::function<void(const TaskPointer &)> toggle)
{
    m_toggle = toggle;
    m_delegate->setToggle(std::move(toggle));
}

void TaskCardList::setCardActions(
    std::function<QList<AccessibleListItem::Action>(const TaskPointer &)> actions)
{
    m_cardActions = std::move(actions);
}

AccessibleListItem TaskCardList::describeCard(int row) const
{
    const TaskPointer task = m_model->task(row);
    const QRect rect = m_list->visualRect(m_model->index(row));
    const bool completed = task->status() == TaskRecord::statusCompleted;
    AccessibleListItem item;
    item.key = TaskRowKey::of(*task);
    item.rect = rect;
    item.name = m_model->data(m_model->index(row)).toString();
    QStringList lines;
    if (task->parentTaskID())
        lines.append(u"サブタスク"_s);
    if (task->dueDateKey())
        lines.append(*task->dueDateKey());
    item.description = lines.join(u"、"_s);
    item.isCheckable = true;
    item.isChecked = completed;
    const auto toggle = [toggle = m_toggle, task] {
        if (toggle)
            toggle(task);
    };
    if (m_cardActions)
        item.actions = m_cardActions(task);
    item.actions.insert(
        std::min(qsizetype(1), item.actions.size()),
        {AccessibleListItem::toggle(), TaskCardDelegate::completionLabel(*task), toggle});
    item.actions.append({AccessibleListItem::showMenu(), {}, [this, task] {
                             const int shown = int(m_model->tasks().indexOf(task));
                             if (shown >= 0 && m_contextMenu)
                                 m_contextMenu(
                                     task, m_list->viewport()->mapToGlobal(
                                               m_list->visualRect(m_model->index(shown)).center()));
                         }});
    AccessibleListItem::Part mark;
    // The task is named: the card's only button says what it acts on.
    mark.name = CompletionMarkName::of(task->title(), completed);
    mark.role = QAccessible::CheckBox;
    // The mark itself: the wider area that takes a click would ring the title.
    mark.rect = m_delegate->completionRect(rect).adjusted(2, 2, -2, -2);
    mark.isCompletionMark = true;
    mark.isChecked = completed;
    mark.click = toggle;
    item.parts = {mark};
    // → from the mark steps onto the task itself, as in the other views:
    // Space there opens it.
    if (const AccessibleListItem::Action *open = item.action(AccessibleListItem::press())) {
        AccessibleListItem::Part body;
        body.name = DisplayTitle::of(task->title()) + u"を編集"_s;
        body.description = item.description;
        body.rect = rect.adjusted(1, 1, -1, -1);
        body.click = open->run;
        item.parts.append(body);
    }
    return item;
}

void TaskCardList::setContextMenu(std::function<void(const TaskPointer &, const QPoint &)> menu)
{
    m_contextMenu = std::move(menu);
}
