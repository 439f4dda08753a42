#pragma once

#include "ui/base/ReaderEvents.h"

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QString>

// What a screen reader is told by our views while an instance lives: every
// event they send, with the object it is about as it reads at that moment.
// Qt's own events are not heard: Qt drops them while no assistive
// technology is active, as on the offscreen platform.
class HeardEvents
{
public:
    struct Event
    {
        QAccessible::Event type;
        QAccessible::Id id = 0;
        QString name;
        QAccessible::Role role = QAccessible::NoRole;
        // The nearest widget or other object at or above the one told about.
        QObject *owner = nullptr;
        // For a state change, which states changed.
        QAccessible::State changed;
    };

    HeardEvents()
    {
        ReaderEvents::setListener([](QAccessibleEvent &event) { hear(&event); });
        events().clear();
    }
    ~HeardEvents()
    {
        ReaderEvents::setListener({});
        events().clear();
    }
    HeardEvents(const HeardEvents &) = delete;
    HeardEvents &operator=(const HeardEvents &) = delete;

    static QList<Event> &events()
    {
        static QList<Event> list;
        return list;
    }
    void clear() { events().clear(); }

    // The events of `type` about `owner` or anything inside it.
    QList<Event> about(QObject *owner, QAccessible::Event type) const
    {
        QList<Event> found;
        for (const Event &event : std::as_const(events())) {
            if (event.type != type)
                continue;
            for (QObject *at = event.owner; at; at = at->parent()) {
                if (at == owner) {
                    found.append(event);
                    break;
                }
            }
        }
        return found;
    }
    // The events of `type` about the object `id`.
    QList<Event> about(QAccessible::Id id, QAccessible::Event type) const
    {
        QList<Event> found;
        for (const Event &event : std::as_const(events())) {
            if (event.type == type && event.id == id)
                found.append(event);
        }
        return found;
    }

private:
    static void hear(QAccessibleEvent *event)
    {
        QAccessibleInterface *face = event->accessibleInterface();
        Event heard{event->type()};
        if (face) {
            heard.id = QAccessible::uniqueId(face);
            heard.name = face->text(QAccessible::Name);
            heard.role = face->role();
            for (QAccessibleInterface *at = face; at && !heard.owner; at = at->parent())
                heard.owner = at->object();
        }
        if (event->type() == QAccessible::StateChanged)
            heard.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        events().append(heard);
    }
};
