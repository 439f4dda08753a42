#include "model/DorvikUndoRegistration.h"

DorvikUndoRegistration &DorvikUndoRegistration::shared()
{
    static DorvikUndoRegistration instance;
    return instance;
}
