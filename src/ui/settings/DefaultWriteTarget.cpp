#include "ui/settings/DefaultWriteTarget.h"

#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/StoreError.h"
#include "ui/settings/SettingsCalendars.h"

#include <QList>

#include <memory>

DefaultWriteTarget::DefaultWriteTarget(ModelContext &context) : m_context(context)
{}

QString DefaultWriteTarget::flaggedCalendar() const
{
    for (const auto &calendar : settingsCalendars(m_context)) {
        if (calendar->isDefaultWriteTarget())
            return calendar->remoteID();
    }
    return {};
}

bool DefaultWriteTarget::load()
{
    return select(flaggedCalendar());
}

bool DefaultWriteTarget::select(const QString &remoteID)
{
    if (remoteID == m_selection)
        return true;
    m_selection = remoteID;
    return apply();
}

bool DefaultWriteTarget::apply()
{
    QList<std::pair<std::shared_ptr<CalendarRecord>, bool>> changed;
    for (const auto &calendar : settingsCalendars(m_context)) {
        const bool flag = calendar->remoteID() == m_selection && calendar->canWrite();
        if (calendar->isDefaultWriteTarget() != flag)
            changed.append({calendar, calendar->isDefaultWriteTarget()});
        calendar->setDefaultWriteTarget(flag);
    }
    try {
        m_context.save();
        return true;
    } catch (const StoreError &) {
        for (const auto &[calendar, previous] : std::as_const(changed))
            calendar->setDefaultWriteTarget(previous);
        m_selection = flaggedCalendar();
        return false;
    }
}
