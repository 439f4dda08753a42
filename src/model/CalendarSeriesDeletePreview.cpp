/*
 * Converts a series snapshot to JSON text and back, and holds the strict text-map and text-list
 * helpers that the other series plans use as well. The member names are spelled out once for
 * writing and once for reading, so both places have to change together.
 */
#include "model/CalendarSeriesDeletePreview.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

QJsonObject CalendarSeriesDeletePreview::toJson() const
{
    return {{u"calendarID"_s, calendarID},
            {u"seriesID"_s, seriesID},
            {u"selectedID"_s, selectedID},
            {u"title"_s, title},
            {u"etag"_s, etag},
            {u"exceptionTags"_s, TextMapJson::toJson(exceptionTags)}};
}

QString CalendarSeriesDeletePreview::toJsonText() const
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no argument.
    return ::toJsonText(toJson());
}

CalendarSeriesDeletePreview CalendarSeriesDeletePreview::fromJson(const JsonReader &reader)
{
    // The values fill the struct by position, so their order must follow the field declarations.
    // The first five are all QString, and swapping two of them would still compile.
    return {reader.string(u"calendarID"_s),
            reader.string(u"seriesID"_s),
            reader.string(u"selectedID"_s),
            reader.string(u"title"_s),
            reader.string(u"etag"_s),
            TextMapJson::fromJson(reader.objectMember(u"exceptionTags"_s), u"exceptionTags"_s)};
}

CalendarSeriesDeletePreview CalendarSeriesDeletePreview::decode(const QString &text)
{
    return fromJson(JsonReader::parse(text.toUtf8()));
}

namespace TextMapJson {

QJsonObject toJson(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QMap<QString, QString> fromJson(const QJsonObject &object, const QString &what)
{
    QMap<QString, QString> map;
    // `what` is the name of the enclosing member, not of the single key, and is the same for each
    // value.
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), JsonReader::toString(it.value(), what));
    return map;
}

QJsonArray listToJson(const QStringList &lines)
{
    return QJsonArray::fromStringList(lines);
}

QStringList listFromJson(const QJsonArray &array, const QString &what)
{
    QStringList lines;
    for (const QJsonValue &value : array)
        lines.append(JsonReader::toString(value, what));
    return lines;
}

} // namespace TextMapJson
