#pragma once

#include "SeriesControllerSheet.h"

#include "sync/series/CalendarSeriesTrimController.h"

class SeriesTitleConfirmation;

// Deletes the chosen occurrence of a series and every later one, keeping
// the earlier ones, after the user typed the series title and ticked that it
// cannot be undone; with a recorded trim of the series, checks its result.
class CalendarSeriesTrimSheet : public SeriesControllerSheet<CalendarSeriesTrimController>
{
    Q_OBJECT

public:
    static inline const QString headlineText = QStringLiteral("今回以降を削除");
    static inline const QString resultHeadlineText = QStringLiteral("今回以降の削除結果");
    static inline const QString scopeText = QStringLiteral(
        "選択した今回の予定と、それ以降のすべての回を削除します。今回より前の回は残ります。");
    static inline const QString resultNoteText = QStringLiteral(
        "同じシリーズの変更を保護しています。削除を再送せず、Google上の結果だけを確認します。");
    static inline const QString acknowledgementText =
        QStringLiteral("今回も削除され、Undoでは戻せないことを確認しました");
    static inline const QString footnoteText = QStringLiteral(
        "自分が主催し、ゲスト・個別変更のないシリーズが対象です。初回や複雑な繰り返しは別の操作をご"
        "利用ください。");
    static inline const QString actionText = QStringLiteral("今回以降を削除");
    static inline const QString lookupFailedText =
        QStringLiteral("処理待ちを確認できません。画面を開き直してください。");

    // `completed` runs once after a confirmed trim, before the sheet closes.
    CalendarSeriesTrimSheet(const OperationSheetServices &services, EventRow event,
                            std::function<void()> completed, QWidget *parent = nullptr);

    // "削除開始：" and the day of an all-day series with "（終日）", else the
    // cutoff as a short date and time of the user's locale and zone.
    static QString startLine(const CalendarSeriesTrimPlan &plan);

protected:
    PendingRow lookUpPending() override;
    QCoro::Task<> load(SameAccountCheck isCurrent) override;
    QCoro::Task<bool> commit(SameAccountCheck isCurrent) override;
    QCoro::Task<bool> checkResult(SameAccountCheck isCurrent) override;
    void refresh() override;

private:
    SeriesTitleConfirmation *m_confirmation = nullptr;
    QPushButton *m_action = nullptr;
};
