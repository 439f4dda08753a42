#pragma once

// The one object under which the main window registers every undoable task and
// event edit. It has no state; only its single identity matters.
class DorvikUndoRegistration final
{
public:
    static DorvikUndoRegistration &shared();

    DorvikUndoRegistration(const DorvikUndoRegistration &) = delete;
    DorvikUndoRegistration &operator=(const DorvikUndoRegistration &) = delete;

private:
    DorvikUndoRegistration() = default;
};
