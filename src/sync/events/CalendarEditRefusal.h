#pragma once

#include <QString>

#include <optional>

class CalendarEventRecord;
class ModelContext;

// Why an event cannot take a single-event edit or delete now: it is not a
// single occurrence, or a queued row of it waits (a move's result, a write
// Google refused). None when it can.
class CalendarEditRefusal
{
public:
    static std::optional<QString> of(const CalendarEventRecord &record,
                                     const ModelContext &context);
    // What a whole-series event says to a single-event change.
    static QString recurrenceRefusal();

    static inline const QString pendingOperationMessage =
        QStringLiteral("予定の移動結果を先に確認してください。");
    static inline const QString refusedWriteWaitsMessage = QStringLiteral(
        "Googleが受け付けなかった編集があります。予定を開き、停止中の編集を取り消して"
        "ください。");

private:
    static bool hasRefusedWrite(const CalendarEventRecord &record, const ModelContext &context);
};
