/*
 * Builds calendar records and ties their fields to the columns of the stored table. A newly listed
 * calendar comes in through the long constructor, a stored one starts from the in-class defaults
 * through the RecordAccess constructor, and both keep their values in one Data struct. The column
 * list names the fields of that struct by member pointer, so a field added to Data has no column
 * until it is also listed in columns().
 */
#include "model/CalendarRecord.h"

#include "model/RecordSchema.h"

using namespace Qt::Literals::StringLiterals;

CalendarRecord::CalendarRecord(QString remoteID, QString title, std::optional<QString> colorHex,
                               bool isPrimary, bool isVisible, QString accessRole,
                               bool isDefaultWriteTarget, bool visibilityInitialized,
                               std::optional<QString> syncToken,
                               std::optional<QDateTime> lastFullSyncAt)
{
    // The fields are filled directly, not through the setters, so assign() is not involved while
    // the object is being built. isEditable and the two BeforeUnlisted flags are not parameters
    // and keep their default of false.
    m_d.remoteID = std::move(remoteID);
    m_d.title = std::move(title);
    m_d.colorHex = std::move(colorHex);
    m_d.isPrimary = isPrimary;
    m_d.isVisible = isVisible;
    m_d.accessRole = std::move(accessRole);
    m_d.isDefaultWriteTarget = isDefaultWriteTarget;
    m_d.visibilityInitialized = visibilityInitialized;
    m_d.syncToken = std::move(syncToken);
    m_d.lastFullSyncAt = std::move(lastFullSyncAt);
}

CalendarRecord::CalendarRecord(RecordAccess)
{}

// The stored table. Changing it takes a migration step and a fixture test
// (see Column in RecordSchema.h).
const std::vector<Column<CalendarRecord>> &CalendarRecord::columns()
{
    using C = ColumnCodec<CalendarRecord>;
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. The defaults 'reader' and 0 repeat the in-class defaults of Data; keep the two in
    // step.
    static const std::vector<Column<CalendarRecord>> columns{
        C::uniqueColumn<&Data::remoteID>("remoteID"),
        C::column<&Data::title>("title"),
        C::column<&Data::colorHex>("colorHex"),
        C::column<&Data::isPrimary>("isPrimary"),
        C::column<&Data::isVisible>("isVisible"),
        C::column<&Data::accessRole>("accessRole", "'reader'"),
        C::column<&Data::isDefaultWriteTarget>("isDefaultWriteTarget", "0"),
        C::column<&Data::isEditable>("isEditable", "0"),
        C::column<&Data::visibilityInitialized>("visibilityInitialized"),
        C::column<&Data::syncToken>("syncToken"),
        C::column<&Data::lastFullSyncAt>("lastFullSyncAt"),
        C::column<&Data::shownBeforeUnlisted>("shownBeforeUnlisted", "0"),
        C::column<&Data::writeTargetBeforeUnlisted>("writeTargetBeforeUnlisted", "0"),
    };
    return columns;
}

bool CalendarRecord::canWrite() const
{
    // The match is exact and case-sensitive, so "Owner", an empty text and the default "reader"
    // all give false.
    return m_d.accessRole == u"owner"_s || m_d.accessRole == u"writer"_s;
}
