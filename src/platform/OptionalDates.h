#pragma once

#include <QDateTime>

#include <optional>

// Whether a stored optional instant really changes: one absent and the other
// present, or both present at different instants. Controllers notify their
// observers only then.
inline bool optionalDatesDiffer(const std::optional<QDateTime> &first,
                                const std::optional<QDateTime> &second)
{
    return first != second;
}
