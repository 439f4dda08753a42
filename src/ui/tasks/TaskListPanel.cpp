/*
 * Shows one list of tasks as a tree of painted rows and passes the user's wishes on through
 * callbacks and a signal, without changing a task itself. setContents() is the way in: it sets the
 * header and hints, works out which moves are possible and fills the model. Clicks on painted
 * buttons, and the buttons and actions offered to assistive technology, meet in handleButton(), so
 * that both do the same. The moves worked out by the last setContents() are used again when one is
 * asked for, so rows and moves must be replaced together.
 */
#include "TaskListPanel.h"

#include "TaskRowModel.h"
#include "TaskRowsView.h"
#include "model/DisplayTitle.h"

#include "model/TaskHierarchyRow.h"
#include "model/TaskRecord.h"
#include "ui/base/CompletionMarkName.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/MenuPlacement.h"
#include "ui/tasks/TaskRowKey.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int panelRadius = 16;
constexpr int headerIconSize = 16;
constexpr int emptyPadding = 26;

// All the conditions must hold: the task has no parent, is not assigned, is not completed, has its
// organization metadata synced, and its identifier does not start with the local prefix. The
// result is stored in the row, where painting and describeRow() find it.
bool showsAddSubtask(const TaskRecord &task)
{
    return !task.parentTaskID() && !task.isAssigned() &&
           task.status() != TaskRecord::statusCompleted && task.organizationMetadataSynced() &&
           !task.remoteID().startsWith(TaskSiblingMoves::localPrefix);
}

// What a reader hears for a button: which task it acts on, which the
// painted row shows by place alone.
QString spokenName(TaskRowDelegate::Button button, const TaskRow &row)
{
    const TaskRecord &task = *row.task;
    const QString title = DisplayTitle::of(task.title());
    switch (button) {
    case TaskRowDelegate::Button::complete:
        return CompletionMarkName::of(title, task.status() == TaskRecord::statusCompleted);
    case TaskRowDelegate::Button::edit:
        return title + QStringLiteral("を編集");
    // The add and move buttons use the delegate's own label, which needs no title added here.
    default:
        return TaskRowDelegate::buttonLabel(button, row);
    }
}

} // namespace

TaskListPanel::TaskListPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("taskListPanel"));
    setMaximumWidth(maximumWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(makeHeader());

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("taskListHint"));
    m_hint->setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    m_hint->setWordWrap(true);
    DorvikTheme::makeSecondary(*m_hint);
    column->addWidget(m_hint);

    m_empty = new QLabel(emptyText, this);
    m_empty->setObjectName(QStringLiteral("taskListEmpty"));
    m_empty->setContentsMargins(0, emptyPadding, 0, emptyPadding);
    DorvikTheme::makeSecondary(*m_empty);
    column->addWidget(m_empty);

    m_model = new TaskRowModel(this);
    m_delegate = new TaskRowDelegate(this);
    m_rows = new TaskRowsView(this);
    m_rows->setObjectName(QStringLiteral("taskRows"));
    m_rows->setAccessibleName(QStringLiteral("タスク一覧"));
    m_rows->setModel(m_model);
    m_rows->setItemDelegate(m_delegate);
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    m_rows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DorvikTaskScroller::configure(*m_rows);
    // With this policy Qt sends a signal for the mouse and the menu key alike, and
    // showContextMenu() answers it.
    m_rows->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view and its viewport leave their background unpainted, so the rounded panel drawn in
    // paintEvent() shows behind the rows.
    m_rows->viewport()->setAutoFillBackground(false);
    m_rows->setAttribute(Qt::WA_TranslucentBackground);
    m_rows->setMouseTracking(true);
    // The rows take the height that is left; header and hint keep what they need.
    column->addWidget(m_rows, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    connect(m_delegate, &TaskRowDelegate::buttonClicked, this, &TaskListPanel::handleButton);
    connect(m_rows, &QWidget::customContextMenuRequested, this, &TaskListPanel::showContextMenu);
    // The view asks for a description by row number when it needs one, so the text is made from
    // the rows in the model at that moment.
    m_rows->setItemDescriber([this](int row) { return describeRow(row); });
}

QWidget *TaskListPanel::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(header);
    DorvikTheme::setSymbol(*icon, QStringLiteral("checklist"), headerIconSize);
    row->addWidget(icon);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("taskListTitle"));
    // Titles are the user's text; as plain text, a title holding tags is shown as typed and not as
    // formatting.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(DorvikTheme::font(DorvikTheme::TextStyle::headline));
    row->addWidget(m_title, 1);
    m_sortPicker = new QComboBox(header);
    m_sortPicker->setObjectName(QStringLiteral("taskListSort"));
    m_sortPicker->setAccessibleName(QStringLiteral("並び順"));
    m_sortPicker->setFixedWidth(sortPickerWidth);
    // setContents() selects these entries by position, date first at 0 and manual second at 1,
    // while the signal sends the stored key. A new entry must respect both.
    m_sortPicker->addItem(QStringLiteral("日付順"), dateSort);
    m_sortPicker->addItem(QStringLiteral("手動順"), manualSort);
    row->addWidget(m_sortPicker);
    m_count = new QLabel(header);
    m_count->setObjectName(QStringLiteral("taskListCount"));
    QFont countFont = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    countFont.setWeight(QFont::DemiBold);
    m_count->setFont(countFont);
    // Room for four digits: the 完了済み switch changes the count, and the
    // picker beside it stayed under the pointer only while the digits did.
    m_count->setMinimumWidth(QFontMetrics(countFont).horizontalAdvance(QStringLiteral("0000")));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DorvikTheme::makeSecondary(*m_count);
    row->addWidget(m_count);
    // The activated signal comes from the user's choice alone. Setting the index in setContents()
    // does not trigger it, so a refresh cannot send a sort request back.
    connect(m_sortPicker, &QComboBox::activated, this, [this](int index) {
        Q_EMIT listSortRequested(m_sortPicker->itemData(index).toString());
    });
    return header;
}

QListView *TaskListPanel::rowsView() const
{
    return m_rows;
}

void TaskListPanel::setContents(const Contents &contents)
{
    m_title->setText(contents.title);
    // Any value other than the manual key is shown as date order.
    const bool manual = contents.listSort == manualSort;
    m_sortPicker->setCurrentIndex(manual ? 1 : 0);
    m_count->setText(QString::number(contents.tasks.size()));
    m_hint->setVisible(manual);
    m_hint->setText(contents.reorderEnabled ? enabledHint : disabledHint);
    m_empty->setVisible(contents.tasks.isEmpty());
    m_rows->setVisible(!contents.tasks.isEmpty());

    // The moves are computed before the rows, because each row stores whether it can go up or
    // down. The same object later answers move().
    m_moves = TaskSiblingMoves(contents.tasks, contents.reorderEnabled);
    QList<TaskRow> rows;
    const QList<TaskHierarchyRow> tree = TaskHierarchyRow::rows(contents.tasks);
    rows.reserve(tree.size());
    int contentHeight = 0;
    for (const TaskHierarchyRow &entry : tree) {
        const TaskRecord &task = *entry.task;
        rows.append(
            {entry.task, entry.depth, m_moves.canMove(task, TaskSiblingMoves::Direction::up),
             m_moves.canMove(task, TaskSiblingMoves::Direction::down), showsAddSubtask(task)});
        // Rows can differ in height, so the total is added up row by row with the delegate's own
        // measure.
        contentHeight += m_delegate->rowHeight(rows.last());
    }
    m_rows->setContentHeight(contentHeight);
    // The list keeps its place across a refresh: a completion or a move
    // should not throw the user back to the top.
    const int scroll = m_rows->verticalScrollBar() ? m_rows->verticalScrollBar()->value() : 0;
    m_model->setRows(std::move(rows), manual);
    // The position was read before the rows were replaced and is put back here. The scroll bar
    // limits it to its range, so an old position beyond the end of a shorter list does no harm.
    m_rows->verticalScrollBar()->setValue(scroll);
}

void TaskListPanel::handleButton(const std::shared_ptr<TaskRecord> &task,
                                 TaskRowDelegate::Button button)
{
    // An action that was not set is skipped, so the panel also works with only some of them
    // connected.
    const auto call = [&task](const TaskBoardInputs::TaskAction &action) {
        if (action)
            action(task);
    };
    switch (button) {
    case TaskRowDelegate::Button::complete:
        call(m_actions.toggle);
        break;
    case TaskRowDelegate::Button::edit:
        call(m_actions.edit);
        break;
    case TaskRowDelegate::Button::addSubtask:
        call(m_actions.addSubtask);
        break;
    case TaskRowDelegate::Button::moveUp:
        move(task, TaskSiblingMoves::Direction::up);
        break;
    case TaskRowDelegate::Button::moveDown:
        move(task, TaskSiblingMoves::Direction::down);
        break;
    }
}

void TaskListPanel::move(const std::shared_ptr<TaskRecord> &task,
                         TaskSiblingMoves::Direction direction)
{
    // The wish is checked once more against the latest contents, since the button may have been
    // described or painted before they changed. Without a result no reorder is requested;
    // otherwise the owner learns which sibling the task comes to stand after.
    const auto previous = m_moves.previousSiblingAfterMove(*task, direction);
    if (!previous || !m_actions.reorder)
        return;
    m_actions.reorder(task, *previous);
}

QMenu *TaskListPanel::makeContextMenu(const QModelIndex &index, QWidget *parent)
{
    // A click below the last row gives an invalid index, and then there is no menu.
    if (!index.isValid())
        return nullptr;
    // The task is held by shared ownership, so the action still has its task if the rows are
    // replaced while the menu is open.
    const std::shared_ptr<TaskRecord> task = m_model->row(index.row()).task;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("taskRowMenu"));
    QAction *remove = menu->addAction(deleteText);
    remove->setObjectName(QStringLiteral("taskRowDelete"));
    // An assigned task keeps the entry but greyed out. describeRow() leaves the action out
    // altogether in that case.
    remove->setEnabled(!task->isAssigned());
    connect(remove, &QAction::triggered, this, [this, task] {
        if (m_actions.deleteTask)
            m_actions.deleteTask(task);
    });
    return menu;
}

void TaskListPanel::showContextMenu(const QPoint &position)
{
    QMenu *menu = makeContextMenu(m_rows->indexAt(position), this);
    if (!menu)
        return;
    // The menu is made for one showing and has to be deleted when it closes, or each opening would
    // leave one behind in the panel.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // For a scrolling view the position is given relative to the viewport, so that is the widget
    // it is converted from.
    MenuPlacement::popupAt(*menu, m_rows->viewport()->mapToGlobal(position));
}

AccessibleListItem::Part TaskListPanel::describeButton(const TaskRow &row, const QRect &rowRect,
                                                       TaskRowDelegate::Button button)
{
    AccessibleListItem::Part part;
    part.name = spokenName(button, row);
    // The button's number serves as its key within the row. It stays the same when other buttons
    // come or go, which a position in the list would not.
    part.key = QString::number(int(button));
    if (button == TaskRowDelegate::Button::addSubtask)
        part.description = TaskRowDelegate::addSubtaskHelp;
    // The rectangle comes from the delegate with the same order mode as the model, so it matches
    // the place where the button is painted.
    part.rect = m_delegate->buttonRect(rowRect, row, m_model->isManualOrder(), button);
    part.isEnabled = m_delegate->isEnabled(row, button);
    part.isCompletionMark = button == TaskRowDelegate::Button::complete;
    part.isChecked = row.task->status() == TaskRecord::statusCompleted;
    // The completion button is presented as a check box, with its state set just above.
    if (part.isCompletionMark)
        part.role = QAccessible::CheckBox;
    // The handler keeps the task and not the row, which is a reference into the model and would be
    // stale after the next refresh.
    part.click = [this, task = row.task, button] { handleButton(task, button); };
    return part;
}

// Describes one painted row for assistive technology, which cannot see into the painting: its name
// and state, its buttons as parts, and actions that work without aiming at a button.
AccessibleListItem TaskListPanel::describeRow(int index)
{
    const TaskRow &row = m_model->row(index);
    const QRect rect = m_rows->visualRect(m_model->index(index, 0));
    const TaskRecord &task = *row.task;
    AccessibleListItem item;
    item.key = TaskRowKey::of(task);
    item.rect = TaskRowDelegate::cardRect(rect, row);
    item.name = DisplayTitle::of(task.title());
    QStringList lines;
    // A task with a parent can still stand at depth 0, when the tree did not place it under one.
    // It is then announced as an orphan and not as a plain subtask.
    if (task.parentTaskID())
        lines.append(row.depth > 0 ? TaskRowDelegate::subtaskText
                                   : TaskRowDelegate::orphanSubtaskText);
    lines.append(task.dueDateKey().value_or(TaskRowDelegate::noDueText));
    item.description = lines.join(QStringLiteral("、"));
    item.isCheckable = true;
    item.isChecked = task.status() == TaskRecord::statusCompleted;

    using Button = TaskRowDelegate::Button;
    // Completion must stay first, since the toggle action below takes its name from the first
    // part. In manual order with a subtask button the list reads complete, up, down, add, edit.
    QList<Button> buttons = {Button::complete};
    if (m_model->isManualOrder())
        buttons << Button::moveUp << Button::moveDown;
    if (row.showsAddSubtask)
        buttons << Button::addSubtask;
    buttons << Button::edit;
    for (const Button button : buttons)
        item.parts.append(describeButton(row, rect, button));

    const auto click = [this, task = row.task](Button button) {
        return [this, task, button] { handleButton(task, button); };
    };
    // Pressing the row as a whole opens the editor, and toggling it changes the completion.
    item.actions.append({AccessibleListItem::press(), {}, click(Button::edit)});
    item.actions.append(
        {AccessibleListItem::toggle(), item.parts.first().name, click(Button::complete)});
    const std::array<std::pair<Button, QString>, 4> named = {{
        {Button::moveUp, QStringLiteral("上へ")},
        {Button::moveDown, QStringLiteral("下へ")},
        {Button::addSubtask, TaskRowDelegate::addSubtaskHelp},
        {Button::edit, TaskRowDelegate::editText},
    }};
    for (const auto &[button, name] : named) {
        // Parts include disabled buttons, marked as such, but a named action is offered only when
        // it can be carried out. The first row among its siblings thus has an up part but no up
        // action.
        if (buttons.contains(button) && m_delegate->isEnabled(row, button))
            item.actions.append({name, {}, click(button)});
    }
    if (!task.isAssigned()) {
        item.actions.append({deleteText, {}, [this, task = row.task] {
                                 if (m_actions.deleteTask)
                                     m_actions.deleteTask(task);
                             }});
    }
    item.actions.append({AccessibleListItem::showMenu(), {}, [this, task = row.task] {
                             // The row number is looked up when the action runs, because the list
                             // may have changed since it was described. A negative result means
                             // the task is no longer shown, and nothing opens.
                             const int shown = m_model->rowOf(*task);
                             if (shown >= 0)
                                 showContextMenu(
                                     m_rows->visualRect(m_model->index(shown, 0)).center());
                         }});
    return item;
}

void TaskListPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The number of lines a hint wraps to depends on the width, so the room is measured anew at
    // each change of size.
    reserveHintRoom();
}

// Either hint takes the room of the longer one: a search or the 完了済み
// switch turns one into the other, and the rows under the pointer stayed
// only while both took as many lines.
void TaskListPanel::reserveHintRoom()
{
    // The hint has the panel's width less the padding on both sides, and at least 1 px while the
    // panel is still very narrow. The height is left practically unlimited, so the text is
    // measured whole.
    const QRect room(0, 0, std::max(1, width() - 2 * padding), QWIDGETSIZE_MAX);
    const QFontMetrics metrics(m_hint->font());
    int tallest = 0;
    for (const QString &text : {enabledHint, disabledHint})
        tallest = std::max(tallest, metrics.boundingRect(room, Qt::TextWordWrap, text).height());
    // If one hint needs 16 px and the other 32, both get 32.
    m_hint->setMinimumHeight(tallest);
}

void TaskListPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1 px outline on whole pixels, so it stays sharp and is not
    // cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), panelRadius, panelRadius);
    painter.fillPath(path, DorvikPalette::panelBackground(palette()));
    // The outline is the text colour at low opacity, so it follows light and dark palettes. It is
    // drawn after the fill, which would otherwise cover its inner half.
    QColor outline = palette().color(QPalette::Text);
    outline.setAlphaF(0.06f);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(path);
}
