#pragma once

#include "model/CalendarSeriesDraft.h"
#include "model/EventCreationTimeZones.h"
#include "model/EventEditedFields.h"
#include "platform/ApiRoot.h"
#include "platform/HttpTransport.h"
#include "platform/UrlBuilder.h"
#include "sync/calendar/CalendarEventSnapshot.h"
#include "sync/calendar/RemoteCalendar.h"
#include "sync/calendar/RemoteCalendarEvent.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class CalendarSyncError;
struct CalendarTimeZoneChange;
class Clock;

// The only client of the Google Calendar API v3. It keeps no cache, no account
// and no token: every operation takes the access token from its caller and
// either returns Google's decoded answer or throws. Nothing is retried.
//
// Errors: CalendarSyncError for an answer outside 200 to 299 (`http` with the
// status from the listings, `api` with the status and Google's message from
// the single-event requests), for an address that cannot be built and for a
// listing that repeats a page token; the guards raise the model's creation and
// recurrence errors, CalendarEventMoveError and InstanceRestoreOutcome.
// HttpTransportError and JsonDecodeError pass through unchanged, except in the
// move, where any transport failure makes the outcome unknown.
//
// Operations take their arguments by value: they are coroutines and outlive
// the caller's expressions. The transport and the clock must outlive them.
class CalendarSyncEngine
{
public:
    using EventSnapshot = CalendarEventSnapshot;

    CalendarSyncEngine(HttpTransport &transport, const Clock &clock,
                       ApiRoot root = ApiRoot::googleCalendar());

    // --- Listings ---------------------------------------------------------------------

    // The whole calendar list, in Google's order.
    QCoro::Task<QList<RemoteCalendar>> fetchCalendars(QString accessToken);
    // Event colour ID to its background colour; colours without one are left out.
    QCoro::Task<QMap<QString, QString>> fetchEventColors(QString accessToken);
    // The calendar's events by sync token (incremental), or all of them when
    // `fullReload` is set or no token is stored. An expired token (410) on an
    // incremental fetch is followed by exactly one full reload.
    QCoro::Task<EventSnapshot> syncEvents(QString calendarID, std::optional<QString> syncToken,
                                          bool fullReload, QString accessToken);
    // One listing of the calendar's expanded events, deleted ones included,
    // from `syncToken` when given; `resetCache` is copied into the snapshot.
    QCoro::Task<EventSnapshot> fetchEventPages(QString calendarID, std::optional<QString> syncToken,
                                               QString accessToken, bool resetCache);
    // Every page of a listing at `encodedPath` (identifiers already encoded),
    // with `query` and then "pageToken". `Page` has a static decode(QByteArray)
    // and an optional `nextPageToken`.
    template<typename Page>
    QCoro::Task<QList<Page>> fetchAllPages(QString encodedPath, UrlBuilder::QueryItems query,
                                           QString accessToken);

    // --- Single events ------------------------------------------------------------------

    // Creates an event from the editor's values. A draft makes it a series under
    // `seriesCreationID`; `creationTimeZones` name the zones of a timed event.
    // Every argument is checked before anything is sent.
    QCoro::Task<RemoteCalendarEvent>
    createEvent(QString calendarID, QString title, QDateTime start, QDateTime end, bool isAllDay,
                QString accessToken, std::optional<QString> notes = std::nullopt,
                std::optional<QString> location = std::nullopt,
                std::optional<QString> eventColorID = std::nullopt,
                std::optional<QString> remindersJSON = std::nullopt,
                std::optional<CalendarSeriesDraft> seriesDraft = std::nullopt,
                std::optional<QString> seriesCreationID = std::nullopt,
                std::optional<QString> accessSettingsJSON = std::nullopt,
                std::optional<QString> creationTimeZoneID = std::nullopt,
                std::optional<EventCreationTimeZones> creationTimeZones = std::nullopt);
    // Creates a local event (a series with a draft, else a single event)
    // under an ID derived from its local ID and marked as ours, so that
    // repeating the call after an unknown outcome finds the first copy instead
    // of making a second one. At most two reads and one create. The zones
    // apply to a single timed event only; a series takes the draft's zone.
    QCoro::Task<RemoteCalendarEvent> createLocalEvent(
        QString calendarID, QString localEventID, std::optional<CalendarSeriesDraft> seriesDraft,
        QString title, QDateTime start, QDateTime end, bool isAllDay, QString accessToken,
        std::optional<QString> notes = std::nullopt, std::optional<QString> location = std::nullopt,
        std::optional<QString> eventColorID = std::nullopt,
        std::optional<QString> remindersJSON = std::nullopt,
        std::optional<QString> accessSettingsJSON = std::nullopt,
        std::optional<QString> creationTimeZoneID = std::nullopt,
        std::optional<EventCreationTimeZones> creationTimeZones = std::nullopt);
    // Sends the content of a queued edit or restore as one PATCH of the
    // `fields` named, each only as the row carries it; no other field of
    // the event is written. An
    // occurrence is written only as Google confirms it, with its etag; a
    // restore only of a cancelled occurrence of an intact series (one already
    // confirmed returns without a request); visibility and free/busy only on a
    // plain event the account organizes alone on a calendar it may write.
    // Raises EventAccessError, CalendarRecurrenceError, EventOptionsError,
    // CalendarSyncError (`api` for any answer outside 200 to 299). Gives the
    // event as Google's answer holds it; none when nothing was sent or the
    // answer holds no readable event.
    QCoro::Task<std::optional<RemoteCalendarEvent>>
    patchEvent(QString calendarID, QString eventID, QString title, QDateTime start, QDateTime end,
               bool isAllDay, std::optional<QString> notes, std::optional<QString> location,
               std::optional<QString> eventColorID, std::optional<QString> remindersJSON,
               std::optional<QString> recurringEventID, bool restoring,
               std::optional<QString> accessSettingsJSON, EventEditedFields fields,
               QString accessToken);
    // Deletes an event; with `seriesID`, only the occurrence of that series
    // that Google still shows as read, by its entity tag. Gone counts as done.
    QCoro::Task<> deleteEvent(QString calendarID, QString eventID, QString accessToken,
                              std::optional<QString> seriesID = std::nullopt);
    // The entity tag to send with the delete or restore of one occurrence;
    // none for an event outside any series.
    QCoro::Task<std::optional<QString>> checkEventStatus(QString calendarID, QString eventID,
                                                         std::optional<QString> seriesID,
                                                         bool restoring, QString accessToken);
    QCoro::Task<RemoteCalendarEvent> fetchEvent(QString calendarID, QString eventID,
                                                QString accessToken);
    QCoro::Task<QList<RemoteCalendarEvent>> findEventsByICalUID(QString calendarID, QString iCalUID,
                                                                QString accessToken);
    // A change of the zones Google keeps for a plain timed event goes in two
    // steps, so that the caller knows whether its write may have left: only
    // a failure of the second can leave the outcome unknown.
    //
    // The first reads, and writes nothing: Google's copy of the event once
    // everything the write rests on holds (the payload valid, the calendar
    // writable, `isSameAccount` still true after the read, the event as
    // recorded). A copy that already shows the requested zones is returned
    // as it is: it proves the change and there is nothing to write. Raises
    // CalendarTimeZoneChangeError (`changed`) and passes the reads' errors on.
    QCoro::Task<RemoteCalendarEvent> readTimeZoneChangeTarget(QString calendarID,
                                                              CalendarTimeZoneChange change,
                                                              QString accessToken,
                                                              std::function<bool()> isSameAccount);
    // The second writes the zones without moving the event, conditional on
    // `etag` (the copy just read), and returns Google's answer as proof.
    // Raises CalendarTimeZoneChangeError (`changed` for an answer no longer
    // as recorded, `uncertain` for one without the zones), CalendarSyncError
    // (`api` for any answer outside 200 to 299) and passes the rest on.
    QCoro::Task<RemoteCalendarEvent> writeTimeZoneChange(QString calendarID,
                                                         CalendarTimeZoneChange change,
                                                         QString etag, QString accessToken);
    // Moves a plain event that the account organizes, conditional on its etag.
    QCoro::Task<RemoteCalendarEvent> moveEvent(QString sourceCalendarID,
                                               QString destinationCalendarID,
                                               RemoteCalendarEvent event, QString accessToken);

    // --- Pure checks ----------------------------------------------------------------------

    // The `api` error for a failed single-event answer: Google's error message,
    // else the body as UTF-8 text, else "詳細を取得できませんでした。".
    static CalendarSyncError httpErrorMessage(int status, const QByteArray &body);
    // Returns `event` when it is this application's creation under `creationID`
    // (cancelled, or carrying the matching private marker); raises
    // CalendarSeriesCreationError (conflict) otherwise.
    static RemoteCalendarEvent matchesSeriesCreateID(const RemoteCalendarEvent &event,
                                                     const QString &creationID);
    // Raises CalendarEventMoveError (unsupported) unless `event` is a confirmed,
    // default, unlocked single event organized by the account, without guests
    // or recurrence, with an etag, and the two calendars are distinct.
    static void validateMovableEvent(const RemoteCalendarEvent &event,
                                     const QString &sourceCalendarID,
                                     const QString &destinationCalendarID);
    // "summary", "start" and "end" of an update: all-day as day keys, timed as
    // UTC texts, the other form set to null so that a PATCH clears it; no zone.
    static QJsonObject eventTimesJSON(const QString &title, const QDateTime &start,
                                      const QDateTime &end, bool isAllDay);
    // The content members of an update: of eventTimesJSON, "description",
    // "location", "colorId" and "reminders" only those of the `fields`
    // named, each when the value is given.
    static QJsonObject
    updateBody(const QString &title, const QDateTime &start, const QDateTime &end, bool isAllDay,
               const std::optional<QString> &notes, const std::optional<QString> &location,
               const std::optional<QString> &eventColorID,
               const std::optional<QString> &remindersJSON, const EventEditedFields &fields);
    // "ca" and the 32 lower-case hexadecimal digits of the UUID in a local ID;
    // raises CalendarSeriesCreationError (invalid) for any other local ID.
    static QString creationID(const QString &localEventID);

private:
    // The series requests share this client's one request frame; nobody else
    // sends a raw request.
    friend class CalendarSeriesEngine;

    // One request below the API root with the bearer token; `body`, when given,
    // goes out as these very bytes. Raises CalendarSyncError (invalidURL) and
    // passes the transport's errors on.
    QCoro::Task<HttpResponse> send(QByteArray method, QString encodedPath,
                                   UrlBuilder::QueryItems query, std::optional<QByteArray> body,
                                   QString accessToken, HttpHeaders headers = {});

    QCoro::Task<HttpResponse> request(QByteArray method, QString encodedPath,
                                      UrlBuilder::QueryItems query, std::optional<QJsonObject> body,
                                      QString accessToken, HttpHeaders headers = {});
    QCoro::Task<RemoteCalendarEvent> postEvent(QString calendarID, QJsonObject body,
                                               QString accessToken);
    QCoro::Task<> sendDelete(QString calendarID, QString eventID, std::optional<QString> ifMatch,
                             QString accessToken);
    QCoro::Task<std::optional<QString>> accessChangeEtag(QString calendarID, QString eventID,
                                                         QString accessToken);
    QCoro::Task<HttpResponse> sendMove(QString sourceCalendarID, QString destinationCalendarID,
                                       QString eventID, QString etag, QString accessToken);

    HttpTransport &m_transport;
    const Clock &m_clock;
    ApiRoot m_root;
};
