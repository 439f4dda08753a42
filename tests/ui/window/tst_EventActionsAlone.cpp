// The event actions work from what they are given, with no window around
// them: a move onto a calendar the user may not write to is refused with the
// alert's reason, and a delete that may not go yet hides nothing and leaves
// the calendar's revision alone.

#include "WindowFixture.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "ui/window/EventActions.h"
#include "ui/window/UndoHistory.h"
#include "ui/window/WindowQueries.h"
#include "ui/window/WindowState.h"
#include "ui/window/WriteErrorAlert.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString calendarID = u"work@example.com"_s;

// The actions and exactly the parts they are given, over the fixture's store
// and controllers.
struct ActionsAlone
{
    explicit ActionsAlone(WindowFixture &fixture)
        : queries(*fixture.context, *fixture.taskMutations), alert(host),
          undo(*fixture.signIn, *fixture.context, *fixture.clock),
          actions({state, queries, alert, undo, *fixture.calendarMutations, *fixture.signIn,
                   *fixture.context, *fixture.clock})
    {}

    QWidget host;
    WindowState state;
    WindowQueries queries;
    WriteErrorAlert alert;
    UndoHistory undo;
    EventActions actions;
};

std::shared_ptr<CalendarEventRecord> addEvent(ModelContext &context,
                                              const std::optional<QString> &accessRole)
{
    if (accessRole)
        context.insert(std::make_shared<CalendarRecord>(calendarID, u"仕事"_s, std::nullopt, false,
                                                        true, *accessRole, false, true,
                                                        std::nullopt, std::nullopt));
    const QDateTime start(QDate(2025, 3, 3), QTime(10, 0), Qt::UTC);
    auto event = std::make_shared<CalendarEventRecord>(
        calendarID + u"|ev1"_s, calendarID, u"ev1"_s, u"朝会"_s, start, start.addSecs(3600),
        std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt);
    // Known to repeat not: a single event, whose details are another matter.
    event->setRecurrenceSynced(true);
    context.insert(event);
    context.save();
    return event;
}

} // namespace

class tst_EventActionsAlone : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readOnlyMoveIsRefused_data();
    void readOnlyMoveIsRefused();
    void unsyncedDeleteHidesNothing();
};

void tst_EventActionsAlone::readOnlyMoveIsRefused_data()
{
    QTest::addColumn<std::optional<QString>>("accessRole");
    QTest::addColumn<std::optional<QString>>("alert");
    const std::optional<QString> refused = EventActions::readOnlyCalendarText;
    QTest::newRow("owner") << std::optional(u"owner"_s) << std::optional<QString>();
    QTest::newRow("writer") << std::optional(u"writer"_s) << std::optional<QString>();
    QTest::newRow("reader") << std::optional(u"reader"_s) << refused;
    QTest::newRow("free/busy reader") << std::optional(u"freeBusyReader"_s) << refused;
    QTest::newRow("calendar not in the cache") << std::optional<QString>() << refused;
}

void tst_EventActionsAlone::readOnlyMoveIsRefused()
{
    QFETCH(std::optional<QString>, accessRole);
    QFETCH(std::optional<QString>, alert);
    WindowFixture fixture;
    const auto event = addEvent(*fixture.context, accessRole);
    ActionsAlone parts(fixture);
    parts.queries.reload();

    parts.actions.refuseReadOnlyMove(*event);
    QCOMPARE(parts.alert.message(), alert);
    QCOMPARE(parts.state.calendarDataRevision(), 0);
}

// Its details never came from Google, so its undo could not make it again.
void tst_EventActionsAlone::unsyncedDeleteHidesNothing()
{
    WindowFixture fixture;
    const auto event = addEvent(*fixture.context, u"owner"_s);
    ActionsAlone parts(fixture);
    parts.queries.reload();

    parts.actions.deleteEvent(event);
    QCOMPARE(parts.alert.message(), std::optional(EventActions::detailsNotSyncedText));
    QVERIFY(parts.state.locallyHiddenEventKeys().isEmpty());
    QCOMPARE(parts.state.calendarDataRevision(), 0);
    QVERIFY(!event->localDeletedAt());
}

QTEST_MAIN(tst_EventActionsAlone)
#include "tst_EventActionsAlone.moc"
