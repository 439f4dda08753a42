#include "fakegoogle/FakeCalendarStore.h"

#include "fakegoogle/FakeEventRules.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeOpaqueToken.h"
#include "fakegoogle/FakeRecurrence.h"
#include "fakegoogle/FakeStamper.h"
#include "fakegoogle/FakeTime.h"

#include <QCryptographicHash>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString syncTokenKind = u"sync"_s;

QString base32hex(const QByteArray &bytes, int length)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    QString text;
    quint64 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5 && text.size() < length) {
            text.append(QLatin1Char(digits[(buffer >> (bits - 5)) & 31]));
            bits -= 5;
        }
    }
    return text;
}

// Google's entity tags are quoted 16-digit numbers.
QString digestEtag(const QString &seed)
{
    const QByteArray digest = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5);
    const quint64 number = qFromBigEndian<quint64>(digest.constData()) % 10000000000000000ULL;
    return u"\"%1\""_s.arg(number, 16, 10, QLatin1Char('0'));
}

QString occurrenceId(const QString &seriesId, const FakeEventTime &originalStart)
{
    const QString suffix = originalStart.date
                               ? originalStart.date->toString(u"yyyyMMdd"_s)
                               : originalStart.instant.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
    return seriesId + u'_' + suffix;
}

void checkIfMatch(const QString &etag, const QString &ifMatch)
{
    if (!ifMatch.isEmpty() && ifMatch != "*"_L1 && ifMatch != etag)
        throw FakeGoogleError::preconditionFailed();
}

FakeGoogleError deletedError()
{
    return FakeGoogleError::gone(u"deleted"_s, u"Resource has been deleted"_s);
}

// The members a client may set on a write, without the identity members.
QJsonObject changesOf(const QJsonObject &body)
{
    QJsonObject changes = FakeEventRules::writable(body);
    changes.remove(u"id"_s);
    changes.remove(u"iCalUID"_s);
    return changes;
}

// What a listing needs to know of one item besides its JSON.
struct ListedItem
{
    QJsonObject json;
    QDateTime start;
    QDateTime end;
    quint64 changeSeq = 0;
    bool cancelled = false;
    QString iCalUID;
    QDateTime updated;
};

// The calendar's change count at the last write of the event or of any of its exceptions.
quint64 latestChange(const FakeEvent &event)
{
    quint64 latest = event.changeSeq;
    for (const FakeEventException &exception : event.exceptions)
        latest = std::max(latest, exception.changeSeq);
    return latest;
}

bool passes(const ListedItem &item, const FakeEventFilter &filter)
{
    if (item.cancelled && !filter.showDeleted && !filter.changedAfter)
        return false;
    if (filter.changedAfter && item.changeSeq <= *filter.changedAfter)
        return false;
    if (filter.iCalUID && item.iCalUID != *filter.iCalUID)
        return false;
    if ((filter.timeMin && item.end <= *filter.timeMin) ||
        (filter.timeMax && item.start >= *filter.timeMax))
        return false;
    return !filter.updatedMin || item.updated >= *filter.updatedMin;
}

// A cancelled item as listings show it: identity only.
QJsonObject cancelledForm(const QJsonObject &full)
{
    QJsonObject minimal{{u"kind"_s, full.value(u"kind"_s)},
                        {u"etag"_s, full.value(u"etag"_s)},
                        {u"id"_s, full.value(u"id"_s)},
                        {u"status"_s, u"cancelled"_s}};
    for (const QString &key : {u"recurringEventId"_s, u"originalStartTime"_s}) {
        if (full.contains(key))
            minimal.insert(key, full.value(key));
    }
    return minimal;
}

QList<QJsonObject> orderedJson(QList<ListedItem> items)
{
    std::stable_sort(items.begin(), items.end(), [](const ListedItem &a, const ListedItem &b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.json.value(u"id"_s).toString() < b.json.value(u"id"_s).toString();
    });
    QList<QJsonObject> json;
    for (const ListedItem &item : items)
        json.append(item.cancelled ? cancelledForm(item.json) : item.json);
    return json;
}

} // namespace

FakeCalendarStore::FakeCalendarStore(FakeStamper &stamper, const QString &email,
                                     const QString &timeZone)
    : m_stamper(stamper), m_email(email)
{
    FakeCalendar primary;
    primary.id = email;
    primary.summary = email;
    primary.timeZone = timeZone;
    primary.primary = true;
    addCalendar(primary);
}

// --- Calendars ----------------------------------------------------------------------

QList<const FakeCalendar *> FakeCalendarStore::calendars() const
{
    QList<const FakeCalendar *> listed;
    for (const auto &calendar : m_calendars)
        listed.append(calendar.get());
    return listed;
}

const FakeCalendar &FakeCalendarStore::calendar(const QString &calendarId) const
{
    for (const auto &calendar : m_calendars) {
        if (calendar->id == calendarId || (calendarId == "primary"_L1 && calendar->primary))
            return *calendar;
    }
    throw FakeGoogleError::notFound();
}

FakeCalendar &FakeCalendarStore::writableCalendar(const QString &calendarId)
{
    return const_cast<FakeCalendar &>(calendar(calendarId));
}

const FakeCalendar &FakeCalendarStore::addCalendar(const FakeCalendar &calendar)
{
    for (const auto &existing : m_calendars) {
        if (existing->id == calendar.id)
            throw FakeGoogleError::conflict(u"duplicate"_s,
                                            u"The calendar is already in the list."_s);
    }
    m_calendars.push_back(std::make_unique<FakeCalendar>(calendar));
    return *m_calendars.back();
}

void FakeCalendarStore::expireSyncTokens(const QString &calendarId)
{
    for (const auto &calendar : m_calendars) {
        if (calendarId.isEmpty() || calendar.get() == &this->calendar(calendarId))
            ++calendar->tokenEpoch;
    }
}

QString FakeCalendarStore::syncToken(const QString &calendarId) const
{
    const FakeCalendar &owner = calendar(calendarId);
    return FakeOpaqueToken::encode(syncTokenKind, {{u"calendar"_s, owner.id},
                                                   {u"seq"_s, qint64(owner.changeSeq)},
                                                   {u"epoch"_s, owner.tokenEpoch},
                                                   {u"server"_s, m_serverID}});
}

quint64 FakeCalendarStore::readSyncToken(const QString &calendarId, const QString &token) const
{
    const FakeCalendar &owner = calendar(calendarId);
    const auto content = FakeOpaqueToken::decode(syncTokenKind, token);
    const qint64 seq = content ? content->value(u"seq"_s).toInteger(-1) : -1;
    if (!content || content->value(u"calendar"_s).toString() != owner.id ||
        content->value(u"epoch"_s).toInt(-1) != owner.tokenEpoch ||
        content->value(u"server"_s).toString() != m_serverID || seq < 0 ||
        quint64(seq) > owner.changeSeq)
        throw FakeGoogleError::gone(u"fullSyncRequired"_s,
                                    u"Sync token is no longer valid, a full sync is required."_s);
    return quint64(seq);
}

// --- Stamps and identifiers ----------------------------------------------------------

QString FakeCalendarStore::newEventId()
{
    const QByteArray seed = "fake-event-" + QByteArray::number(m_stamper.nextSerial());
    return base32hex(QCryptographicHash::hash(seed, QCryptographicHash::Md5), 26);
}

void FakeCalendarStore::stamp(FakeCalendar &calendar, FakeEvent &event)
{
    event.updated = m_stamper.nextUpdated();
    event.etag = m_stamper.nextEtag();
    event.changeSeq = ++calendar.changeSeq;
}

void FakeCalendarStore::stamp(FakeCalendar &calendar, FakeEventException &exception)
{
    exception.updated = m_stamper.nextUpdated();
    exception.etag = m_stamper.nextEtag();
    exception.changeSeq = ++calendar.changeSeq;
}

// --- Occurrences ----------------------------------------------------------------------

QDateTime FakeCalendarStore::expansionEnd(const FakeCalendar &calendar, const FakeEvent &series,
                                          const FakeEventFilter &filter) const
{
    if (FakeRecurrence::isBounded(series.recurrence()))
        return QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC);
    if (filter.timeMax)
        return *filter.timeMax;
    QDateTime from = std::max(m_stamper.now(), series.start().sortInstant(calendar.zone()));
    if (filter.timeMin)
        from = std::max(from, *filter.timeMin);
    return from.addDays(horizonDays);
}

QList<FakeCalendarStore::Occurrence> FakeCalendarStore::occurrences(const FakeCalendar &calendar,
                                                                    const FakeEvent &series,
                                                                    const QDateTime &until) const
{
    QList<Occurrence> found;
    for (const FakeEventTime &start :
         FakeRecurrence::expand(series.start(), series.recurrence(), until, calendar.zone())) {
        Occurrence occurrence{occurrenceId(series.id, start), start, nullptr};
        const auto exception = series.exceptions.constFind(occurrence.id);
        if (exception != series.exceptions.constEnd() && !exception->leftSeries)
            occurrence.exception = &exception.value();
        found.append(occurrence);
    }
    return found;
}

std::optional<FakeCalendarStore::Occurrence>
FakeCalendarStore::findOccurrence(const FakeCalendar &calendar, const QString &eventId,
                                  const FakeEvent **series) const
{
    const qsizetype underscore = eventId.lastIndexOf(u'_');
    const FakeEvent *owner = underscore > 0 ? calendar.find(eventId.left(underscore)) : nullptr;
    if (!owner || !owner->isRecurring())
        return std::nullopt;
    *series = owner;

    // The suffix names the original start; expanding up to just past it finds
    // out whether the series has such an occurrence.
    const QString suffix = eventId.mid(underscore + 1);
    const bool allDay = owner->start().isAllDay();
    const QDate day = QDate::fromString(suffix.left(8), u"yyyyMMdd"_s);
    const QTime time = allDay ? QTime(0, 0) : QTime::fromString(suffix.mid(8), u"'T'HHmmss'Z'"_s);
    if (!day.isValid() || !time.isValid() || suffix.size() != (allDay ? 8 : 16))
        return std::nullopt;
    const QDateTime until = allDay ? QDateTime(day.addDays(1), time, Qt::UTC)
                                   : QDateTime(day, time, Qt::UTC).addSecs(1);
    for (const Occurrence &occurrence : occurrences(calendar, *owner, until)) {
        if (occurrence.id == eventId)
            return occurrence;
    }
    return std::nullopt;
}

void FakeCalendarStore::dropLostOccurrences(FakeCalendar &calendar, FakeEvent &series,
                                            const QList<Occurrence> &before)
{
    QSet<QString> remaining;
    if (series.isRecurring()) {
        for (const Occurrence &occurrence :
             occurrences(calendar, series, expansionEnd(calendar, series)))
            remaining.insert(occurrence.id);
    }
    // An occurrence the rule makes again is plain again.
    series.exceptions.removeIf([&](const auto &entry) {
        return entry.value().leftSeries && remaining.contains(entry.key());
    });
    for (const Occurrence &occurrence : before) {
        if (remaining.contains(occurrence.id))
            continue;
        FakeEventException &lost = series.exceptions[occurrence.id];
        if (lost.leftSeries)
            continue;
        lost.leftSeries = true;
        lost.originalStartTime = occurrence.originalStart.toJson(calendar.zone());
        stamp(calendar, lost);
    }
}

// --- Rendering ----------------------------------------------------------------------

QJsonObject FakeCalendarStore::render(const FakeCalendar &calendar, const FakeEvent &event) const
{
    const bool owned = calendar.accessRole == "owner"_L1;
    QJsonObject organizer{{u"email"_s, calendar.id}};
    if (!calendar.primary)
        organizer.insert(u"displayName"_s, calendar.summary);
    if (owned)
        organizer.insert(u"self"_s, true);
    QJsonObject creator{{u"email"_s, owned                           ? m_email
                                     : calendar.ownerEmail.isEmpty() ? calendar.id
                                                                     : calendar.ownerEmail}};
    if (owned)
        creator.insert(u"self"_s, true);
    const QByteArray eid =
        (event.id + u' ' + calendar.id)
            .toUtf8()
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);

    QJsonObject json = event.resource;
    json.insert(u"kind"_s, u"calendar#event"_s);
    json.insert(u"etag"_s, event.etag);
    json.insert(u"id"_s, event.id);
    json.insert(u"htmlLink"_s, QString(u"https://www.google.com/calendar/event?eid="_s +
                                       QString::fromLatin1(eid)));
    json.insert(u"created"_s, FakeTime::formatUtcMillis(event.created));
    json.insert(u"updated"_s, FakeTime::formatUtcMillis(event.updated));
    json.insert(u"creator"_s, creator);
    json.insert(u"organizer"_s, organizer);
    json.insert(u"iCalUID"_s, event.iCalUID);
    json.insert(u"sequence"_s, event.sequence);
    if (!json.contains(u"reminders"_s))
        json.insert(u"reminders"_s, QJsonObject{{u"useDefault"_s, true}});
    return json;
}

QJsonObject FakeCalendarStore::occurrenceResource(const FakeCalendar &calendar,
                                                  const FakeEvent &series,
                                                  const FakeEventTime &originalStart) const
{
    const FakeEventTime seriesStart = series.start();
    const FakeEventTime seriesEnd = series.end();
    FakeEventTime end = originalStart;
    if (seriesStart.isAllDay())
        end.date = originalStart.date->addDays(seriesStart.date->daysTo(*seriesEnd.date));
    else
        end.instant = originalStart.instant.addSecs(seriesStart.instant.secsTo(seriesEnd.instant));
    end.timeZone = seriesEnd.timeZone;

    QJsonObject resource = series.resource;
    resource.remove(u"recurrence"_s);
    resource.insert(u"start"_s, originalStart.toJson(calendar.zone()));
    resource.insert(u"end"_s, end.toJson(calendar.zone()));
    return resource;
}

QJsonObject FakeCalendarStore::renderOccurrence(const FakeCalendar &calendar,
                                                const FakeEvent &series,
                                                const Occurrence &occurrence) const
{
    FakeEvent shown; // without the series' exceptions, which an occurrence does not show
    shown.id = occurrence.id;
    shown.iCalUID = series.iCalUID;
    shown.created = series.created;
    shown.updated = series.updated;
    shown.sequence = series.sequence;
    if (occurrence.exception) {
        shown.resource = occurrence.exception->resource;
        shown.etag = occurrence.exception->etag;
        shown.updated = occurrence.exception->updated;
    } else {
        shown.resource = occurrenceResource(calendar, series, occurrence.originalStart);
        shown.etag = digestEtag(series.etag + occurrence.id);
    }
    QJsonObject json = render(calendar, shown);
    json.insert(u"recurringEventId"_s, series.id);
    json.insert(u"originalStartTime"_s, occurrence.originalStart.toJson(calendar.zone()));
    if (series.isCancelled())
        json.insert(u"status"_s, u"cancelled"_s);
    return json;
}

// --- Reads ----------------------------------------------------------------------------

QJsonObject FakeCalendarStore::event(const QString &calendarId, const QString &eventId) const
{
    const FakeCalendar &owner = calendar(calendarId);
    if (const FakeEvent *event = owner.find(eventId))
        return render(owner, *event);
    const FakeEvent *series = nullptr;
    if (const auto occurrence = findOccurrence(owner, eventId, &series))
        return renderOccurrence(owner, *series, *occurrence);
    throw FakeGoogleError::notFound();
}

QList<QJsonObject> FakeCalendarStore::listEvents(const QString &calendarId,
                                                 const FakeEventFilter &filter) const
{
    const FakeCalendar &owner = calendar(calendarId);
    const QTimeZone zone = owner.zone();
    QList<ListedItem> items;
    const auto add = [&](const QJsonObject &json, const QString &iCalUID, quint64 changeSeq,
                         bool cancelled) {
        const FakeEventTime start =
            FakeEventTime::read(json.value(u"start"_s).toObject(), u"start"_s);
        const FakeEventTime end = FakeEventTime::read(json.value(u"end"_s).toObject(), u"end"_s);
        const ListedItem item{json,
                              start.sortInstant(zone),
                              end.sortInstant(zone),
                              changeSeq,
                              cancelled,
                              iCalUID,
                              *FakeTime::parseRfc3339(json.value(u"updated"_s).toString())};
        if (passes(item, filter))
            items.append(item);
    };

    for (const FakeEvent &event : owner.events) {
        // An incremental listing skips, unrendered, what has not changed since its token.
        if (filter.changedAfter && latestChange(event) <= *filter.changedAfter)
            continue;
        if (!event.isRecurring() || !filter.singleEvents) {
            add(render(owner, event), event.iCalUID, event.changeSeq, event.isCancelled());
            if (filter.singleEvents)
                continue;
            for (auto it = event.exceptions.begin(); it != event.exceptions.end(); ++it) {
                if (it->leftSeries)
                    continue;
                const FakeEventTime originalStart =
                    FakeEventTime::read(it->originalStartTime, u"originalStartTime"_s);
                const QJsonObject json = renderOccurrence(
                    owner, event, Occurrence{it.key(), originalStart, &it.value()});
                add(json, event.iCalUID, it->changeSeq, event.isCancelled() || it->isCancelled());
            }
            continue;
        }
        for (const Occurrence &occurrence :
             occurrences(owner, event, expansionEnd(owner, event, filter))) {
            const quint64 changeSeq =
                qMax(event.changeSeq, occurrence.exception ? occurrence.exception->changeSeq : 0);
            const bool cancelled = event.isCancelled() ||
                                   (occurrence.exception && occurrence.exception->isCancelled());
            add(renderOccurrence(owner, event, occurrence), event.iCalUID, changeSeq, cancelled);
        }
        for (auto it = event.exceptions.begin(); it != event.exceptions.end(); ++it) {
            if (!it->leftSeries)
                continue;
            const FakeEventTime originalStart =
                FakeEventTime::read(it->originalStartTime, u"originalStartTime"_s);
            QJsonObject json =
                renderOccurrence(owner, event, Occurrence{it.key(), originalStart, nullptr});
            json.insert(u"etag"_s, it->etag);
            json.insert(u"updated"_s, FakeTime::formatUtcMillis(it->updated));
            add(json, event.iCalUID, it->changeSeq, true);
        }
    }
    return orderedJson(items);
}

QList<QJsonObject> FakeCalendarStore::instances(const QString &calendarId, const QString &eventId,
                                                const FakeEventFilter &filter) const
{
    const FakeCalendar &owner = calendar(calendarId);
    const FakeEvent *series = owner.find(eventId);
    if (!series)
        throw FakeGoogleError::notFound();
    QList<ListedItem> items;
    if (!series->isRecurring())
        return {};
    for (const Occurrence &occurrence :
         occurrences(owner, *series, expansionEnd(owner, *series, filter))) {
        const QJsonObject json = renderOccurrence(owner, *series, occurrence);
        const FakeEventTime start =
            FakeEventTime::read(json.value(u"start"_s).toObject(), u"start"_s);
        const FakeEventTime end = FakeEventTime::read(json.value(u"end"_s).toObject(), u"end"_s);
        const bool cancelled = json.value(u"status"_s).toString() == "cancelled"_L1;
        FakeEventFilter window = filter;
        window.iCalUID.reset();
        window.changedAfter.reset();
        const ListedItem item{json,
                              start.sortInstant(owner.zone()),
                              end.sortInstant(owner.zone()),
                              0,
                              cancelled,
                              series->iCalUID,
                              series->updated};
        if (passes(item, window))
            items.append(item);
    }
    return orderedJson(items);
}

// --- Writes ---------------------------------------------------------------------------

QJsonObject FakeCalendarStore::insertEvent(const QString &calendarId, const QJsonObject &body)
{
    FakeCalendar &owner = writableCalendar(calendarId);
    FakeEvent created;
    if (body.contains(u"id"_s)) {
        created.id = body.value(u"id"_s).toString();
        FakeEventRules::checkClientId(created.id);
        if (owner.usedIds.contains(created.id))
            throw FakeGoogleError::conflict(u"duplicate"_s,
                                            u"The requested identifier already exists."_s);
    } else {
        created.id = newEventId();
    }
    created.resource = FakeEventRules::normalize(changesOf(body), owner.zone(), false);
    created.iCalUID = body.value(u"iCalUID"_s).toString(created.id + u"@google.com"_s);
    stamp(owner, created);
    created.created = created.updated;
    owner.events.append(created);
    owner.usedIds.insert(created.id);
    return render(owner, created);
}

QJsonObject FakeCalendarStore::patchEvent(const QString &calendarId, const QString &eventId,
                                          const QJsonObject &patch, const QString &ifMatch)
{
    FakeCalendar &owner = writableCalendar(calendarId);
    FakeEvent *event = owner.find(eventId);
    if (!event) {
        const FakeEvent *series = nullptr;
        const auto occurrence = findOccurrence(owner, eventId, &series);
        if (!occurrence)
            throw FakeGoogleError::notFound();
        return patchOccurrence(owner, *owner.find(series->id), *occurrence, patch, ifMatch);
    }

    checkIfMatch(event->etag, ifMatch);
    const QJsonObject merged = FakeEventRules::normalize(
        FakeEventRules::merge(event->resource, changesOf(patch)), owner.zone(), false);
    const QList<Occurrence> before = event->isRecurring()
                                         ? occurrences(owner, *event, expansionEnd(owner, *event))
                                         : QList<Occurrence>();
    const bool timesChanged =
        merged.value(u"start"_s) != event->resource.value(u"start"_s) ||
        merged.value(u"end"_s) != event->resource.value(u"end"_s) ||
        merged.value(u"recurrence"_s) != event->resource.value(u"recurrence"_s);
    event->resource = merged;
    if (timesChanged)
        ++event->sequence;
    stamp(owner, *event);
    if (!before.isEmpty() || event->isRecurring())
        dropLostOccurrences(owner, *event, before);
    return render(owner, *event);
}

QJsonObject FakeCalendarStore::patchOccurrence(FakeCalendar &calendar, FakeEvent &series,
                                               const Occurrence &occurrence,
                                               const QJsonObject &patch, const QString &ifMatch)
{
    checkIfMatch(renderOccurrence(calendar, series, occurrence).value(u"etag"_s).toString(),
                 ifMatch);
    const QJsonObject base = occurrence.exception
                                 ? occurrence.exception->resource
                                 : occurrenceResource(calendar, series, occurrence.originalStart);
    const QJsonObject merged = FakeEventRules::normalize(
        FakeEventRules::merge(base, changesOf(patch)), calendar.zone(), true);
    FakeEventException &exception = series.exceptions[occurrence.id];
    exception.resource = merged;
    exception.originalStartTime = occurrence.originalStart.toJson(calendar.zone());
    exception.leftSeries = false;
    stamp(calendar, exception);
    return renderOccurrence(calendar, series,
                            Occurrence{occurrence.id, occurrence.originalStart, &exception});
}

void FakeCalendarStore::deleteEvent(const QString &calendarId, const QString &eventId,
                                    const QString &ifMatch)
{
    FakeCalendar &owner = writableCalendar(calendarId);
    if (FakeEvent *event = owner.find(eventId)) {
        if (event->isCancelled())
            throw deletedError();
        checkIfMatch(event->etag, ifMatch);
        event->resource.insert(u"status"_s, u"cancelled"_s);
        stamp(owner, *event);
        return;
    }
    const FakeEvent *series = nullptr;
    const auto occurrence = findOccurrence(owner, eventId, &series);
    if (!occurrence)
        throw FakeGoogleError::notFound();
    const QJsonObject current = renderOccurrence(owner, *series, *occurrence);
    if (current.value(u"status"_s).toString() == "cancelled"_L1)
        throw deletedError();
    patchOccurrence(owner, *owner.find(series->id), *occurrence, {{u"status"_s, u"cancelled"_s}},
                    ifMatch);
}

QJsonObject FakeCalendarStore::moveEvent(const QString &calendarId, const QString &eventId,
                                         const QString &destinationId, const QString &ifMatch)
{
    FakeCalendar &source = writableCalendar(calendarId);
    FakeCalendar &destination = writableCalendar(destinationId);
    FakeEvent *event = source.find(eventId);
    if (!event) {
        const FakeEvent *series = nullptr;
        if (findOccurrence(source, eventId, &series))
            throw FakeGoogleError(400, u"cannotChangeOrganizerOfInstance"_s,
                                  u"Cannot change the organizer of an instance."_s);
        throw FakeGoogleError::notFound();
    }
    if (event->isCancelled())
        throw FakeGoogleError::notFound();
    if (&source == &destination)
        throw FakeGoogleError::badRequest(u"The event is already in that calendar."_s);
    checkIfMatch(event->etag, ifMatch);
    if (event->resource.value(u"eventType"_s).toString() != "default"_L1)
        throw FakeGoogleError(400, u"eventTypeRestriction"_s,
                              u"Events of this type cannot be moved."_s);
    if (const FakeEvent *existing = destination.find(eventId); existing && !existing->isCancelled())
        throw FakeGoogleError::conflict(u"duplicate"_s,
                                        u"The requested identifier already exists."_s);

    // The event keeps its ID and iCalUID; the source keeps a cancelled copy
    // that tells its incremental listings the event has gone.
    FakeEvent moved = *event;
    event->resource.insert(u"status"_s, u"cancelled"_s);
    stamp(source, *event);
    destination.events.removeIf(
        [&](const FakeEvent &candidate) { return candidate.id == eventId; });
    stamp(destination, moved);
    destination.events.append(moved);
    destination.usedIds.insert(eventId);
    return render(destination, moved);
}
