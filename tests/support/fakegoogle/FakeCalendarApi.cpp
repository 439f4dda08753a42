#include "fakegoogle/FakeCalendarApi.h"

#include "fakegoogle/FakeAccount.h"
#include "fakegoogle/FakeBody.h"
#include "fakegoogle/FakeEventRules.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakePage.h"
#include "fakegoogle/FakeQuery.h"
#include "fakegoogle/FakeRouter.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

// Made on call: the scopes are globals of another file, which may not be set
// up yet while this file's globals are.
QStringList listScopes()
{
    return {FakeOAuth::calendarListReadonlyScope, FakeOAuth::calendarScope,
            FakeOAuth::calendarReadonlyScope};
}
QStringList readScopes()
{
    return {FakeOAuth::calendarEventsScope, FakeOAuth::calendarEventsReadonlyScope,
            FakeOAuth::calendarScope, FakeOAuth::calendarReadonlyScope};
}
QStringList writeScopes()
{
    return {FakeOAuth::calendarEventsScope, FakeOAuth::calendarScope};
}
QStringList anyScope()
{
    return listScopes() + readScopes();
}

// Parameters that an incremental listing cannot be combined with.
const QStringList notWithSyncToken{u"iCalUID"_s,
                                   u"orderBy"_s,
                                   u"privateExtendedProperty"_s,
                                   u"q"_s,
                                   u"sharedExtendedProperty"_s,
                                   u"timeMin"_s,
                                   u"timeMax"_s,
                                   u"updatedMin"_s};

QStringList eventsPath(const QStringList &more = {})
{
    return QStringList{u"calendar"_s, u"v3"_s, u"calendars"_s, u"{}"_s, u"events"_s} + more;
}

FakeCalendarStore &store(const FakeRouteCall &call)
{
    return call.account->calendar;
}

const FakeCalendar &calendarOf(const FakeRouteCall &call)
{
    return store(call).calendar(call.params.value(0));
}

QString eventIdOf(const FakeRouteCall &call)
{
    return call.params.value(1);
}

void requireWriter(const FakeCalendar &calendar)
{
    if (!calendar.isWritable())
        throw FakeGoogleError::forbidden(u"requiredAccessLevel"_s,
                                         u"You need to have writer access to this calendar."_s);
}

// The checks every write shares: writer access and a known sendUpdates.
const FakeCalendar &writeTarget(const FakeRouteCall &call)
{
    const FakeCalendar &calendar = calendarOf(call);
    requireWriter(calendar);
    const auto sendUpdates = call.request.queryValue(u"sendUpdates"_s);
    if (sendUpdates && *sendUpdates != "all"_L1 && *sendUpdates != "externalOnly"_L1 &&
        *sendUpdates != "none"_L1)
        throw FakeGoogleError::invalidParameter(u"sendUpdates"_s);
    return calendar;
}

QString ifMatch(const FakeRouteCall &call)
{
    return QString::fromLatin1(call.request.header("If-Match"));
}

QJsonObject eventBody(const FakeRouteCall &call)
{
    return FakeBody::parse(call.request, FakeEventRules::knownFields);
}

QJsonObject colors()
{
    const auto palette = [](const QStringList &backgrounds, const QString &foreground) {
        QJsonObject map;
        for (qsizetype i = 0; i < backgrounds.size(); ++i)
            map.insert(QString::number(i + 1), QJsonObject{{u"background"_s, backgrounds[i]},
                                                           {u"foreground"_s, foreground}});
        return map;
    };
    return QJsonObject{
        {u"kind"_s, u"calendar#colors"_s},
        {u"updated"_s, u"2012-02-14T00:00:00.000Z"_s},
        {u"calendar"_s,
         palette({u"#ac725e"_s, u"#d06b64"_s, u"#f83a22"_s, u"#fa573c"_s, u"#ff7537"_s,
                  u"#ffad46"_s, u"#42d692"_s, u"#16a765"_s, u"#7bd148"_s, u"#b3dc6c"_s,
                  u"#fbe983"_s, u"#fad165"_s, u"#92e1c0"_s, u"#9fe1e7"_s, u"#9fc6e7"_s,
                  u"#4986e7"_s, u"#9a9cff"_s, u"#b99aff"_s, u"#c2c2c2"_s, u"#cabdbf"_s,
                  u"#cca6ac"_s, u"#f691b2"_s, u"#cd74e6"_s, u"#a47ae2"_s},
                 u"#000000"_s)},
        {u"event"_s, palette({u"#a4bdfc"_s, u"#7ae7bf"_s, u"#dbadff"_s, u"#ff887c"_s, u"#fbd75b"_s,
                              u"#ffb878"_s, u"#46d6db"_s, u"#e1e1e1"_s, u"#5484ed"_s, u"#51b749"_s,
                              u"#dc2127"_s},
                             u"#1d1d1d"_s)},
    };
}

FakeHttpResponse listCalendars(const FakeRouteCall &call)
{
    const FakeQuery query(call.request);
    const bool showHidden = query.boolean(u"showHidden"_s, false);
    QList<QJsonObject> entries;
    for (const FakeCalendar *calendar : store(call).calendars()) {
        if (showHidden || !calendar->hidden)
            entries.append(calendar->toListEntry());
    }
    FakePage page(query.string(u"pageToken"_s), u"calendarList"_s);
    const QJsonArray items =
        page.take(entries, call.pageSize(query.integer(u"maxResults"_s, 100, 1, 250)));
    QJsonObject answer{{u"kind"_s, u"calendar#calendarList"_s},
                       {u"etag"_s, u"\"fake-calendar-list\""_s},
                       {u"items"_s, items}};
    page.addNextPageToken(answer);
    return FakeHttpResponse::json(200, answer);
}

// The envelope of an event listing, as Google sends it around the items.
QJsonObject listingEnvelope(const FakeCalendar &calendar, const QJsonArray &items)
{
    return QJsonObject{
        {u"kind"_s, u"calendar#events"_s},
        {u"etag"_s, u"\"fake-events-%1\""_s.arg(calendar.changeSeq)},
        {u"summary"_s, calendar.summary},
        {u"timeZone"_s, calendar.timeZone},
        {u"accessRole"_s, calendar.accessRole},
        {u"defaultReminders"_s, calendar.toListEntry().value(u"defaultReminders"_s)},
        {u"items"_s, items},
    };
}

// Event listings: 250 by default, at most 2500.
int eventPageSize(const FakeRouteCall &call, const FakeQuery &query)
{
    return call.pageSize(query.integer(u"maxResults"_s, 250, 1, 2500));
}

// Reads the filter of an events listing. An incremental listing (syncToken)
// always includes cancelled events and takes none of the range parameters.
FakeEventFilter eventFilter(const FakeRouteCall &call, const FakeQuery &query)
{
    FakeEventFilter filter;
    filter.singleEvents = query.boolean(u"singleEvents"_s, false);
    filter.showDeleted = query.boolean(u"showDeleted"_s, false);
    filter.iCalUID = query.string(u"iCalUID"_s);
    filter.timeMin = query.time(u"timeMin"_s);
    filter.timeMax = query.time(u"timeMax"_s);
    filter.updatedMin = query.time(u"updatedMin"_s);
    if (const auto token = query.string(u"syncToken"_s)) {
        for (const QString &name : notWithSyncToken) {
            if (query.has(name))
                throw FakeGoogleError::invalidParameter(
                    name, u"Sync token cannot be combined with "_s + name + u'.');
        }
        filter.changedAfter = store(call).readSyncToken(call.params.value(0), *token);
    }
    return filter;
}

FakeHttpResponse listEvents(const FakeRouteCall &call)
{
    const FakeQuery query(call.request);
    const FakeCalendar &calendar = calendarOf(call);
    const FakeEventFilter filter = eventFilter(call, query);
    FakePage page(query.string(u"pageToken"_s), u"events:"_s + calendar.id);
    // The next sync token stands for the calendar as the first page saw it,
    // so that changes made while a client pages come again next time.
    if (page.notes().isEmpty())
        page.setNotes({{u"syncToken"_s, store(call).syncToken(calendar.id)}});

    const QList<QJsonObject> listed = store(call).listEvents(calendar.id, filter);
    QJsonObject answer = listingEnvelope(calendar, page.take(listed, eventPageSize(call, query)));
    page.addNextPageToken(answer);
    if (!page.nextPageToken())
        answer.insert(u"nextSyncToken"_s, page.notes().value(u"syncToken"_s));
    return FakeHttpResponse::json(200, answer);
}

FakeHttpResponse listInstances(const FakeRouteCall &call)
{
    const FakeQuery query(call.request);
    const FakeCalendar &calendar = calendarOf(call);
    FakeEventFilter filter;
    filter.showDeleted = query.boolean(u"showDeleted"_s, false);
    filter.timeMin = query.time(u"timeMin"_s);
    filter.timeMax = query.time(u"timeMax"_s);
    const QList<QJsonObject> listed = store(call).instances(calendar.id, eventIdOf(call), filter);
    FakePage page(query.string(u"pageToken"_s),
                  u"instances:"_s + calendar.id + u'/' + eventIdOf(call));
    QJsonObject answer = listingEnvelope(calendar, page.take(listed, eventPageSize(call, query)));
    page.addNextPageToken(answer);
    return FakeHttpResponse::json(200, answer);
}

} // namespace

namespace FakeCalendarApi {

void addRoutes(FakeRouter &router)
{
    router.add({u"calendar.calendarList.list"_s,
                "GET",
                {u"calendar"_s, u"v3"_s, u"users"_s, u"me"_s, u"calendarList"_s},
                listScopes(),
                listCalendars});
    router.add({u"calendar.calendarList.get"_s,
                "GET",
                {u"calendar"_s, u"v3"_s, u"users"_s, u"me"_s, u"calendarList"_s, u"{}"_s},
                listScopes(),
                [](const FakeRouteCall &call) {
                    return FakeHttpResponse::json(200, calendarOf(call).toListEntry());
                }});
    router.add({u"calendar.colors.get"_s,
                "GET",
                {u"calendar"_s, u"v3"_s, u"colors"_s},
                anyScope(),
                [](const FakeRouteCall &) { return FakeHttpResponse::json(200, colors()); }});

    router.add({u"calendar.events.list"_s, "GET", eventsPath(), readScopes(), listEvents});
    router.add({u"calendar.events.get"_s, "GET", eventsPath({u"{}"_s}), readScopes(),
                [](const FakeRouteCall &call) {
                    return FakeHttpResponse::json(
                        200, store(call).event(calendarOf(call).id, eventIdOf(call)));
                }});
    router.add({u"calendar.events.instances"_s, "GET", eventsPath({u"{}"_s, u"instances"_s}),
                readScopes(), listInstances});
    router.add({u"calendar.events.insert"_s, "POST", eventsPath(), writeScopes(),
                [](const FakeRouteCall &call) {
                    const QString calendarId = writeTarget(call).id;
                    return FakeHttpResponse::json(
                        200, store(call).insertEvent(calendarId, eventBody(call)));
                }});
    router.add({u"calendar.events.patch"_s, "PATCH", eventsPath({u"{}"_s}), writeScopes(),
                [](const FakeRouteCall &call) {
                    const QString calendarId = writeTarget(call).id;
                    return FakeHttpResponse::json(
                        200, store(call).patchEvent(calendarId, eventIdOf(call), eventBody(call),
                                                    ifMatch(call)));
                }});
    router.add({u"calendar.events.delete"_s, "DELETE", eventsPath({u"{}"_s}), writeScopes(),
                [](const FakeRouteCall &call) {
                    store(call).deleteEvent(writeTarget(call).id, eventIdOf(call), ifMatch(call));
                    return FakeHttpResponse::empty(204);
                }});
    router.add(
        {u"calendar.events.move"_s, "POST", eventsPath({u"{}"_s, u"move"_s}), writeScopes(),
         [](const FakeRouteCall &call) {
             const QString calendarId = writeTarget(call).id;
             const auto destination = call.request.queryValue(u"destination"_s);
             if (!destination)
                 throw FakeGoogleError(400, u"required"_s, u"Required parameter: destination"_s);
             requireWriter(store(call).calendar(*destination));
             return FakeHttpResponse::json(200, store(call).moveEvent(calendarId, eventIdOf(call),
                                                                      *destination, ifMatch(call)));
         }});
}

} // namespace FakeCalendarApi
