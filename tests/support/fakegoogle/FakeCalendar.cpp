/*
 * Looks up a calendar's events by ID and renders the calendar as a calendar list entry, computed
 * afresh from its fields on each call.
 */
#include "fakegoogle/FakeCalendar.h"

#include <QCryptographicHash>
#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

bool FakeCalendar::isWritable() const
{
    return accessRole == "owner"_L1 || accessRole == "writer"_L1;
}

FakeEvent *FakeCalendar::find(const QString &eventId)
{
    // Casting is allowed because this overload runs on a non-const calendar. The pointer leads
    // into `events`, so don't keep it across additions or removals.
    return const_cast<FakeEvent *>(std::as_const(*this).find(eventId));
}

const FakeEvent *FakeCalendar::find(const QString &eventId) const
{
    for (const FakeEvent &event : events) {
        if (event.id == eventId)
            return &event;
    }
    return nullptr;
}

QJsonObject FakeCalendar::toListEntry() const
{
    // The etag is the first 16 of the digest's 32 hex digits, and stays the same until one of
    // these four fields changes.
    const QByteArray digest = QCryptographicHash::hash(
        (id + summary + accessRole + backgroundColor).toUtf8(), QCryptographicHash::Md5);
    QJsonObject entry{
        {u"kind"_s, u"calendar#calendarListEntry"_s},
        {u"etag"_s, u"\"%1\""_s.arg(QString::fromLatin1(digest.toHex().left(16)))},
        {u"id"_s, id},
        {u"summary"_s, summary},
        {u"timeZone"_s, timeZone},
        {u"colorId"_s, colorId},
        {u"backgroundColor"_s, backgroundColor},
        {u"foregroundColor"_s, foregroundColor},
        {u"selected"_s, !hidden},
        {u"accessRole"_s, accessRole},
        {u"defaultReminders"_s,
         accessRole == "owner"_L1
             ? QJsonArray{QJsonObject{{u"method"_s, u"popup"_s}, {u"minutes"_s, 10}}}
             : QJsonArray()},
    };
    // Both flags are left out when false, unlike "selected", which is present either way.
    if (primary)
        entry.insert(u"primary"_s, true);
    if (hidden)
        entry.insert(u"hidden"_s, true);
    return entry;
}
