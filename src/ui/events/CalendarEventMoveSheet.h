#pragma once

#include "OperationSheet.h"
#include "OperationSheetServices.h"

#include "sync/events/OperationSheetClosures.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class CalendarEventMoveController;
class CalendarEventRecord;
class CalendarRecord;
class PendingCalendarMutation;
class QCheckBox;
class QComboBox;
class QLabel;
class Settings;

// Moves one plain event to another calendar the account may write to. While
// a recorded move of the event exists, the sheet is its read-only result
// check instead: it names the recorded destination and offers "結果を確認",
// which never sends the move again. The mode follows the cache by itself,
// so an uncertain move turns the open sheet into its check.
//
// Escape does nothing; while the controller works the whole sheet is
// disabled and cannot be dismissed.
class CalendarEventMoveSheet : public OperationSheet
{
    Q_OBJECT

public:
    using CalendarList = QList<std::shared_ptr<CalendarRecord>>;

    static inline const QString headlineText = QStringLiteral("予定を移動");
    static inline const QString resultHeadlineText = QStringLiteral("移動結果を確認");
    static inline const QString sourcePrefix = QStringLiteral("移動元：");
    static inline const QString destinationLabelText = QStringLiteral("移動先");
    static inline const QString noChoiceText = QStringLiteral("選択してください");
    static inline const QString scopeText = QStringLiteral(
        "主催する通常の単発予定が対象です。ゲスト付き・繰り返し・特殊な予定は対象外です。実行直前に"
        "Googleで権限と予定の状態を確認します。");
    static inline const QString acknowledgementText =
        QStringLiteral("移動先の共有範囲・標準通知が適用されることを確認しました");
    static inline const QString warningText =
        QStringLiteral("Googleにも反映されます。DorvikのUndoでは取り消せません。");
    static inline const QString destinationPrefix = QStringLiteral("移動先：");
    static inline const QString unknownDestinationText = QStringLiteral("不明");
    static inline const QString resultNoteText = QStringLiteral(
        "移動を再送せず、Google上の結果だけを確認します。確認できない場合はGoogleカレンダーで両方の"
        "保存先を確認してください。");
    static inline const QString moveText = QStringLiteral("移動する");
    static inline const QString resultCheckText = QStringLiteral("結果を確認");
    static inline const QString lookupFailedText =
        QStringLiteral("処理待ちの状態を取得できません。画面を開き直してください。");

    // `calendars` are the editor's, in its order; `completed` runs once after
    // a confirmed move, once the sheet has closed. The settings and
    // everything in `services` must outlive the sheet.
    CalendarEventMoveSheet(const OperationSheetServices &services, const Settings &settings,
                           std::shared_ptr<CalendarEventRecord> event, CalendarList calendars,
                           std::function<void()> completed, QWidget *parent = nullptr);
    ~CalendarEventMoveSheet() override;

    Mode mode() const { return m_mode; }
    CalendarEventMoveController &controller() const { return *m_controller; }

    // The calendars a move may go to: writable ones other than `sourceID`,
    // in the given order.
    static CalendarList destinationChoices(const CalendarList &calendars, const QString &sourceID);
    // The title of the calendar `id` among `calendars`, else `id` itself.
    static QString calendarName(const CalendarList &calendars, const QString &id);

protected:
    void updateButtons() override;

private:
    static QCoro::Task<> runMove(QPointer<CalendarEventMoveSheet> self,
                                 std::shared_ptr<CalendarEventMoveController> controller,
                                 QCoro::Task<bool> moving);

    void buildNormalBlock();
    void buildResultBlock();
    // Reads the event's recorded move; the mode follows it.
    void followPending();
    void showDestinationOf(const PendingCalendarMutation &row);
    void startMove();

    OperationSheetServices m_s;
    std::shared_ptr<CalendarEventRecord> m_event;
    CalendarList m_calendars;
    std::function<void()> m_completed;
    std::shared_ptr<CalendarEventMoveController> m_controller;
    QWidget *m_normalBlock = nullptr;
    QWidget *m_resultBlock = nullptr;
    QComboBox *m_destination = nullptr;
    QCheckBox *m_acknowledged = nullptr;
    QLabel *m_recordedDestination = nullptr;
    QPushButton *m_action = nullptr;
    Mode m_mode = Mode::checking;
};
