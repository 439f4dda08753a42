#pragma once

#include "model/EventCreationTimeZones.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class CalendarEventRecord;
class CalendarMutationController;
class Clock;
class GoogleSignInService;
class ModelContext;
class UndoHistory;
class WindowQueries;
class WindowState;
class WriteErrorAlert;

// The event actions that the main window hands its screens. Each checks that
// the event may be changed here, goes through the shared calendar mutation
// controller, which changes the cache and queues the change for Google, and
// registers its undo step on the window. A refusal shows in the window's
// save-error alert and changes nothing.
class EventActions
{
public:
    static inline const QString editActionName = QStringLiteral("予定の編集");
    static inline const QString deleteActionName = QStringLiteral("予定の削除");
    static inline const QString deletedNotice = QStringLiteral("予定を削除しました");
    static inline const QString pendingMutationText =
        QStringLiteral("先に予定の移動結果を確認してください。");
    static inline const QString detailsNotSyncedText =
        QStringLiteral("予定の詳細を同期中です。公開範囲・色・通知・メモを保持するため、同期完了後"
                       "に削除してください。");
    static inline const QString timeZonesNotSyncedText = QStringLiteral(
        "タイムゾーンを同期中です。復元時にも保持するため、同期完了後に削除してください。");
    static inline const QString readOnlyCalendarText =
        QStringLiteral("この予定のカレンダーには書き込み権限がありません。");

    // A delete is checked more strictly than a move or an edit: its undo may
    // have to create the event again, and needs everything Google holds of it.
    enum class Change { move, edit, remove };

    struct Services
    {
        WindowState &state;
        const WindowQueries &queries;
        WriteErrorAlert &writeError;
        UndoHistory &undo;
        CalendarMutationController &calendarMutations;
        GoogleSignInService &signIn;
        ModelContext &context;
        Clock &clock;
    };

    // The times of an event, which go back together: the all-day flag gives
    // the dates their meaning.
    struct KeptTimes
    {
        QDateTime start;
        QDateTime end;
        bool isAllDay = false;
    };

    // What an undo of a move or an edit writes back, or its redo writes
    // again: each field is set only when the step changed it. An absent one
    // keeps what the event holds when the step runs, such as a newer title a
    // sync brought in meanwhile.
    struct KeptEdit
    {
        std::optional<QString> title;
        std::optional<KeptTimes> times;
        std::optional<QString> notes;
        std::optional<QString> location;
        std::optional<QString> eventColorID;
        std::optional<QString> remindersJSON;
        std::optional<QString> accessSettingsJSON;
    };

    // What an undo of a delete needs to make the event again when it cannot
    // come back itself.
    struct KeptEvent
    {
        QString title;
        QDateTime start;
        QDateTime end;
        bool isAllDay = false;
        QString calendarID;
        std::optional<QString> colorHex;
        std::optional<QString> notes;
        std::optional<QString> location;
        std::optional<QString> eventColorID;
        std::optional<QString> remindersJSON;
        std::optional<QString> accessSettingsJSON;
        // Timed events only.
        std::optional<EventCreationTimeZones> timeZones;
    };

    explicit EventActions(const Services &services);

    // The event's start and end as the cache holds them: its instants, or
    // the starts of its days for an all-day event; none when unreadable.
    static std::optional<QDateTime> currentStart(const CalendarEventRecord &event);
    static std::optional<QDateTime> currentEnd(const CalendarEventRecord &event);

    // The text of the first check that forbids `change` of `event`, or none
    // when it may go ahead.
    std::optional<QString> refusal(const CalendarEventRecord &event, Change change) const;

    // Moves the event to start at `newStart`, keeping its length: whole days
    // for an all-day event, the exact duration for a timed one. Nothing when
    // its times cannot be read or it already starts there.
    void moveEvent(const std::shared_ptr<CalendarEventRecord> &event, const QDateTime &newStart);
    // A drag of an event the grids do not move: says why, as a refused move
    // does, when its calendar is read-only.
    void refuseReadOnlyMove(const CalendarEventRecord &event);

    // Deletes the event here at once and queues the delete, with an undo
    // step and the undo notice, when every check allows it.
    void deleteEvent(const std::shared_ptr<CalendarEventRecord> &event);

    // Writes the fields of one side of an edit or a move: the former values
    // (undo) or the edited ones (redo).
    void writeEdit(const std::shared_ptr<CalendarEventRecord> &event, const KeptEdit &side);
    // Registers the undo and redo of an edit or a move already made.
    void registerEdit(const std::shared_ptr<CalendarEventRecord> &event, const KeptEdit &former,
                      const KeptEdit &edited);

    // What bringBack needs to make `event` again.
    KeptEvent keep(const CalendarEventRecord &event) const;
    // The two halves of the delete and create steps. takeBack withdraws the
    // event's create while it is unsent, or else deletes it here and queues
    // the delete, hiding it at once; bringBack withdraws that delete while it
    // is unsent, restores an occurrence in its series, or makes the event
    // again from `kept` as a new one. Each returns the event it leaves in
    // place, or none when it changed nothing (the controller said why).
    std::shared_ptr<CalendarEventRecord>
    takeBack(const std::shared_ptr<CalendarEventRecord> &event);
    std::shared_ptr<CalendarEventRecord>
    bringBack(const std::shared_ptr<CalendarEventRecord> &event, const KeptEvent &kept);

private:
    void setHidden(const CalendarEventRecord &event, bool hidden);
    bool mayChange(const CalendarEventRecord &event, Change change);
    // Whether the account may write the event's calendar; not for an unknown one.
    bool canWriteCalendarOf(const CalendarEventRecord &event) const;

    Services m_s;
};
