#include "CalendarColorOverrides.h"

#include "model/CalendarEventRecord.h"
#include "model/HolidayObservance.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QJsonDocument>
#include <QJsonObject>

CalendarColorOverrides::Map CalendarColorOverrides::decode(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    Map overrides;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
        overrides.insert(it.key(), it.value().toString());
    }
    return overrides;
}

CalendarColorOverrides::Map CalendarColorOverrides::fromSettings(const Settings &settings)
{
    return decode(
        settings.string(SettingsKeys::calendarColorOverrides).value_or(QStringLiteral("{}")));
}

QString CalendarColorOverrides::encode(const Map &overrides)
{
    QJsonObject object;
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<QString> CalendarColorOverrides::displayColorHex(const CalendarEventRecord &event,
                                                               const Map &overrides)
{
    if (isHolidayObservance(event.calendarID(), event.isAllDay(), event.notes()))
        return overrides.value(observanceColorKey, defaultObservanceColor);
    if (const auto it = overrides.constFind(event.calendarID()); it != overrides.constEnd())
        return *it;
    const std::optional<QString> &stored = event.colorHex();
    if (!stored)
        return std::nullopt;
    // Google's darker variants of three pale colours read better on the grids.
    static const QHash<QString, QString> replacements{
        {QStringLiteral("#fbe983"), QStringLiteral("#e5c757")},
        {QStringLiteral("#4986e7"), QStringLiteral("#4f5cb7")},
        {QStringLiteral("#f83a22"), QStringLiteral("#db1f18")},
    };
    return replacements.value(stored->toLower(), *stored);
}
