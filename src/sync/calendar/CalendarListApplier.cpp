#include "sync/calendar/CalendarListApplier.h"

#include "model/CalendarRecord.h"
#include "model/ModelContext.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

using CalendarRow = std::shared_ptr<CalendarRecord>;

struct ListedValues
{
    QString title;
    QString role;
    bool isPrimary;
    std::optional<QString> colorHex;
};

ListedValues listedValues(const RemoteCalendar &calendar)
{
    return {calendar.summary.value_or(u"（無題のカレンダー）"_s),
            calendar.accessRole.value_or(u"reader"_s), calendar.primary.value_or(false),
            calendar.backgroundColor};
}

template<typename Value, typename Getter, typename Setter>
void write(CalendarRecord &row, Getter getter, Setter setter, const Value &value, bool &changed)
{
    if ((row.*getter)() == value)
        return;
    (row.*setter)(value);
    changed = true;
}

void update(CalendarRecord &row, const ListedValues &values, bool &changed)
{
    using C = CalendarRecord;
    write(row, &C::title, &C::setTitle, values.title, changed);
    write(row, &C::colorHex, &C::setColorHex, values.colorHex, changed);
    write(row, &C::isPrimary, &C::setPrimary, values.isPrimary, changed);
    write(row, &C::accessRole, &C::setAccessRole, values.role, changed);
    if (!row.canWrite())
        write(row, &C::isDefaultWriteTarget, &C::setDefaultWriteTarget, false, changed);
    if (!row.visibilityInitialized()) {
        write(row, &C::isVisible, &C::setVisible, values.isPrimary, changed);
        write(row, &C::visibilityInitialized, &C::setVisibilityInitialized, true, changed);
    }
    if (row.wasShownBeforeUnlisted()) {
        write(row, &C::isVisible, &C::setVisible, true, changed);
        write(row, &C::wasShownBeforeUnlisted, &C::setShownBeforeUnlisted, false, changed);
    }
}

// A calendar that one answer left out is hidden and loses the default write
// target, but keeps the row and marks what it lost, so that being listed
// again gives both back.
void hideUnlisted(CalendarRecord &row, bool &changed)
{
    if (row.isVisible()) {
        row.setVisible(false);
        row.setShownBeforeUnlisted(true);
        changed = true;
    }
    if (row.isDefaultWriteTarget()) {
        row.setDefaultWriteTarget(false);
        row.setWriteTargetBeforeUnlisted(true);
        changed = true;
    }
}

// The default write target comes back to a listed calendar that lost it by
// being left out, unless it can no longer be written or another calendar has
// become the default meanwhile.
void restoreWriteTarget(const QList<CalendarRow> &rows, const QSet<QString> &listedIDs,
                        bool &changed)
{
    bool hasDefault = std::any_of(rows.cbegin(), rows.cend(), [](const CalendarRow &row) {
        return row->isDefaultWriteTarget();
    });
    for (const CalendarRow &row : rows) {
        if (!row->wasWriteTargetBeforeUnlisted() || !listedIDs.contains(row->remoteID()))
            continue;
        row->setWriteTargetBeforeUnlisted(false);
        changed = true;
        if (hasDefault || !row->canWrite())
            continue;
        row->setDefaultWriteTarget(true);
        hasDefault = true;
    }
}

void chooseDefaultWriteTarget(const QList<CalendarRow> &created, bool &changed)
{
    CalendarRow chosen;
    for (const CalendarRow &row : created) {
        if (!row->canWrite())
            continue;
        if (row->isPrimary()) {
            chosen = row;
            break;
        }
        if (!chosen)
            chosen = row;
    }
    if (!chosen)
        return;
    chosen->setDefaultWriteTarget(true);
    changed = true;
}

} // namespace

bool CalendarListApplier::apply(const QList<RemoteCalendar> &calendars, ModelContext &context)
{
    const QList<CalendarRow> cached = context.fetch<CalendarRecord>();
    bool changed = false;

    QHash<QString, CalendarRow> index;
    index.reserve(cached.size() + calendars.size());
    for (const CalendarRow &row : cached)
        index.insert(row->remoteID(), row);

    QSet<QString> listedIDs;
    QList<CalendarRow> created;
    for (const RemoteCalendar &calendar : calendars) {
        listedIDs.insert(calendar.id);
        const ListedValues values = listedValues(calendar);
        if (const CalendarRow row = index.value(calendar.id)) {
            update(*row, values, changed);
            continue;
        }
        auto row = std::make_shared<CalendarRecord>(calendar.id, values.title, values.colorHex,
                                                    values.isPrimary, values.isPrimary, values.role,
                                                    false, true, std::nullopt, std::nullopt);
        context.insert(row);
        index.insert(calendar.id, row);
        created.append(row);
        changed = true;
    }

    if (cached.isEmpty()) {
        chooseDefaultWriteTarget(created, changed);
        return changed;
    }
    for (const CalendarRow &row : cached) {
        if (!listedIDs.contains(row->remoteID()))
            hideUnlisted(*row, changed);
    }
    restoreWriteTarget(cached, listedIDs, changed);
    return changed;
}
