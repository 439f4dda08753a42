// Measures the task board over 10,000 open tasks in 20 lists of 500 (due
// days over a year, one in ten a subtask) in the real main window, offscreen
// at 1280 × 800, with the queue idle. Prints "name: value unit" lines;
// repeated figures are medians. The board opens in the matrix with every
// list; typing and completing run in list mode.

#include "BenchSupport.h"
#include "WindowFixture.h"

#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/SettingsKeys.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/tasks/TaskBoardView.h"
#include "ui/tasks/TaskListPanel.h"
#include "ui/tasks/TaskRowDelegate.h"
#include "ui/tasks/TaskRowModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>

namespace {

constexpr int listCount = 20;
constexpr int tasksPerList = 500;
constexpr int keystrokes = 10;
constexpr int completions = 10;
const QSize windowSize(1280, 800);

void seed(ModelContext &context)
{
    const QDate firstDay(2025, 1, 1);
    for (int l = 0; l < listCount; ++l) {
        const QString listID = QStringLiteral("list-%1").arg(l);
        context.insert(std::make_shared<TaskListRecord>(listID, QStringLiteral("リスト%1").arg(l),
                                                        true, std::nullopt, std::nullopt));
        QString parent;
        for (int i = 0; i < tasksPerList; ++i) {
            const int n = l * tasksPerList + i;
            auto task = std::make_shared<TaskRecord>(
                QStringLiteral("task-%1").arg(n), listID, QStringLiteral("タスク %1").arg(n),
                std::nullopt, TaskRecord::statusNeedsAction,
                firstDay.addDays(n % 365).toString(Qt::ISODate),
                QStringLiteral("2025-01-01T00:00:00.000Z"), false, std::nullopt, std::nullopt);
            task->setRemotePosition(QStringLiteral("%1").arg(i, 20, 10, QLatin1Char('0')));
            task->setOrganizationMetadataSynced(true);
            if (i % 10 == 9)
                task->setParentTaskID(parent);
            else
                parent = task->remoteID();
            context.insert(task);
        }
    }
    context.save();
}

void settle(TaskBoardView &board)
{
    // The board refreshes a turn after a change, and the matrix it hands new
    // inputs a turn after that.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    board.repaint();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DorvikTheme::installApplicationLook();

    WindowFixture fixture;
    fixture.session->setApplicationActive(false);
    fixture.settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    fixture.settings->setValue(SettingsKeys::taskBoardViewMode, QStringLiteral("matrix"));
    seed(*fixture.context);
    fixture.restore(WindowFixture::accountA);
    check(fixture.waitForState(GoogleSignInService::State::Case::signedIn), "no sign-in");
    ContentView &view = fixture.show();
    view.resize(windowSize);
    QCoreApplication::processEvents();

    const double open = millisecondsOf([&] {
        view.setSelectedSection(AppSection::tasks);
        TaskBoardView *board = view.taskBoard();
        check(board, "no board");
        settle(*board);
    });
    // The window lets go of the calendar screen it no longer shows with
    // deleteLater(); the application's event loop deletes it at once, but
    // this benchmark never returns to one, and the screen would go on
    // re-deriving itself on every change below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    check(!view.findChild<WeekCalendarView *>(), "the calendar screen is still there");
    TaskBoardView &board = *view.taskBoard();
    check(board.isMatrixMode(), "not the matrix");
    const auto *tray = view.findChild<QListView *>(QStringLiteral("unassignedCards"));
    check(tray && tray->model()->rowCount() == listCount * tasksPerList, "cards missing");
    print("board_open_ms", open, "ms");

    fixture.settings->setValue(SettingsKeys::taskBoardViewMode, QStringLiteral("list"));
    settle(board);
    check(board.listPanel()->rowModel()->rowCount() == listCount * tasksPerList, "rows missing");

    auto *search = view.findChild<QLineEdit *>(QStringLiteral("taskSearchField"));
    check(search, "no search field");
    QList<double> typing;
    for (int k = 0; k < 2 * keystrokes; ++k) {
        typing.append(millisecondsOf([&] {
            if (k < keystrokes)
                QTest::keyClick(search, char('1' + k % 9));
            else
                QTest::keyClick(search, Qt::Key_Backspace);
            settle(board);
        }));
    }
    print("filter_keystroke_ms", median(typing), "ms");

    TaskListPanel &panel = *board.listPanel();
    QListView *rows = panel.rowsView();
    QList<double> completing;
    for (int c = 0; c < completions; ++c) {
        const QModelIndex index = panel.rowModel()->index(c * 2);
        const TaskRow &row = panel.rowModel()->row(index.row());
        const auto task = row.task;
        const QRect rect = panel.rowDelegate()->buttonRect(rows->visualRect(index), row, false,
                                                           TaskRowDelegate::Button::complete);
        completing.append(millisecondsOf([&] {
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rect.center());
            settle(board);
        }));
        check(task->status() == TaskRecord::statusCompleted, "not completed");
    }
    print("complete_visible_ms", median(completing), "ms");
    return 0;
}
