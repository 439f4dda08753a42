#pragma once

#include <QDateTime>
#include <QString>

class Clock;

// Hands out the `updated` times and entity tags of every write.
// - `updated` follows the clock but never repeats or goes back: each write gets
//   at least one millisecond more than the previous one, so "a new `updated`"
//   holds even while a test's manual clock stands still.
// - Entity tags are quoted decimal texts, new on every call.
class FakeStamper
{
public:
    explicit FakeStamper(const Clock &clock);

    QDateTime now() const;
    QDateTime nextUpdated();
    QString nextEtag();

private:
    const Clock &m_clock;
    QDateTime m_last;
    quint64 m_etagCounter = 0;
};
