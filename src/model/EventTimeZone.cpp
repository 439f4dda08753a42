#include "model/EventTimeZone.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

const QSet<QByteArray> &databaseZoneNames()
{
    static const QSet<QByteArray> names = [] {
        QSet<QByteArray> result;
        const QList<QByteArray> available = QTimeZone::availableTimeZoneIds();
        for (const QByteArray &name : available) {
            // Qt lists fixed offsets such as "UTC+09:00" beside the database's
            // names; Google rejects them.
            if (name.startsWith("UTC+") || name.startsWith("UTC-"))
                continue;
            result.insert(name);
        }
        result.insert("UTC");
        result.insert("GMT");
        // The database's Etc area, where many Linux systems keep their zone
        // ("Etc/UTC"); Qt lists only the zones of places.
        QList<QByteArray> etc{"Etc/UTC",       "Etc/UCT",       "Etc/GMT",
                              "Etc/GMT0",      "Etc/GMT+0",     "Etc/GMT-0",
                              "Etc/Greenwich", "Etc/Universal", "Etc/Zulu"};
        for (int hours = 1; hours <= 14; ++hours) {
            etc.append("Etc/GMT-" + QByteArray::number(hours));
            if (hours <= 12)
                etc.append("Etc/GMT+" + QByteArray::number(hours));
        }
        for (const QByteArray &name : etc) {
            if (QTimeZone(name).isValid())
                result.insert(name);
        }
        return result;
    }();
    return names;
}

} // namespace

bool isKnownTimeZoneID(const QString &identifier)
{
    if (identifier.isEmpty())
        return false;
    const QByteArray name = identifier.toUtf8();
    return databaseZoneNames().contains(name) && QTimeZone(name).isValid();
}

QTimeZone resolvedTimeZone(const std::optional<QString> &identifier, const QTimeZone &fallback)
{
    if (!identifier || !isKnownTimeZoneID(*identifier))
        return fallback;
    return QTimeZone(identifier->toUtf8());
}

QTimeZone defaultEventTimeZone(const Settings &settings)
{
    return resolvedTimeZone(settings.string(SettingsKeys::defaultEventTimeZoneID),
                            QTimeZone::systemTimeZone());
}
