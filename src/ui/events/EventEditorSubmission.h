#pragma once

#include "model/CalendarSeriesDraft.h"
#include "ui/events/EventEditorSaveValues.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

class EventEditorPending;
struct EventEditorState;

// The checks between the event form and its presenter: whether the form can
// be saved at all, and what a save hands over or why it stops. Nothing here
// changes the form.
namespace EventEditorSubmission {

inline const QString allDayOrderMessage = QStringLiteral("終了日は、開始日以降にしてください。");
inline const QString timedOrderMessage =
    QStringLiteral("終了日時は、開始日時より後にしてください。");
inline const QString dateRangeMessage = QStringLiteral("日付の範囲を確認してください。");
inline const QString accessMessage =
    QStringLiteral("公開範囲・空き時間の変更内容を確認してください。");
inline const QString seriesMessage = QStringLiteral("繰り返し設定と確認欄を確認してください。");

// The planned identifier of the dry run that checks a series before it is
// handed over; the body built with it is thrown away.
inline const QString dryRunCreationID = QStringLiteral("ca00000000000000000000000000000000");

// Whether the primary button is enabled: the event's data is all known, no
// recorded operation holds it back, the title is not blank, the calendar is
// writable and the typed times parse.
bool canSave(const EventEditorState &state, const EventEditorPending &pending);

// The form's dates as they are saved: a timed event's as they are; an
// all-day event's first day's start and the start of the day after its last,
// days read in the form's zone and their starts taken in the system's, so
// that a day that skips midnight still has one. No value when the days are
// out of order or cannot be formed.
std::optional<std::pair<QDateTime, QDateTime>> datesToSave(const EventEditorState &state);

struct Outcome
{
    // The message line's new text when the save stops.
    std::optional<QString> refusal;
    // The refusal concerns the visibility or availability: its panel opens.
    bool opensAccess = false;
    EventEditorSaveValues values;
    // Present for a new recurring series.
    std::optional<CalendarSeriesDraft> draft;
};

// The checks of a save, in their order, and the values to hand over.
// `opening` is the form as it opened.
Outcome prepare(const EventEditorState &state, const EventEditorState &opening,
                const EventEditorPending &pending);

} // namespace EventEditorSubmission
