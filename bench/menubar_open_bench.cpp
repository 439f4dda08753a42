// Opens the tray window over a large store, offscreen: 50,000 events in 3
// calendars over two years, 10,000 tasks and 200 items today, signed in with
// FakeGoogle in process and the queues idle. Prints "name: value unit" lines;
// the figure is the median of 20 openings, each from show() until a
// synchronous repaint returned.

#include "BenchSupport.h"
#include "SignedInFakeGoogle.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/capture/DorvikMenuBarView.h"
#include "ui/capture/MenuBarTodayList.h"
#include "ui/capture/MenuBarTodayModel.h"
#include "ui/window/base/DorvikTheme.h"

#include <QApplication>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int eventCount = 50'000;
constexpr int taskCount = 10'000;
// With about 68 of the spread events starting on any day, today has 200 items.
constexpr int todayEvents = 32;
constexpr int todayTasks = 100;

void fillStore(ModelContext &context, const QDateTime &now)
{
    const QStringList calendars{u"cal-a"_s, u"cal-b"_s, u"cal-c"_s};
    for (const QString &id : calendars)
        context.insert(std::make_shared<CalendarRecord>(id, id, u"#1685FF"_s, false, true,
                                                        u"owner"_s, id == u"cal-a", true,
                                                        std::nullopt, std::nullopt));
    const QDateTime first = now.addDays(-365);
    for (int i = 0; i < eventCount; ++i) {
        const bool today = i < todayEvents;
        const QDateTime start = today ? now.addSecs(60 * (i % 600))
                                      : first.addSecs(qint64(i) * (2 * 365 * 86400LL / eventCount));
        const QString calendar = calendars[i % 3];
        const QString id = u"e%1"_s.arg(i);
        context.insert(std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendar, id), calendar, id, u"予定 %1"_s.arg(i),
            start, start.addSecs(3600), std::nullopt, std::nullopt, false, false, std::nullopt,
            std::nullopt, std::nullopt));
    }
    context.insert(
        std::make_shared<TaskListRecord>(u"list-a"_s, u"個人"_s, true, std::nullopt, std::nullopt));
    const QDate day = now.toLocalTime().date();
    for (int i = 0; i < taskCount; ++i) {
        const QDate due = i < todayTasks ? day : day.addDays(1 + i % 700);
        context.insert(std::make_shared<TaskRecord>(
            u"t%1"_s.arg(i), u"list-a"_s, u"タスク %1"_s.arg(i), std::nullopt,
            TaskRecord::statusNeedsAction, due.toString(Qt::ISODate), std::nullopt, false,
            std::nullopt, std::nullopt));
    }
    context.save();
}

} // namespace

// The tray window's opening with today's lists, in milliseconds (median of 20).
double menubarOpenMilliseconds()
{
    SignedInFakeGoogle f;
    QCoreApplication::processEvents();
    fillStore(*f.context, f.clock->now());
    TaskMutationController tasks(*f.settings, *f.clock, f.root());
    CalendarMutationController events(*f.settings, *f.clock, f.root());
    DorvikMenuBarView view({*f.context, *f.signIn, tasks, events, *f.settings, *f.clock}, {});
    QList<double> times;
    for (int i = 0; i < 20; ++i) {
        times.append(millisecondsOf([&] {
            view.show();
            view.repaint();
        }));
        view.hide();
        QCoreApplication::processEvents();
    }
    // What was measured: the rows of the today area, headers included.
    print("menubar_today_rows", view.todayList()->todayModel().rowCount(), "rows", 0);
    tasks.reset();
    events.stop();
    return median(times);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    DorvikTheme::installApplicationLook();
    print("menubar_open_ms", menubarOpenMilliseconds(), "ms");
    return 0;
}
