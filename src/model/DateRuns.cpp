#include "model/DateRuns.h"

#include <algorithm>

QList<QList<QDateTime>> mergeOverlappingDateRuns(const QList<QList<QDateTime>> &runs)
{
    QList<QList<QDateTime>> sorted;
    for (QList<QDateTime> run : runs) {
        if (run.isEmpty())
            continue;
        std::sort(run.begin(), run.end());
        sorted.append(run);
    }
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const QList<QDateTime> &a, const QList<QDateTime> &b) { return a.first() < b.first(); });

    QList<QList<QDateTime>> merged;
    for (const QList<QDateTime> &run : std::as_const(sorted)) {
        if (!merged.isEmpty() && !(merged.last().last() < run.first())) {
            QList<QDateTime> &last = merged.last();
            QList<QDateTime> combined;
            combined.reserve(last.size() + run.size());
            std::set_union(last.cbegin(), last.cend(), run.cbegin(), run.cend(),
                           std::back_inserter(combined));
            // A union holds each point once, even one repeated inside a list.
            combined.erase(std::unique(combined.begin(), combined.end()), combined.end());
            last = combined;
        } else {
            merged.append(run);
        }
    }
    return merged;
}
