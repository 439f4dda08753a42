/*
 * Watches each request that reaches the fake Google and decides from seeded dice whether it is
 * served normally, spoiled or held. requestReceived() draws and logs, and stage() then either
 * injects a fault for the route or changes the fake's own data so that the error arises there. A
 * request without a fault may instead meet an edit by another client. Held requests wait until
 * resolveHeld() answers or drops them. Tasks, calendars, held requests and foreign edits have
 * separate dice, so a draw for one does not shift the others.
 */
#include "fault-campaign/CampaignFaultPlan.h"

#include "fault-campaign/CampaignOracle.h"
#include "fault-campaign/CampaignServer.h"
#include "fault-campaign/CampaignSignInClient.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeGoogleError.h"
#include "fakegoogle/FakeRecordedRequest.h"
#include "fakegoogle/FakeTaskStore.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

// The If-Match header is required because the staged 412 works by making that entity tag stale.
// The six path segments let stage() read the calendar ID at index 3 and the event ID at index 5.
bool isCalendarEventWrite(const FakeRecordedRequest &request)
{
    return (request.route == "calendar.events.patch"_L1 ||
            request.route == "calendar.events.delete"_L1) &&
           !request.header("If-Match").isEmpty() && request.request.pathSegments.size() == 6;
}

// A PATCH of one single event, which names no entity tag.
bool isPlainEventUpdate(const FakeRecordedRequest &request)
{
    return request.route == "calendar.events.patch"_L1 && request.header("If-Match").isEmpty() &&
           request.request.pathSegments.size() == 6;
}

bool isTaskInsert(const FakeRecordedRequest &request)
{
    return request.route == "tasks.tasks.insert"_L1;
}

bool isEventInsert(const FakeRecordedRequest &request)
{
    return request.route == "calendar.events.insert"_L1;
}

// Only a listing that carries a sync token can be hit by the expiry of tokens. The path length
// makes sure that stage() finds the calendar ID at index 3.
bool isIncrementalListing(const FakeRecordedRequest &request)
{
    return request.route == "calendar.events.list"_L1 &&
           request.request.queryValue(u"syncToken"_s).has_value() &&
           request.request.pathSegments.size() == 5;
}

// The title a write carries, so that a log tells which item it was for.
QString carriedTitle(const FakeRecordedRequest &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
    // Tasks carry "title" and events "summary". A body that has neither, or is not a JSON object,
    // gives an empty string, and the log line simply ends without a title.
    const QJsonValue title =
        body.contains("title"_L1) ? body.value("title"_L1) : body.value("summary"_L1);
    return title.isString() ? u" \"%1\""_s.arg(title.toString()) : QString();
}

} // namespace

QString CampaignFaultPlan::kindName(Kind kind)
{
    switch (kind) {
    case Kind::applyThenDrop:
        return u"applyThenDrop"_s;
    case Kind::dropBeforeApply:
        return u"dropBeforeApply"_s;
    case Kind::serverError:
        return u"500"_s;
    case Kind::unavailable:
        return u"503"_s;
    case Kind::tooManyRequests:
        return u"429"_s;
    case Kind::rateLimitExceeded:
        return u"403 rateLimitExceeded"_s;
    case Kind::timeout:
        return u"timeout"_s;
    case Kind::unauthorizedOnce:
        return u"401"_s;
    case Kind::preconditionFailed:
        return u"412"_s;
    case Kind::syncTokenGone:
        return u"410"_s;
    case Kind::forbidden:
        return u"403 forbidden"_s;
    case Kind::gone:
        return u"410 deleted"_s;
    case Kind::conflict:
        return u"409 conflict"_s;
    }
    return u"?"_s;
}

// Each stream is seeded with the run's seed combined with a constant of its own, so one seed gives
// separate sequences that all replay.
CampaignFaultPlan::CampaignFaultPlan(FakeGoogle &fake, const QString &account, quint64 seed,
                                     double rate)
    : m_fake(fake), m_account(account), m_moveBirths(fake, account),
      m_taskDice(seed ^ 0x7461736bULL), m_calendarDice(seed ^ 0x63616c65ULL),
      m_heldDice(seed ^ 0x686f6c64ULL), m_elsewhereDice(seed ^ 0x656c7365ULL), m_rate(rate)
{
    // Drawn once from dice made for this alone: the answer holds for the whole plan and takes no
    // draw from the other streams.
    m_crossListMoveGivesNewId = CampaignDice(seed ^ 0x6e657769ULL).chance(0.5);
    fake.tasks(account).setCrossListMoveGivesNewId(m_crossListMoveGivesNewId);
    // Direct: the fault must be in place before FakeGoogle looks for one.
    connect(&fake, &FakeGoogle::requestReceived, this, &CampaignFaultPlan::requestReceived,
            Qt::DirectConnection);
}

void CampaignFaultPlan::requestReceived(const QString &route)
{
    // Requests to other services return before they are counted and before any dice are thrown.
    const bool tasks = route.startsWith("tasks."_L1);
    if (!tasks && !route.startsWith("calendar."_L1))
        return;
    ++m_requests;
    // Relies on the fake having recorded the request before it emits the signal, so that the last
    // entry is the one about to be served.
    const FakeRecordedRequest &request = m_fake.requests().constLast();
    // Drawn even when the hold below overrides the result, so that a hold on purpose does not
    // shift the faults of later requests.
    const std::optional<Kind> kind = draw(tasks ? m_taskDice : m_calendarDice, request);
    if (m_log && request.method() != "GET")
        m_log(u"    %1 %2%3"_s.arg(route, QString::fromUtf8(request.rawPath()),
                                   carriedTitle(request)));
    // Takes precedence over a drawn fault and is used up by one request. It works even where
    // m_heldAllowed rules out random holds, and the request is marked as faulted without raising
    // m_faults.
    if (m_holdNext) {
        m_holdNext = false;
        if (m_log)
            m_log(u"    held on purpose: %1 %2"_s.arg(route, QString::fromUtf8(request.rawPath())));
        m_faulted.insert(m_fake.requests().size() - 1);
        stage(Kind::timeout, request);
        return;
    }
    if (!kind) {
        describeElsewhere(request);
        return;
    }
    ++m_faults;
    // The stored index is the request's position in the fake's list, which is its size less one at
    // this moment.
    m_faulted.insert(m_fake.requests().size() - 1);
    if (m_log)
        m_log(u"    fault %1 on %2 %3"_s.arg(kindName(*kind), route,
                                             QString::fromUtf8(request.rawPath())));
    stage(*kind, request);
}

std::optional<CampaignFaultPlan::Kind> CampaignFaultPlan::draw(CampaignDice &dice,
                                                               const FakeRecordedRequest &request)
{
    // Both draws are made on every request, so that one request's answer
    // never shifts the draws of the next.
    const bool faulted = dice.chance(m_rate);
    // One number from a fixed range, reduced below to however many kinds fit the request.
    const int choice = dice.below(1000);
    if (!faulted)
        return std::nullopt;
    // These kinds fit any route; the ones appended below need a certain sort of request. The order
    // matters for replay, since the choice is an index into this list.
    QList<Kind> kinds = {Kind::applyThenDrop, Kind::dropBeforeApply, Kind::serverError,
                         Kind::unavailable,   Kind::tooManyRequests, Kind::rateLimitExceeded,
                         Kind::timeout,       Kind::unauthorizedOnce};
    if (!m_heldAllowed)
        kinds.removeOne(Kind::timeout);
    if (isCalendarEventWrite(request))
        kinds.append(Kind::preconditionFailed);
    if (isIncrementalListing(request))
        kinds.append(Kind::syncTokenGone);
    if (isTaskInsert(request) || isEventInsert(request))
        kinds.append({Kind::forbidden, Kind::gone});
    if (isTaskInsert(request))
        kinds.append(Kind::conflict);
    // A task insert has 8 + 2 + 1 = 11 kinds, so a choice of 500 takes index 5, rateLimitExceeded.
    // With timeout ruled out there are 10, and the same choice takes index 0, applyThenDrop.
    return kinds.at(choice % kinds.size());
}

void CampaignFaultPlan::stage(Kind kind, const FakeRecordedRequest &request)
{
    // A fault staged earlier that met no request would otherwise still be waiting and could strike
    // this one or a later one.
    m_fake.clearFaults();
    const QString route = request.route;
    switch (kind) {
    case Kind::applyThenDrop:
        m_fake.injectFault(route, FakeFault::applyThenDrop());
        return;
    case Kind::dropBeforeApply:
        m_fake.injectFault(route, FakeFault::dropBeforeApply());
        return;
    case Kind::serverError:
        m_fake.injectFault(route, FakeFault::googleError(500));
        return;
    case Kind::unavailable:
        m_fake.injectFault(route, FakeFault::googleError(503));
        return;
    case Kind::tooManyRequests:
        m_fake.injectFault(route, FakeFault::googleError(429, u"rateLimitExceeded"_s));
        return;
    case Kind::rateLimitExceeded:
        m_fake.injectFault(route, FakeFault::googleError(403, u"rateLimitExceeded"_s));
        return;
    case Kind::timeout:
        m_fake.injectFault(route, FakeFault::hold());
        return;
    case Kind::unauthorizedOnce:
        m_fake.injectFault(route, FakeFault::googleError(401, u"authError"_s));
        return;
    case Kind::preconditionFailed: {
        // Another client edits the same event first, so the conditional
        // write meets a newer etag and Google's own 412.
        const QStringList &segments = request.request.pathSegments;
        const QString calendarID = segments.at(3);
        const QString eventID = segments.at(5);
        try {
            m_fake.calendar(accountOf(request))
                .patchEvent(calendarID, eventID, {{u"location"_s, u"別のクライアント"_s}});
            // Told only after the patch went through, because a throw skips this call; the
            // listener so hears of no edit that did not happen.
            if (m_remoteEventEdit)
                m_remoteEventEdit(calendarID, eventID);
        } catch (const FakeGoogleError &) {
            // Nothing to edit (gone already): the request meets what it meets.
        }
        return;
    }
    case Kind::syncTokenGone:
        // No fault is injected here: the calendar's tokens expire, and the fake itself then turns
        // down the listing that carries one.
        m_fake.calendar(accountOf(request)).expireSyncTokens(request.request.pathSegments.at(3));
        return;
    case Kind::forbidden:
        m_fake.injectFault(route, FakeFault::googleError(403, u"forbidden"_s));
        return;
    case Kind::gone:
        m_fake.injectFault(route, FakeFault::googleError(410, u"deleted"_s));
        return;
    case Kind::conflict:
        m_fake.injectFault(route, FakeFault::googleError(409, u"conflict"_s));
        return;
    }
}

// On about three in ten plain updates, gives the same event a new description before the update is
// served, as another client would. The chance is drawn before the account is compared, so updates
// of either account move these dice alike.
void CampaignFaultPlan::describeElsewhere(const FakeRecordedRequest &request)
{
    // Dice of their own, drawn on every plain update, so that the other
    // draws stay as they were.
    if (!isPlainEventUpdate(request) || !m_elsewhereDice.chance(0.3) ||
        accountOf(request) != m_account)
        return;
    const QStringList &segments = request.request.pathSegments;
    const QString calendarID = segments.at(3);
    const QString eventID = segments.at(5);
    FakeCalendarStore &store = m_fake.calendar(m_account);
    // The counter rises before the event is known to qualify, so numbers may be skipped but no two
    // descriptions of a plan are equal.
    const QString description = u"別のクライアントのメモ%1"_s.arg(++m_descriptionsElsewhere);
    try {
        const QJsonObject event = store.event(calendarID, eventID);
        const auto number = CampaignOracle::numberIn(event.value(u"summary"_s).toString(), u'e');
        // The listener is told the event by its number, so an event without one is left alone, and
        // so are the occurrences of a series.
        if (!number || event.contains(u"recurringEventId"_s))
            return;
        store.patchEvent(calendarID, eventID, {{u"description"_s, description}});
        if (m_log)
            m_log(u"    another client wrote the description of %1"_s.arg(eventID));
        if (m_remoteDescription)
            m_remoteDescription(*number, description);
    } catch (const FakeGoogleError &) {
        // Not on Google (yet): nothing to write.
    }
}

// Compares the whole header with the other account's token. Any other value, a missing header
// included, counts as the run's account.
QString CampaignFaultPlan::accountOf(const FakeRecordedRequest &request) const
{
    const QByteArray bearer =
        "Bearer "_ba + CampaignSignInClient::tokenFor(CampaignServer::otherAccount).toUtf8();
    return request.header("Authorization") == bearer ? CampaignServer::otherAccount : m_account;
}

// One draw decides for all held requests together. With none held, nothing is drawn, so calling
// this at idle moments does not change later decisions.
void CampaignFaultPlan::resolveHeld()
{
    if (m_fake.heldCount() == 0)
        return;
    if (m_heldDice.chance(0.5)) {
        if (m_log)
            m_log(u"    held requests answered late"_s);
        // The mark is set only around the release, so that m_moveBirths can tell what happens
        // during it from ordinary requests.
        m_moveBirths.releasing(true);
        m_fake.releaseHeld();
        m_moveBirths.releasing(false);
    } else {
        if (m_log)
            m_log(u"    held requests dropped unserved"_s);
        m_fake.dropHeld();
        m_moveBirths.heldDropped();
    }
}
