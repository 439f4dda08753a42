#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QTimeZone>

// What Google accepts in an event body and how it stores it.
namespace FakeEventRules {

// Every member name of Google's event resource; any other name is a 400.
extern const QStringList knownFields;

// The members a client may write: the body without the output-only ones.
QJsonObject writable(const QJsonObject &body);
// A patch applied the way Google applies one: objects merge member by
// member, arrays and plain values replace, null removes.
QJsonObject merge(const QJsonObject &target, const QJsonObject &patch);
// Checks a whole event (or one occurrence of a series) and returns it as
// stored: start and end in Google's form, "status" and "eventType" filled in.
// Throws FakeGoogleError 400 for what Google refuses.
QJsonObject normalize(const QJsonObject &resource, const QTimeZone &calendarZone,
                      bool isOccurrence);
// A client-chosen event ID: base32hex digits (0-9, a-v), 5 to 1024 of them.
void checkClientId(const QString &id);

} // namespace FakeEventRules
