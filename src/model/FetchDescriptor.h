#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

// What to fetch of one model: the rows that satisfy `predicate` (all rows when
// empty), in `sortBy` order (insertion order when empty; ties keep insertion
// order), skipping `offset` rows and returning at most `limit`.
template<typename R> struct FetchDescriptor
{
    std::function<bool(const R &)> predicate;
    std::function<bool(const R &, const R &)> sortBy;
    std::optional<qsizetype> limit;
    qsizetype offset = 0;
};
