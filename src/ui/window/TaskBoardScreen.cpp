#include "TaskBoardScreen.h"

#include "ContentView.h"
#include "DeletedListChoicePresenter.h"
#include "TaskActions.h"
#include "TaskEditorPresenter.h"
#include "TaskOrderActions.h"

#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskMutationController.h"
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
    ContentView &window = m_s.window;
    TaskBoardInputs in;
    in.accountID = window.signInState().email();
    const QSet<QString> visibleLists = window.queries().visibleTaskListIDs();
    const QSet<QString> hidden = window.hiddenTaskIDsInForce();
    for (const auto &task : window.queries().liveTasks()) {
        if (visibleLists.contains(task->taskListID()) && !hidden.contains(task->remoteID()))
            in.tasks.append(task);
    }
    for (const auto &list : window.queries().taskLists()) {
        if (list->isVisible())
            in.listNames.insert(list->remoteID(), list->title());
    }
    in.mutationError = m_s.taskMutations.errorMessage();
    if (window.deletedListChoice().waitingTask()) {
        // The kept task takes the keys where the user will look for it.
        in.chooseListForStoppedCreate = [view = &window, board = m_board] {
            view->deletedListChoice().present([board](const TaskRecord &task) {
                if (board)
                    board->focusTask(task);
            });
        };
    }
    in.isCompactWindow = window.isCompactWindow();
    in.themeAccent = window.themeAccent();
    ContentView *view = &window;
    in.toggle = [view](const auto &task) { view->taskActions().toggleTaskCompletion(task); };
    in.deleteTask = [view](const auto &task) { view->taskActions().deleteTask(task); };
    in.edit = [view](const auto &task) { view->taskEditor().openTaskEditor(task); };
    in.create = [view] { view->taskEditor().openNewTaskCapture(); };
    in.addSubtask = [view](const auto &task) { view->taskEditor().openSubtaskCapture(task); };
    in.manageLists = [view] { view->taskEditor().openTaskListManager(); };
    in.reorder = [view](const auto &task, const std::optional<QString> &previous) {
        view->taskOrderActions().reorderTask(task, previous);
    };
    return in;
}
