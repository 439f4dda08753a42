#pragma once

#include <QList>

class QAbstractButton;
class QKeyEvent;

// The keys of a row of segments, as of any group of choices: the row is one
// Tab stop, on the chosen segment, and the arrows choose the one beside it.
namespace SegmentKeys {

// Makes `chosen` the row's one stop; the keys go to it when they were on
// another segment of the row. Called whenever the choice changes.
void keepOneStop(const QList<QAbstractButton *> &segments, QAbstractButton *chosen);

// Left or Up -1, Right or Down 1, without modifiers; 0 for any other key.
int stepOf(const QKeyEvent &key);

} // namespace SegmentKeys
