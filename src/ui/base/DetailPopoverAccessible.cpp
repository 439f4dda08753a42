#include "ui/base/DetailPopoverAccessible.h"

#include "ui/base/DetailPopoverFrame.h"
#include "ui/base/EditorPopup.h"

#include <QApplication>

namespace {

QAccessibleInterface *popoverFactory(const QString &className, QObject *object)
{
    const bool popover = className == QLatin1String("DetailPopoverFrame") ||
                         className == QLatin1String("EditorPopup");
    if (popover && object && object->isWidgetType())
        return new DetailPopoverAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("QApplication") && object == qApp)
        return new ApplicationWithPopoversAccessible;
    return nullptr;
}

} // namespace

DetailPopoverAccessible::DetailPopoverAccessible(QWidget *popover)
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

QAccessibleInterface *DetailPopoverAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(qApp);
}

QList<QWidget *> ApplicationWithPopoversAccessible::openPopovers()
{
    QList<QWidget *> open;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const bool popover =
            qobject_cast<DetailPopoverFrame *>(window) || qobject_cast<EditorPopup *>(window);
        if (popover && window->isVisible())
            open.append(window);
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
    const QList<QWidget *> popovers = openPopovers();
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
    const int popover = int(openPopovers().indexOf(qobject_cast<QWidget *>(child->object())));
    return popover < 0 ? -1 : QAccessibleApplication::childCount() + popover;
}
