/*
 * Publishes the rows of the month grid as accessible children, numbered straight through its
 * cells. A factory makes the grid's interface; `child` then makes row interfaces on demand,
 * registers them with QAccessible and remembers their ids by index. A row interface holds only the
 * grid and its number, and looks the row up afresh whenever its name, place, role or state is
 * asked for, so a new layout leaves nothing to rebuild.
 */
#include "MonthGridAccessible.h"

#include "ui/calendar/MonthCalendarGrid.h"

#include <QPointer>

namespace {

// The n-th row of the grid, counted over all cells in order.
const MonthItemRow *rowAt(const MonthCalendarGrid *grid, int index)
{
    if (!grid || index < 0)
        return nullptr;
    for (const MonthGridLayout::Cell &cell : grid->layout().cells()) {
        if (index < cell.rows.size())
            return &cell.rows.at(index);
        // With cells of 2, 0 and 3 rows, index 3 becomes 1 after the first cell, stays 1 past the
        // empty one and finds the second row of the third.
        index -= int(cell.rows.size());
    }
    return nullptr;
}

// Stands for a position, not an item: after a relayout the same number may name another row, or
// none, and then `isValid` turns false and the other answers fall back to defaults.
class MonthItemAccessible : public QAccessibleInterface
{
public:
    MonthItemAccessible(MonthCalendarGrid *grid, int index) : m_grid(grid), m_index(index) {}

    bool isValid() const override { return rowAt(m_grid, m_index) != nullptr; }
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

    QString text(QAccessible::Text type) const override
    {
        const MonthItemRow *row = rowAt(m_grid, m_index);
        if (!row || type != QAccessible::Name)
            return {};
        return row->accessibleName();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const MonthItemRow *row = rowAt(m_grid, m_index);
        if (!row)
            return {};
        // Row rectangles are fractional grid coordinates; rounding outwards keeps the whole row
        // inside the reported one.
        const QRect local = row->rect().toAlignedRect();
        return QRect(m_grid->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override
    {
        const MonthItemRow *row = rowAt(m_grid, m_index);
        return row && row->kind() == MonthItemRow::Kind::task ? QAccessible::CheckBox
                                                              : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const MonthItemRow *row = rowAt(m_grid, m_index);
        if (row && row->kind() == MonthItemRow::Kind::task) {
            state.checkable = true;
            state.checked = row->isCompleted();
        }
        return state;
    }

private:
    QPointer<MonthCalendarGrid> m_grid;
    int m_index;
};

QAccessibleInterface *monthGridFactory(const QString &className, QObject *object)
{
    // Qt offers the class name and those of its base classes in turn, so a subclass of the grid
    // matches too.
    if (className == QLatin1String("MonthCalendarGrid") && object && object->isWidgetType())
        return new MonthGridAccessible(static_cast<MonthCalendarGrid *>(object));
    return nullptr;
}

} // namespace

MonthGridAccessible::MonthGridAccessible(MonthCalendarGrid *grid)
    : QAccessibleWidget(grid, QAccessible::Table)
{}

MonthGridAccessible::~MonthGridAccessible()
{
    // The row interfaces belong to QAccessible's registry and have no QObject whose end would
    // remove them, so they are deleted here by id.
    for (QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
}

void MonthGridAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(monthGridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

MonthCalendarGrid *MonthGridAccessible::grid() const
{
    return static_cast<MonthCalendarGrid *>(widget());
}

int MonthGridAccessible::childCount() const
{
    int count = 0;
    for (const MonthGridLayout::Cell &cell : grid()->layout().cells())
        count += int(cell.rows.size());
    return count;
}

QAccessibleInterface *MonthGridAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (const auto found = m_children.constFind(index); found != m_children.constEnd())
        return QAccessible::accessibleInterface(*found);
    // Registering hands ownership to QAccessible; keeping the id lets later calls return the same
    // interface for the same index.
    auto *item = new MonthItemAccessible(grid(), index);
    m_children.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

int MonthGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Finds only children that `child` has already handed out; a foreign interface gives -1.
    for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    }
    return -1;
}

QAccessibleInterface *MonthGridAccessible::childAt(int x, int y) const
{
    const QPoint local = grid()->mapFromGlobal(QPoint(x, y));
    const int count = childCount();
    for (int index = 0; index < count; ++index) {
        if (rowAt(grid(), index)->rect().contains(local))
            return child(index);
    }
    return nullptr;
}
