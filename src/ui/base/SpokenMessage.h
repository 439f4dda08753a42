#pragma once

class QLabel;
class QString;
class QWidget;

// A message that a window shows, or a refusal it makes, while the keys stay
// where they are: a screen reader reads only what has the keys unless told.
// Qt has no announcement on this desktop, so a message is a hidden object of
// its window in the notification role, showing with the message as its
// name, which a reader speaks at once. Each message has its own object.
namespace SpokenMessage {

// Tells a reader `text`, as a message of the window `within` stands in.
void say(QWidget &within, const QString &text);

// Shows `text` in the message line `line`, hidden while empty, and says it
// when it is new: a line refreshed with the same text is not said again.
void show(QLabel &line, const QString &text);

// Says `text` as the message `banner` now shows about `topic` (empty: it
// shows none), once: a banner refreshed with the same message, such as after
// an unrelated edit, is not said again until it has shown another message or
// none for a whole turn of the event loop. What was said is kept per topic
// on the banner's window, so that a screen built again, or another screen
// showing the same message, shows it without saying it again.
void announce(QWidget &banner, const QString &topic, const QString &text);

} // namespace SpokenMessage
