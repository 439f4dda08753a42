#include "ui/calendar/WeekTimeGridAccessible.h"

#include "ui/calendar/WeekTimeGridCanvas.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

class WeekTimeGridAccessible::Block : public QAccessibleInterface
{
public:
    Block(WeekTimeGridCanvas *canvas, int index) : m_canvas(canvas), m_index(index) {}

    bool isValid() const override { return m_canvas && m_index < m_canvas->blocks().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_canvas ? m_canvas->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return m_canvas ? QAccessible::queryAccessibleInterface(m_canvas) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return {};
        return m_canvas->blocks().at(m_index).accessibleName();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_canvas->blocks().at(m_index).rect().toAlignedRect();
        return QRect(m_canvas->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !isValid();
        return state;
    }

    int index() const { return m_index; }

private:
    QPointer<WeekTimeGridCanvas> m_canvas;
    int m_index;
};

namespace {

QAccessibleInterface *weekTimeGridFactory(const QString &className, QObject *object)
{
    if (className == u"WeekTimeGridCanvas"_s && object && object->isWidgetType())
        return new WeekTimeGridAccessible(static_cast<WeekTimeGridCanvas *>(object));
    return nullptr;
}

} // namespace

WeekTimeGridAccessible::WeekTimeGridAccessible(WeekTimeGridCanvas *canvas)
    : QAccessibleWidget(canvas, QAccessible::Pane)
{}

WeekTimeGridAccessible::~WeekTimeGridAccessible()
{
    for (QAccessible::Id id : std::as_const(m_blockIds))
        QAccessible::deleteAccessibleInterface(id);
}

void WeekTimeGridAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(weekTimeGridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

WeekTimeGridCanvas *WeekTimeGridAccessible::canvas() const
{
    return static_cast<WeekTimeGridCanvas *>(widget());
}

int WeekTimeGridAccessible::childCount() const
{
    return int(canvas()->blocks().size());
}

QAccessibleInterface *WeekTimeGridAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    while (m_blockIds.size() <= index)
        m_blockIds.append(
            QAccessible::registerAccessibleInterface(new Block(canvas(), int(m_blockIds.size()))));
    return QAccessible::accessibleInterface(m_blockIds[index]);
}

int WeekTimeGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *block = dynamic_cast<const Block *>(child);
    if (!block ||
        !m_blockIds.contains(QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child))))
        return -1;
    return block->index() < childCount() ? block->index() : -1;
}

QAccessibleInterface *WeekTimeGridAccessible::childAt(int x, int y) const
{
    const int index = canvas()->blockAt(canvas()->mapFromGlobal(QPoint(x, y)));
    return index >= 0 ? child(index) : nullptr;
}
