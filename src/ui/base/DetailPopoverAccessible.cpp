#include "ui/base/DetailPopoverAccessible.h"

#include "ui/base/DetailPopoverFrame.h"

#include <QApplication>

namespace {

QAccessibleInterface *popoverFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("DetailPopoverFrame") && object && object->isWidgetType())
        return new DetailPopoverAccessible(static_cast<DetailPopoverFrame *>(object));
    if (className == QLatin1String("QApplication") && object == qApp)
        return new ApplicationWithPopoversAccessible;
    return nullptr;
}

} // namespace

DetailPopoverAccessible::DetailPopoverAccessible(DetailPopoverFrame *popover)
    : QAccessibleWidget(popover, QAccessible::Dialog)
{}

void DetailPopoverAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(popoverFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// A window's title is its name elsewhere; a popover has none but the name
// its content gives it.
QString DetailPopoverAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return widget()->accessibleName();
    return QAccessibleWidget::text(t);
}

QList<DetailPopoverFrame *> ApplicationWithPopoversAccessible::openPopovers()
{
    QList<DetailPopoverFrame *> open;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *popover = qobject_cast<DetailPopoverFrame *>(window);
        if (popover && popover->isVisible())
            open.append(popover);
    }
    return open;
}

int ApplicationWithPopoversAccessible::childCount() const
{
    return QAccessibleApplication::childCount() + int(openPopovers().size());
}

QAccessibleInterface *ApplicationWithPopoversAccessible::child(int index) const
{
    const int windows = QAccessibleApplication::childCount();
    if (index < windows)
        return QAccessibleApplication::child(index);
    const QList<DetailPopoverFrame *> popovers = openPopovers();
    const int popover = index - windows;
    if (popover < 0 || popover >= popovers.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(popovers.at(popover));
}

int ApplicationWithPopoversAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const int window = QAccessibleApplication::indexOfChild(child);
    if (window >= 0 || !child)
        return window;
    const int popover =
        int(openPopovers().indexOf(qobject_cast<DetailPopoverFrame *>(child->object())));
    return popover < 0 ? -1 : QAccessibleApplication::childCount() + popover;
}
