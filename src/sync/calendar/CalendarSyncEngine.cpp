/*
 * Turns calendar work into Google Calendar API calls and their answers into events, calendars and
 * snapshots. Requests pass through request, which serialises the JSON body, and send, which builds
 * the URL, adds the bearer token and hands over to the transport; listings loop over that pair in
 * fetchAllPages. A write that depends on the event's present state reads the event first and sends
 * the etag it saw as If-Match, so that Google refuses the write if the event changed in between.
 * Failures leave as exceptions whose type and status later steps rely on: a 410 restarts a
 * listing, a 404 lets a create go ahead, a 409 makes it look again.
 */
#include "sync/calendar/CalendarSyncEngine.h"

#include "model/CalendarRecurrenceError.h"
#include "model/CalendarSeriesCreationError.h"
#include "model/EventAccessError.h"
#include "model/EventAccessSettings.h"
#include "model/EventOptions.h"
#include "model/EventRequestBody.h"
#include "model/EventTimeZone.h"
#include "model/LocalIdentifier.h"
#include "platform/Clock.h"
#include "platform/GoogleErrorReason.h"
#include "platform/UuidText.h"
#include "sync/calendar/CalendarColorsResponse.h"
#include "sync/calendar/CalendarEventMoveError.h"
#include "sync/calendar/CalendarPage.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/CalendarSeriesException.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/calendar/CalendarTimeZoneChange.h"
#include "sync/calendar/CalendarTimeZoneChangeError.h"
#include "sync/calendar/GoogleAPIErrorEnvelope.h"
#include "sync/calendar/InstanceRestoreOutcome.h"

#include <QJsonDocument>
#include <QSet>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

using QueryItems = UrlBuilder::QueryItems;

const QString calendarListPath = u"/calendar/v3/users/me/calendarList"_s;
const QString colorsPath = u"/calendar/v3/colors"_s;
// Query values are text, hence the string. A calendar of 6000 events needs at least three requests
// of this size, joined by page tokens.
const QString eventPageSize = u"2500"_s;

// Calendar IDs can hold characters such as '#' and '@'. A raw '#' would start the URL's fragment
// and cut the rest of the path off.
QString encoded(const QString &identifier)
{
    return UrlBuilder::percentEncodedPathComponent(identifier);
}

// Takes the raw ID and encodes it here, as eventPath does with the event ID, so callers pass
// identifiers exactly as Google or the cache gave them.
QString eventsPath(const QString &calendarID)
{
    return u"/calendar/v3/calendars/"_s + encoded(calendarID) + u"/events"_s;
}

QString eventPath(const QString &calendarID, const QString &eventID)
{
    return eventsPath(calendarID) + u'/' + encoded(eventID);
}

// Redirects and 304 count as failures here, while an answer without content, such as 204 to a
// delete, counts as success.
bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// With singleEvents Google lists the occurrences of a series instead of the series itself, and
// with showDeleted it also lists cancelled events, which is how deletions become visible. Google
// expects a sync token to be used with the same parameters as the listing that issued it, so first
// loads and later ones share this query.
QueryItems expandedListingQuery()
{
    return {{u"singleEvents"_s, u"true"_s},
            {u"showDeleted"_s, u"true"_s},
            {u"maxResults"_s, eventPageSize}};
}

// Thrown before the create sends anything, so whoever receives it knows that this call added
// nothing to Google.
CalendarSeriesCreationError invalidCreation()
{
    return CalendarSeriesCreationError(CalendarSeriesCreationError::Case::invalid);
}

// Thrown when an event is not the single occurrence the caller takes it for. Reads may have
// happened by then, but no write.
CalendarRecurrenceError invalidScope()
{
    return CalendarRecurrenceError(CalendarRecurrenceError::Case::invalidScope);
}

// Internet date-time in UTC with whole seconds, as Google expects in "dateTime".
QString utcDateTimeText(const QDateTime &instant)
{
    // The quoted 'Z' is plain text and converts nothing, so toUTC has to come first: 09:30:15.250
    // at +09:00 becomes 00:30:15Z, with the fraction dropped.
    return instant.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

// The same with the milliseconds, where a recorded instant must come back exact.
QString utcMillisecondText(const QDateTime &instant)
{
    return instant.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"_s);
}

// Two absent zones are equal; an absent one never equals a present one.
bool zonesAsRecorded(const RemoteCalendarEvent &event, const CalendarTimeZoneChange &change)
{
    return event.start.timeZone == change.previousStartZone &&
           event.end.timeZone == change.previousEndZone;
}

// Sends the recorded instants together with the new zones. The instants end in Z and so fix the
// moment by themselves; the zone changes how the event is shown and leaves the moment alone. There
// is no "date" form, so this body suits timed events.
QJsonObject timeZoneChangeBody(const CalendarTimeZoneChange &change)
{
    return {{u"start"_s, QJsonObject{{u"dateTime"_s, utcMillisecondText(change.start)},
                                     {u"timeZone"_s, change.startZone}}},
            {u"end"_s, QJsonObject{{u"dateTime"_s, utcMillisecondText(change.end)},
                                   {u"timeZone"_s, change.endZone}}}};
}

QString systemTimeZoneID()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

// "summary", "start" and "end" of a create; a timed event names `zoneID`.
QJsonObject baseEventBody(const QString &title, const QDateTime &start, const QDateTime &end,
                          bool isAllDay, const QString &zoneID)
{
    // An all-day event gets a "date" and no zone, whatever zoneID says. A timed one gets a UTC
    // instant, and the zone beside it does not shift that instant.
    const auto time = [&](const QDateTime &instant) {
        if (isAllDay)
            return QJsonObject{{u"date"_s, CalendarRecordOperations::dateKey(instant)}};
        return QJsonObject{{u"dateTime"_s, utcDateTimeText(instant)}, {u"timeZone"_s, zoneID}};
    };
    return {{u"summary"_s, title}, {u"start"_s, time(start)}, {u"end"_s, time(end)}};
}

// Sets or removes the "timeZone" of the body's `key` time object.
void setTimeZone(QJsonObject &body, const QString &key, const std::optional<QString> &zoneID)
{
    QJsonObject time = body.value(key).toObject();
    if (zoneID)
        time.insert(u"timeZone"_s, *zoneID);
    else
        time.remove(u"timeZone"_s);
    // value() above returned a copy, so without this insert the edit would be lost. A missing key
    // starts as an empty object and is added here.
    body.insert(key, time);
}

// The content of a new event without its series fields: times in
// `creationTimeZoneID` (else the system's zone), or in the separate zones of a
// timed event; texts and options in their create form. Raises
// CalendarSeriesCreationError (invalid) for an unknown or invalid zone.
QJsonObject newEventBody(const QString &title, const QDateTime &start, const QDateTime &end,
                         bool isAllDay, const std::optional<QString> &notes,
                         const std::optional<QString> &location,
                         const std::optional<QString> &eventColorID,
                         const std::optional<QString> &remindersJSON,
                         const std::optional<QString> &creationTimeZoneID,
                         const std::optional<EventCreationTimeZones> &creationTimeZones)
{
    // Both zone arguments are checked before any part of the body exists, and also for an all-day
    // event, which then uses neither of them.
    if (creationTimeZoneID && !isKnownTimeZoneID(*creationTimeZoneID))
        throw invalidCreation();
    if (creationTimeZones && !creationTimeZones->isValid())
        throw invalidCreation();
    QJsonObject body =
        baseEventBody(title, start, end, isAllDay, creationTimeZoneID.value_or(systemTimeZoneID()));
    body = addDescriptionAndLocation(notes, location, std::move(body));
    // The last argument asks for the create form of the options; updateBody passes false for the
    // update form.
    body = EventOptions::body(eventColorID, remindersJSON, std::move(body), true);
    // Has to follow baseEventBody, because it replaces the one zone written there to both ends.
    // With Asia/Tokyo for the start and Europe/Paris for the end, each time object ends up with
    // its own zone while the instants stay as they were.
    if (creationTimeZones && !isAllDay) {
        setTimeZone(body, u"start"_s, creationTimeZones->start);
        setTimeZone(body, u"end"_s, creationTimeZones->end);
    }
    return body;
}

// Marks a single event as created under `creationID`, the way a series is.
QJsonObject withCreationID(QJsonObject body, const QString &creationID)
{
    // Choosing the ID ourselves makes Google answer 409 to a second create instead of adding a
    // duplicate. The private property repeats the ID as the marker matchesSeriesCreateID looks
    // for. Inserting it replaces any "extendedProperties" already in the body.
    body.insert(u"id"_s, creationID);
    body.insert(u"extendedProperties"_s,
                QJsonObject{{u"private"_s, QJsonObject{{CalendarSeriesDraft::creationIDPropertyKey,
                                                        creationID}}}});
    return body;
}

// Errors carry Google's own message and answer to isApi, which the callers use to tell 404, 409
// and 410 apart. Listings throw the http kind instead, so a handler written for one does not catch
// the other.
RemoteCalendarEvent decodeEvent(const HttpResponse &response)
{
    if (!isSuccess(response.status))
        throw CalendarSyncEngine::httpErrorMessage(response.status, response.body);
    return RemoteCalendarEvent::decode(response.body);
}

// Takes the pages by value so that their events can be moved out. The order of pages and events is
// kept, and a page without items adds nothing.
QList<RemoteCalendarEvent> itemsOf(QList<CalendarEventsPage> pages)
{
    QList<RemoteCalendarEvent> events;
    for (CalendarEventsPage &page : pages) {
        if (page.items)
            events.append(std::move(*page.items));
    }
    return events;
}

} // namespace

CalendarSyncEngine::CalendarSyncEngine(HttpTransport &transport, const Clock &clock, ApiRoot root)
    : m_transport(transport), m_clock(clock), m_root(std::move(root))
{}

// The parameters are values, not references, because the coroutine outlives the caller's full
// expression once it suspends, and a reference to a temporary would then dangle.
QCoro::Task<HttpResponse> CalendarSyncEngine::request(QByteArray method, QString encodedPath,
                                                      QueryItems query,
                                                      std::optional<QJsonObject> body,
                                                      QString accessToken, HttpHeaders headers)
{
    // An absent body stays absent, whereas an empty object is sent as "{}".
    std::optional<QByteArray> bytes;
    if (body)
        bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    co_return co_await send(std::move(method), std::move(encodedPath), std::move(query),
                            std::move(bytes), std::move(accessToken), std::move(headers));
}

// Returns the answer whatever its status, so judging it is left to the caller. An exception from
// here means that no URL could be built or that the transport gave no answer.
QCoro::Task<HttpResponse> CalendarSyncEngine::send(QByteArray method, QString encodedPath,
                                                   QueryItems query, std::optional<QByteArray> body,
                                                   QString accessToken, HttpHeaders headers)
{
    const std::optional<QUrl> url = UrlBuilder::url(m_root, encodedPath, query);
    if (!url)
        throw CalendarSyncError(CalendarSyncError::Case::invalidURL);
    HttpRequest request;
    request.method = std::move(method);
    request.url = *url;
    request.headers = {{"Authorization", "Bearer " + accessToken.toUtf8()}};
    // Extra headers, such as If-Match, are added after the authorization and replace nothing.
    request.headers.append(headers);
    request.body = std::move(body);
    co_return co_await m_transport.send(std::move(request));
}

// Gives the whole listing or nothing: when the third page fails, the exception discards the first
// two, so no caller mistakes a partial listing for a complete one.
template<typename Page>
QCoro::Task<QList<Page>> CalendarSyncEngine::fetchAllPages(QString encodedPath, QueryItems query,
                                                           QString accessToken)
{
    QList<Page> pages;
    std::optional<QString> pageToken;
    QSet<QString> seenTokens;
    while (true) {
        // Starts from the original query on each round, so a request carries one page token at
        // most and keeps all the other parameters.
        QueryItems pageQuery = query;
        if (pageToken)
            pageQuery.append({u"pageToken"_s, *pageToken});
        const HttpResponse response =
            co_await request("GET", encodedPath, pageQuery, std::nullopt, accessToken);
        // Throws the http kind, with the status and no message. syncEvents depends on it to
        // recognise an expired sync token by isHttp(410).
        if (!isSuccess(response.status))
            throw CalendarSyncError::http(response.status);
        Page page = Page::decode(response.body);
        // Copied before the page is moved into the list, after which its fields may no longer be
        // read.
        const std::optional<QString> next = page.nextPageToken;
        pages.append(std::move(page));
        if (!next)
            co_return pages;
        // A token that comes back ("" included) would go round the same pages forever.
        if (seenTokens.contains(*next))
            throw CalendarSyncError(CalendarSyncError::Case::repeatedPageToken);
        // With answers naming A, B and A again, the third one ends in the exception above, after
        // three requests.
        seenTokens.insert(*next);
        pageToken = next;
    }
}

// The template's body lives in this source file, so other files can link only to the page types
// instantiated here. CalendarSeriesExceptionsPage has no use in this file and depends entirely on
// its line; a further page type used elsewhere needs one too.
template QCoro::Task<QList<CalendarListPage>>
    CalendarSyncEngine::fetchAllPages<CalendarListPage>(QString, QueryItems, QString);
template QCoro::Task<QList<CalendarEventsPage>>
    CalendarSyncEngine::fetchAllPages<CalendarEventsPage>(QString, QueryItems, QString);
template QCoro::Task<QList<CalendarSeriesExceptionsPage>>
    CalendarSyncEngine::fetchAllPages<CalendarSeriesExceptionsPage>(QString, QueryItems, QString);
template QCoro::Task<QList<CalendarColorsResponse>>
    CalendarSyncEngine::fetchAllPages<CalendarColorsResponse>(QString, QueryItems, QString);

// Reads the full list every time, without a sync token. Besides serving callers directly, it gives
// accessChangeEtag and readTimeZoneChangeTarget a fresh view of which calendars can be written.
QCoro::Task<QList<RemoteCalendar>> CalendarSyncEngine::fetchCalendars(QString accessToken)
{
    QList<CalendarListPage> pages =
        co_await fetchAllPages<CalendarListPage>(calendarListPath, {}, std::move(accessToken));
    QList<RemoteCalendar> calendars;
    for (CalendarListPage &page : pages) {
        if (page.items)
            calendars.append(std::move(*page.items));
    }
    co_return calendars;
}

QCoro::Task<QMap<QString, QString>> CalendarSyncEngine::fetchEventColors(QString accessToken)
{
    const QList<CalendarColorsResponse> pages =
        co_await fetchAllPages<CalendarColorsResponse>(colorsPath, {}, std::move(accessToken));
    QMap<QString, QString> colors;
    // Colours come in a single answer, so the first page is all that is read. Missing event
    // colours give an empty map, not an error, and an entry without a definition is left out
    // below.
    if (pages.isEmpty() || !pages.first().event)
        co_return colors;
    const auto &definitions = *pages.first().event;
    for (auto entry = definitions.cbegin(); entry != definitions.cend(); ++entry) {
        if (entry.value())
            colors.insert(entry.key(), *entry.value());
    }
    co_return colors;
}

QCoro::Task<CalendarSyncEngine::EventSnapshot>
CalendarSyncEngine::fetchEventPages(QString calendarID, std::optional<QString> syncToken,
                                    QString accessToken, bool resetCache)
{
    EventSnapshot snapshot;
    snapshot.calendarID = calendarID;
    snapshot.resetCache = resetCache;
    // Taken before the first request, so the snapshot never claims to be newer than its data: an
    // event changed while the pages load counts as changed after fetchedAt.
    snapshot.fetchedAt = m_clock.now();
    QueryItems query = expandedListingQuery();
    // Without a token Google lists the whole calendar; with one it lists what changed since the
    // token was issued.
    if (syncToken)
        query.append({u"syncToken"_s, *syncToken});
    QList<CalendarEventsPage> pages = co_await fetchAllPages<CalendarEventsPage>(
        eventsPath(calendarID), std::move(query), std::move(accessToken));
    // Google puts the next sync token on the last page. It has to be read before itemsOf takes the
    // pages over.
    if (!pages.isEmpty())
        snapshot.nextSyncToken = pages.last().nextSyncToken;
    snapshot.events = itemsOf(std::move(pages));
    co_return snapshot;
}

// Tries an incremental fetch unless a full reload is asked for, and falls back to a full one when
// the token has expired. resetCache in the result tells whether the events replace the cached ones
// or are merged into them as changes.
QCoro::Task<CalendarSyncEngine::EventSnapshot>
CalendarSyncEngine::syncEvents(QString calendarID, std::optional<QString> syncToken,
                               bool fullReload, QString accessToken)
{
    // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
    std::optional<QString> sentToken;
    // A full reload ignores a token passed along with it.
    if (!fullReload)
        sentToken = syncToken;
    try {
        EventSnapshot snapshot =
            co_await fetchEventPages(calendarID, sentToken, accessToken, fullReload);
        co_return snapshot;
    } catch (const CalendarSyncError &error) {
        // A 410 means an expired token only if a token was sent; otherwise the second fetch would
        // repeat the first, so the error goes on. When the test lets it through, control leaves
        // the handler first, because C++ allows no co_await inside a catch block.
        if (!error.isHttp(410) || fullReload || !syncToken)
            throw;
    }
    // Google forgot the token: the whole calendar comes again and replaces the cache.
    EventSnapshot reload = co_await fetchEventPages(calendarID, std::nullopt, accessToken, true);
    co_return reload;
}

// Builds the error and leaves throwing to the caller. Google's message is preferred, together with
// whether the body names a usage limit; a body in another form is shown as text if it is valid
// UTF-8, and replaced by a fixed sentence if not.
CalendarSyncError CalendarSyncEngine::httpErrorMessage(int status, const QByteArray &body)
{
    if (const auto envelope = GoogleAPIErrorEnvelope::decode(body))
        return CalendarSyncError::api(status, envelope->message, namesUsageLimit(body));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result becomes a QString. With auto it would not have run yet,
    // and hasError below would have nothing to report.
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return CalendarSyncError::api(status, u"詳細を取得できませんでした。"_s);
    return CalendarSyncError::api(status, text);
}

// Serves single events as well as series. The order of the tests matters: a cancelled event is
// accepted on its ID alone, before the marker is asked for, and a live event without the marker is
// a conflict.
RemoteCalendarEvent CalendarSyncEngine::matchesSeriesCreateID(const RemoteCalendarEvent &event,
                                                              const QString &creationID)
{
    using Error = CalendarSeriesCreationError;
    if (event.id != creationID)
        throw Error(Error::Case::conflict);
    // A cancelled copy is ours to return: Google keeps its ID taken forever.
    if (event.isCancelled())
        return event;
    if (event.privateValue(CalendarSeriesDraft::creationIDPropertyKey) != creationID)
        throw Error(Error::Case::conflict);
    return event;
}

void CalendarSyncEngine::validateMovableEvent(const RemoteCalendarEvent &event,
                                              const QString &sourceCalendarID,
                                              const QString &destinationCalendarID)
{
    // Absent fields are read in the cautious or the usual sense, depending on the field: an
    // organizer not marked as self blocks the move, while absent locked, attendees and
    // attendeesOmitted do not. The etag must be there because moveEvent sends it as If-Match.
    const bool movable =
        !sourceCalendarID.isEmpty() && !destinationCalendarID.isEmpty() &&
        sourceCalendarID != destinationCalendarID && !event.id.isEmpty() &&
        !LocalIdentifier::isLocal(event.id) &&
        event.status == RemoteCalendarEvent::confirmedStatus && event.eventType == u"default"_s &&
        event.organizer && event.organizer->isSelf.value_or(false) &&
        !event.locked.value_or(false) && !event.attendeesOmitted.value_or(false) &&
        (!event.attendees || event.attendees->isEmpty()) && !event.hasRecurrenceLines() &&
        !event.recurringEventId && event.etag && !event.etag->isEmpty();
    if (!movable)
        throw CalendarEventMoveError(CalendarEventMoveError::Case::unsupported);
}

// The same local ID always gives the same Google ID, so a repeated create finds what an earlier
// attempt made. The UUID 00112233-4455-6677-8899-aabbccddeeff becomes
// ca00112233445566778899aabbccddeeff: 34 characters, all within the digits and the letters a to v
// that Google accepts in event IDs.
QString CalendarSyncEngine::creationID(const QString &localEventID)
{
    if (!LocalIdentifier::isLocal(localEventID))
        throw invalidCreation();
    const std::optional<QUuid> uuid =
        parseUuidText(QStringView(localEventID).mid(LocalIdentifier::prefix.size()));
    if (!uuid)
        throw invalidCreation();
    return u"ca"_s + QString::fromLatin1(uuid->toRfc4122().toHex());
}

// Sends once and never retries. Repeating it is harmless if the body names an ID, since Google
// then answers 409; without an ID each call makes another event.
QCoro::Task<RemoteCalendarEvent> CalendarSyncEngine::postEvent(QString calendarID, QJsonObject body,
                                                               QString accessToken)
{
    const HttpResponse response = co_await request("POST", eventsPath(calendarID), {},
                                                   std::move(body), std::move(accessToken));
    co_return decodeEvent(response);
}

QCoro::Task<RemoteCalendarEvent> CalendarSyncEngine::createEvent(
    QString calendarID, QString title, QDateTime start, QDateTime end, bool isAllDay,
    QString accessToken, std::optional<QString> notes, std::optional<QString> location,
    std::optional<QString> eventColorID, std::optional<QString> remindersJSON,
    std::optional<CalendarSeriesDraft> seriesDraft, std::optional<QString> seriesCreationID,
    std::optional<QString> accessSettingsJSON, std::optional<QString> creationTimeZoneID,
    std::optional<EventCreationTimeZones> creationTimeZones)
{
    // Separate zones for start and end belong to single events here. A series draft and its
    // creation ID, on the other hand, must come together: one without the other is refused below,
    // before anything is sent.
    if (creationTimeZones && seriesDraft)
        throw invalidCreation();
    QJsonObject body = newEventBody(title, start, end, isAllDay, notes, location, eventColorID,
                                    remindersJSON, creationTimeZoneID, creationTimeZones);
    if (seriesDraft) {
        if (!seriesCreationID)
            throw invalidCreation();
        body = seriesDraft->creationBody(std::move(body), *seriesCreationID, start, end, isAllDay);
    } else if (seriesCreationID) {
        throw invalidCreation();
    }
    body = EventAccessSettings::patchFields(accessSettingsJSON, std::move(body));

    RemoteCalendarEvent created =
        co_await postEvent(std::move(calendarID), std::move(body), std::move(accessToken));
    co_return created;
}

// Can be repeated after a lost answer without making a second event: it looks for the planned ID,
// creates the event if that is missing, and looks again if the create collides.
QCoro::Task<RemoteCalendarEvent> CalendarSyncEngine::createLocalEvent(
    QString calendarID, QString localEventID, std::optional<CalendarSeriesDraft> seriesDraft,
    QString title, QDateTime start, QDateTime end, bool isAllDay, QString accessToken,
    std::optional<QString> notes, std::optional<QString> location,
    std::optional<QString> eventColorID, std::optional<QString> remindersJSON,
    std::optional<QString> accessSettingsJSON, std::optional<QString> creationTimeZoneID,
    std::optional<EventCreationTimeZones> creationTimeZones)
{
    const QString planned = creationID(localEventID);
    // The whole body is built, and so checked, before anything reaches Google.
    QJsonObject body;
    if (seriesDraft) {
        // For a series the zone arguments are passed over, not refused, and the base body names
        // the system's zone.
        body = newEventBody(title, start, end, isAllDay, notes, location, eventColorID,
                            remindersJSON, std::nullopt, std::nullopt);
        body = seriesDraft->creationBody(std::move(body), planned, start, end, isAllDay);
    } else {
        body = newEventBody(title, start, end, isAllDay, notes, location, eventColorID,
                            remindersJSON, creationTimeZoneID, creationTimeZones);
        body = withCreationID(std::move(body), planned);
    }
    body = EventAccessSettings::patchFields(accessSettingsJSON, std::move(body));

    // An earlier attempt may have reached Google although its answer never came back. A 404 is the
    // one error that lets the create go ahead; after any other it is unknown whether the event
    // exists.
    try {
        const RemoteCalendarEvent existing = co_await fetchEvent(calendarID, planned, accessToken);
        co_return matchesSeriesCreateID(existing, planned);
    } catch (const CalendarSyncError &error) {
        if (!error.isApi(404))
            throw;
    }

    try {
        const RemoteCalendarEvent created = co_await postEvent(calendarID, body, accessToken);
        co_return matchesSeriesCreateID(created, planned);
    } catch (const CalendarSyncError &error) {
        if (!error.isApi(409))
            throw;
    }
    // Another attempt created it first: it is ours only if it carries our marker.
    const RemoteCalendarEvent existing = co_await fetchEvent(calendarID, planned, accessToken);
    co_return matchesSeriesCreateID(existing, planned);
}

QCoro::Task<> CalendarSyncEngine::sendDelete(QString calendarID, QString eventID,
                                             std::optional<QString> ifMatch, QString accessToken)
{
    HttpHeaders headers;
    if (ifMatch)
        headers.append({QByteArrayLiteral("If-Match"), ifMatch->toUtf8()});
    const HttpResponse response =
        co_await request("DELETE", eventPath(calendarID, eventID), {}, std::nullopt,
                         std::move(accessToken), std::move(headers));
    // An event that is already gone is what the caller wanted, so 404 and 410 succeed and a delete
    // can be repeated. A 412, sent when If-Match no longer fits, is an error.
    if (isSuccess(response.status) || response.status == 404 || response.status == 410)
        co_return;
    throw httpErrorMessage(response.status, response.body);
}

// Without seriesID the event is deleted as it is, with no read and no If-Match. With it, the event
// is first confirmed to be one occurrence of that series.
QCoro::Task<> CalendarSyncEngine::deleteEvent(QString calendarID, QString eventID,
                                              QString accessToken, std::optional<QString> seriesID)
{
    if (!seriesID) {
        co_await sendDelete(calendarID, eventID, std::nullopt, accessToken);
        co_return;
    }
    // An event ID equal to the series ID names the series itself, and deleting that would remove
    // all its occurrences.
    if (seriesID->isEmpty() || *seriesID == eventID)
        throw invalidScope();

    std::optional<RemoteCalendarEvent> occurrence;
    try {
        RemoteCalendarEvent read = co_await fetchEvent(calendarID, eventID, accessToken);
        occurrence = std::move(read);
    } catch (const CalendarSyncError &error) {
        if (!error.isApi(404) && !error.isApi(410))
            throw;
    }
    // Nothing is left to verify, so the delete goes out without an etag; sendDelete takes a 404 or
    // 410 answer as done.
    if (!occurrence || occurrence->isCancelled()) {
        co_await sendDelete(calendarID, eventID, std::nullopt, accessToken);
        co_return;
    }
    // An occurrence without recurringEventId fails here too, since an absent value never equals
    // the seriesID known to be present.
    const bool inScope = occurrence->status == RemoteCalendarEvent::confirmedStatus &&
                         occurrence->recurringEventId == seriesID &&
                         !occurrence->hasRecurrenceLines() && occurrence->originalStartTime &&
                         occurrence->etag && !occurrence->etag->isEmpty();
    if (!inScope)
        throw invalidScope();
    // The etag ties the delete to the state just checked: if the occurrence changed after the
    // read, Google refuses.
    co_await sendDelete(calendarID, eventID, occurrence->etag, accessToken);
}

// Returns the etag that patchEvent sends as If-Match, or none for an event outside a series, which
// is not even read. Restoring makes sense for an occurrence alone, so it is refused without a
// seriesID.
QCoro::Task<std::optional<QString>>
CalendarSyncEngine::checkEventStatus(QString calendarID, QString eventID,
                                     std::optional<QString> seriesID, bool restoring,
                                     QString accessToken)
{
    if (!seriesID) {
        if (restoring)
            throw invalidScope();
        co_return std::nullopt;
    }
    if (seriesID->isEmpty() || *seriesID == eventID)
        throw invalidScope();

    const RemoteCalendarEvent occurrence = co_await fetchEvent(calendarID, eventID, accessToken);
    // A cancelled occurrence fits when it is to be restored; an ordinary edit needs a confirmed
    // one.
    const bool statusFits =
        occurrence.status == RemoteCalendarEvent::confirmedStatus ||
        (restoring && occurrence.status == RemoteCalendarEvent::cancelledStatus);
    if (occurrence.recurringEventId != seriesID || occurrence.hasRecurrenceLines() || !statusFits ||
        !occurrence.originalStartTime || !occurrence.etag || occurrence.etag->isEmpty())
        throw invalidScope();
    if (!restoring)
        co_return occurrence.etag;

    // An occurrence can come back only within a living series, so the series is checked even if
    // the occurrence turns out to be confirmed already. That case is then reported by an
    // exception, which patchEvent turns into a result without an event.
    const RemoteCalendarEvent series = co_await fetchEvent(calendarID, *seriesID, accessToken);
    if (series.status != RemoteCalendarEvent::confirmedStatus || !series.hasRecurrenceLines())
        throw invalidScope();
    if (occurrence.status == RemoteCalendarEvent::confirmedStatus)
        throw InstanceRestoreOutcome(InstanceRestoreOutcome::Case::alreadyConfirmed);
    co_return occurrence.etag;
}

// A patch merges into what Google holds, so the unused form is sent as null to clear it. When an
// all-day event becomes timed, leaving "date" out would keep the old one beside the new
// "dateTime".
QJsonObject CalendarSyncEngine::eventTimesJSON(const QString &title, const QDateTime &start,
                                               const QDateTime &end, bool isAllDay)
{
    const auto time = [&](const QDateTime &instant) {
        if (isAllDay)
            return QJsonObject{{u"date"_s, CalendarRecordOperations::dateKey(instant)},
                               {u"dateTime"_s, QJsonValue(QJsonValue::Null)}};
        return QJsonObject{{u"dateTime"_s, utcDateTimeText(instant)},
                           {u"date"_s, QJsonValue(QJsonValue::Null)}};
    };
    return {{u"summary"_s, title}, {u"start"_s, time(start)}, {u"end"_s, time(end)}};
}

QCoro::Task<std::optional<QString>>
CalendarSyncEngine::accessChangeEtag(QString calendarID, QString eventID, QString accessToken)
{
    const auto unsupported = [] { return EventAccessError(EventAccessError::Case::unsupported); };
    const QList<RemoteCalendar> calendars = co_await fetchCalendars(accessToken);
    if (!RemoteCalendar::isWritableIn(calendars, calendarID))
        throw unsupported();
    const RemoteCalendarEvent event = co_await fetchEvent(calendarID, eventID, accessToken);
    // The returned etag belongs to exactly the state tested here, so a guest added or a lock set
    // before the patch arrives makes Google refuse it.
    const bool plain = event.id == eventID &&
                       event.status == RemoteCalendarEvent::confirmedStatus &&
                       event.eventType == u"default"_s && event.organizer &&
                       event.organizer->isSelf.value_or(false) && !event.locked.value_or(false) &&
                       (!event.attendees || event.attendees->isEmpty()) &&
                       !event.attendeesOmitted.value_or(false) && !event.recurringEventId &&
                       !event.hasRecurrenceLines() && event.etag && !event.etag->isEmpty();
    if (!plain)
        throw unsupported();
    co_return event.etag;
}

// The members of an update for the fields it writes: a field left out keeps
// whatever Google holds, also what another device wrote there meanwhile.
QJsonObject CalendarSyncEngine::updateBody(const QString &title, const QDateTime &start,
                                           const QDateTime &end, bool isAllDay,
                                           const std::optional<QString> &notes,
                                           const std::optional<QString> &location,
                                           const std::optional<QString> &eventColorID,
                                           const std::optional<QString> &remindersJSON,
                                           const EventEditedFields &fields)
{
    QJsonObject body;
    const QJsonObject times = eventTimesJSON(title, start, end, isAllDay);
    for (auto it = times.begin(); it != times.end(); ++it) {
        // The title follows its own flag, and start and end follow the times flag together. After
        // an edit of the title alone, "summary" is the one member of the three that is sent.
        if (it.key() == u"summary"_s ? fields.title : fields.times)
            body.insert(it.key(), it.value());
    }
    body = addDescriptionAndLocation(fields.notes ? notes : std::nullopt,
                                     fields.location ? location : std::nullopt, std::move(body));
    return EventOptions::body(fields.color ? eventColorID : std::nullopt,
                              fields.reminders ? remindersJSON : std::nullopt, std::move(body),
                              false);
}

// Everything that can be refused locally is refused before the first request; then the event's
// state is read, and a single patch is sent. An empty result means success without an event to
// show: the occurrence was already restored, or Google's answer could not be decoded.
QCoro::Task<std::optional<RemoteCalendarEvent>> CalendarSyncEngine::patchEvent(
    QString calendarID, QString eventID, QString title, QDateTime start, QDateTime end,
    bool isAllDay, std::optional<QString> notes, std::optional<QString> location,
    std::optional<QString> eventColorID, std::optional<QString> remindersJSON,
    std::optional<QString> recurringEventID, bool restoring,
    std::optional<QString> accessSettingsJSON, EventEditedFields fields, QString accessToken)
{
    if (!fields.access)
        accessSettingsJSON.reset();
    // The result is dropped: the call matters for what it may throw, which here comes before any
    // request.
    EventAccessSettings::patchFields(accessSettingsJSON, {});
    const std::optional<EventAccessSettings> access =
        EventAccessSettings::decode(accessSettingsJSON);
    const bool changesAccess = access && (access->visibility || access->transparency);
    // Visibility and free/busy are never changed on an occurrence or by a restore.
    if (changesAccess && (recurringEventID || restoring))
        throw EventAccessError(EventAccessError::Case::unsupported);

    // Stays empty for an event outside a series whose access settings are not changed. Such a
    // patch is unconditional, and the last writer wins on the fields it sends.
    std::optional<QString> ifMatch;
    try {
        std::optional<QString> occurrenceEtag = co_await checkEventStatus(
            calendarID, eventID, recurringEventID, restoring, accessToken);
        ifMatch = std::move(occurrenceEtag);
    } catch (const InstanceRestoreOutcome &) {
        co_return std::nullopt; // restored already: nothing to send
    }
    if (changesAccess) {
        std::optional<QString> eventEtag =
            co_await accessChangeEtag(calendarID, eventID, accessToken);
        // Overwrites no occurrence etag: a change of access was refused above for occurrences, so
        // checkEventStatus returned none.
        ifMatch = std::move(eventEtag);
    }

    QJsonObject body = updateBody(title, start, end, isAllDay, notes, location, eventColorID,
                                  remindersJSON, fields);
    // Writing the confirmed status is what brings a cancelled occurrence back.
    if (restoring)
        body.insert(u"status"_s, RemoteCalendarEvent::confirmedStatus);
    body = EventAccessSettings::patchFields(accessSettingsJSON, std::move(body));

    HttpHeaders headers;
    if (ifMatch)
        headers.append({QByteArrayLiteral("If-Match"), ifMatch->toUtf8()});
    const HttpResponse response =
        co_await request("PATCH", eventPath(calendarID, eventID), {}, std::move(body),
                         std::move(accessToken), std::move(headers));
    if (!isSuccess(response.status))
        throw httpErrorMessage(response.status, response.body);
    // The status alone says whether the write succeeded.
    try {
        co_return RemoteCalendarEvent::decode(response.body);
    } catch (const JsonDecodeError &) {
        co_return std::nullopt;
    }
}

// Success does not mean that the event is live: Google can return a deleted one with the status
// cancelled, so callers test the status themselves.
QCoro::Task<RemoteCalendarEvent> CalendarSyncEngine::fetchEvent(QString calendarID, QString eventID,
                                                                QString accessToken)
{
    const HttpResponse response = co_await request("GET", eventPath(calendarID, eventID), {},
                                                   std::nullopt, std::move(accessToken));
    co_return decodeEvent(response);
}

QCoro::Task<QList<RemoteCalendarEvent>>
CalendarSyncEngine::findEventsByICalUID(QString calendarID, QString iCalUID, QString accessToken)
{
    // Unlike the syncing query, this asks for series as such, not for their occurrences, and
    // leaves deleted events out.
    QueryItems query{
        {u"iCalUID"_s, iCalUID}, {u"showDeleted"_s, u"false"_s}, {u"singleEvents"_s, u"false"_s}};
    QList<CalendarEventsPage> pages = co_await fetchAllPages<CalendarEventsPage>(
        eventsPath(calendarID), std::move(query), std::move(accessToken));
    co_return itemsOf(std::move(pages));
}

// Hands back the raw answer because moveEvent draws different conclusions from different statuses.
// With sendUpdates set to none, Google notifies nobody of the move.
QCoro::Task<HttpResponse> CalendarSyncEngine::sendMove(QString sourceCalendarID,
                                                       QString destinationCalendarID,
                                                       QString eventID, QString etag,
                                                       QString accessToken)
{
    const QueryItems query{{u"destination"_s, destinationCalendarID},
                           {u"sendUpdates"_s, u"none"_s}};
    HttpHeaders headers{{QByteArrayLiteral("If-Match"), etag.toUtf8()}};
    HttpResponse response =
        co_await request("POST", eventPath(sourceCalendarID, eventID) + u"/move"_s, query,
                         std::nullopt, std::move(accessToken), std::move(headers));
    co_return response;
}

// Ends in one of three ways: the moved event, an error that proves nothing moved, or
// outcomeUnknown, after which the caller has to look at both calendars before trying again.
QCoro::Task<RemoteCalendarEvent> CalendarSyncEngine::moveEvent(QString sourceCalendarID,
                                                               QString destinationCalendarID,
                                                               RemoteCalendarEvent event,
                                                               QString accessToken)
{
    using MoveError = CalendarEventMoveError;
    validateMovableEvent(event, sourceCalendarID, destinationCalendarID);

    std::optional<HttpResponse> response;
    try {
        HttpResponse answer = co_await sendMove(sourceCalendarID, destinationCalendarID, event.id,
                                                event.etag.value_or(QString()), accessToken);
        response = std::move(answer);
    } catch (const HttpTransportError &) {
        // Sent or perhaps sent: Google may have moved it, so it is never resent.
        throw MoveError(MoveError::Case::outcomeUnknown);
    }

    if (isSuccess(response->status)) {
        try {
            RemoteCalendarEvent moved = RemoteCalendarEvent::decode(response->body);
            if (!moved.id.isEmpty())
                co_return moved;
        } catch (const JsonDecodeError &) {
        }
        // Google reported success but the answer is unreadable or has no ID, so the moved event
        // cannot be identified.
        throw MoveError(MoveError::Case::outcomeUnknown);
    }
    // Only a 4xx refusal proves that nothing moved; a redirect, a timeout
    // or a server error may have followed the move.
    const bool refused =
        response->status >= 400 && response->status <= 499 && response->status != 408;
    // A 412 for an outdated etag passes on to the error below, while 302, 408 and 503 stop here.
    if (!refused)
        throw MoveError(MoveError::Case::outcomeUnknown);
    throw httpErrorMessage(response->status, response->body);
}

QCoro::Task<RemoteCalendarEvent>
CalendarSyncEngine::readTimeZoneChangeTarget(QString calendarID, CalendarTimeZoneChange change,
                                             QString accessToken,
                                             std::function<bool()> isSameAccount)
{
    using Error = CalendarTimeZoneChangeError;
    if (!change.isValid())
        throw Error(Error::Case::changed);
    const QList<RemoteCalendar> calendars = co_await fetchCalendars(accessToken);
    if (!RemoteCalendar::isWritableIn(calendars, calendarID))
        throw Error(Error::Case::changed);
    RemoteCalendarEvent current = co_await fetchEvent(calendarID, change.eventID, accessToken);
    // Asked after the waits, because the account may have been switched while the requests were
    // under way.
    if (!isSameAccount())
        throw Error(Error::Case::changed);
    change.validateRemoteEvent(current);
    // Comes before the comparison with the recorded state, since a change that was already written
    // has altered "updated" and the zones and would fail it. The caller gets the event in both
    // cases and can tell them apart with isAppliedTo.
    if (change.isAppliedTo(current))
        co_return current;
    if (current.updated != change.updated || !zonesAsRecorded(current, change))
        throw Error(Error::Case::changed);
    co_return current;
}

// Expects the etag of the event that readTimeZoneChangeTarget returned, so that the patch meets
// the state verified there.
QCoro::Task<RemoteCalendarEvent>
CalendarSyncEngine::writeTimeZoneChange(QString calendarID, CalendarTimeZoneChange change,
                                        QString etag, QString accessToken)
{
    HttpHeaders headers{{QByteArrayLiteral("If-Match"), etag.toUtf8()}};
    const QueryItems query{{u"sendUpdates"_s, u"none"_s}};
    std::optional<QJsonObject> body = timeZoneChangeBody(change);
    const HttpResponse response =
        co_await request("PATCH", eventPath(calendarID, change.eventID), query, std::move(body),
                         std::move(accessToken), std::move(headers));
    if (!isSuccess(response.status))
        throw httpErrorMessage(response.status, response.body);
    RemoteCalendarEvent answer = RemoteCalendarEvent::decode(response.body);
    change.validateRemoteEvent(answer);
    // Google accepted the patch, yet its answer does not show the new zones. The write may have
    // taken effect, so this is reported as uncertain and not as a refusal.
    if (!change.isAppliedTo(answer))
        throw CalendarTimeZoneChangeError(CalendarTimeZoneChangeError::Case::uncertain);
    co_return answer;
}
