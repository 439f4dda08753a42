#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The colour and reminder members of a Google Calendar event request body.
namespace EventOptions {

// Adds the colour and the stored reminders to `body` and returns it.
// - Colour: absent adds nothing; a non-empty identifier sets "colorId"; the
//   empty text clears the colour (JSON null) when updating and adds nothing
//   when creating.
// - Reminders: absent adds nothing; otherwise the stored text must decode as
//   EventReminders and pass EventReminders::validate, and becomes "reminders"
//   with only "useDefault" and "overrides". Google refuses overrides beside
//   useDefault true, so with useDefault true "overrides" is left out when
//   creating and is the empty list when updating, which clears the event's
//   own reminders on Google.
// Raises EventOptionsError (invalid) when the reminders cannot be sent; the
// request is then not sent at all.
QJsonObject body(const std::optional<QString> &colorID, const std::optional<QString> &remindersJSON,
                 QJsonObject body, bool creating);

} // namespace EventOptions
