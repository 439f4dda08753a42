#include "ui/base/SpokenMessage.h"

#include "ui/base/ReaderEvents.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// The hidden object a message is read from, a plain widget marked by its
// name.
const QString messageName = u"spokenMessage"_s;
// How long a message's object outlives its event. A reader asks for the
// name after the event, over the bus, so two messages said at once must not
// share one object: the first would be read with the second's name.
constexpr int messageLifetimeMs = 30'000;

bool isMessage(const QObject *object)
{
    return object && object->isWidgetType() && object->objectName() == messageName;
}

class MessageAccessible : public QAccessibleWidget
{
public:
    explicit MessageAccessible(QWidget *message)
        : QAccessibleWidget(message, QAccessible::Notification)
    {}
};

QAccessibleInterface *messageFactory(const QString &, QObject *object)
{
    if (isMessage(object))
        return new MessageAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(messageFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QWidget &newMessage(QWidget &window, const QString &text)
{
    auto *message = new QWidget(&window);
    message->setObjectName(messageName);
    message->hide();
    message->setAccessibleName(text);
    QTimer::singleShot(messageLifetimeMs, message, &QObject::deleteLater);
    return *message;
}

} // namespace

namespace SpokenMessage {

void say(QWidget &within, const QString &text)
{
    if (!ReaderEvents::isListening() || text.isEmpty())
        return;
    installFactory();
    QWidget &message = newMessage(*within.window(), text);
    QAccessibleEvent event(&message, QAccessible::ObjectShow);
    ReaderEvents::send(event);
}

void announce(QWidget &banner, const QString &topic, const QString &text)
{
    QWidget *window = banner.window();
    const QByteArray said = "spokenMessage." + topic.toUtf8();
    const QByteArray shown = said + ".shown";
    window->setProperty(shown.constData(), text);
    if (text.isEmpty()) {
        // Forgotten only once none has shown for a turn: a queue clears its
        // message for one row's success and sets it again, in the same
        // turn, for the row that still waits; that is no new message.
        QTimer::singleShot(0, window, [window, said, shown] {
            if (window->property(shown.constData()).toString().isEmpty())
                window->setProperty(said.constData(), QString());
        });
        return;
    }
    if (window->property(said.constData()).toString() == text)
        return;
    window->setProperty(said.constData(), text);
    say(banner, text);
}

void show(QLabel &line, const QString &text)
{
    const bool isNew = text != line.text() || line.isHidden();
    line.setText(text);
    line.setVisible(!text.isEmpty());
    if (isNew)
        say(line, text);
}

} // namespace SpokenMessage
