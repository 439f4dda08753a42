#include "ui/base/ReaderEvents.h"

#include <QAccessible>

namespace ReaderEvents {
namespace {

std::function<void(QAccessibleEvent &)> &listener()
{
    static std::function<void(QAccessibleEvent &)> installed;
    return installed;
}

} // namespace

bool isListening()
{
    return QAccessible::isActive() || bool(listener());
}

void send(QAccessibleEvent &event)
{
    if (listener())
        listener()(event);
    QAccessible::updateAccessibility(&event);
}

void send(QAccessibleInterface *face, QAccessible::Event kind)
{
    if (!face)
        return;
    QAccessibleEvent event(face, kind);
    send(event);
}

void sendStateChange(QAccessibleInterface *face, QAccessible::State changed)
{
    if (!face)
        return;
    QAccessibleStateChangeEvent event(face, changed);
    send(event);
}

void sendCheckedChange(QAccessibleInterface *face)
{
    QAccessible::State changed;
    changed.checked = true;
    sendStateChange(face, changed);
}

void setListener(std::function<void(QAccessibleEvent &)> listener)
{
    ReaderEvents::listener() = std::move(listener);
}

} // namespace ReaderEvents
