#pragma once

#include <QUndoCommand>

class ModelContext;
class QUndoStack;

// An undo step pushed after its change was made, whose undo or redo the
// store may refuse (a full or read-only disk). A refused run leaves the
// change as it stood, so the step stays where it was: the menu offers the
// same undo (or redo) again, not the step before it. Undo and redo act only
// when the change's state differs from what they would make of it, so the
// push applies nothing, and undoOn and redoOn put the stack's place back
// after a refusal without running anything.
class RefusableUndoCommand : public QUndoCommand
{
public:
    enum class Run { done, refused };

    // The stack's undo or redo, keeping a refused step in its place.
    static void undoOn(QUndoStack &stack);
    static void redoOn(QUndoStack &stack);

    void undo() final;
    void redo() final;

protected:
    explicit RefusableUndoCommand(const QString &text) : QUndoCommand(text) {}

    // Each takes the change back or makes it again; refused when the store
    // did not take it. A run that ends the step marks it obsolete.
    virtual Run runUndo() = 0;
    virtual Run runRedo() = 0;

    // Runs `work`, refused when a save of `context` failed meanwhile.
    template<typename Work> static Run refusedIfSaveFails(const ModelContext &context, Work work);
    static quint64 failedSaves(const ModelContext &context);

private:
    bool m_isApplied = true;
};

template<typename Work>
RefusableUndoCommand::Run RefusableUndoCommand::refusedIfSaveFails(const ModelContext &context,
                                                                   Work work)
{
    const quint64 before = failedSaves(context);
    work();
    return failedSaves(context) == before ? Run::done : Run::refused;
}
