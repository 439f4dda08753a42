/*
 * Derives write times from the clock, and tags and serials from counters.
 */
#include "fakegoogle/FakeStamper.h"

#include "platform/Clock.h"

using namespace Qt::Literals::StringLiterals;

FakeStamper::FakeStamper(const Clock &clock) : m_clock(clock)
{}

QDateTime FakeStamper::now() const
{
    const QDateTime now = m_clock.now().toUTC();
    return QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::UTC);
}

QDateTime FakeStamper::nextUpdated()
{
    QDateTime next = now();
    // With the clock standing at 12:00:00.000, three calls give .000, .001 and .002.
    if (m_last.isValid() && next <= m_last)
        next = m_last.addMSecs(1);
    m_last = next;
    return next;
}

QString FakeStamper::nextEtag()
{
    // Sixteen digits like Google's event tags; a counter keeps them unique.
    ++m_etagCounter;
    // The first tag is "3000000000000001", quotes included.
    return u"\"3%1\""_s.arg(m_etagCounter, 15, 10, QLatin1Char('0'));
}
