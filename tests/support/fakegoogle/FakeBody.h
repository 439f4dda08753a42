#pragma once

#include "fakegoogle/FakeHttpRequest.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Request bodies read the way Google reads them: the body must be one JSON
// object, an unknown member name or a member of the wrong type is a 400.
namespace FakeBody {

// The request's body as an object; an empty body reads as {}. Members not in
// `known` are refused.
QJsonObject parse(const FakeHttpRequest &request, const QStringList &known);

// A member that must be text when present and not null.
std::optional<QString> text(const QJsonObject &object, const QString &key);
// A member that must be a Boolean when present and not null.
std::optional<bool> boolean(const QJsonObject &object, const QString &key);
// A member that must be an object when present and not null.
std::optional<QJsonObject> object(const QJsonObject &object, const QString &key);

} // namespace FakeBody
