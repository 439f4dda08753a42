#pragma once

#include "CalendarEditFixture.h"

#include "fakegoogle/FakeTaskStore.h"
#include "model/PendingTaskKind.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/SettingsKeys.h"
#include "ui/tasks/TaskBoardView.h"
#include "ui/tasks/TaskListPanel.h"
#include "ui/tasks/TaskRowDelegate.h"
#include "ui/tasks/TaskRowModel.h"

#include <QListView>
#include <QTest>

// A signed-in window on the tasks section, with one list "個人" cached and on
// FakeGoogle, and helpers to add tasks there and to press a row's buttons.
struct TaskBoardFixture : CalendarEditFixture
{
    static inline const QString listID = QStringLiteral("list-1");

    TaskBoardView *board = nullptr;

    void openBoard(const QString &viewMode = QStringLiteral("list"))
    {
        signInWithTheList(viewMode);
        showTasks();
        settle();
    }

    // Signed in on the calendar, the board not made yet.
    void signInWithTheList(const QString &viewMode)
    {
        settings->setValue(SettingsKeys::taskBoardViewMode, viewMode);
        fake->tasks(accountA).insertList(QStringLiteral("個人"), listID);
        context->insert(std::make_shared<TaskListRecord>(listID, QStringLiteral("個人"), true,
                                                         std::nullopt, std::nullopt));
        context->save();
        signedInWindow();
    }

    void showTasks()
    {
        view->setSelectedSection(AppSection::tasks);
        board = view->taskBoard();
    }

    // Cached as a finished sync leaves it, and on FakeGoogle after its siblings.
    std::shared_ptr<TaskRecord> addTask(const QString &id, const QString &title,
                                        const std::optional<QString> &parent = {},
                                        bool onGoogle = true)
    {
        if (onGoogle) {
            fake->tasks(accountA).seedTask(
                listID,
                {{QStringLiteral("id"), id},
                 {QStringLiteral("title"), title},
                 {QStringLiteral("status"), QStringLiteral("needsAction")}},
                parent.value_or(QString()));
        }
        auto task = std::make_shared<TaskRecord>(
            id, listID, title, std::nullopt, TaskRecord::statusNeedsAction, std::nullopt,
            QStringLiteral("2025-03-01T00:00:00.000Z"), false, std::nullopt, std::nullopt);
        task->setParentTaskID(parent);
        task->setRemotePosition(QStringLiteral("%1").arg(++m_position, 20, 10, QLatin1Char('0')));
        task->setOrganizationMetadataSynced(true);
        context->insert(task);
        context->save();
        return task;
    }

    // Lets the board redraw, as it does once per turn of the event loop.
    void settle() { QCoreApplication::processEvents(); }

    TaskListPanel &panel() const { return *board->listPanel(); }
    TaskRowModel &rows() const { return *panel().rowModel(); }
    QStringList shownTitles() const
    {
        QStringList titles;
        for (const TaskRow &row : rows().rows())
            titles.append(row.task->title());
        return titles;
    }
    const TaskRow *rowOf(const TaskRecord &task) const
    {
        const int index = rows().rowOf(task);
        return index < 0 ? nullptr : &rows().row(index);
    }
    QRect buttonRect(const TaskRecord &task, TaskRowDelegate::Button button) const
    {
        const int index = rows().rowOf(task);
        if (index < 0)
            return {};
        QListView *list = panel().rowsView();
        list->scrollTo(rows().index(index));
        return panel().rowDelegate()->buttonRect(list->visualRect(rows().index(index)),
                                                 rows().row(index), rows().isManualOrder(), button);
    }
    void click(const TaskRecord &task, TaskRowDelegate::Button button)
    {
        const QRect rect = buttonRect(task, button);
        QVERIFY(!rect.isEmpty());
        QTest::mouseClick(panel().rowsView()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    int rowsOfKind(const QString &kind) const
    {
        int count = 0;
        for (const auto &row : context->fetch<PendingTaskMutation>())
            count += row->kind() == kind;
        return count;
    }
    QStringList googleOrder() const
    {
        QStringList titles;
        for (const FakeTask &task : fake->tasks(accountA).tasks(listID))
            titles.append(task.title.value_or(QString()));
        return titles;
    }

private:
    int m_position = 0;
};
