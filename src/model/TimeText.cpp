#include "model/TimeText.h"

#include "model/LocalTimeResolver.h"
#include "model/TextTrimming.h"
#include "platform/StrictNumber.h"

namespace {

// Tab and the Unicode space separators; line breaks are deliberately not among them.
bool isTrimmedSpace(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

} // namespace

std::optional<QDateTime> parseTimeOfDay(const QString &text, const QDateTime &day,
                                        const QTimeZone &zone)
{
    const QStringView trimmed = trimmedWhere(text, isTrimmedSpace);
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon < 0 || trimmed.indexOf(u':', colon + 1) >= 0)
        return std::nullopt;

    const auto hour = parseAsciiDigits(trimmed.first(colon));
    const auto minute = parseAsciiDigits(trimmed.sliced(colon + 1));
    if (!hour || !minute || *hour > 23 || *minute > 59)
        return std::nullopt;

    const QDate date = LocalTimeResolver::dateIn(day, zone);
    const QTime time{int(*hour), int(*minute)};
    const auto instant =
        LocalTimeResolver::resolve(date, time, zone, LocalTimeResolver::Policy::reject);
    if (!instant)
        return std::nullopt;

    // The resolver never moves a time, but keep the read-back guarantee explicit.
    const QDateTime local = instant->toTimeZone(zone);
    if (local.date() != date || local.time().hour() != time.hour() ||
        local.time().minute() != time.minute())
        return std::nullopt;
    return instant;
}
