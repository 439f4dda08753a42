#pragma once

#include <QDateTime>
#include <QList>

// Merges lists of days (each day as an instant) into as few runs as possible,
// so that a range is fetched once per run. Empty lists are dropped, each list
// is sorted ascending and the lists are taken by their first day; a list that
// starts on or before the last day of the run so far joins it (their union,
// each point once), any other starts a new run. Runs that only touch on
// consecutive days stay apart.
QList<QList<QDateTime>> mergeOverlappingDateRuns(const QList<QList<QDateTime>> &runs);
