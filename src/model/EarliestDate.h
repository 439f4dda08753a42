#pragma once

#include <QDateTime>
#include <QList>

#include <optional>

// The earliest of `dates`, the first of equal ones; no value for an empty list.
std::optional<QDateTime> earliestDate(const QList<QDateTime> &dates);
