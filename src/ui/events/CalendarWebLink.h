#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The event's page on Google Calendar, opened as stored: only an address whose
// scheme is written exactly "https" and whose host is exactly Google's main
// web host or Google Calendar's. Anything else gives no address.
namespace CalendarWebLink {

inline const QString googleHost = QStringLiteral("www.google.com");
inline const QString calendarHost = QStringLiteral("calendar.google.com");

std::optional<QUrl> url(const std::optional<QString> &webURL);

// Where the event editor sends changes it does not make itself: the event's
// stored address when it passes `url` and leads into Google Calendar (its
// host, or Google's main host under "/calendar/"), else Google Calendar's
// home page. Never empty.
QUrl editorLink(const std::optional<QString> &webURL);

} // namespace CalendarWebLink
