#include "ui/calendar/CalendarGridAccessible.h"

#include "ui/calendar/AccessibleGridItems.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

class CalendarGridAccessible::Item : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    Item(QWidget *grid, const AccessibleGridItems &items, int index)
        : m_grid(grid), m_items(items), m_index(index)
    {}

    bool isValid() const override { return shown().has_value(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text kind) const override
    {
        const auto item = shown();
        if (!item)
            return {};
        switch (kind) {
        case QAccessible::Name:
            return item->name;
        case QAccessible::Description:
            return item->description;
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        const auto item = shown();
        if (!item)
            return {};
        return QRect(m_grid->mapToGlobal(item->rect.topLeft()), item->rect.size());
    }
    QAccessible::Role role() const override
    {
        const auto item = shown();
        return item ? item->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const auto item = shown();
        state.invalid = !item;
        if (item) {
            state.checkable = item->checkable;
            state.checked = item->checked;
            state.focusable = true;
            state.focused = m_grid->hasFocus() && m_items.accessibleFocusedItem() == m_index;
        }
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    // Press opens what a click opens; toggle completes or reopens a task.
    QStringList actionNames() const override
    {
        QStringList names;
        const auto item = shown();
        if (item && item->press)
            names.append(pressAction());
        if (item && item->toggle)
            names.append(toggleAction());
        return names;
    }
    QString localizedActionName(const QString &name) const override
    {
        const auto item = shown();
        if (item && name == toggleAction() && !item->toggleName.isEmpty())
            return item->toggleName;
        return QAccessibleActionInterface::localizedActionName(name);
    }
    // What a screen reader reads for an action: the item's own Japanese
    // texts, never Qt's English defaults.
    QString localizedActionDescription(const QString &name) const override
    {
        const auto item = shown();
        if (item && name == toggleAction() && !item->toggleName.isEmpty())
            return item->toggleName;
        if (item && name == pressAction() && !item->description.isEmpty())
            return item->description;
        return name;
    }
    void doAction(const QString &name) override
    {
        const auto item = shown();
        if (!item)
            return;
        if (name == pressAction() && item->press)
            item->press();
        else if (name == toggleAction() && item->toggle)
            item->toggle();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    int index() const { return m_index; }

private:
    std::optional<AccessibleGridItems::Item> shown() const
    {
        return m_grid ? m_items.accessibleItem(m_index) : std::nullopt;
    }

    QPointer<QWidget> m_grid;
    const AccessibleGridItems &m_items;
    int m_index;
};

namespace {

QAccessibleInterface *calendarGridFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const auto *items = dynamic_cast<const AccessibleGridItems *>(object);
    return items ? new CalendarGridAccessible(static_cast<QWidget *>(object), *items) : nullptr;
}

} // namespace

CalendarGridAccessible::CalendarGridAccessible(QWidget *grid, const AccessibleGridItems &items)
    : QAccessibleWidget(grid, items.accessibleGridRole()), m_items(items)
{}

CalendarGridAccessible::~CalendarGridAccessible()
{
    for (QAccessible::Id id : std::as_const(m_childIds))
        QAccessible::deleteAccessibleInterface(id);
}

void CalendarGridAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(calendarGridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

int CalendarGridAccessible::childCount() const
{
    return m_items.accessibleItemCount();
}

QAccessibleInterface *CalendarGridAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    while (m_childIds.size() <= index) {
        auto *item = new Item(widget(), m_items, int(m_childIds.size()));
        m_childIds.append(QAccessible::registerAccessibleInterface(item));
    }
    return QAccessible::accessibleInterface(m_childIds.at(index));
}

int CalendarGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *item = dynamic_cast<const Item *>(child);
    if (!item ||
        !m_childIds.contains(QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child))))
        return -1;
    return item->index() < childCount() ? item->index() : -1;
}

QAccessibleInterface *CalendarGridAccessible::childAt(int x, int y) const
{
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    for (int index = childCount() - 1; index >= 0; --index) {
        const auto item = m_items.accessibleItem(index);
        if (item && item->rect.contains(local))
            return child(index);
    }
    return nullptr;
}
