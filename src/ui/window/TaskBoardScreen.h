#pragma once

#include <QPointer>

#include <functional>

class Clock;
class DeletedListChoicePresenter;
class GoogleSignInService;
class ModelContext;
class QShortcut;
class QWidget;
class Settings;
class TaskActions;
class TaskBoardView;
class TaskEditorPresenter;
class TaskMutationController;
class TaskOrderActions;
class WindowQueries;
class WindowState;
struct TaskBoardInputs;

// Puts the task board in the window's tasks slot while the tasks section is
// shown, and tells it on each refresh that the window's tasks, lists and
// actions may have changed; the board takes them once per turn.
// The board is made anew each time the section opens, so that its search,
// list choice and order start afresh, and goes when the section closes.
class TaskBoardScreen
{
public:
    struct Services
    {
        const GoogleSignInService &signIn;
        const WindowQueries &queries;
        const WindowState &state;
        TaskMutationController &taskMutations;
        ModelContext &context;
        Settings &settings;
        Clock &clock;
        TaskActions &taskActions;
        TaskOrderActions &taskOrderActions;
        TaskEditorPresenter &taskEditor;
        DeletedListChoicePresenter &deletedListChoice;
        std::function<bool()> isCompactWindow;
    };

    TaskBoardScreen(const Services &services, QWidget &slot);
    ~TaskBoardScreen();

    void update(bool shown);
    TaskBoardView *board() const { return m_board; }

private:
    TaskBoardInputs inputs() const;

    Services m_s;
    QWidget &m_slot;
    QPointer<TaskBoardView> m_board;
    QShortcut *m_searchShortcut = nullptr;
};
