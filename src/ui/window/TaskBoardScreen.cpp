#include "TaskBoardScreen.h"

#include "DeletedListChoicePresenter.h"
#include "TaskActions.h"
#include "TaskEditorPresenter.h"
#include "TaskOrderActions.h"
#include "WindowQueries.h"
#include "WindowState.h"

#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/tasks/TaskBoardInputs.h"
#include "ui/tasks/TaskBoardView.h"

#include <QLayout>
#include <QShortcut>
#include <QVBoxLayout>

TaskBoardScreen::TaskBoardScreen(const Services &services, QWidget &slot)
    : m_s(services), m_slot(slot)
{
    if (!m_slot.layout()) {
        auto *layout = new QVBoxLayout(&m_slot);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The slot shows only with the tasks section, so the key is the board's
    // there and the calendar's global search elsewhere.
    m_searchShortcut = new QShortcut(QKeySequence::Find, &m_slot);
    QObject::connect(m_searchShortcut, &QShortcut::activated, &m_slot, [this] {
        if (m_board)
            m_board->focusSearch();
    });
}

TaskBoardScreen::~TaskBoardScreen()
{
    delete m_searchShortcut;
    delete m_board;
}

void TaskBoardScreen::update(bool shown)
{
    if (!shown) {
        if (m_board) {
            m_board->hide();
            // Later: one of its own actions may have led here.
            m_board->deleteLater();
            m_board = nullptr;
        }
        return;
    }
    if (!m_board) {
        m_board = new TaskBoardView(m_s.context, m_s.settings, m_s.clock, &m_slot);
        m_board->setInputsSource([this] { return inputs(); });
        m_slot.layout()->addWidget(m_board);
    }
    m_board->inputsChanged();
}

TaskBoardInputs TaskBoardScreen::inputs() const
{
    TaskBoardInputs in;
    in.accountID = m_s.signIn.state().email();
    const QSet<QString> visibleLists = m_s.queries.visibleTaskListIDs();
    const QSet<QString> hidden = m_s.queries.hiddenTaskIDsInForce(m_s.state.locallyHiddenTaskIDs());
    for (const auto &task : m_s.queries.liveTasks()) {
        if (visibleLists.contains(task->taskListID()) && !hidden.contains(task->remoteID()))
            in.tasks.append(task);
    }
    for (const auto &list : m_s.queries.taskLists()) {
        if (list->isVisible())
            in.listNames.insert(list->remoteID(), list->title());
    }
    in.mutationError = m_s.taskMutations.errorMessage();
    if (m_s.deletedListChoice.waitingTask()) {
        // The kept task takes the keys where the user will look for it;
        // after a discard they go back to the tasks. Both while the dialog
        // still shows, so that the window, active again, names where they
        // are and never the banner's button they were on.
        in.chooseListForStoppedCreate = [choice = &m_s.deletedListChoice, board = m_board] {
            choice->present(
                [board](const TaskRecord &task) {
                    if (!board)
                        return;
                    board->focusTask(task);
                    board->settleNow();
                },
                [board] {
                    if (board)
                        board->settleNow();
                });
        };
    }
    in.isCompactWindow = m_s.isCompactWindow();
    in.themeAccent = DorvikThemeAccent::fromSettings(m_s.settings);
    TaskActions *tasks = &m_s.taskActions;
    TaskEditorPresenter *editor = &m_s.taskEditor;
    if (const auto stopped = m_s.queries.taskOfStopMessage())
        in.openStoppedTask = [editor, stopped] { editor->openTaskEditor(stopped); };
    in.toggle = [tasks](const auto &task) { tasks->toggleTaskCompletion(task); };
    in.deleteTask = [tasks](const auto &task) { tasks->deleteTask(task); };
    in.edit = [editor](const auto &task) { editor->openTaskEditor(task); };
    in.create = [editor] { editor->openNewTaskCapture(); };
    in.addSubtask = [editor](const auto &task) { editor->openSubtaskCapture(task); };
    in.manageLists = [editor] { editor->openTaskListManager(); };
    in.reorder = [order = &m_s.taskOrderActions](const auto &task,
                                                 const std::optional<QString> &previous) {
        order->reorderTask(task, previous);
    };
    return in;
}
