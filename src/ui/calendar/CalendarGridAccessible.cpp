#include "ui/calendar/CalendarGridAccessible.h"

#include "ui/base/ReaderEvents.h"
#include "ui/calendar/AccessibleGridItems.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

using GridItem = AccessibleGridItems::Item;

// A task's circle and the task itself are two stops of the keys; a reader
// meets them as two objects so that it can tell which one Space acts on.
bool hasMark(const GridItem &item)
{
    return !item.markRect.isEmpty() && bool(item.toggle);
}

} // namespace

// What an item and the two halves of a task share: the grid, the index of
// the item they read, and the plain parts of QAccessibleInterface.
class CalendarGridElement : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CalendarGridElement(QWidget *grid, const AccessibleGridItems &items, int index)
        : m_grid(grid), m_items(items), m_index(index)
    {}

    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

protected:
    std::optional<GridItem> shown() const
    {
        return m_grid ? m_items.accessibleItem(m_index) : std::nullopt;
    }
    QRect global(const QRect &rect) const
    {
        return m_grid ? QRect(m_grid->mapToGlobal(rect.topLeft()), rect.size()) : QRect();
    }
    bool isCurrent() const
    {
        return m_grid && m_grid->hasFocus() && m_items.accessibleFocusedItem() == m_index;
    }
    QAccessibleInterface *itemInterface() const
    {
        QAccessibleInterface *grid =
            m_grid ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
        return grid ? grid->child(m_index) : nullptr;
    }

    QPointer<QWidget> m_grid;
    const AccessibleGridItems &m_items;
    int m_index;
};

// One half of a task: its completion mark (a check box) or the task itself,
// which opens its details.
class CalendarGridAccessible::Half : public CalendarGridElement
{
public:
    enum class Kind { mark, body };

    Half(QWidget *grid, const AccessibleGridItems &items, int index, Kind kind)
        : CalendarGridElement(grid, items, index), m_kind(kind)
    {}

    bool isValid() const override
    {
        const auto item = shown();
        return item && hasMark(*item);
    }
    QAccessibleInterface *parent() const override { return itemInterface(); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        const auto item = shown();
        if (!item)
            return {};
        // The mark is named as elsewhere, after what it does to which task.
        if (kind == QAccessible::Name)
            return m_kind == Kind::mark ? item->toggleName : item->name;
        if (kind == QAccessible::Description)
            return m_kind == Kind::mark ? QString() : item->description;
        return {};
    }
    QRect rect() const override
    {
        const auto item = shown();
        return item ? global(m_kind == Kind::mark ? item->markRect : item->rect) : QRect();
    }
    QAccessible::Role role() const override
    {
        return m_kind == Kind::mark ? QAccessible::CheckBox : QAccessible::Button;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const auto item = shown();
        state.invalid = !item;
        if (!item)
            return state;
        state.focusable = true;
        state.focused = isCurrent() && m_items.accessibleFocusIsOnMark() == (m_kind == Kind::mark);
        if (m_kind == Kind::mark) {
            state.checkable = true;
            state.checked = item->checked;
        }
        return state;
    }

    QStringList actionNames() const override
    {
        if (m_kind == Kind::mark)
            return {toggleAction(), pressAction()};
        return {pressAction()};
    }
    QString localizedActionName(const QString &name) const override
    {
        const auto item = shown();
        if (item && m_kind == Kind::mark && !item->toggleName.isEmpty())
            return item->toggleName;
        return QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString &name) const override
    {
        const auto item = shown();
        if (!item)
            return name;
        const QString own = m_kind == Kind::mark ? item->toggleName : item->description;
        return own.isEmpty() ? name : own;
    }
    void doAction(const QString &name) override
    {
        const auto item = shown();
        if (!item || !actionNames().contains(name))
            return;
        if (m_kind == Kind::mark && item->toggle)
            item->toggle();
        else if (m_kind == Kind::body && item->press)
            item->press();
    }

private:
    Kind m_kind;
};

class CalendarGridAccessible::Item : public CalendarGridElement
{
public:
    Item(QWidget *grid, const AccessibleGridItems &items, int index)
        : CalendarGridElement(grid, items, index), m_told(readNow())
    {}

    ~Item() override
    {
        for (QAccessible::Id id : std::as_const(m_halfIds))
            QAccessible::deleteAccessibleInterface(id);
    }

    bool isValid() const override { return shown().has_value(); }
    QAccessibleInterface *parent() const override
    {
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
    }
    int childCount() const override
    {
        const auto item = shown();
        return item && hasMark(*item) ? 2 : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (m_halfIds.isEmpty()) {
            for (const Half::Kind kind : {Half::Kind::mark, Half::Kind::body})
                m_halfIds.append(QAccessible::registerAccessibleInterface(
                    new Half(m_grid, m_items, m_index, kind)));
            m_halvesTold = readNow();
        }
        return QAccessible::accessibleInterface(m_halfIds.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const qsizetype at =
            m_halfIds.indexOf(QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child)));
        return at < childCount() ? int(at) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const auto item = shown();
        if (!item || !hasMark(*item))
            return nullptr;
        const QPoint local = m_grid->mapFromGlobal(QPoint(x, y));
        return child(item->markRect.contains(local) ? 0 : 1);
    }
    QAccessibleInterface *focusChild() const override
    {
        if (!isCurrent() || childCount() == 0)
            return nullptr;
        return child(m_items.accessibleFocusIsOnMark() ? 0 : 1);
    }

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
        return item ? global(item->rect) : QRect();
    }
    QAccessible::Role role() const override
    {
        const auto item = shown();
        return item ? item->role : QAccessible::NoRole;
    }
    // A task's check state is its mark's. The item is focused while the
    // keys stand on it, or on one of a task's halves.
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const auto item = shown();
        state.invalid = !item;
        if (!item)
            return state;
        state.focusable = true;
        state.focused = isCurrent();
        if (hasMark(*item))
            return state;
        state.checkable = item->checkable;
        state.checked = item->checked;
        return state;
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

    // Reads the item at `index` from now on, its halves too.
    void moveTo(int index)
    {
        setIndex(index);
        for (QAccessible::Id id : std::as_const(m_halfIds))
            static_cast<Half *>(QAccessible::accessibleInterface(id))->setIndex(index);
    }
    bool holds(QAccessible::Id id) const { return m_halfIds.contains(id); }

    // Whether the item now at this place is of another role than the one
    // met first: a reader keeps the role it read of an object, and no event
    // tells it a new one.
    bool isOfAnotherRole() const
    {
        const auto item = shown();
        return item && item->role != m_role;
    }

    // Sends a change event for each text and state that differs from what
    // was last told, then keeps the new ones.
    void announceChanges()
    {
        const Reading now = readNow();
        if (now.name != m_told.name)
            ReaderEvents::send(this, QAccessible::NameChanged);
        if (now.description != m_told.description)
            ReaderEvents::send(this, QAccessible::DescriptionChanged);
        // A task's check state is its mark's.
        if (!now.hasMark && now.isChecked != m_told.isChecked)
            ReaderEvents::sendCheckedChange(this);
        m_told = now;
        announceHalfChanges(now);
    }

private:
    struct Reading
    {
        QString name;
        QString description;
        QString markName;
        bool isChecked = false;
        bool hasMark = false;
    };

    // The halves are compared with what they were last told, not with the
    // item: an event can stand at this place in between, and when a task
    // comes back a reader still holds what the halves read before.
    void announceHalfChanges(const Reading &now)
    {
        if (m_halfIds.isEmpty() || !now.hasMark)
            return;
        QAccessibleInterface *mark = QAccessible::accessibleInterface(m_halfIds.at(0));
        QAccessibleInterface *body = QAccessible::accessibleInterface(m_halfIds.at(1));
        if (now.markName != m_halvesTold.markName)
            ReaderEvents::send(mark, QAccessible::NameChanged);
        if (now.isChecked != m_halvesTold.isChecked) {
            ReaderEvents::sendCheckedChange(mark);
            ReaderEvents::send(mark, QAccessible::DescriptionChanged);
        }
        if (now.name != m_halvesTold.name)
            ReaderEvents::send(body, QAccessible::NameChanged);
        if (now.description != m_halvesTold.description)
            ReaderEvents::send(body, QAccessible::DescriptionChanged);
        m_halvesTold = now;
    }

    Reading readNow() const
    {
        const auto item = shown();
        if (!item)
            return {};
        return {item->name, item->description, item->toggleName, item->checked, hasMark(*item)};
    }

    mutable QList<QAccessible::Id> m_halfIds;
    const QAccessible::Role m_role = role();
    Reading m_told;
    mutable Reading m_halvesTold;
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

QAccessibleInterface *CalendarGridAccessible::focusChild() const
{
    if (!widget()->hasFocus())
        return nullptr;
    QAccessibleInterface *item = child(m_items.accessibleFocusedItem());
    QAccessibleInterface *half = item ? item->focusChild() : nullptr;
    return half ? half : item;
}

void CalendarGridAccessible::announceChanges()
{
    const int count = std::min(int(m_childIds.size()), childCount());
    for (int index = 0; index < count; ++index) {
        auto *item = static_cast<Item *>(QAccessible::accessibleInterface(m_childIds.at(index)));
        if (item->isOfAnotherRole())
            renew(index);
        else
            item->announceChanges();
    }
}

void CalendarGridAccessible::keepObjectOnItem(QAccessible::Id told, int index)
{
    if (index < 0 || !child(index))
        return;
    for (qsizetype at = 0; at < m_childIds.size(); ++at) {
        auto *item = static_cast<Item *>(QAccessible::accessibleInterface(m_childIds.at(at)));
        if (m_childIds.at(at) != told && !item->holds(told))
            continue;
        if (at == index)
            return;
        static_cast<Item *>(QAccessible::accessibleInterface(m_childIds.at(index)))
            ->moveTo(int(at));
        item->moveTo(index);
        m_childIds.swapItemsAt(at, index);
        return;
    }
}

// Another kind of item at a place (an event where a task stood) comes as an
// object of its own, which a reader reads afresh.
void CalendarGridAccessible::renew(int index)
{
    QAccessible::deleteAccessibleInterface(m_childIds.at(index));
    m_childIds[index] =
        QAccessible::registerAccessibleInterface(new Item(widget(), m_items, index));
}
