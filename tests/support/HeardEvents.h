#pragma once

#include "ui/base/ReaderEvents.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Qt's platform layer, which no installed header declares: the two members
// that say whether assistive technology is active. Offscreen, the platform
// keeps the one object that QAccessible::isActive() asks, as every platform
// without a bridge of its own does.
class QPlatformAccessibility
{
public:
    void setActive(bool active);
};
class QPlatformIntegration
{
public:
    QPlatformAccessibility *accessibility() const;
};
class QGuiApplicationPrivate
{
public:
    static QPlatformIntegration *platform_integration;
};

// What a screen reader is told while an instance lives: every event, with
// the object it is about as it reads at that moment.
// - By default only what our views send: Qt drops its own widgets' events
//   while no assistive technology is active, as on the offscreen platform.
// - With Source::qtToo, assistive technology counts as active meanwhile, so
//   that Qt's widgets send their events as they would to a screen reader;
//   those, and ours, are heard instead of going anywhere. isHearingQt() says
//   whether the platform let that be.
class HeardEvents
{
public:
    enum class Source { ourViews, qtToo };

    struct Event
    {
        QAccessible::Event type{};
        QAccessible::Id id = 0;
        QString name;
        // What the object says after its name, as it reads at that moment.
        QString description;
        QAccessible::Role role = QAccessible::NoRole;
        // The nearest widget or other object at or above the one told about.
        QObject *owner = nullptr;
        // The owner's class and object name, "QCheckBox#calendarToggle", kept
        // as heard: the owner may be gone by the time a test reads them.
        QString ownerName;
        // For a state change, which states changed.
        QAccessible::State changed;
        // For a value change, the new value.
        QVariant value;
    };

    explicit HeardEvents(Source source = Source::ourViews) : m_source(source)
    {
        events().clear();
        if (m_source == Source::ourViews) {
            ReaderEvents::setListener([](QAccessibleEvent &event) { hear(&event); });
            return;
        }
        m_formerHandler = QAccessible::installUpdateHandler(&hear);
        setPlatformActive(true);
    }
    ~HeardEvents()
    {
        if (m_source == Source::ourViews) {
            ReaderEvents::setListener({});
        } else {
            setPlatformActive(false);
            QAccessible::installUpdateHandler(m_formerHandler);
        }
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
    bool isHearingQt() const { return m_source == Source::qtToo && QAccessible::isActive(); }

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
    // Every new name or description told of anything but `spared`, as
    // "owner: name / description": what a reader hears again besides it.
    QStringList textsToldBesides(const QObject *spared) const
    {
        QStringList told;
        for (const Event &event : std::as_const(events())) {
            const bool toldText = event.type == QAccessible::NameChanged ||
                                  event.type == QAccessible::DescriptionChanged;
            if (toldText && event.owner != spared)
                told.append(event.ownerName + QStringLiteral(": ") + event.name +
                            QStringLiteral(" / ") + event.description);
        }
        return told;
    }
    // The new names a reader hears for `owner`: its name changes and, for a
    // drop-down, each new value, which the desktop's bridge sends on as a
    // new name (a drop-down reads its value as its name there).
    QStringList namesTold(QObject *owner) const
    {
        QStringList names;
        for (const Event &event : std::as_const(events())) {
            const bool comboValue =
                event.type == QAccessible::ValueChanged && event.role == QAccessible::ComboBox;
            if (event.owner == owner && (event.type == QAccessible::NameChanged || comboValue))
                names.append(event.name);
        }
        return names;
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

    // What a reader learns walking the tree under `root`: the name of each
    // child and of each child's parts.
    static void readTree(QAccessibleInterface *root, QHash<QAccessible::Id, QString> &known)
    {
        for (int index = 0; index < root->childCount(); ++index) {
            QAccessibleInterface *child = root->child(index);
            known.insert(QAccessible::uniqueId(child), child->text(QAccessible::Name));
            for (int part = 0; part < child->childCount(); ++part)
                known.insert(QAccessible::uniqueId(child->child(part)),
                             child->child(part)->text(QAccessible::Name));
        }
    }

    // The heard events played over what a reader knows of each object, its
    // name as last read or told: a rename updates it, and a focus event must
    // name its object as the reader knows it, or the reader speaks another
    // item than the one with the keys.
    struct FocusReplay
    {
        int focusEvents = 0;
        // The first focus event whose name the reader did not know; empty
        // when there was none.
        QString mismatch;
    };
    static FocusReplay replayFocus(QHash<QAccessible::Id, QString> &known)
    {
        FocusReplay replay;
        for (const Event &event : std::as_const(events())) {
            if (event.type == QAccessible::NameChanged) {
                known.insert(event.id, event.name);
                continue;
            }
            if (event.type != QAccessible::Focus)
                continue;
            ++replay.focusEvents;
            if (replay.mismatch.isEmpty() && known.contains(event.id) &&
                known.value(event.id) != event.name)
                replay.mismatch =
                    QStringLiteral("heard %1, read %2").arg(known.value(event.id), event.name);
            known.insert(event.id, event.name);
        }
        return replay;
    }

private:
    static void setPlatformActive(bool active)
    {
        if (QPlatformIntegration *platform = QGuiApplicationPrivate::platform_integration)
            platform->accessibility()->setActive(active);
    }

    static void hear(QAccessibleEvent *event)
    {
        QAccessibleInterface *face = event->accessibleInterface();
        Event heard;
        heard.type = event->type();
        if (face) {
            heard.id = QAccessible::uniqueId(face);
            heard.name = face->text(QAccessible::Name);
            heard.description = face->text(QAccessible::Description);
            heard.role = face->role();
            for (QAccessibleInterface *at = face; at && !heard.owner; at = at->parent())
                heard.owner = at->object();
            if (heard.owner)
                heard.ownerName = QString::fromLatin1(heard.owner->metaObject()->className()) +
                                  u'#' + heard.owner->objectName();
        }
        if (event->type() == QAccessible::StateChanged)
            heard.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        if (event->type() == QAccessible::ValueChanged)
            heard.value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
        events().append(heard);
    }

    Source m_source;
    QAccessible::UpdateHandler m_formerHandler = nullptr;
};
