#include "model/CalendarEventRecord.h"

#include "model/LocalIdentifier.h"
#include "model/ModelContext.h"
#include "model/RecordSchema.h"

CalendarEventRecord::CalendarEventRecord(QString remoteKey, QString calendarID, QString remoteID,
                                         QString title, std::optional<QDateTime> startAt,
                                         std::optional<QDateTime> endAt,
                                         std::optional<QString> startDateKey,
                                         std::optional<QString> endDateKey, bool isAllDay,
                                         bool isDeleted, std::optional<QDateTime> localDeletedAt,
                                         std::optional<QString> updatedAtRaw,
                                         std::optional<QString> colorHex)
{
    m_d.remoteKey = std::move(remoteKey);
    m_d.calendarID = std::move(calendarID);
    m_d.remoteID = std::move(remoteID);
    m_d.title = std::move(title);
    m_d.startAt = std::move(startAt);
    m_d.endAt = std::move(endAt);
    m_d.dayKeys.set(&DayKeys::startDateKey, std::move(startDateKey));
    m_d.dayKeys.set(&DayKeys::endDateKey, std::move(endDateKey));
    m_d.isAllDay = isAllDay;
    m_d.isDeleted = isDeleted;
    m_d.localDeletedAt = std::move(localDeletedAt);
    m_d.updatedAtRaw = std::move(updatedAtRaw);
    m_d.details.set(&Details::colorHex, std::move(colorHex));
}

CalendarEventRecord::CalendarEventRecord(RecordAccess)
{}

// The stored table. Changing it takes a migration step and a fixture test
// (see Column in RecordSchema.h).
const std::vector<Column<CalendarEventRecord>> &CalendarEventRecord::columns()
{
    using C = ColumnCodec<CalendarEventRecord>;
    constexpr auto repeated = ColumnTexts::repeated;
    static const std::vector<Column<CalendarEventRecord>> columns{
        C::uniqueColumn<&Data::remoteKey>("remoteKey"),
        C::repeatedColumn<&Data::calendarID>("calendarID"),
        C::column<&Data::remoteID>("remoteID"),
        C::column<&Data::title>("title"),
        C::column<&Data::startAt>("startAt"),
        C::column<&Data::endAt>("endAt"),
        C::outOfLineColumn<&Data::dayKeys, &DayKeys::startDateKey, repeated>("startDateKey"),
        C::outOfLineColumn<&Data::dayKeys, &DayKeys::endDateKey, repeated>("endDateKey"),
        C::column<&Data::isAllDay>("isAllDay"),
        C::column<&Data::isDeleted>("isDeleted"),
        C::column<&Data::localDeletedAt>("localDeletedAt"),
        C::repeatedColumn<&Data::updatedAtRaw>("updatedAtRaw"),
        C::outOfLineColumn<&Data::details, &Details::colorHex, repeated>("colorHex"),
        C::outOfLineColumn<&Data::details, &Details::notes>("notes"),
        C::outOfLineColumn<&Data::details, &Details::location>("location"),
        C::column<&Data::detailsSynced>("detailsSynced", "0"),
        C::outOfLineColumn<&Data::details, &Details::eventColorID, repeated>("eventColorID"),
        C::outOfLineColumn<&Data::details, &Details::remindersJSON, repeated>("remindersJSON"),
        C::column<&Data::optionsSynced>("optionsSynced", "0"),
        C::outOfLineColumn<&Data::details, &Details::accessSettingsJSON, repeated>(
            "accessSettingsJSON"),
        C::outOfLineColumn<&Data::details, &Details::startTimeZoneID, repeated>("startTimeZoneID"),
        C::outOfLineColumn<&Data::details, &Details::endTimeZoneID, repeated>("endTimeZoneID"),
        C::column<&Data::timeZonesSynced>("timeZonesSynced", "0"),
        C::outOfLineColumn<&Data::details, &Details::lastLocalChangeAt>("lastLocalChangeAt"),
        C::outOfLineColumn<&Data::details, &Details::recurringEventID, repeated>(
            "recurringEventID"),
        C::outOfLineColumn<&Data::details, &Details::recurrenceJSON>("recurrenceJSON"),
        C::outOfLineColumn<&Data::details, &Details::originalStartJSON>("originalStartJSON"),
        C::outOfLineColumn<&Data::details, &Details::webURL>("webURL"),
        C::column<&Data::recurrenceSynced>("recurrenceSynced", "0"),
        C::outOfLineColumn<&Data::details, &Details::collaborationJSON>("collaborationJSON"),
        C::column<&Data::collaborationSynced>("collaborationSynced", "0"),
    };
    return columns;
}

bool CalendarEventRecord::lacksDetails() const
{
    return !m_d.detailsSynced || !m_d.optionsSynced || !m_d.recurrenceSynced ||
           !m_d.collaborationSynced || !m_d.timeZonesSynced || !accessSettingsJSON();
}

bool CalendarEventRecord::isSingleOccurrence() const
{
    if (!m_d.recurrenceSynced && !LocalIdentifier::isLocal(m_d.remoteID))
        return false;
    if (recurrenceJSON())
        return false;
    if (!recurringEventID())
        return true;
    return originalStartJSON().has_value();
}

QString CalendarEventRecord::remoteKeyFor(const QString &calendarID, const QString &eventID)
{
    return calendarID + u'|' + eventID;
}

CalendarEventRecord::Predicate CalendarEventRecord::stringEqualsPredicate(TextProperty property,
                                                                          const QString &value)
{
    return [property, value](const CalendarEventRecord &event) {
        return (event.*property)() == value;
    };
}

CalendarEventRecord::Predicate CalendarEventRecord::calendarIDPredicate(const QString &calendarID)
{
    return stringEqualsPredicate(&CalendarEventRecord::calendarID, calendarID);
}

CalendarEventRecord::Predicate CalendarEventRecord::needsDetailsPredicate(const QString &calendarID)
{
    return [calendarID](const CalendarEventRecord &event) {
        return event.calendarID() == calendarID && event.lacksDetails();
    };
}

std::shared_ptr<CalendarEventRecord>
CalendarEventRecord::fetchByRemoteKey(const QString &remoteKey, const ModelContext &context)
{
    return context.fetchByKey<CalendarEventRecord>(remoteKey);
}

// The whole cache is in memory, so one pass that stops at the first qualifying
// event costs less than reading it in sorted pages.
bool CalendarEventRecord::hasEventsNeedingDetails(const QString &calendarID,
                                                  const ModelContext &context)
{
    const Predicate needsDetails = needsDetailsPredicate(calendarID);
    const auto qualifies = [&](const CalendarEventRecord &event) {
        return needsDetails(event) && !event.isDeleted() && !event.localDeletedAt() &&
               !LocalIdentifier::isLocal(event.remoteID());
    };
    FetchDescriptor<CalendarEventRecord> firstQualifying;
    firstQualifying.predicate = qualifies;
    firstQualifying.limit = 1;
    return !context.fetch(firstQualifying).isEmpty();
}
