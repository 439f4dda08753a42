#include "ui/settings/SettingsCalendars.h"

#include "model/CalendarRecord.h"
#include "model/FetchOrEmpty.h"
#include "platform/TextOrder.h"

QList<std::shared_ptr<CalendarRecord>> settingsCalendars(const ModelContext &context)
{
    FetchDescriptor<CalendarRecord> all;
    all.sortBy = [](const CalendarRecord &a, const CalendarRecord &b) {
        const int order = localizedStandardCompare(a.title(), b.title());
        return order != 0 ? order < 0 : a.persistentID() < b.persistentID();
    };
    return fetchOrEmpty(context, all);
}
