#pragma once

#include <QPointer>

class Clock;
class ContentView;
class ModelContext;
class Settings;
class TaskBoardView;
class TaskMutationController;
class QShortcut;
class QWidget;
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
        ContentView &window;
        TaskMutationController &taskMutations;
        ModelContext &context;
        Settings &settings;
        Clock &clock;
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
