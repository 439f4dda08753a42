/*
 * Gives event editor tests a temporary SQLite cache, helpers that insert and save records in it,
 * and builders for the editor's starting state. The add helpers save at once and return the shared
 * record, so a test can go on using it. The state builders are static and see only their
 * arguments: a calendar added to the cache reaches the editor state only if the test also passes
 * it in the list.
 */
#pragma once

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "ui/events/EventEditorState.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <ctime>
#include <memory>

// The event editor's tests: a cache in a real SQLite file, records made
// the way sync stores them, and the system zone pinned per case.
struct EventEditorFixture
{
    // Must stay above context, whose initializer asks for this folder's path; in reverse, the
    // context is destroyed before the folder is deleted.
    std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
    std::unique_ptr<ModelContext> context =
        ModelContext::openFile(folder->filePath(QStringLiteral("cache.sqlite")));

    // The zone holds for the whole process and is not put back, so a test that depends on it
    // should set it itself.
    static void setSystemZone(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        // Makes the C library read TZ again; changing the variable alone may leave the old zone in
        // use.
        tzset();
    }

    // The zone is explicit, so the result does not depend on setSystemZone: 09:00 in Asia/Tokyo is
    // 00:00 UTC whatever the system zone.
    static QDateTime at(const QDate &day, const QTime &time, const QByteArray &zone)
    {
        return QDateTime(day, time, QTimeZone(zone));
    }

    std::shared_ptr<CalendarRecord> addCalendar(const QString &id, const QString &title,
                                                const QString &role = QStringLiteral("owner"),
                                                const std::optional<QString> &color = {})
    {
        auto calendar = std::make_shared<CalendarRecord>(id, title, color, false, true, role, false,
                                                         true, std::nullopt, std::nullopt);
        context->insert(calendar);
        context->save();
        return calendar;
    }

    // The record key joins calendar and event id, so "e1" in "cal" becomes "cal|e1" and the same
    // id can be used in two calendars. The day keys stay empty, as the event is not all-day.
    std::shared_ptr<CalendarEventRecord> addTimed(const QString &id, const QString &title,
                                                  const QDateTime &start, const QDateTime &end,
                                                  const QString &calendarID = QStringLiteral("cal"))
    {
        auto event = std::make_shared<CalendarEventRecord>(
            calendarID + u'|' + id, calendarID, id, title, start, end, std::nullopt, std::nullopt,
            false, false, std::nullopt, std::nullopt, std::nullopt);
        // The flags are set before the insert and save, so the stored row carries them as well.
        synced(*event);
        context->insert(event);
        context->save();
        return event;
    }

    // The reverse of addTimed: day keys are given and the times stay empty. Each key is optional,
    // so a test can make an event that lacks one.
    std::shared_ptr<CalendarEventRecord>
    addAllDay(const QString &id, const QString &title, const std::optional<QString> &startKey,
              const std::optional<QString> &endKey,
              const QString &calendarID = QStringLiteral("cal"))
    {
        auto event = std::make_shared<CalendarEventRecord>(
            calendarID + u'|' + id, calendarID, id, title, std::nullopt, std::nullopt, startKey,
            endKey, true, false, std::nullopt, std::nullopt, std::nullopt);
        synced(*event);
        context->insert(event);
        context->save();
        return event;
    }

    // Takes the calendar id and remote key from the event, so the pending row matches it; the
    // event id is still the caller's choice.
    std::shared_ptr<PendingCalendarMutation>
    addPending(const QString &kind, const CalendarEventRecord &event, const QString &eventID)
    {
        return addPending(kind, event.calendarID(), event.remoteKey(), eventID);
    }

    std::shared_ptr<PendingCalendarMutation> addPending(const QString &kind,
                                                        const QString &calendarID,
                                                        const QString &remoteKey,
                                                        const QString &eventID)
    {
        // A fixed moment keeps the rows repeatable: they run from 09:00 to 10:00 UTC, 3600 seconds
        // later.
        const QDateTime now(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
        auto row = std::make_shared<PendingCalendarMutation>(
            kind, calendarID, remoteKey, eventID, QStringLiteral("row"), now, now.addSecs(3600),
            false, std::nullopt, now);
        context->insert(row);
        context->save();
        return row;
    }

    // The event must not be null, since its calendar id is read here to preselect the calendar.
    static EventEditorState editing(const std::shared_ptr<CalendarEventRecord> &event,
                                    const QList<std::shared_ptr<CalendarRecord>> &calendars = {},
                                    const EventEditorEnvironment &environment = {})
    {
        return EventEditorState::initial(calendars, event->calendarID(), event, std::nullopt,
                                         QString(), std::nullopt, std::nullopt, std::nullopt, false,
                                         {}, {}, {}, environment);
    }

    // A null event makes this a new one. The preselected "cal" is also the default calendar id of
    // addTimed and addAllDay.
    static EventEditorState creating(const EventEditorEnvironment &environment,
                                     const std::optional<QDateTime> &initialStart = {},
                                     const QList<std::shared_ptr<CalendarRecord>> &calendars = {},
                                     EventEditorState::SaveSeries saveSeries = {})
    {
        return EventEditorState::initial(calendars, QStringLiteral("cal"), nullptr, initialStart,
                                         QString(), std::nullopt, std::nullopt, std::nullopt, false,
                                         {}, std::move(saveSeries), {}, environment);
    }

private:
    static void synced(CalendarEventRecord &event)
    {
        event.setDetailsSynced(true);
        event.setOptionsSynced(true);
        event.setRecurrenceSynced(true);
    }
};
