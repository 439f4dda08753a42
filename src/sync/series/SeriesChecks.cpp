/*
 * Decides whether Google's data is fit for a series operation or agrees with what was planned. The
 * master check raises an error, while the comparisons answer true or false and treat unreadable
 * data as a mismatch, except that an unreadable reminder flag counts as the default. Times and
 * reminders are compared by meaning rather than as JSON text, because equal values can be written
 * differently.
 */
#include "sync/series/SeriesChecks.h"

#include "model/CalendarSeriesSplitPlan.h"
#include "sync/calendar/RemoteCalendarEvent.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/EventObjectJson.h"
#include "sync/series/SeriesRecurrence.h"

#include <QTextBoundaryFinder>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each cluster is composed on its own, so "é" as one code point equals "e" plus a combining
// accent, while a plain "e" is not a prefix of either.
QStringList graphemeClusters(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        clusters.append(text.mid(start, end - start).normalized(QString::NormalizationForm_C));
        start = end;
    }
    return clusters;
}

// Optional flags count as false when absent, but a missing organizer or entity tag fails. A set
// recurringEventId marks an occurrence rather than a master.
bool isSeriesMaster(const RemoteCalendarEvent &master, const QString &seriesID)
{
    return master.id == seriesID && master.status == u"confirmed"_s &&
           master.eventType == u"default"_s && master.organizer &&
           master.organizer->isSelf.value_or(false) && !master.locked.value_or(false) &&
           (!master.attendees || master.attendees->isEmpty()) &&
           !master.attendeesOmitted.value_or(false) && !master.recurringEventId &&
           master.hasRecurrenceLines() && master.etag && !master.etag->isEmpty();
}

bool defaultFlag(const std::optional<QJsonObject> &reminders)
{
    // Absent or empty reminders, and a flag that is not Boolean, all count as using the calendar's
    // default.
    if (!reminders || reminders->isEmpty())
        return true;
    const QJsonValue flag = reminders->value(u"useDefault"_s);
    return flag.isBool() ? flag.toBool() : true;
}

} // namespace

void SeriesChecks::validateSeriesMaster(const RemoteCalendarEvent &master, const QString &seriesID)
{
    if (!isSeriesMaster(master, seriesID))
        throw CalendarSeriesDeleteError(CalendarSeriesDeleteError::Case::unsafe);
}

bool SeriesChecks::dictionaryContainsAll(const QMap<QString, QString> &required,
                                         const QMap<QString, QString> &actual)
{
    // Extra keys in `actual` are ignored, and an empty `required` matches anything.
    for (auto it = required.cbegin(); it != required.cend(); ++it) {
        const auto found = actual.constFind(it.key());
        if (found == actual.cend() || found.value() != it.value())
            return false;
    }
    return true;
}

bool SeriesChecks::hasPrefixInSubstring(const QString &prefix, const QString &text)
{
    const QStringList wanted = graphemeClusters(prefix);
    const QStringList have = graphemeClusters(text);
    // Besides giving the answer for a short text, this keeps the comparison below within `have`;
    // an empty prefix always matches.
    if (have.size() < wanted.size())
        return false;
    return std::equal(wanted.cbegin(), wanted.cend(), have.cbegin());
}

bool SeriesChecks::eventTimesMatch(const std::optional<QJsonObject> &actual,
                                   const std::optional<QJsonObject> &planned)
{
    if (!actual || !planned)
        return false;
    // A planned date settles the matter as all-day. The other form must be absent from Google's
    // side, so a time carrying both is refused here and at the end.
    if (const std::optional<QString> day = EventObjectJson::text(*planned, u"date"_s))
        return EventObjectJson::text(*actual, u"date"_s) == day && !actual->contains(u"dateTime"_s);
    const std::optional<QString> plannedText = EventObjectJson::text(*planned, u"dateTime"_s);
    const std::optional<QString> actualText = EventObjectJson::text(*actual, u"dateTime"_s);
    if (!plannedText || !actualText)
        return false;
    const std::optional<qint64> plannedInstant =
        SeriesRecurrence::parseSeriesDateTime(*plannedText);
    const std::optional<qint64> actualInstant = SeriesRecurrence::parseSeriesDateTime(*actualText);
    // Instants are compared, so 09:00+09:00 equals 00:00Z on the same day.
    if (!plannedInstant || !actualInstant || *plannedInstant != *actualInstant)
        return false;
    const std::optional<QString> plannedZone = EventObjectJson::text(*planned, u"timeZone"_s);
    // The zone name must still be equal, as a recurring event repeats by its zone's local time and
    // one matching instant does not prove the later ones.
    if (!plannedZone || EventObjectJson::text(*actual, u"timeZone"_s) != plannedZone)
        return false;
    return !actual->contains(u"date"_s);
}

bool SeriesChecks::remindersMatch(const std::optional<QJsonObject> &actual,
                                  const std::optional<QJsonObject> &planned)
{
    const bool plannedDefault = defaultFlag(planned);
    const bool actualDefault = defaultFlag(actual);
    // If either side uses the default, both must, and any overrides are then ignored. Only two
    // custom sets go on to be compared.
    if (plannedDefault || actualDefault)
        return plannedDefault == actualDefault;
    const auto plannedOverrides = CalendarSeriesSplitPlan::reminderOverrides(planned);
    const auto actualOverrides = CalendarSeriesSplitPlan::reminderOverrides(actual);
    // Overrides that cannot be read on either side count as a mismatch, even when both are
    // unreadable.
    return plannedOverrides && actualOverrides && *plannedOverrides == *actualOverrides;
}
