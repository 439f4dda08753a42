#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class CalendarEventRecord;
class Clock;
class GoogleSignInService;
class ModelContext;
class MutationQueueRunner;
class PendingCalendarMutation;

// The delete of a single event and its undo, and the restore of a deleted
// occurrence of a series: the rows that take an event off Google's calendar
// or put it back. A delete waits for its undo time in the queue. Everything
// it is handed must outlive it.
class CalendarEventRemovals
{
public:
    static constexpr qint64 deleteUndoSeconds = 8;

    CalendarEventRemovals(MutationQueueRunner &runner, Clock &clock);

    // See CalendarMutationController's calls of the same names.
    void deleteEvent(const std::shared_ptr<CalendarEventRecord> &record,
                     GoogleSignInService &signIn, ModelContext &context);
    bool restoreInstance(const std::shared_ptr<CalendarEventRecord> &record,
                         GoogleSignInService &signIn, ModelContext &context);
    bool undoDelete(const std::shared_ptr<CalendarEventRecord> &record, ModelContext &context);
    bool hasUnsettledDelete(const CalendarEventRecord &record, ModelContext &context) const;
    bool isQueuedDelete(const PendingCalendarMutation &row,
                        const CalendarEventRecord &record) const;

    static inline const QString undoDeleteSaveFailedMessage =
        QStringLiteral("削除の取り消しを端末に保存できませんでした。予定は削除されたままです。");
    static inline const QString deleteSaveFailedPrefix =
        QStringLiteral("予定の削除情報を端末へ保存できませんでした: ");

private:
    std::shared_ptr<PendingCalendarMutation> removalRow(const QString &kind,
                                                        const CalendarEventRecord &record) const;

    MutationQueueRunner &m_runner;
    Clock &m_clock;
};
