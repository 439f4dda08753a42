#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Typed reads of Google's raw event JSON, where a member counts only when it
// has the expected type: anything else reads as absent.
class EventObjectJson
{
public:
    static std::optional<QString> text(const QJsonObject &object, const QString &key);
    static std::optional<QJsonObject> object(const QJsonObject &object, const QString &key);
    // An array of texts; none when any element is not a text.
    static std::optional<QStringList> textList(const QJsonValue &value);
    // Whether the member is the Boolean true.
    static bool isTrue(const QJsonObject &object, const QString &key);
    // `event`.extendedProperties.`scope` ("private" or "shared"); empty when
    // absent or when any value is not a text.
    static QMap<QString, QString> extendedProperties(const QJsonObject &event,
                                                     const QString &scope);
};
