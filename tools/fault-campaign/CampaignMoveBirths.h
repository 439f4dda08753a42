#pragma once

#include "fault-campaign/CampaignOracle.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class FakeGoogle;

// Watches FakeGoogle make the copy of a task moved to another list: when,
// and with which values. A move held in flight is carried out only when it
// is released, perhaps after another client changed the task meanwhile;
// its copy is then born with values the move never carried, and no read
// can tell it from another client's task.
class CampaignMoveBirths
{
public:
    // Called with the task's number and the copy's ID when the copy is born
    // with values that do not tell it.
    using Untellable = std::function<void(int number, const QString &copyID)>;
    // Called with the task's number, the moved task's ID and its copy's,
    // for every copy born under a new ID.
    using Copied = std::function<void(int number, const QString &movedID, const QString &copyID)>;

    CampaignMoveBirths(FakeGoogle &fake, const QString &account);
    ~CampaignMoveBirths();
    CampaignMoveBirths(const CampaignMoveBirths &) = delete;
    CampaignMoveBirths &operator=(const CampaignMoveBirths &) = delete;

    void onUntellableCopy(Untellable callback) { m_untellable = std::move(callback); }
    void onMovedCopy(Copied callback) { m_copied = std::move(callback); }
    // Call around FakeGoogle's serving of the held requests, and when they
    // are dropped unserved.
    void releasing(bool on);
    void heldDropped() { m_held.clear(); }

    // The index in FakeGoogle's record from which on every request came
    // after Google made this copy; none for a copy not seen born.
    std::optional<qsizetype> bornAt(const QString &copyID) const;
    // Whether a copy with `after`'s values still tells it is the task that
    // had `before`'s: a status says nothing of whose a task is; its title,
    // notes and due day do.
    static bool bearsSameTells(const CampaignOracle::TaskIntent &before,
                               const CampaignOracle::TaskIntent &after);

private:
    struct Move
    {
        int number = 0;
        QString taskID;
        CampaignOracle::TaskIntent carried;
    };
    using Placement = std::pair<QString, QString>;

    void received(const QString &route);
    void held();
    void applied(const QString &route);
    // The move of the request just received, as the task stood on Google.
    std::optional<Move> arrivingMove() const;
    void noteBirth(const Move &move);
    // Every live task of the account, as (list, ID).
    QSet<Placement> placements() const;

    FakeGoogle &m_fake;
    QString m_account;
    Untellable m_untellable;
    Copied m_copied;
    // The request being served now, when it is a move.
    std::optional<Move> m_arriving;
    // The held requests, oldest first as FakeGoogle serves them; none for
    // one that is no move.
    QList<std::optional<Move>> m_held;
    bool m_releasing = false;
    // Where tasks were before the request being served.
    QSet<Placement> m_placed;
    QHash<QString, qsizetype> m_bornAt;
    QList<QMetaObject::Connection> m_hooks;
};
