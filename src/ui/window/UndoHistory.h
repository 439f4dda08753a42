#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CalendarEventRecord;
class Clock;
class GoogleSignInService;
class ModelContext;
class QUndoStack;
class Record;
class TaskRecord;

// The window's undo history and the notice at the bottom of the window that
// offers its latest step. The actions register each change they made here,
// with the undo that takes it back and the redo that makes it again.
class UndoHistory : public QObject
{
    Q_OBJECT

public:
    // The undo of a task's or an event's delete whose send has no known answer yet.
    static inline const QString unsettledDeleteText =
        QStringLiteral("削除の送信結果を確認中のため、元に戻せません。同期後に確認してください。");
    static constexpr std::chrono::seconds noticeLifetime{8};

    // What an undo or a redo does to the step's task or event. It returns
    // the record the next one acts on (the same, or one made in its place),
    // or none when it did nothing, which ends the step.
    template<typename R>
    using StepAction = std::function<std::shared_ptr<R>(const std::shared_ptr<R> &)>;

    UndoHistory(GoogleSignInService &signIn, const ModelContext &context, Clock &clock,
                QObject *parent = nullptr);

    // Ctrl+Z undoes the latest step, Ctrl+Shift+Z redoes it.
    QUndoStack &stack() { return *m_stack; }

    // Registers the undo of a change already made to `task` or `event`, and
    // the redo that makes it again. The step runs only under the sign-in
    // state of now and while the record is still in the store; running it
    // clears the notice.
    void registerTaskUndo(const std::shared_ptr<TaskRecord> &task, const QString &actionName,
                          StepAction<TaskRecord> undo, StepAction<TaskRecord> redo);
    void registerEventUndo(const std::shared_ptr<CalendarEventRecord> &event,
                           const QString &actionName, StepAction<CalendarEventRecord> undo,
                           StepAction<CalendarEventRecord> redo);

    // The text of the notice; none hides it.
    const std::optional<QString> &notice() const { return m_notice; }
    void setNotice(const std::optional<QString> &text);
    // Shows `text` in the notice and clears it after noticeLifetime on the
    // clock, unless another text replaced it meanwhile.
    void showUndoNotice(const QString &text);
    // The notice's "元に戻す": undoes the latest step and ends the notice.
    void undoFromNotice();

Q_SIGNALS:
    void noticeChanged();
    // An undo or a redo ran its action; the calendar redraws.
    void stepRan();

private:
    void registerUndo(const QString &actionName, std::shared_ptr<Record> record,
                      StepAction<Record> undo, StepAction<Record> redo);
    static QCoro::Task<> clearNoticeLater(QPointer<UndoHistory> history, Clock &clock,
                                          QString text);

    GoogleSignInService &m_signIn;
    const ModelContext &m_context;
    Clock &m_clock;
    QUndoStack *m_stack = nullptr;
    std::optional<QString> m_notice;
};
