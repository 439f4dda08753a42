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

void setListener(std::function<void(QAccessibleEvent &)> listener)
{
    ReaderEvents::listener() = std::move(listener);
}

} // namespace ReaderEvents
