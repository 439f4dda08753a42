#pragma once

#include "SeriesControllerSheet.h"

#include "sync/series/CalendarSeriesDeleteController.h"

class SeriesTitleConfirmation;

// Deletes a whole recurring series (every past, present and future
// occurrence) after the user typed its title and ticked that it cannot be
// undone; with a recorded delete of the series, checks its result instead.
class CalendarSeriesDeleteSheet : public SeriesControllerSheet<CalendarSeriesDeleteController>
{
    Q_OBJECT

public:
    static inline const QString headlineText = QStringLiteral("シリーズ全体を削除");
    static inline const QString resultHeadlineText = QStringLiteral("シリーズ全体の削除結果");
    static inline const QString scopeText =
        QStringLiteral("過去・今回・今後のすべての回が対象です。「今回以降」だけではありません。");
    static inline const QString resultNoteText = QStringLiteral(
        "結果が確認できるまで、このシリーズの変更を保護しています。ここではGoogle上の状態だけを読み"
        "取り、削除は再送しません。");
    static inline const QString instructionText =
        QStringLiteral("確認のため、上のシリーズ名を入力してください");
    static inline const QString acknowledgementText =
        QStringLiteral("過去分も削除され、DorvikのUndoでは戻せないことを確認しました");
    static inline const QString footnoteText = QStringLiteral(
        "自分が主催するゲストなしの通常予定のみ対応。ゲスト付き・今回以降のみの操作はGoogleカレンダ"
        "ーから行ってください。");
    static inline const QString actionText = QStringLiteral("全体を削除");
    static inline const QString lookupFailedText =
        QStringLiteral("処理待ちの状態を取得できません。画面を閉じて再試行してください。");

    // `didDelete` runs once after a confirmed deletion, before the sheet closes.
    CalendarSeriesDeleteSheet(const OperationSheetServices &services, EventRow event,
                              std::function<void()> didDelete, QWidget *parent = nullptr);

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
