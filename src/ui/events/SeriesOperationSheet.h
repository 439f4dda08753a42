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
class PendingCalendarMutation;
class QLabel;
class QMessageBox;
class QWidget;

// What the series sheets (whole-series delete, trim, split and whole-series
// edit) share around their controller: the lookup of a recorded operation,
// the read-only result check that a recorded row puts the sheet in, the
// discard of such a row, and the handling of an action's end.
//
// A failed lookup never unlocks a write: the sheet then offers "閉じる" only,
// since the row it could not read may hold a write of unknown outcome.
class SeriesOperationSheet : public OperationSheet
{
    Q_OBJECT

public:
    static inline const QString resultCheckText = QStringLiteral("結果を確認");
    static inline const QString discardText = QStringLiteral("再送せずに記録を破棄…");
    static inline const QString discardQuestion = QStringLiteral("記録した操作を破棄しますか？");
    static inline const QString discardExplanation = QStringLiteral(
        "Googleに操作が届いていないことを確認できた場合だけ記録を削除し、カレンダーを再同期します。"
        "Google側の予定は変更しません。");
    static inline const QString discardConfirmText = QStringLiteral("破棄する");
    static inline const QString discardCancelText = QStringLiteral("キャンセル");

    Mode mode() const { return m_mode; }

protected:
    using EventRow = std::shared_ptr<CalendarEventRecord>;
    using PendingRow = std::shared_ptr<PendingCalendarMutation>;

    // The sheet's size, its text for a failed lookup and its protection
    // note of result-check mode.
    struct Frame
    {
        QString lookupFailure;
        QString resultNote;
        bool resultNoteSecondary = true;
        int width = sheetWidth;
        int spacing = 16;
    };

    SeriesOperationSheet(const OperationSheetServices &services, EventRow event,
                         std::function<void()> completed, const Frame &frame, QWidget *parent);

    const OperationSheetServices &services() const { return m_s; }
    const EventRow &eventRow() const { return m_event; }
    // Where the subclass puts its normal-mode block.
    QWidget &normalBlock() { return *m_normalBlock; }

    // The sheet's recorded row for the event; raises when the cache fails.
    virtual PendingRow lookUpPending() = 0;
    // What keeps the controller's engine alive while an action runs.
    virtual std::shared_ptr<void> keepAlive() const = 0;
    virtual QCoro::Task<> load(SameAccountCheck isCurrent) = 0;
    virtual QCoro::Task<bool> commit(SameAccountCheck isCurrent) = 0;
    virtual QCoro::Task<bool> checkResult(SameAccountCheck isCurrent) = 0;
    virtual QCoro::Task<bool> discardRecorded(SameAccountCheck isCurrent) = 0;
    // The subclass's widgets and action follow the mode, the busy state and
    // the controller's data.
    virtual void refresh() = 0;
    // Whether the sheet loads also when a recorded row was found: the
    // controller then reads the row itself.
    virtual bool loadsWithRecordedRow() const { return false; }
    // A commit failed and left no recorded row: Google has none of it, and
    // the sheet is in normal mode again with the input as the user left it.
    virtual void commitRefused() {}
    // Loads afresh; the error line keeps saying why the last action failed
    // until the load has something of its own to say.
    void reloadKeepingMessage();

    void appeared() override;
    void updateButtons() override;
    using Action = std::function<QCoro::Task<bool>(SameAccountCheck)>;
    // Starts the commit; the caller checked that the action is enabled.
    void startCommit();
    // Starts another action of the sheet; its true result completes the sheet.
    void startAction(Action action);
    // Whether result-check mode offers "結果を確認"; the discard stays.
    void setResultCheckAvailable(bool available);
    // The headline of each mode.
    void setHeadlines(const QString &normal, const QString &resultCheck);
    void setMode(Mode mode);

private:
    QCoro::Task<> run(Action action, bool thenLookUp);
    QCoro::Task<> runLoad();
    void askToDiscard();
    // After a failed commit: the row the write may have left decides the mode.
    void lookUpAfterFailure();
    void finishCompleted();

    OperationSheetServices m_s;
    EventRow m_event;
    std::function<void()> m_completed;
    QWidget *m_normalBlock = nullptr;
    QWidget *m_resultBlock = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_discard = nullptr;
    QPointer<QMessageBox> m_discardBox;
    QString m_lookupFailure;
    QString m_normalHeadline;
    QString m_resultHeadline;
    Mode m_mode = Mode::checking;
    bool m_canCheck = true;
};
