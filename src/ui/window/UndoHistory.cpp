#include "UndoHistory.h"

#include "WindowUndoCommand.h"

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"

#include <QUndoStack>

UndoHistory::UndoHistory(GoogleSignInService &signIn, const ModelContext &context, Clock &clock,
                         QObject *parent)
    : QObject(parent), m_signIn(signIn), m_context(context), m_clock(clock),
      m_stack(new QUndoStack(this))
{}

void UndoHistory::registerTaskUndo(const std::shared_ptr<TaskRecord> &task,
                                   const QString &actionName, StepAction<TaskRecord> undo,
                                   StepAction<TaskRecord> redo)
{
    registerUndo(actionName, task, WindowUndoCommand::on(std::move(undo)),
                 WindowUndoCommand::on(std::move(redo)));
}

void UndoHistory::registerEventUndo(const std::shared_ptr<CalendarEventRecord> &event,
                                    const QString &actionName, StepAction<CalendarEventRecord> undo,
                                    StepAction<CalendarEventRecord> redo)
{
    registerUndo(actionName, event, WindowUndoCommand::on(std::move(undo)),
                 WindowUndoCommand::on(std::move(redo)));
}

void UndoHistory::registerUndo(const QString &actionName, std::shared_ptr<Record> record,
                               StepAction<Record> undo, StepAction<Record> redo)
{
    setNotice(std::nullopt);
    // Whichever way the step runs, the notice no longer offers the right
    // thing, and the calendar redraws.
    m_stack->push(new WindowUndoCommand(actionName, std::move(record), m_signIn, m_context,
                                        std::move(undo), std::move(redo), [this] {
                                            setNotice(std::nullopt);
                                            Q_EMIT stepRan();
                                        }));
}

void UndoHistory::setNotice(const std::optional<QString> &text)
{
    if (m_notice == text)
        return;
    m_notice = text;
    Q_EMIT noticeChanged();
}

void UndoHistory::showUndoNotice(const QString &text)
{
    setNotice(text);
    // Neither kept nor cancelled: each notice clears only its own text, so
    // an earlier timer may end a later notice of the same text early.
    clearNoticeLater(this, m_clock, text);
}

QCoro::Task<> UndoHistory::clearNoticeLater(QPointer<UndoHistory> history, Clock &clock,
                                            QString text)
{
    try {
        co_await clock.sleep(noticeLifetime);
    } catch (...) {
        // A sleep that ends early still ends this notice.
    }
    if (history && history->m_notice == text)
        history->setNotice(std::nullopt);
}

void UndoHistory::undoFromNotice()
{
    RefusableUndoCommand::undoOn(*m_stack);
    setNotice(std::nullopt);
}
