#pragma once

#include "fault-campaign/CampaignDice.h"
#include "fault-campaign/CampaignMoveBirths.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class FakeGoogle;
struct FakeRecordedRequest;

// Draws a fault for each API request FakeGoogle receives, before it is
// served. Tasks and Calendar requests draw from dice of their own, so that
// the two sides' requests interleaving differently cannot change either
// side's draws. Sign-in routes are never faulted.
//
// The seed also decides how Google treats a task moved to another list: in
// half of the seeds the moved task comes back under a new ID.
class CampaignFaultPlan : public QObject
{
    Q_OBJECT

public:
    enum class Kind {
        applyThenDrop,
        dropBeforeApply,
        serverError,
        unavailable,
        tooManyRequests,
        rateLimitExceeded,
        timeout,
        unauthorizedOnce,
        preconditionFailed,
        syncTokenGone,
        // Refusals for good of a create: 403 without a rate limit, and 410
        // on task and event inserts, 409 on task inserts only (an event's
        // create names its ID, so Google's 409 would be true there).
        forbidden,
        gone,
        conflict,
    };
    static QString kindName(Kind kind);

    // Called with an event's calendar and ID when a 412 is staged by another
    // client's edit of that event.
    using RemoteEventEdit = std::function<void(const QString &calendarID, const QString &eventID)>;
    // Called with the event's number and the description another client
    // wrote on it just before one of our updates of the event arrived.
    using RemoteDescription = std::function<void(int number, const QString &description)>;
    using Log = std::function<void(const QString &line)>;

    CampaignFaultPlan(FakeGoogle &fake, const QString &account, quint64 seed, double rate);

    void setRate(double rate) { m_rate = rate; }
    bool crossListMoveGivesNewId() const { return m_crossListMoveGivesNewId; }
    // Holds the next API request, whatever the dice say (a step's own
    // timeout); `false` takes back a hold that no request met.
    void holdNextRequest(bool hold = true) { m_holdNext = hold; }
    // Without held requests (timeouts): for an application side whose clock
    // is not ours to move, nothing would ever end them.
    void leaveOutHeld() { m_heldAllowed = false; }
    void onRemoteEventEdit(RemoteEventEdit callback) { m_remoteEventEdit = std::move(callback); }
    void onRemoteDescription(RemoteDescription callback)
    {
        m_remoteDescription = std::move(callback);
    }
    void onLog(Log log) { m_log = std::move(log); }

    int requestCount() const { return m_requests; }
    int faultCount() const { return m_faults; }
    // Whether FakeGoogle's request of this index (in its record) met a fault
    // or was held: its answer, if any, came too late or not whole.
    bool metFault(qsizetype requestIndex) const { return m_faulted.contains(requestIndex); }

    // Ends the held requests (timeouts): served late, or never.
    void resolveHeld();
    // When and with which values Google made the copies of moved tasks.
    const CampaignMoveBirths &moveBirths() const { return m_moveBirths; }
    void onUntellableCopy(CampaignMoveBirths::Untellable callback)
    {
        m_moveBirths.onUntellableCopy(std::move(callback));
    }
    void onMovedCopy(CampaignMoveBirths::Copied callback)
    {
        m_moveBirths.onMovedCopy(std::move(callback));
    }

private:
    void requestReceived(const QString &route);
    std::optional<Kind> draw(CampaignDice &dice, const FakeRecordedRequest &request);
    void stage(Kind kind, const FakeRecordedRequest &request);
    // Now and then another client writes the description of an event that
    // one of our plain updates is about to change, in place of no fault.
    void describeElsewhere(const FakeRecordedRequest &request);
    // The account whose token the request carries.
    QString accountOf(const FakeRecordedRequest &request) const;

    FakeGoogle &m_fake;
    QString m_account;
    CampaignMoveBirths m_moveBirths;
    CampaignDice m_taskDice;
    CampaignDice m_calendarDice;
    CampaignDice m_heldDice;
    CampaignDice m_elsewhereDice;
    int m_descriptionsElsewhere = 0;
    double m_rate;
    bool m_heldAllowed = true;
    bool m_holdNext = false;
    bool m_crossListMoveGivesNewId = false;
    int m_requests = 0;
    int m_faults = 0;
    QSet<qsizetype> m_faulted;
    RemoteEventEdit m_remoteEventEdit;
    RemoteDescription m_remoteDescription;
    Log m_log;
};
