#pragma once

#include "SeriesControllerSheet.h"

#include "sync/series/CalendarSeriesSplitController.h"

class QCheckBox;
class QLabel;
class SeriesTextFields;

// Changes the title, location and notes of this and the following
// occurrences by splitting the series in two. A recorded split shows its
// texts read-only, with the read-only check and, once a check found it
// resumable, "保存を続ける". A recorded split whose payload cannot be read
// offers only its discard.
class CalendarSeriesSplitSheet : public SeriesControllerSheet<CalendarSeriesSplitController>
{
    Q_OBJECT

public:
    static inline const QString headlineText = QStringLiteral("今回以降の基本情報を編集");
    static inline const QString resultHeadlineText = QStringLiteral("今回以降の編集・結果確認");
    static inline const QString scopeText =
        QStringLiteral("今回から先を別シリーズに分け、タイトル・場所・メモを変更します。過去分は残"
                       "し、日時・繰り返し条件は引き継ぎます。");
    static inline const QString orderText =
        QStringLiteral("将来分を作ってから元のシリーズを区切ります。途中停止時はGoogle上で一時的に"
                       "重複することがあります。自動再送・自動取り消しは行いません。");
    static inline const QString supportText = QStringLiteral(
        "自分が主催する、ゲスト・個別変更・会議情報・添付のない予定のみ対応しています。");
    static inline const QString acknowledgementText =
        QStringLiteral("シリーズ分割と一時的重複の可能性、Undo非対応を確認しました");
    static inline const QString fixedContentsText = QStringLiteral(
        "保存内容は固定されています。まず結果を確認し、未完了なら保存を続けてください。");
    static inline const QString saveText = QStringLiteral("今回以降に保存");
    static inline const QString continueText = QStringLiteral("保存を続ける");
    static inline const QString lookupFailedText =
        QStringLiteral("処理待ちの状態を取得できません。画面を開き直してください。");

    CalendarSeriesSplitSheet(const OperationSheetServices &services, EventRow event,
                             std::function<void()> completed, QWidget *parent = nullptr);

    // "対象：" and the day of an all-day series with "から（終日）", else
    // the cutoff as a short date and time of the user's locale and zone, and
    // "から".
    static QString targetLine(const CalendarSeriesTrimPlan &sourceTrim);

protected:
    PendingRow lookUpPending() override;
    bool loadsWithRecordedRow() const override { return true; }
    bool messageIsNote() const override { return controller().canContinue(); }
    QCoro::Task<> load(SameAccountCheck isCurrent) override;
    QCoro::Task<bool> commit(SameAccountCheck isCurrent) override;
    QCoro::Task<bool> checkResult(SameAccountCheck isCurrent) override;
    void refresh() override;

private:
    static QCoro::Task<> loadAndShow(QPointer<CalendarSeriesSplitSheet> self,
                                     QCoro::Task<> loading);
    // The address the split belongs to, at this moment: "sample" in sample
    // mode, the signed-in address in lower case, else empty.
    QString accountText() const;
    void followPending();

    QLabel *m_target = nullptr;
    SeriesTextFields *m_fields = nullptr;
    QCheckBox *m_acknowledged = nullptr;
    QLabel *m_fixedContents = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_continue = nullptr;
};
