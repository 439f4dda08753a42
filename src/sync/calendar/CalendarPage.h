#pragma once

#include "sync/calendar/CalendarJson.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One page of a Calendar API listing whose items are `Item` messages (a static
// fromJson(QJsonObject)): the calendar list, a calendar's events, or its
// unexpanded series for the series operations. Any malformed item fails the
// whole page with JsonDecodeError. Only event listings carry a sync token.
template<typename Item> struct CalendarPage
{
    // Absent when the page has no "items"; that is an empty page, not an error.
    // A null "items" fails the page.
    std::optional<QList<Item>> items;
    // Absent on the last page.
    std::optional<QString> nextPageToken;
    std::optional<QString> nextSyncToken;

    static CalendarPage decode(const QByteArray &body)
    {
        using namespace Qt::Literals::StringLiterals;
        const JsonReader reader = JsonReader::parse(body);
        CalendarPage page;
        page.items = CalendarJson::readList<Item>(reader, u"items"_s);
        page.nextPageToken = reader.optionalString(u"nextPageToken"_s);
        page.nextSyncToken = reader.optionalString(u"nextSyncToken"_s);
        return page;
    }
};

struct RemoteCalendar;
struct RemoteCalendarEvent;
struct CalendarSeriesException;
using CalendarListPage = CalendarPage<RemoteCalendar>;
using CalendarEventsPage = CalendarPage<RemoteCalendarEvent>;
using CalendarSeriesExceptionsPage = CalendarPage<CalendarSeriesException>;
