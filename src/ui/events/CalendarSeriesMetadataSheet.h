#pragma once

#include "SeriesControllerSheet.h"
#include "SeriesTextFields.h"

#include "sync/series/CalendarSeriesMetadataController.h"

#include <optional>

class QCheckBox;

// Changes the title, the location and the notes of a whole series, past
// occurrences included; dates, times and the rule stay. With a recorded
// edit of the series, checks its result instead.
class CalendarSeriesMetadataSheet : public SeriesControllerSheet<CalendarSeriesMetadataController>
{
    Q_OBJECT

public:
    static inline const QString headlineText = QStringLiteral("シリーズ全体の基本情報");
    static inline const QString resultHeadlineText = QStringLiteral("シリーズ全体の編集結果");
    static inline const QString scopeText = QStringLiteral(
        "過去・今回・今後のタイトル・場所・メモを変更します。日時と繰り返し設定は変更しません。個別"
        "に変更した回の上書き項目はそのまま残ります。");
    static inline const QString resultNoteText =
        QStringLiteral("結果を確認するまで同じシリーズの変更を保護します。編集は再送しません。");
    static inline const QString acknowledgementText =
        QStringLiteral("過去分を含む全体への変更で、Undoでは戻せないことを確認しました");
    static inline const QString actionText = QStringLiteral("全体に保存");
    static inline const QString lookupFailedText =
        QStringLiteral("処理待ちの状態を取得できません。画面を開き直してください。");

    CalendarSeriesMetadataSheet(const OperationSheetServices &services, EventRow event,
                                std::function<void()> completed, QWidget *parent = nullptr);

protected:
    PendingRow lookUpPending() override;
    QCoro::Task<> load(SameAccountCheck isCurrent) override;
    QCoro::Task<bool> commit(SameAccountCheck isCurrent) override;
    QCoro::Task<bool> checkResult(SameAccountCheck isCurrent) override;
    void refresh() override;
    void commitRefused() override;

private:
    static QCoro::Task<> loadAndShow(QPointer<CalendarSeriesMetadataSheet> self,
                                     QCoro::Task<> loading);

    SeriesTextFields *m_fields = nullptr;
    // What was typed when Google refused it, for the fields once the series
    // is read again.
    std::optional<SeriesTextFields::Texts> m_typed;
    QCheckBox *m_acknowledged = nullptr;
    QPushButton *m_action = nullptr;
};
