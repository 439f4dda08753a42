#include "sync/taskqueue/RefusableUndoCommand.h"

#include "model/ModelContext.h"

#include <QUndoStack>

void RefusableUndoCommand::undo()
{
    if (m_isApplied && runUndo() == Run::done)
        m_isApplied = false;
}

void RefusableUndoCommand::redo()
{
    if (!m_isApplied && runRedo() == Run::done)
        m_isApplied = true;
}

quint64 RefusableUndoCommand::failedSaves(const ModelContext &context)
{
    return context.failedSaveCount();
}

// The stack moves its place whatever the step did; an obsolete step it
// deletes. A step still there whose change still stands was refused, and
// the redo that puts the place back runs nothing.
void RefusableUndoCommand::undoOn(QUndoStack &stack)
{
    if (!stack.canUndo())
        return;
    const auto *step = dynamic_cast<const RefusableUndoCommand *>(stack.command(stack.index() - 1));
    const int count = stack.count();
    stack.undo();
    if (step && stack.count() == count && step->m_isApplied)
        stack.redo();
}

void RefusableUndoCommand::redoOn(QUndoStack &stack)
{
    if (!stack.canRedo())
        return;
    const auto *step = dynamic_cast<const RefusableUndoCommand *>(stack.command(stack.index()));
    const int count = stack.count();
    stack.redo();
    if (step && stack.count() == count && !step->m_isApplied)
        stack.undo();
}
