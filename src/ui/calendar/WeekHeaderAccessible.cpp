#include "WeekHeaderAccessible.h"

#include "ui/calendar/WeekHeader.h"

#include "model/TaskRecord.h"

#include <QPointer>

namespace {

// One card of the header, found by its index among the shown cards.
class CardAccessible : public QAccessibleInterface
{
public:
    CardAccessible(WeekHeader *header, int index) : m_header(header), m_index(index) {}

    bool isValid() const override { return card() != nullptr; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_header ? m_header->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_header ? QAccessible::queryAccessibleInterface(m_header) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        const WeekHeaderCard *shown = card();
        if (!shown)
            return {};
        if (kind == QAccessible::Name)
            return shown->accessibleName();
        if (kind == QAccessible::Description && shown->previewCard())
            return RepeatTaskPreviewCard::toolTip();
        if (kind == QAccessible::Help && shown->taskCard())
            return QStringLiteral("クリックすると詳細を表示します");
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const WeekHeaderCard *shown = card();
        if (!shown)
            return {};
        const QRect local = shown->rect().toAlignedRect();
        return QRect(m_header->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override
    {
        const WeekHeaderCard *shown = card();
        return shown && shown->taskCard() ? QAccessible::CheckBox : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const WeekHeaderCard *shown = card();
        if (!shown) {
            state.invalid = true;
            return state;
        }
        if (const WeekTaskCard *task = shown->taskCard()) {
            state.checkable = true;
            state.checked = task->isCompleted();
        }
        return state;
    }

private:
    const WeekHeaderCard *card() const
    {
        return m_header ? m_header->layout().cardAt(m_index) : nullptr;
    }

    QPointer<WeekHeader> m_header;
    int m_index;
};

QAccessibleInterface *weekHeaderFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("WeekHeader") && object && object->isWidgetType())
        return new WeekHeaderAccessible(static_cast<WeekHeader *>(object));
    return nullptr;
}

} // namespace

WeekHeaderAccessible::WeekHeaderAccessible(WeekHeader *header)
    : QAccessibleWidget(header, QAccessible::Grouping, QStringLiteral("週の終日"))
{}

WeekHeaderAccessible::~WeekHeaderAccessible()
{
    for (QAccessibleInterface *child : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(child));
}

void WeekHeaderAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(weekHeaderFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

WeekHeader *WeekHeaderAccessible::header() const
{
    return static_cast<WeekHeader *>(widget());
}

int WeekHeaderAccessible::childCount() const
{
    return header()->layout().cardCount();
}

// Children are made on first use and kept for the header's life; each reads
// whatever card stands at its index now.
QAccessibleInterface *WeekHeaderAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    while (m_children.size() <= index) {
        auto *child = new CardAccessible(header(), int(m_children.size()));
        QAccessible::registerAccessibleInterface(child);
        m_children.append(child);
    }
    return m_children.at(index);
}

int WeekHeaderAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const qsizetype index = m_children.indexOf(const_cast<QAccessibleInterface *>(child));
    return index < childCount() ? int(index) : -1;
}

QAccessibleInterface *WeekHeaderAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface *candidate = child(i);
        if (candidate->rect().contains(x, y))
            return candidate;
    }
    return nullptr;
}
