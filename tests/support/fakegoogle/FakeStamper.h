#pragma once

#include <QDateTime>
#include <QString>

class Clock;

// Hands out the `updated` times, entity tags and identifiers of every write.
// - `updated` follows the clock but never repeats or goes back: each write gets
//   at least one millisecond more than the previous one, so "a new `updated`"
//   holds even while a test's manual clock stands still.
// - Entity tags are quoted decimal texts, new on every call.
// - Serial numbers make identifiers unique across the whole fake.
class FakeStamper
{
public:
    explicit FakeStamper(const Clock &clock);

    QDateTime now() const;
    QDateTime nextUpdated();
    QString nextEtag();
    // A number never handed out before, for identifiers.
    quint64 nextSerial() { return ++m_serial; }

private:
    const Clock &m_clock;
    QDateTime m_last;
    quint64 m_etagCounter = 0;
    quint64 m_serial = 0;
};
