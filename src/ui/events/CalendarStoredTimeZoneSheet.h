#pragma once

#include "OperationSheet.h"
#include "OperationSheetServices.h"

#include "sync/events/OperationSheetClosures.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CalendarEventRecord;
class CalendarTimeZoneChangeController;
class QCheckBox;
class QLabel;
class TimeZoneChoices;
class ZoneButton;

// Changes the zones Google stores with an event's start and end without
// moving it: the instants stay. With a recorded change of the event it is
// the change's read-only result check instead, with a way to drop the
// record and reload the calendar.
//
// A zone the system does not know is never saved; a failed lookup of the
// record leaves only "閉じる", since the record may hold a change of unknown
// outcome. Escape does nothing, and the sheet cannot be dismissed while the
// controller works.
class CalendarStoredTimeZoneSheet : public OperationSheet
{
    Q_OBJECT

public:
    static inline const QString headlineText = QStringLiteral("保存タイムゾーンを変更");
    static inline const QString resultHeadlineText = QStringLiteral("保存タイムゾーンの結果確認");
    static inline const QString explanationText = QStringLiteral(
        "予定の実際の開始・終了時刻は変えず、Googleに保存する地域を変更します。表示だけの切り替えと"
        "は異なります。");
    static inline const QString resultNoteText = QStringLiteral(
        "処理結果を確認するまで編集・削除を保護します。確認は読み取りのみで、変更を再送しません。");
    static inline const QString resultCheckText = QStringLiteral("結果を確認");
    static inline const QString discardText =
        QStringLiteral("変更を再送せず、保護を解除して再同期");
    static inline const QString discardNoteText = QStringLiteral(
        "解除してもGoogle側の変更を取り消すことはありません。再取得が終わるまで通常編集は停止します"
        "。");
    static inline const QString startTitle = QStringLiteral("開始の地域");
    static inline const QString endTitle = QStringLiteral("終了の地域");
    static inline const QString noZoneText = QStringLiteral("指定なし");
    static inline const QString scopeText = QStringLiteral(
        "自分が主催するゲストなし・単発の通常予定のみ対応。繰り返し・終日予定は対象外です。");
    static inline const QString unknownZoneText =
        QStringLiteral("不明な地域は保存できません。一覧から選んでください。");
    static inline const QString acknowledgementText =
        QStringLiteral("時刻はそのままで、保存する地域を変更することを確認しました");
    static inline const QString saveText = QStringLiteral("地域を保存");
    static inline const QString lookupFailedText =
        QStringLiteral("処理待ちの状態を取得できません。画面を開き直してください。");

    // `completed` runs once after a confirmed change, a confirmed check or a
    // discard, before the sheet closes. Everything in `services` must
    // outlive the sheet.
    CalendarStoredTimeZoneSheet(const OperationSheetServices &services,
                                std::shared_ptr<CalendarEventRecord> event,
                                std::function<void()> completed, QWidget *parent = nullptr);
    ~CalendarStoredTimeZoneSheet() override;

    Mode mode() const { return m_mode; }
    CalendarTimeZoneChangeController &controller() const { return *m_controller; }
    QString startZone() const { return m_startZone; }
    QString endZone() const { return m_endZone; }
    // The open zone popover, if any.
    TimeZoneChoices *choices() const;

    // "現在：開始 … ／ 終了 …" for the zones stored with the event.
    static QString currentZonesLine(const CalendarEventRecord &event);

protected:
    void appeared() override;
    void updateButtons() override;

private:
    using Action = std::function<QCoro::Task<bool>(SameAccountCheck)>;

    static QCoro::Task<> runAction(QPointer<CalendarStoredTimeZoneSheet> self,
                                   std::shared_ptr<CalendarTimeZoneChangeController> controller,
                                   SameAccountCheck isCurrent, QCoro::Task<bool> acting,
                                   bool thenLookUp);

    void buildNormalBlock();
    void buildResultBlock();
    void openChoices(bool forStart);
    void choose(bool forStart, const QString &zoneID);
    // Reads the event's recorded change; the mode follows it.
    void lookUp();
    void start(Action action, bool thenLookUp);
    void discard();
    void finishCompleted();
    bool hasNewZones() const;
    bool zonesAreKnown() const;

    OperationSheetServices m_s;
    std::shared_ptr<CalendarEventRecord> m_event;
    std::function<void()> m_completed;
    std::shared_ptr<CalendarTimeZoneChangeController> m_controller;
    QString m_startZone;
    QString m_endZone;
    QWidget *m_normalBlock = nullptr;
    QWidget *m_resultBlock = nullptr;
    ZoneButton *m_startButton = nullptr;
    ZoneButton *m_endButton = nullptr;
    QLabel *m_unknownZone = nullptr;
    QCheckBox *m_acknowledged = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_discard = nullptr;
    QPushButton *m_save = nullptr;
    QPointer<TimeZoneChoices> m_choices;
    Mode m_mode = Mode::checking;
};
