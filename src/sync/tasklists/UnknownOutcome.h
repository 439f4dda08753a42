#pragma once

#include <QString>

#include <exception>

// The list operations that change Google. Once one has begun, any failure may
// have come after Google carried it out, so it is reported under a fixed
// sentence and never sent again.
enum class TaskListWrite { create, rename, remove, cleanup };

// The sentence for `write`, a line feed, then the failure's own description.
QString unknownOutcomeMessage(TaskListWrite write, const std::exception_ptr &failure);
