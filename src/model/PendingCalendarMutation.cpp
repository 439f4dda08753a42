#include "model/PendingCalendarMutation.h"

#include "model/RecordSchema.h"

PendingCalendarMutation::PendingCalendarMutation(QString kind, QString calendarID,
                                                 QString eventRemoteKey, QString eventID,
                                                 QString title, QDateTime start, QDateTime end,
                                                 bool isAllDay, std::optional<QDateTime> notBefore,
                                                 const QDateTime &createdAt)
{
    m_d.id = QUuid::createUuid();
    m_d.kind = std::move(kind);
    m_d.calendarID = std::move(calendarID);
    m_d.eventRemoteKey = std::move(eventRemoteKey);
    m_d.eventID = std::move(eventID);
    m_d.title = std::move(title);
    m_d.start = std::move(start);
    m_d.end = std::move(end);
    m_d.isAllDay = isAllDay;
    m_d.notBefore = std::move(notBefore);
    m_d.attemptCount = 0;
    m_d.createdAt = createdAt.toUTC();
}

PendingCalendarMutation::PendingCalendarMutation(RecordAccess)
{}

// The stored table. Changing it takes a migration step and a fixture test
// (see Column in RecordSchema.h).
const std::vector<Column<PendingCalendarMutation>> &PendingCalendarMutation::columns()
{
    using C = ColumnCodec<PendingCalendarMutation>;
    static const std::vector<Column<PendingCalendarMutation>> columns{
        C::uniqueColumn<&Data::id>("id"),
        C::column<&Data::kind>("kind"),
        C::column<&Data::calendarID>("calendarID"),
        C::column<&Data::eventRemoteKey>("eventRemoteKey"),
        C::column<&Data::eventID>("eventID"),
        C::column<&Data::title>("title"),
        C::column<&Data::start>("start"),
        C::column<&Data::end>("end"),
        C::column<&Data::isAllDay>("isAllDay"),
        C::column<&Data::attemptCount>("attemptCount"),
        C::column<&Data::lastError>("lastError"),
        C::column<&Data::createdAt>("createdAt"),
        C::column<&Data::notBefore>("notBefore"),
        C::column<&Data::notes>("notes"),
        C::column<&Data::location>("location"),
        C::column<&Data::eventColorID>("eventColorID"),
        C::column<&Data::remindersJSON>("remindersJSON"),
        C::column<&Data::accessSettingsJSON>("accessSettingsJSON"),
        C::column<&Data::previousAccessSettingsJSON>("previousAccessSettingsJSON"),
        C::column<&Data::creationTimeZoneID>("creationTimeZoneID"),
        C::column<&Data::creationTimeZonesJSON>("creationTimeZonesJSON"),
        C::column<&Data::timeZoneChangeJSON>("timeZoneChangeJSON"),
        C::column<&Data::moveDestinationID>("moveDestinationID"),
        C::column<&Data::moveUID>("moveUID"),
        C::column<&Data::moveState>("moveState"),
        C::column<&Data::moveResponseJSON>("moveResponseJSON"),
        C::column<&Data::recurringEventID>("recurringEventID"),
        C::column<&Data::seriesCreationJSON>("seriesCreationJSON"),
        C::column<&Data::seriesOperationJSON>("seriesOperationJSON"),
        C::column<&Data::seriesOperationState>("seriesOperationState"),
        C::column<&Data::editedFieldsJSON>("editedFieldsJSON"),
        C::column<&Data::lastSentAt>("lastSentAt"),
    };
    return columns;
}
