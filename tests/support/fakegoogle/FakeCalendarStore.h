#pragma once

#include "fakegoogle/FakeCalendar.h"
#include "fakegoogle/FakeEventFilter.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

class FakeStamper;

// The Google Calendar data of one account, kept the way Google keeps it:
// - every write gives the event a new quoted etag and a new `updated`, and
//   counts one change of its calendar, which sync tokens remember;
// - deleted events stay, cancelled; an edited or deleted occurrence of a
//   series becomes an exception with its own etag;
// - series expand from their recurrence lines (FakeRecurrence); occurrence
//   IDs are the series ID, "_" and the original start in UTC
//   ("yyyyMMddTHHmmssZ"), or its day ("yyyyMMdd") for an all-day series;
// - an event ID a calendar ever held cannot be taken again (409).
// Operations take and give events in Google's JSON form and refuse what
// Google refuses by throwing FakeGoogleError. Tests use the same operations
// to change data "as another client"; they do not check access roles, which
// the API routes do.
class FakeCalendarStore
{
public:
    // How far an endless series is expanded past the latest of the clock,
    // the listing's timeMin and the series' start, when no timeMax bounds it.
    // A series that ends by COUNT or UNTIL is always expanded in full.
    static constexpr int horizonDays = 730;

    FakeCalendarStore(FakeStamper &stamper, const QString &email, const QString &timeZone);

    // --- Calendars ------------------------------------------------------------------
    QList<const FakeCalendar *> calendars() const;
    // "primary" names the primary calendar.
    const FakeCalendar &calendar(const QString &calendarId) const;
    // Adds a calendar to the list; `calendar.id` must be new.
    const FakeCalendar &addCalendar(const FakeCalendar &calendar);
    // Every sync token issued so far for the calendar (all calendars when
    // empty) answers 410 from now on.
    void expireSyncTokens(const QString &calendarId = {});

    // --- Events ---------------------------------------------------------------------
    QJsonObject event(const QString &calendarId, const QString &eventId) const;
    QJsonObject insertEvent(const QString &calendarId, const QJsonObject &body);
    // `ifMatch` empty: unconditional; else the event's current etag or "*" (412 otherwise).
    QJsonObject patchEvent(const QString &calendarId, const QString &eventId,
                           const QJsonObject &patch, const QString &ifMatch = {});
    void deleteEvent(const QString &calendarId, const QString &eventId,
                     const QString &ifMatch = {});
    QJsonObject moveEvent(const QString &calendarId, const QString &eventId,
                          const QString &destinationId, const QString &ifMatch = {});

    // The items of an event listing, ordered by start.
    QList<QJsonObject> listEvents(const QString &calendarId, const FakeEventFilter &filter) const;
    // The occurrences of a series, ordered by start; cancelled ones only with `showDeleted`.
    QList<QJsonObject> instances(const QString &calendarId, const QString &eventId,
                                 const FakeEventFilter &filter) const;

    // Sync tokens: a new one stands for the calendar as it is now.
    QString syncToken(const QString &calendarId) const;
    // The change count a token stands for; 410 for an expired, foreign or garbled token.
    quint64 readSyncToken(const QString &calendarId, const QString &token) const;

private:
    struct Occurrence
    {
        QString id;
        FakeEventTime originalStart;
        const FakeEventException *exception = nullptr;
    };

    FakeCalendar &writableCalendar(const QString &calendarId);
    QString newEventId();
    void stamp(FakeCalendar &calendar, FakeEvent &event);
    void stamp(FakeCalendar &calendar, FakeEventException &exception);

    QDateTime expansionEnd(const FakeCalendar &calendar, const FakeEvent &series,
                           const FakeEventFilter &filter = {}) const;
    QList<Occurrence> occurrences(const FakeCalendar &calendar, const FakeEvent &series,
                                  const QDateTime &until) const;
    std::optional<Occurrence> findOccurrence(const FakeCalendar &calendar, const QString &eventId,
                                             const FakeEvent **series) const;
    void dropLostOccurrences(FakeCalendar &calendar, FakeEvent &series,
                             const QList<Occurrence> &before);

    QJsonObject render(const FakeCalendar &calendar, const FakeEvent &event) const;
    QJsonObject renderOccurrence(const FakeCalendar &calendar, const FakeEvent &series,
                                 const Occurrence &occurrence) const;
    QJsonObject occurrenceResource(const FakeCalendar &calendar, const FakeEvent &series,
                                   const FakeEventTime &originalStart) const;

    QJsonObject patchOccurrence(FakeCalendar &calendar, FakeEvent &series,
                                const Occurrence &occurrence, const QJsonObject &patch,
                                const QString &ifMatch);

    FakeStamper &m_stamper;
    // Sets this server's sync tokens apart from those of an earlier run, which
    // a client may still hold.
    const QString m_serverID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString m_email;
    std::vector<std::unique_ptr<FakeCalendar>> m_calendars;
};
