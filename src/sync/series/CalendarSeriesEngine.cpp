/*
 * Reads and changes recurring Google Calendar series: whole delete, text edit, trim, and split
 * into two series. Each write first reads the series again, compares it with the caller's plan and
 * asks the proceed callback, and only then sends its request. Edits, trims and new series carry
 * the operation ID as a private marker, by which the confirm and status methods recognise a write
 * whose answer was lost. A split creates the future series first and trims the original second.
 * Methods share the client and pass plans by value, so a plan outlives the awaits of the coroutine
 * that holds it.
 */
#include "sync/series/CalendarSeriesEngine.h"

#include "model/CalendarSeriesSplitWriteError.h"
#include "model/DisplayTitle.h"
#include "platform/JsonReader.h"
#include "platform/UrlBuilder.h"
#include "platform/UuidText.h"
#include "sync/calendar/CalendarDeletedSeriesStatus.h"
#include "sync/calendar/CalendarPage.h"
#include "sync/calendar/CalendarSeriesException.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/calendar/CalendarSyncError.h"
#include "sync/calendar/RemoteCalendar.h"
#include "sync/calendar/RemoteCalendarEvent.h"
#include "sync/series/CalendarFutureSeriesMatch.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesMetadataWriteError.h"
#include "sync/series/CalendarSeriesSplitError.h"
#include "sync/series/CalendarSeriesSplitPlanBuilder.h"
#include "sync/series/CalendarSeriesTrimError.h"
#include "sync/series/CalendarSeriesTrimRewrite.h"
#include "sync/series/EventObjectJson.h"
#include "sync/series/SeriesChecks.h"
#include "sync/series/SeriesRecurrence.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

using QueryItems = UrlBuilder::QueryItems;

// A client error that proves Google did not apply the write; a timeout (408)
// or a rate limit (429) is no such proof.
bool isRefusedWrite(int status)
{
    // A failed If-Match (412) thus counts as refused, while 500 does not, since the server may
    // have applied the write before it failed.
    return status >= 400 && status <= 499 && status != 408 && status != 429;
}
using DeleteError = CalendarSeriesDeleteError;
using SplitError = CalendarSeriesSplitError;

// Keys of the private properties that hold an operation ID. Changing one would make writes already
// stored on Google unrecognisable to the confirm and status checks.
const QString trimMarker = u"dorvikSeriesTrimOperation"_s;
const QString splitMarker = u"dorvikSeriesSplitOperation"_s;
const QString metadataMarker = u"dorvikSeriesMetadataOperation"_s;
// The order matters: seriesMetadataPreview pairs these names by index with title, notes and
// location.
const QStringList metadataFields{u"summary"_s, u"description"_s, u"location"_s};
constexpr int maximumOccurrences = 50'000;
constexpr int maximumPages = 20;
constexpr qint64 allDayListingReach = 259'200'000; // 3 days

// Calendar IDs can hold characters such as '#', which would cut the URL short if left unescaped.
QString encoded(const QString &identifier)
{
    return UrlBuilder::percentEncodedPathComponent(identifier);
}

QString eventsPath(const QString &calendarID)
{
    return u"/calendar/v3/calendars/"_s + encoded(calendarID) + u"/events"_s;
}

QString eventPath(const QString &calendarID, const QString &eventID)
{
    return eventsPath(calendarID) + u'/' + encoded(eventID);
}

// Series writes never notify guests (they have none, by the guards).
QueryItems withoutNotifications()
{
    return {{u"sendUpdates"_s, u"none"_s}};
}

// The entity tag exactly as Google gave it, quotes included.
HttpHeaders ifMatch(const QString &etag)
{
    // Google answers 412 instead of writing when the event no longer has this tag, which covers a
    // change made between the last read and the write.
    return {{QByteArrayLiteral("If-Match"), etag.toUtf8()}};
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// The status to report: -1 when no HTTP status came.
int reportedStatus(int status)
{
    return status > 0 ? status : -1;
}

CalendarSyncError apiError(const HttpResponse &response)
{
    return CalendarSyncEngine::httpErrorMessage(reportedStatus(response.status), response.body);
}

QString newOperationID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// A calendar that is not in the list, or that comes without a role, counts as not writable, as
// does a role such as "reader".
bool canWrite(const QList<RemoteCalendar> &calendars, const QString &calendarID)
{
    for (const RemoteCalendar &calendar : calendars) {
        const QString role = calendar.accessRole.value_or(QString());
        if (calendar.id == calendarID && (role == u"owner"_s || role == u"writer"_s))
            return true;
    }
    return false;
}

// The original start is required because it gives the occurrence's place in the series even after
// it was moved to another time.
void requireOccurrenceOf(const RemoteCalendarEvent &selected, const QString &selectedID,
                         const QString &seriesID)
{
    if (selected.id != selectedID || selected.recurringEventId != seriesID ||
        !selected.originalStartTime)
        throw DeleteError(DeleteError::Case::unsafe);
}

// Collects the entity tags of this series' changed occurrences by event ID. The pages list the
// whole calendar, so events of other series are skipped. The map goes into the preview, which ties
// a confirmed operation to the state of the exceptions as well as the master.
QMap<QString, QString> exceptionTags(const QList<CalendarSeriesExceptionsPage> &pages,
                                     const QString &seriesID)
{
    QMap<QString, QString> tags;
    for (const CalendarSeriesExceptionsPage &page : pages) {
        for (const CalendarSeriesException &event :
             page.items.value_or(QList<CalendarSeriesException>())) {
            if (event.recurringEventId != seriesID)
                continue;
            // One such exception blocks the whole series. Omitted attendees count as guests
            // because the list cannot be seen in full, and an exception without a tag could not be
            // compared later.
            if ((event.attendees && !event.attendees->isEmpty()) ||
                event.attendeesOmitted.value_or(false) || event.locked.value_or(false) ||
                !event.etag || event.etag->isEmpty())
                throw DeleteError(DeleteError::Case::unsafe);
            tags.insert(event.id, *event.etag);
        }
    }
    return tags;
}

// Whether two trim plans rest on the same Google state (operation IDs aside).
bool sameSnapshot(const CalendarSeriesTrimPlan &a, const CalendarSeriesTrimPlan &b)
{
    // Rule texts and private values are not compared here; trimSeries and revalidateSeriesSplit
    // add those tests themselves.
    return a.preview == b.preview && a.selectedETag == b.selectedETag && a.cutoff == b.cutoff;
}

QByteArray trimBody(const CalendarSeriesTrimPlan &plan)
{
    // The marker is added beside the plan's other private values, and insert replaces the marker
    // of an earlier trim, so only the latest operation ID remains.
    QJsonObject privateValues = TextMapJson::toJson(plan.privateValues);
    privateValues.insert(trimMarker, plan.operationID);
    const QJsonObject body{{u"recurrence"_s, QJsonArray::fromStringList(plan.recurrence)},
                           {u"extendedProperties"_s, QJsonObject{{u"private"_s, privateValues}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Compares normalised forms, so two spellings that normalise alike count as the same rule. A rule
// that cannot be normalised matches nothing, not even an identical text.
bool sameRule(const QStringList &actual, const QStringList &planned)
{
    const auto a = SeriesRecurrence::normalizedRecurrence(actual);
    const auto b = SeriesRecurrence::normalizedRecurrence(planned);
    return a && b && *a == *b;
}

// Keeps two failures apart: broken JSON raises JsonDecodeError, while valid JSON that is no
// object, such as an array, raises the split case chosen by the caller.
QJsonObject parseObjectOr(const QString &text, SplitError::Case otherwise)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodeError(JsonDecodeError::Case::invalidJSON, error.errorString());
    if (!document.isObject())
        throw SplitError(otherwise);
    return document.object();
}

// Reads an occurrence's original start the way the series reads it; none when unreadable.
std::optional<qint64> originalStart(const RemoteCalendarEvent &occurrence, bool allDay)
{
    // Dereferenced without a test, so the occurrence must have passed isCountableOccurrence first,
    // which requires this field.
    const RemoteEventTime &original = *occurrence.originalStartTime;
    if (allDay)
        return original.date ? SeriesRecurrence::parseAllDayDateKey(*original.date) : std::nullopt;
    return original.dateTime ? SeriesRecurrence::parseSeriesDateTime(*original.dateTime)
                             : std::nullopt;
}

// A false result makes precedingCount stop with an error rather than skip the occurrence. As its
// listing asks for deleted ones too, a single cancelled occurrence in range is enough to end the
// split.
bool isCountableOccurrence(const RemoteCalendarEvent &occurrence, const QString &seriesID)
{
    return occurrence.recurringEventId == seriesID && occurrence.status == u"confirmed"_s &&
           (!occurrence.attendees || occurrence.attendees->isEmpty()) &&
           !occurrence.attendeesOmitted.value_or(false) && occurrence.originalStartTime;
}

// The master's current text of an edited field; absent reads as empty.
QString metadataValue(const RemoteCalendarEvent &master, const QString &field)
{
    if (field == u"summary"_s)
        return master.summary.value_or(QString());
    if (field == u"description"_s)
        return master.description.value_or(QString());
    // Any name but the first two is read as the location, so a name must be known to be in
    // metadataFields before it is passed in.
    return master.location.value_or(QString());
}

// Run before any request. An empty change set is refused here, which is what seriesMetadataPreview
// yields when the requested texts equal the present ones.
bool isWellFormedMetadataPlan(const CalendarSeriesMetadataPlan &plan)
{
    if (plan.changes.isEmpty() || plan.operationID.isEmpty())
        return false;
    for (auto it = plan.changes.cbegin(); it != plan.changes.cend(); ++it) {
        if (!metadataFields.contains(it.key()))
            return false;
    }
    return true;
}

// Puts in only the changed fields, so PATCH leaves the other texts of the master alone. An empty
// value is sent as an empty text and thereby clears the field.
QByteArray metadataBody(const CalendarSeriesMetadataPlan &plan)
{
    QJsonObject body;
    for (auto it = plan.changes.cbegin(); it != plan.changes.cend(); ++it)
        body.insert(it.key(), it.value());
    QJsonObject privateValues = TextMapJson::toJson(plan.privateValues);
    privateValues.insert(metadataMarker, plan.operationID);
    body.insert(u"extendedProperties"_s, QJsonObject{{u"private"_s, privateValues}});
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace

CalendarSeriesEngine::CalendarSeriesEngine(CalendarSyncEngine &client) : m_client(client)
{}

// Hands back the response whatever its status; the callers must test it before they use the body.
QCoro::Task<HttpResponse> CalendarSeriesEngine::get(QString encodedPath, QString accessToken,
                                                    QueryItems query)
{
    const HttpResponse response = co_await m_client.send(
        "GET", std::move(encodedPath), std::move(query), std::nullopt, std::move(accessToken));
    co_return response;
}

// --- Whole series ----------------------------------------------------------------------

QCoro::Task<CalendarSeriesDeletePreview> CalendarSeriesEngine::seriesPreview(QString calendarID,
                                                                             QString seriesID,
                                                                             QString selectedID,
                                                                             QString accessToken)
{
    const QList<RemoteCalendar> calendars = co_await m_client.fetchCalendars(accessToken);
    if (!canWrite(calendars, calendarID))
        throw DeleteError(DeleteError::Case::unsafe);
    // The master may itself be the selected event, as when futureSeriesStatus previews a new
    // series; then there is no occurrence to test.
    if (selectedID != seriesID) {
        const RemoteCalendarEvent selected =
            co_await m_client.fetchEvent(calendarID, selectedID, accessToken);
        requireOccurrenceOf(selected, selectedID, seriesID);
    }
    const RemoteCalendarEvent master =
        co_await m_client.fetchEvent(calendarID, seriesID, accessToken);
    SeriesChecks::validateSeriesMaster(master, seriesID);

    // Without singleEvents Google lists a series as its master plus its changed occurrences
    // instead of expanding every date. showDeleted adds the cancelled ones, so removing a single
    // occurrence shows up in the tags too.
    const QueryItems query{{u"singleEvents"_s, u"false"_s},
                           {u"showDeleted"_s, u"true"_s},
                           {u"maxResults"_s, u"2500"_s}};
    const QList<CalendarSeriesExceptionsPage> pages =
        co_await m_client.fetchAllPages<CalendarSeriesExceptionsPage>(eventsPath(calendarID), query,
                                                                      accessToken);
    QMap<QString, QString> tags = exceptionTags(pages, seriesID);

    // The second read brackets the listing: an equal tag shows that the master did not change
    // while the pages were fetched, so the master and the exception tags belong together.
    const RemoteCalendarEvent again =
        co_await m_client.fetchEvent(calendarID, seriesID, accessToken);
    SeriesChecks::validateSeriesMaster(again, seriesID);
    if (again.etag != master.etag)
        throw DeleteError(DeleteError::Case::changed);

    CalendarSeriesDeletePreview preview{calendarID,
                                        seriesID,
                                        selectedID,
                                        master.summary.value_or(DisplayTitle::untitled),
                                        master.etag.value_or(QString()),
                                        std::move(tags)};
    co_return preview;
}

// Takes a new preview with the same IDs and goes on only if it equals the confirmed one. A normal
// return means a 2xx answer; any other answer is thrown as an API error, and the caller has to
// decide whether that leaves the outcome open.
QCoro::Task<> CalendarSeriesEngine::deleteSeries(CalendarSeriesDeletePreview preview,
                                                 QString accessToken, ProceedCheck proceed)
{
    const CalendarSeriesDeletePreview fresh = co_await seriesPreview(
        preview.calendarID, preview.seriesID, preview.selectedID, accessToken);
    if (fresh != preview)
        throw DeleteError(DeleteError::Case::changed);
    // Asked after the slow reads, so that only the DELETE itself follows the caller's consent.
    const bool mayProceed = co_await proceed();
    if (!mayProceed)
        throw DeleteError(DeleteError::Case::changed);
    const HttpResponse response = co_await m_client.send(
        QByteArrayLiteral("DELETE"), eventPath(preview.calendarID, preview.seriesID),
        withoutNotifications(), std::nullopt, accessToken, ifMatch(preview.etag));
    if (!isSuccess(response.status))
        throw apiError(response);
}

// A 410, or a readable event with the right ID and status "cancelled", means deleted; a
// "confirmed" event gives false. A 404 is thrown as an API error and not taken as proof of
// deletion, and a request without an HTTP status ends as uncertain.
QCoro::Task<bool> CalendarSeriesEngine::seriesDeleteStatus(QString calendarID, QString seriesID,
                                                           QString accessToken)
{
    const HttpResponse response = co_await get(eventPath(calendarID, seriesID), accessToken);
    if (response.status <= 0)
        throw DeleteError(DeleteError::Case::uncertain);
    if (response.status == 410)
        co_return true;
    if (!isSuccess(response.status))
        throw apiError(response);
    const CalendarDeletedSeriesStatus status = CalendarDeletedSeriesStatus::decode(response.body);
    const bool deleted = status.id == seriesID && status.status == u"cancelled"_s;
    co_return deleted;
}

// --- Whole-series edit ----------------------------------------------------------------

QCoro::Task<CalendarSeriesMetadataPlan> CalendarSeriesEngine::seriesMetadataPreview(
    CalendarSeriesDeletePreview expected, std::optional<QString> title,
    std::optional<QString> notes, std::optional<QString> location, QString accessToken)
{
    const CalendarSeriesDeletePreview fresh = co_await seriesPreview(
        expected.calendarID, expected.seriesID, expected.selectedID, accessToken);
    if (fresh != expected)
        throw DeleteError(DeleteError::Case::changed);
    // The preview holds the title but neither notes nor location, so the master is read once more.
    // Its tag must still be the expected one, or the texts compared below would belong to another
    // state.
    const RemoteCalendarEvent master =
        co_await m_client.fetchEvent(expected.calendarID, expected.seriesID, accessToken);
    SeriesChecks::validateSeriesMaster(master, expected.seriesID);
    if (master.etag != expected.etag)
        throw DeleteError(DeleteError::Case::changed);

    QMap<QString, QString> changes;
    const std::optional<QString> requested[] = {title, notes, location};
    // A nullopt leaves its field out of the plan, and so does a text equal to the present one. For
    // example, title "A" over "A" adds nothing, while empty notes over "x" add an empty text.
    for (int index = 0; index < metadataFields.size(); ++index) {
        const QString &field = metadataFields.at(index);
        if (requested[index] && *requested[index] != metadataValue(master, field))
            changes.insert(field, *requested[index]);
    }
    // Kept in the plan so that metadataBody can send them together with the marker.
    QMap<QString, QString> privateValues;
    if (master.extendedProperties && master.extendedProperties->privateValues)
        privateValues = *master.extendedProperties->privateValues;
    CalendarSeriesMetadataPlan plan{std::move(expected), newOperationID(), std::move(changes),
                                    std::move(privateValues)};
    co_return plan;
}

QCoro::Task<> CalendarSeriesEngine::updateSeriesMetadata(CalendarSeriesMetadataPlan plan,
                                                         QString accessToken, ProceedCheck proceed)
{
    if (!isWellFormedMetadataPlan(plan))
        throw DeleteError(DeleteError::Case::unsafe);
    const CalendarSeriesDeletePreview &preview = plan.preview;
    const CalendarSeriesDeletePreview fresh = co_await seriesPreview(
        preview.calendarID, preview.seriesID, preview.selectedID, accessToken);
    if (fresh != preview)
        throw DeleteError(DeleteError::Case::changed);
    const bool mayProceed = co_await proceed();
    if (!mayProceed)
        throw DeleteError(DeleteError::Case::changed);

    const HttpResponse response = co_await m_client.send(
        QByteArrayLiteral("PATCH"), eventPath(preview.calendarID, preview.seriesID),
        withoutNotifications(), metadataBody(plan), accessToken, ifMatch(preview.etag));
    const int status = response.status;
    if (isSuccess(status))
        co_return;
    // A type of its own tells the caller that the edit surely did not happen. Other failures, such
    // as 500 or a timeout, stay API errors with an open outcome that confirmSeriesMetadata can
    // check.
    if (isRefusedWrite(status))
        throw CalendarSeriesMetadataWriteError::rejected(apiError(response).description());
    throw apiError(response);
}

// True only if the master carries this operation's marker and shows every planned text. The same
// text typed elsewhere lacks the marker, and a later change to one of the fields makes the texts
// differ; both give false.
QCoro::Task<bool> CalendarSeriesEngine::confirmSeriesMetadata(CalendarSeriesMetadataPlan plan,
                                                              QString accessToken)
{
    const RemoteCalendarEvent master =
        co_await m_client.fetchEvent(plan.preview.calendarID, plan.preview.seriesID, accessToken);
    bool showsThisEdit = master.id == plan.preview.seriesID && master.status == u"confirmed"_s &&
                         master.privateValue(metadataMarker) == plan.operationID;
    for (auto it = plan.changes.cbegin(); showsThisEdit && it != plan.changes.cend(); ++it)
        showsThisEdit =
            metadataFields.contains(it.key()) && metadataValue(master, it.key()) == it.value();
    co_return showsThisEdit;
}

// --- Trim ----------------------------------------------------------------------------------

QCoro::Task<CalendarSeriesTrimPlan> CalendarSeriesEngine::freshTrimPlan(QString calendarID,
                                                                        QString seriesID,
                                                                        QString selectedID,
                                                                        QString accessToken)
{
    // The preview is followed by separate reads of the master and the selected occurrence, because
    // the rewrite needs their full data. Each call makes a new operation ID, so two plans for the
    // same state still differ in it.
    const CalendarSeriesDeletePreview preview =
        co_await seriesPreview(calendarID, seriesID, selectedID, accessToken);
    const RemoteCalendarEvent master =
        co_await m_client.fetchEvent(calendarID, seriesID, accessToken);
    const RemoteCalendarEvent selected =
        co_await m_client.fetchEvent(calendarID, selectedID, accessToken);
    CalendarSeriesTrimPlan plan =
        CalendarSeriesTrimRewrite::truncatedRecurrence(preview, master, selected, newOperationID());
    co_return plan;
}

// Rebuilds the plan from new reads and demands the same cutoff, rules and private values. What is
// sent is the caller's plan, not the rebuilt one, so the marker holds the operation ID the caller
// knows and confirmSeriesTrim can find it.
QCoro::Task<> CalendarSeriesEngine::trimSeries(CalendarSeriesTrimPlan plan, QString accessToken,
                                               ProceedCheck proceed)
{
    const CalendarSeriesTrimPlan rebuilt = co_await freshTrimPlan(
        plan.preview.calendarID, plan.preview.seriesID, plan.preview.selectedID, accessToken);
    if (!sameSnapshot(rebuilt, plan) || rebuilt.allDayKey != plan.allDayKey ||
        rebuilt.originalRecurrence != plan.originalRecurrence ||
        rebuilt.recurrence != plan.recurrence || rebuilt.privateValues != plan.privateValues)
        throw DeleteError(DeleteError::Case::changed);
    const bool mayProceed = co_await proceed();
    if (!mayProceed)
        throw DeleteError(DeleteError::Case::changed);

    const HttpResponse response = co_await m_client.send(
        QByteArrayLiteral("PATCH"), eventPath(plan.preview.calendarID, plan.preview.seriesID),
        withoutNotifications(), trimBody(plan), accessToken, ifMatch(plan.preview.etag));
    const int status = response.status;
    if (isSuccess(status))
        co_return;
    // As with the metadata edit, only a sure refusal gets the rejected error; the rest leaves open
    // whether the rule was shortened.
    if (isRefusedWrite(status))
        throw CalendarSeriesTrimError::rejected(apiError(response).description());
    throw apiError(response);
}

// Needs both the planned rule and the marker. The rule alone could come from another client, and
// the marker alone could remain after the rule was changed again.
QCoro::Task<bool> CalendarSeriesEngine::confirmSeriesTrim(CalendarSeriesTrimPlan plan,
                                                          QString accessToken)
{
    const RemoteCalendarEvent master =
        co_await m_client.fetchEvent(plan.preview.calendarID, plan.preview.seriesID, accessToken);
    const std::optional<QString> marker = master.privateValue(trimMarker);
    const bool showsThisTrim = master.id == plan.preview.seriesID &&
                               master.status == u"confirmed"_s && master.recurrence &&
                               sameRule(*master.recurrence, plan.recurrence) &&
                               marker == plan.operationID;
    co_return showsThisTrim;
}

// --- Split ---------------------------------------------------------------------------------

QCoro::Task<QJsonObject> CalendarSeriesEngine::fetchEventObject(QString calendarID, QString eventID,
                                                                QString accessToken)
{
    // Returns the raw JSON object instead of a decoded event, because the split builder and the
    // status checks read its fields directly.
    const HttpResponse response = co_await get(eventPath(calendarID, eventID), accessToken);
    if (!isSuccess(response.status))
        throw apiError(response);
    QJsonObject object =
        parseObjectOr(QString::fromUtf8(response.body), SplitError::Case::unsupported);
    co_return object;
}

QCoro::Task<CalendarSeriesTrimPlan> CalendarSeriesEngine::splitTrimPlan(QString calendarID,
                                                                        QString seriesID,
                                                                        QString selectedID,
                                                                        QString accessToken)
{
    // The trim's own refusals speak of deleting; a user editing this and the following
    // occurrences must read why the edit is refused.
    std::optional<CalendarSeriesTrimError::Case> refusal;
    try {
        CalendarSeriesTrimPlan plan =
            co_await freshTrimPlan(calendarID, seriesID, selectedID, accessToken);
        co_return plan;
    } catch (const CalendarSeriesTrimError &error) {
        refusal = error.errorCase();
    }
    // Reached only through the catch above, since the try returns on success, so `refusal` holds a
    // value here. Errors of other types pass through unchanged.
    throw SplitError::trimRefusal(*refusal);
}

// Reads the two raw events and the count between two trim plans; equal snapshots show that all of
// it describes one state of the series. The result is built on the first plan, so that plan's
// operation ID is the one to look for after the trim. Nothing is written here.
QCoro::Task<CalendarSeriesSplitPlan>
CalendarSeriesEngine::prepareSeriesSplit(QString calendarID, QString seriesID, QString selectedID,
                                         std::optional<QString> title, std::optional<QString> notes,
                                         std::optional<QString> location, QString accessToken)
{
    const CalendarSeriesTrimPlan first =
        co_await splitTrimPlan(calendarID, seriesID, selectedID, accessToken);
    const QJsonObject master = co_await fetchEventObject(calendarID, seriesID, accessToken);
    const QJsonObject selected = co_await fetchEventObject(calendarID, selectedID, accessToken);
    const qint64 count = co_await precedingCount(calendarID, first, accessToken);
    const CalendarSeriesTrimPlan second =
        co_await splitTrimPlan(calendarID, seriesID, selectedID, accessToken);
    if (!sameSnapshot(first, second))
        throw SplitError(SplitError::Case::changed);
    CalendarSeriesSplitPlan plan = CalendarSeriesSplitPlanBuilder::build(
        first, master, selected, count, title, notes, location, QUuid::createUuid());
    co_return plan;
}

// Counts the occurrences whose original start lies before the selected one, page by page. For a
// daily series from 1 May with 3 May selected, the result is 2. The selected occurrence must turn
// up with the planned start and tag; otherwise the listing does not fit the plan and the split
// stops.
QCoro::Task<qint64> CalendarSeriesEngine::precedingCount(QString calendarID,
                                                         CalendarSeriesTrimPlan trim,
                                                         QString accessToken)
{
    const bool allDay = trim.allDayKey.has_value();
    // timeMax excludes events starting at or after it, so it must lie past the selected start. The
    // extra second also survives the cut to whole seconds: a cutoff of 10:00:00.500 gives
    // 10:00:01. All-day dates are no exact instants, hence their wider margin; later occurrences
    // it lets in are listed but not counted.
    const qint64 bound = trim.cutoff + (allDay ? allDayListingReach : 1000);
    // The 'Z' is plain text in the format, so it is only right because the time is built in UTC.
    const QString timeMax = QDateTime::fromMSecsSinceEpoch(bound, QTimeZone::utc())
                                .toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
    const QString seriesID = trim.preview.seriesID;
    const QString path = eventPath(calendarID, seriesID) + u"/instances"_s;
    qint64 count = 0;
    bool selectedFound = false;
    QSet<QString> seenIDs;
    QSet<QString> seenTokens;
    int furtherPages = 0;
    std::optional<QString> pageToken;
    while (true) {
        // Every page repeats the same filters and adds only the token, since a page token belongs
        // to the query that produced it.
        QueryItems query{
            {u"maxResults"_s, u"2500"_s}, {u"showDeleted"_s, u"true"_s}, {u"timeMax"_s, timeMax}};
        if (pageToken)
            query.append({u"pageToken"_s, *pageToken});
        const HttpResponse response = co_await get(path, accessToken, query);
        if (!isSuccess(response.status))
            throw apiError(response);
        const CalendarEventsPage page = CalendarEventsPage::decode(response.body);
        for (const RemoteCalendarEvent &occurrence :
             page.items.value_or(QList<RemoteCalendarEvent>())) {
            // An ID seen twice means that the pages overlap, and counting on would give a wrong
            // number.
            if (seenIDs.contains(occurrence.id) || !isCountableOccurrence(occurrence, seriesID))
                throw SplitError(SplitError::Case::changed);
            seenIDs.insert(occurrence.id);
            // Taking the original start keeps a moved occurrence at its place in the rule: one
            // moved from 2 May to 9 May still counts as 2 May.
            const std::optional<qint64> start = originalStart(occurrence, allDay);
            if (!start)
                throw SplitError(SplitError::Case::changed);
            if (*start < trim.cutoff)
                ++count;
            // Its start must equal the cutoff exactly, so the strict comparison above never counts
            // the selected occurrence itself.
            if (occurrence.id == trim.preview.selectedID) {
                if (*start != trim.cutoff || occurrence.etag != trim.selectedETag)
                    throw SplitError(SplitError::Case::changed);
                selectedFound = true;
            }
        }
        // Tested once per page after its items are counted; exactly 50,000 occurrences still pass.
        if (seenIDs.size() > maximumOccurrences)
            throw SplitError(SplitError::Case::tooManyInstances);
        if (!page.nextPageToken)
            break;
        // furtherPages leaves out the first page, so the 20th page is still read, with the counter
        // at 19, and a token on it ends the split. A token seen before would make the loop go
        // round without end.
        if (seenTokens.contains(*page.nextPageToken) || furtherPages >= maximumPages - 1)
            throw SplitError(SplitError::Case::tooManyInstances);
        seenTokens.insert(*page.nextPageToken);
        ++furtherPages;
        pageToken = page.nextPageToken;
    }
    if (!selectedFound)
        throw SplitError(SplitError::Case::changed);
    co_return count;
}

// Builds the future series again from new reads and demands the same ID and the same JSON text as
// in the plan. The count is taken from the plan and not counted anew. Because the texts are
// compared as they stand, the builder must give identical output for identical input.
QCoro::Task<> CalendarSeriesEngine::revalidateSeriesSplit(CalendarSeriesSplitPlan plan,
                                                          QString accessToken)
{
    // Both references point into `plan`, which the coroutine owns, so they stay valid across the
    // awaits.
    const CalendarSeriesTrimPlan &source = plan.sourceTrim;
    const CalendarSeriesDeletePreview &preview = source.preview;
    const CalendarSeriesTrimPlan rebuilt = co_await freshTrimPlan(
        preview.calendarID, preview.seriesID, preview.selectedID, accessToken);
    if (!sameSnapshot(rebuilt, source) || rebuilt.recurrence != source.recurrence ||
        rebuilt.privateValues != source.privateValues)
        throw SplitError(SplitError::Case::changed);
    const std::optional<QUuid> uuid = parseUuidText(plan.operationID);
    if (!uuid)
        throw SplitError(SplitError::Case::changed);
    const QJsonObject body = parseObjectOr(plan.futureEventJSON, SplitError::Case::changed);

    const QJsonObject master =
        co_await fetchEventObject(preview.calendarID, preview.seriesID, accessToken);
    const QJsonObject selected =
        co_await fetchEventObject(preview.calendarID, preview.selectedID, accessToken);
    // Uses the plan's trim and operation ID rather than new ones, as a new ID would change the
    // result. The edited texts are read back out of the planned JSON.
    const CalendarSeriesSplitPlan candidate = CalendarSeriesSplitPlanBuilder::build(
        source, master, selected, plan.precedingCount, EventObjectJson::text(body, u"summary"_s),
        EventObjectJson::text(body, u"description"_s), EventObjectJson::text(body, u"location"_s),
        *uuid);
    if (candidate.futureID != plan.futureID || candidate.futureEventJSON != plan.futureEventJSON)
        throw SplitError(SplitError::Case::changed);
}

// Works out from Google's present state how far a split has come. An unchanged original with no
// future series gives nothingWritten, an unchanged one with a matching future series futureOnly,
// and a trimmed one with a matching future series bothWritten. States that fit none of these are
// inconsistent, while failed requests are thrown.
QCoro::Task<CalendarSeriesSplitStatus>
CalendarSeriesEngine::seriesSplitStatus(CalendarSeriesSplitPlan plan, QString accessToken)
{
    const CalendarSeriesTrimPlan &source = plan.sourceTrim;
    const CalendarSeriesDeletePreview &preview = source.preview;
    const QJsonObject master =
        co_await fetchEventObject(preview.calendarID, preview.seriesID, accessToken);
    const std::optional<QStringList> rule =
        EventObjectJson::textList(master.value(u"recurrence"_s));
    if (EventObjectJson::text(master, u"id"_s) != preview.seriesID ||
        EventObjectJson::text(master, u"status"_s) != u"confirmed"_s || !rule)
        co_return CalendarSeriesSplitStatus::inconsistent;
    const QMap<QString, QString> markers =
        EventObjectJson::extendedProperties(master, u"private"_s);
    // The marker must be present as well as equal, because value() gives an empty text for a
    // missing key.
    const bool trimmed = sameRule(*rule, source.recurrence) && markers.contains(trimMarker) &&
                         markers.value(trimMarker) == source.operationID;
    // The rule alone is not enough here: an edit that left the rule as it was still changes the
    // entity tag.
    const bool unchanged = sameRule(*rule, source.originalRecurrence) &&
                           EventObjectJson::text(master, u"etag"_s) == preview.etag;
    if (!trimmed && !unchanged)
        co_return CalendarSeriesSplitStatus::inconsistent;

    std::optional<QJsonObject> future;
    try {
        const QJsonObject read =
            co_await fetchEventObject(preview.calendarID, plan.futureID, accessToken);
        future = read;
    } catch (const CalendarSyncError &error) {
        // A 404 means "not created yet" only while the original is unchanged. After a trim the
        // future series should be there, so the error goes on to the caller.
        if (!error.isApi(404) || !unchanged)
            throw;
    }
    if (!future)
        co_return CalendarSeriesSplitStatus::nothingWritten;
    const CalendarSeriesSplitStatus status =
        co_await futureSeriesStatus(plan, *future, trimmed, accessToken);
    co_return status;
}

// Decides whether the series found under the planned ID is the planned one: first ID, status,
// marker and rule, then the match against the planned JSON, and last a new preview. `trimmed` only
// selects between the two good results. Unreadable plan text and failed reads are thrown instead
// of being reported as inconsistent.
QCoro::Task<CalendarSeriesSplitStatus>
CalendarSeriesEngine::futureSeriesStatus(CalendarSeriesSplitPlan plan, QJsonObject future,
                                         bool trimmed, QString accessToken)
{
    QJsonParseError parseError;
    const QJsonDocument planned =
        QJsonDocument::fromJson(plan.futureEventJSON.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw JsonDecodeError(JsonDecodeError::Case::invalidJSON, parseError.errorString());
    if (!planned.isObject())
        co_return CalendarSeriesSplitStatus::inconsistent;

    const std::optional<QStringList> rule =
        EventObjectJson::textList(future.value(u"recurrence"_s));
    const QMap<QString, QString> markers =
        EventObjectJson::extendedProperties(future, u"private"_s);
    if (EventObjectJson::text(future, u"id"_s) != plan.futureID ||
        EventObjectJson::text(future, u"status"_s) != u"confirmed"_s ||
        !markers.contains(splitMarker) || markers.value(splitMarker) != plan.operationID || !rule ||
        !sameRule(*rule, plan.futureRecurrence))
        co_return CalendarSeriesSplitStatus::inconsistent;
    const RemoteCalendarEvent decoded =
        RemoteCalendarEvent::decode(QJsonDocument(future).toJson(QJsonDocument::Compact));
    SeriesChecks::validateSeriesMaster(decoded, plan.futureID);
    if (!CalendarFutureSeriesMatch::matchesPlan(future, planned.object()))
        co_return CalendarSeriesSplitStatus::inconsistent;

    // The series is passed as its own selection, as there is no single occurrence to look at. An
    // exception means somebody has already changed the new series, and another tag means that it
    // changed since `future` was read.
    const QString calendarID = plan.sourceTrim.preview.calendarID;
    const CalendarSeriesDeletePreview futurePreview =
        co_await seriesPreview(calendarID, plan.futureID, plan.futureID, accessToken);
    if (!futurePreview.exceptionTags.isEmpty() || futurePreview.etag != decoded.etag)
        co_return CalendarSeriesSplitStatus::inconsistent;
    co_return trimmed ? CalendarSeriesSplitStatus::bothWritten
                      : CalendarSeriesSplitStatus::futureOnly;
}

// Can be called again after an unclear answer: if the earlier create did arrive, the status is
// futureOnly and the method returns without a second POST. Only nothingWritten leads on to the
// request; with the original already trimmed, or in an inconsistent state, it stops as changed.
QCoro::Task<> CalendarSeriesEngine::createFutureSeries(CalendarSeriesSplitPlan plan,
                                                       QString accessToken, ProceedCheck proceed)
{
    co_await revalidateSeriesSplit(plan, accessToken);
    const CalendarSeriesSplitStatus state = co_await seriesSplitStatus(plan, accessToken);
    if (state == CalendarSeriesSplitStatus::futureOnly)
        co_return;
    if (state != CalendarSeriesSplitStatus::nothingWritten)
        throw SplitError(SplitError::Case::changed);
    const bool mayProceed = co_await proceed();
    if (!mayProceed)
        throw SplitError(SplitError::Case::changed);

    // No If-Match here, since there is no event yet whose tag could be compared.
    const HttpResponse response = co_await m_client.send(
        QByteArrayLiteral("POST"), eventsPath(plan.sourceTrim.preview.calendarID),
        withoutNotifications(), plan.futureEventJSON.toUtf8(), accessToken);
    const int status = response.status;
    if (isSuccess(status))
        co_return;
    // A 409 says the ID is taken, perhaps by this very create sent before.
    if (isRefusedWrite(status) && status != 409)
        throw CalendarSeriesSplitWriteError::rejected(apiError(response).description());
    // A 408, 409, 429 or 5xx, or no answer at all, leaves open whether the series exists;
    // seriesSplitStatus can find out afterwards.
    throw apiError(response);
}

// The check holds its own copies; only the engine must outlive it.
CalendarSeriesEngine::ProceedCheck
CalendarSeriesEngine::splitTrimCheck(ProceedCheck proceed, CalendarSeriesSplitPlan plan,
                                     QString accessToken)
{
    // As the proceed check of trimSeries, this lets the original be cut only while the future
    // series is already there. The lambda passes copies into the coroutine's frame, where they
    // last through its awaits.
    return
        [this, proceed, plan, accessToken] { return futureAloneCheck(proceed, plan, accessToken); };
}

// Asks the caller both before and after the status read, because that read takes several requests
// during which the account or view may change. With bothWritten the answer is no, so a trim that
// has already arrived is not sent again.
QCoro::Task<bool> CalendarSeriesEngine::futureAloneCheck(ProceedCheck proceed,
                                                         CalendarSeriesSplitPlan plan,
                                                         QString accessToken)
{
    const bool first = co_await proceed();
    if (!first)
        co_return false;
    std::optional<CalendarSeriesSplitStatus> state;
    try {
        const CalendarSeriesSplitStatus read = co_await seriesSplitStatus(plan, accessToken);
        state = read;
    } catch (...) {
        // An unreadable state counts as a no, so a network error here stops the trim before its
        // PATCH, and trimSeries reports it as changed.
        co_return false;
    }
    if (state != CalendarSeriesSplitStatus::futureOnly)
        co_return false;
    const bool second = co_await proceed();
    co_return second;
}
