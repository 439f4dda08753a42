#include "platform/HttpDate.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

std::optional<QDateTime> parseHttpDate(const QByteArray &text)
{
    static const QRegularExpression shape(
        uR"(^([A-Z][a-z]{2}), (\d{2}) ([A-Z][a-z]{2}) (\d{4}) (\d{2}):(\d{2}):(\d{2}) GMT$)"_s);
    static const QStringList weekdays{u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s,
                                      u"Fri"_s, u"Sat"_s, u"Sun"_s};
    static const QStringList months{u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s, u"May"_s, u"Jun"_s,
                                    u"Jul"_s, u"Aug"_s, u"Sep"_s, u"Oct"_s, u"Nov"_s, u"Dec"_s};
    const QRegularExpressionMatch match = shape.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    const qsizetype month = months.indexOf(match.captured(3));
    const QDate date(number(4), int(month) + 1, number(2));
    const QTime time(number(5), number(6), number(7));
    // Qt counts Monday as 1, as the list above does from 0.
    if (month < 0 || !date.isValid() || !time.isValid() ||
        weekdays.indexOf(match.captured(1)) != date.dayOfWeek() - 1)
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}
