#pragma once

#include "sync/tasks/RemoteTask.h"

#include <QDateTime>
#include <QList>

#include <chrono>
#include <optional>

class ModelContext;
class PendingTaskMutation;

// Tells from Google's listing of a create's list whether an earlier send of
// the create made the task there. A listed task is its copy only when it
// carries the values the create went out with, Google wrote it last after
// the create first went out, as it wrote the copy, and no record holds it: a
// task the cache holds is another task, whatever it looks like now, and
// taking it would put the new task in its place.
class ListedCopyFinder
{
public:
    struct Finding
    {
        // The latest written of the copies; none when no listed task is one.
        std::optional<RemoteTask> copy;
        // False when no copy was found, yet a listed task whose title, notes
        // or due day cannot be read may be one: then the listing does not
        // show that Google made nothing.
        bool isConclusive = true;
    };

    // Both must outlive the finder.
    ListedCopyFinder(const PendingTaskMutation &create, const ModelContext &context);

    // The moment from which Google may hold a copy of the create: its first
    // send when the row knows it, else its creation, which is earlier.
    static QDateTime firstSentSince(const PendingTaskMutation &create);
    // When the create's latest send, of unknown outcome, can no longer be
    // on its way; none when no send may be. A request whose answer was lost,
    // or whose sender was killed, may reach Google well after the transfer
    // time-out: a listing read before then without a copy proves nothing.
    static std::optional<QDateTime> lastSendSettlesAt(const PendingTaskMutation &create);
    static constexpr std::chrono::minutes sendSettleTime{5};
    // True for a create whose request may have left without its answer
    // being known, in flight included, and that Google did not refuse: only
    // such a create can have a copy on Google that it does not know of yet.
    static bool mayHaveMadeACopy(const PendingTaskMutation &create);

    Finding findIn(const QList<RemoteTask> &listed) const;
    // Whether the listed task can be the create's copy: one of its values
    // that cannot be read counts as the create's.
    bool mayBeCopy(const RemoteTask &task) const;

private:
    enum class Fit { none, unreadable, whole };

    Fit fit(const RemoteTask &task) const;
    bool isWrittenSinceTheSend(const RemoteTask &task) const;

    const PendingTaskMutation &m_create;
    const ModelContext &m_context;
};
