#pragma once

// Records the calendar's grid tests place on their days: an all-day event of
// the calendar "cal" and an open task of the list "list".

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"

#include <QString>

#include <memory>
#include <optional>

inline std::shared_ptr<CalendarEventRecord>
allDayEvent(const QString &id, const QString &title, const QString &startKey, const QString &endKey)
{
    using namespace Qt::Literals::StringLiterals;
    auto record = std::make_shared<CalendarEventRecord>(
        u"cal|"_s + id, u"cal"_s, id, title, std::nullopt, std::nullopt, startKey, endKey, true,
        false, std::nullopt, std::nullopt, u"#E0703D"_s);
    record->setRecurrenceSynced(true);
    return record;
}

inline std::shared_ptr<TaskRecord> makeTask(const QString &id, const QString &title,
                                            const QString &due)
{
    using namespace Qt::Literals::StringLiterals;
    return std::make_shared<TaskRecord>(id, u"list"_s, title, std::nullopt, u"needsAction"_s, due,
                                        std::nullopt, false, std::nullopt, std::nullopt);
}
