/*
 * Gives assistive technology a tree for a painted list: the list, a child for each model row, and
 * below it a child for each of the row's buttons. Rows and buttons are not widgets; they know
 * their list and their place in it, and ask the list for a fresh description when they are read.
 * An object therefore stands for a place, not a record, and after a reset speaks for what is there
 * now. Children are made on demand, registered with QAccessible and deleted by their parent
 * through their ids. After a model change the list calls announceChanges(), which tells a reader
 * what differs from the last reading.
 */
#include "ui/base/PaintedItemListAccessible.h"

#include "ui/base/AccessibleListItem.h"
#include "ui/base/PaintedItemList.h"
#include "ui/base/ReaderEvents.h"

#include <QAccessibleActionInterface>
#include <QPointer>
#include <QWindow>

namespace {

// Our own names are Japanese already, and Qt translates none of the
// standard ones either.
QString localizedName(const QString &name)
{
    return name;
}

} // namespace

// What rows and buttons share: the list they live in, the row they read,
// and the plain parts of QAccessibleInterface.
class PaintedItemListElement : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    PaintedItemListElement(PaintedItemList *list, int row) : m_list(list), m_row(row) {}

    // No QObject stands behind a row or a button, so Qt cannot find one through its object: they
    // are registered by hand and found again by id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Rows and buttons offer actions only; nullptr tells a caller that text, value and the
        // other interfaces are not there.
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    QString localizedActionName(const QString &name) const override { return localizedName(name); }

    int row() const { return m_row; }

protected:
    AccessibleListItem item() const
    {
        return m_list ? m_list->describeRow(m_row) : AccessibleListItem{};
    }
    bool rowExists() const
    {
        // An object stays registered when the model shrinks below its row, so whether the row is
        // still there is asked each time.
        return m_list && m_list->model() && m_row < m_list->model()->rowCount();
    }
    bool isCurrentRow() const
    {
        // The list keeps its current row while another widget has the focus, and that row must not
        // read as focused then.
        return m_list && m_list->hasFocus() && m_list->currentIndex().isValid() &&
               m_list->currentIndex().row() == m_row;
    }
    QRect global(const QRect &rect) const
    {
        // Descriptions are in viewport coordinates, while a reader wants screen coordinates. An
        // empty rectangle stays empty instead of turning into a place on the screen.
        if (!m_list || rect.isEmpty())
            return {};
        return QRect(m_list->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    bool isOffscreen(const QRect &rect) const
    {
        return !m_list || !m_list->viewport()->rect().intersects(rect);
    }

    // Becomes null when the list is destroyed, which these objects can outlive for a while; hence
    // the tests before each use.
    QPointer<PaintedItemList> m_list;
    int m_row;
};

// One button of a row, known by its row and its index there. It reads itself through shown(), so a
// button that its row no longer has turns invalid instead of repeating old texts.
class PaintedItemListAccessible::Part : public PaintedItemListElement
{
public:
    Part(PaintedItemList *list, int row, int index)
        : PaintedItemListElement(list, row), m_index(index)
    {}

    bool isValid() const override { return shown().has_value(); }
    QAccessibleInterface *parent() const override
    {
        QAccessibleInterface *listInterface =
            m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
        // Asked of the list, so that the parent is the registered row object, with the id a reader
        // already knows, and not a second one for the same row.
        return listInterface ? listInterface->child(m_row) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        const auto part = shown();
        if (!part)
            return {};
        if (kind == QAccessible::Name)
            return part->name;
        if (kind == QAccessible::Description)
            return part->description;
        return {};
    }
    QRect rect() const override
    {
        const auto part = shown();
        return part ? global(part->rect) : QRect();
    }
    QAccessible::Role role() const override
    {
        const auto part = shown();
        return part ? part->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const auto part = shown();
        state.invalid = !part;
        if (!part)
            return state;
        state.disabled = !part->isEnabled;
        state.focusable = part->isEnabled;
        // isCurrentRow() comes first: it also makes sure that the list still exists.
        state.focused = isCurrentRow() && m_list->focusedPart() == m_index;
        state.checkable = part->isCompletionMark;
        state.checked = part->isCompletionMark && part->isChecked;
        state.offscreen = isOffscreen(part->rect);
        return state;
    }

    QStringList actionNames() const override
    {
        const auto part = shown();
        if (!part || !part->isEnabled || !part->click)
            return {};
        // A completion mark answers to both names, and either one runs the same click.
        if (part->isCompletionMark)
            return {AccessibleListItem::toggle(), AccessibleListItem::press()};
        return {AccessibleListItem::press()};
    }
    void doAction(const QString &name) override
    {
        const auto part = shown();
        // Tested against the names offered now, so a button that has been disabled or has lost its
        // click since the reader asked does nothing.
        if (part && actionNames().contains(name)) {
            const std::function<void()> click = part->click;
            click();
        }
    }
    QString localizedActionDescription(const QString &name) const override
    {
        const auto part = shown();
        return part && !part->description.isEmpty() ? part->description : localizedName(name);
    }

    int index() const { return m_index; }

private:
    std::optional<AccessibleListItem::Part> shown() const
    {
        if (!rowExists())
            return std::nullopt;
        const AccessibleListItem row = item();
        // A row can have fewer buttons after a refresh: the object for index 2 has nothing to show
        // once two are left.
        if (m_index >= row.parts.size())
            return std::nullopt;
        return row.parts.at(m_index);
    }

    int m_index;
};

// One row of the list, which makes and owns the objects of its buttons. It also keeps what a
// reader was last told of it, so that a refresh is announced only where something differs.
class PaintedItemListAccessible::Row : public PaintedItemListElement
{
public:
    // Starts from the texts of this moment, so the first announceChanges() tells only what changed
    // after the object was made. readNow() needs only the list and the row, which the base class
    // has set by then.
    Row(PaintedItemList *list, int row) : PaintedItemListElement(list, row), m_told(readNow()) {}

    ~Row() override
    {
        // The buttons have no QObject whose end would remove them, so they stay registered until
        // they are deleted by id.
        for (QAccessible::Id id : std::as_const(m_partIds))
            QAccessible::deleteAccessibleInterface(id);
    }

    bool isValid() const override { return rowExists(); }
    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    int childCount() const override { return rowExists() ? int(item().parts.size()) : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Made in order without gaps, so that the position of an id is the index of its button:
        // asking a new row for button 2 makes 0, 1 and 2. Ids stay when the row loses buttons, and
        // serve again when it regains them.
        while (m_partIds.size() <= index) {
            auto *part = new Part(m_list, m_row, int(m_partIds.size()));
            m_partIds.append(QAccessible::registerAccessibleInterface(part));
        }
        return QAccessible::accessibleInterface(m_partIds.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *part = dynamic_cast<const Part *>(child);
        // A button of another list can have the same row and index, so its id must be among this
        // row's own.
        if (!part || part->row() != m_row ||
            !m_partIds.contains(QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child))))
            return -1;
        return part->index() < childCount() ? part->index() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!m_list)
            return nullptr;
        // The point comes in screen coordinates, the rectangles are in the viewport's. Where no
        // button lies, nullptr leaves the point to the row itself.
        const QPoint local = m_list->viewport()->mapFromGlobal(QPoint(x, y));
        const AccessibleListItem row = item();
        for (int index = 0; index < row.parts.size(); ++index) {
            if (row.parts.at(index).rect.contains(local))
                return child(index);
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        // focusedPart() is -1 when the row itself has the keys, and child() answers that with
        // nullptr.
        return isCurrentRow() ? child(m_list->focusedPart()) : nullptr;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!rowExists())
            return {};
        if (kind == QAccessible::Name)
            return item().name;
        if (kind == QAccessible::Description)
            return item().description;
        return {};
    }
    QRect rect() const override { return rowExists() ? global(item().rect) : QRect(); }
    QAccessible::Role role() const override
    {
        return rowExists() ? item().role : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !rowExists();
        if (state.invalid)
            return state;
        const AccessibleListItem row = item();
        state.focusable = row.isFocusable;
        // Row and button are never both focused: the row is only while no button has the keys.
        state.focused = isCurrentRow() && m_list->focusedPart() < 0;
        state.checkable = row.isCheckable;
        state.checked = row.isChecked;
        state.offscreen = isOffscreen(row.rect);
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (!rowExists())
            return names;
        for (const AccessibleListItem::Action &action : item().actions)
            names.append(action.name);
        return names;
    }
    void doAction(const QString &name) override
    {
        // The list looks the action up in a fresh description and does nothing when the row does
        // not offer it.
        if (m_list)
            m_list->triggerAction(m_row, name);
    }
    QString localizedActionDescription(const QString &name) const override
    {
        // Kept in a local, so that the description lives for as long as the pointer from action()
        // is read.
        const AccessibleListItem row = item();
        const AccessibleListItem::Action *action = row.action(name);
        return action && !action->description.isEmpty() ? action->description : localizedName(name);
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
        if (now.isChecked != m_told.isChecked)
            ReaderEvents::sendCheckedChange(this);
        // Compares only buttons that are in both readings and already have an object to send the
        // event from. With three told, two there now and one made, only the first is compared.
        const qsizetype parts = std::min(now.parts.size(), m_told.parts.size());
        for (int index = 0; index < std::min(parts, m_partIds.size()); ++index) {
            QAccessibleInterface *part = QAccessible::accessibleInterface(m_partIds.at(index));
            const Reading::Button &before = m_told.parts.at(index);
            const Reading::Button &after = now.parts.at(index);
            if (after.name != before.name)
                ReaderEvents::send(part, QAccessible::NameChanged);
            if (after.isChecked != before.isChecked)
                ReaderEvents::sendCheckedChange(part);
            if (after.isEnabled != before.isEnabled) {
                // Names the state that changed, not its new value, so `disabled` is set whether
                // the button was enabled or disabled. The new value is in state().
                QAccessible::State changed;
                changed.disabled = true;
                ReaderEvents::sendStateChange(part, changed);
            }
        }
        // Replaced last, as the comparisons above all need the old reading.
        m_told = now;
    }

private:
    // What a change is judged by. Rectangles are left out, so scrolling or moving a row announces
    // nothing.
    struct Reading
    {
        struct Button
        {
            QString name;
            bool isChecked = false;
            bool isEnabled = true;
        };
        QString name;
        QString description;
        bool isChecked = false;
        QList<Button> parts;
    };

    Reading readNow() const
    {
        if (!rowExists())
            return {};
        const AccessibleListItem row = item();
        Reading reading{row.name, row.description, row.isChecked, {}};
        for (const AccessibleListItem::Part &part : row.parts)
            reading.parts.append({part.name, part.isChecked, part.isEnabled});
        return reading;
    }

    // Mutable because child() is const in Qt's interface, yet makes the missing buttons.
    mutable QList<QAccessible::Id> m_partIds;
    Reading m_told;
};

namespace {

QAccessibleInterface *paintedItemListFactory(const QString &, QObject *object)
{
    // The cast also accepts classes derived from PaintedItemList; for other objects nullptr leaves
    // the choice to other factories.
    auto *list = qobject_cast<PaintedItemList *>(object);
    return list ? new PaintedItemListAccessible(list) : nullptr;
}

} // namespace

PaintedItemListAccessible::PaintedItemListAccessible(PaintedItemList *list)
    : QAccessibleWidget(list, QAccessible::List)
{}

PaintedItemListAccessible::~PaintedItemListAccessible()
{
    // Deleting a row runs its destructor, which deletes its buttons in turn.
    for (QAccessible::Id id : std::as_const(m_childIds))
        QAccessible::deleteAccessibleInterface(id);
}

void PaintedItemListAccessible::install()
{
    // Runs once, however many lists call install() from their constructors.
    static const bool installed = [] {
        QAccessible::installFactory(paintedItemListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

PaintedItemList *PaintedItemListAccessible::list() const
{
    // The cast holds because the constructor takes nothing but a PaintedItemList.
    return static_cast<PaintedItemList *>(widget());
}

int PaintedItemListAccessible::childCount() const
{
    // Each model row counts, headers included, so that a child's index is its row in the model.
    return list()->model() ? list()->model()->rowCount() : 0;
}

QAccessibleInterface *PaintedItemListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Filled in order, as a row does with its buttons: asking first for row 50 makes 51 objects.
    // Those past the end of a model that shrank are kept for when it grows again, so a place keeps
    // its id.
    while (m_childIds.size() <= index) {
        auto *row = new Row(list(), int(m_childIds.size()));
        m_childIds.append(QAccessible::registerAccessibleInterface(row));
    }
    return QAccessible::accessibleInterface(m_childIds.at(index));
}

int PaintedItemListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *row = dynamic_cast<const Row *>(child);
    // The cast turns away buttons and foreign objects, the id turns away rows of another list.
    if (!row ||
        !m_childIds.contains(QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child))))
        return -1;
    return row->row() < childCount() ? row->row() : -1;
}

QAccessibleInterface *PaintedItemListAccessible::childAt(int x, int y) const
{
    const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

void PaintedItemListAccessible::announceChanges()
{
    // Rows that no reader has asked for have no object and nothing to compare, and objects past
    // the model's end are passed over: with ten made and four rows left, four are compared. The
    // cast below holds because child() puts only rows into m_childIds.
    const int count = std::min(int(m_childIds.size()), childCount());
    for (int index = 0; index < count; ++index)
        static_cast<Row *>(QAccessible::accessibleInterface(m_childIds.at(index)))
            ->announceChanges();
}

QAccessibleInterface *PaintedItemListAccessible::focusChild() const
{
    if (!list()->hasFocus() || !list()->currentIndex().isValid())
        return nullptr;
    // Goes down to the innermost object with the keys, the button before its row, which is also
    // the one the list names in its focus event.
    QAccessibleInterface *row = child(list()->currentIndex().row());
    QAccessibleInterface *part = row ? row->focusChild() : nullptr;
    return part ? part : row;
}
