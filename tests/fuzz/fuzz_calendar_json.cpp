/*
 * Feeds one fuzz input at a time through the Calendar JSON readers and into a fresh in-memory
 * store. Decoding yields a Decoded, or nothing when the reader refuses the body, which ends that
 * input quietly. Each decoded event must survive a round trip before the store is seeded, the
 * result applied, and the save and unique keys checked. Four properties can stop the process:
 * documented-errors, round-trip, save-succeeds and unique-keys. The store is rebuilt for every
 * input, so a failing input reproduces by itself.
 */
#include "FuzzCheck.h"
#include "StoreUnderTest.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/JsonReader.h"
#include "platform/ManualClock.h"
#include "sync/calendar/CalendarColorsResponse.h"
#include "sync/calendar/CalendarDeletedSeriesStatus.h"
#include "sync/calendar/CalendarPage.h"
#include "sync/calendar/CalendarSeriesException.h"
#include "sync/calendar/CalendarSnapshotApplier.h"
#include "sync/calendar/GoogleAPIErrorEnvelope.h"
#include "sync/calendar/RemoteCalendar.h"
#include "sync/calendar/RemoteCalendarEvent.h"

#include <QCoreApplication>

#include <stdexcept>

// Google's Calendar answers: the calendar list, event pages, the unexpanded
// series, one event, the colours, a deleted series' status and the error
// envelope. The first byte chooses the reader; the rest is the body. A body a
// reader refuses fails with JsonDecodeError only; every event read writes
// back to JSON that reads equal, and the events and colours are applied to a
// cache holding a calendar, two events and a pending edit, then saved.

namespace {

using namespace Qt::Literals::StringLiterals;

const QString calendarID = u"primary@example.com"_s;
const QDateTime fetchedAt = QDateTime::fromString(u"2025-03-01T09:00:00Z"_s, Qt::ISODate);

// An input has to use the id event-cached or event-pending to meet a row that already exists;
// other ids arrive as new events. The seed is saved here, so the later checked save covers what
// the applier changed.
std::unique_ptr<ModelContext> seededStore()
{
    auto context = ModelContext::openInMemory();
    context->insert(std::make_shared<CalendarRecord>(calendarID, u"予定"_s, u"#112233"_s, true,
                                                     true, u"owner"_s, true, true, std::nullopt,
                                                     std::nullopt));
    for (const QString &id : {u"event-cached"_s, u"event-pending"_s}) {
        context->insert(std::make_shared<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(calendarID, id), calendarID, id, u"キャッシュ"_s,
            fetchedAt, fetchedAt.addSecs(3600), std::nullopt, std::nullopt, false, false,
            std::nullopt, std::nullopt, std::nullopt));
    }
    context->insert(std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::update, calendarID,
        CalendarEventRecord::remoteKeyFor(calendarID, u"event-pending"_s), u"event-pending"_s,
        u"保留中"_s, fetchedAt, fetchedAt.addSecs(3600), false, std::nullopt, fetchedAt));
    context->save();
    return context;
}

// What a reader leaves for the applier. Readers whose answer is only parsed leave it at its
// defaults, and the apply step then runs with no events and no colours.
struct Decoded
{
    QList<RemoteCalendarEvent> events;
    CalendarSnapshotApplier::EventColors colors;
    bool resetCache = false;
};

CalendarSnapshotApplier::EventColors colorsOf(const CalendarColorsResponse &response)
{
    CalendarSnapshotApplier::EventColors colors;
    for (auto [id, background] :
         response.event.value_or(decltype(response.event)::value_type()).asKeyValueRange()) {
        // An entry without a background is left out, so the map holds only ids that have a colour.
        if (background)
            colors.insert(id, *background);
    }
    return colors;
}

// Reads the body with the chosen reader; raises what the reader raises.
Decoded decoded(char selector, const QByteArray &body)
{
    Decoded result;
    // Byte 8 gives 1, an events page. Where char is signed, bytes from 0x80 up are negative: 0xFF
    // is -1, its remainder is -1, and it falls to the default reader.
    switch (selector % 7) {
    case 0:
        CalendarListPage::decode(body);
        break;
    case 1: {
        const CalendarEventsPage page = CalendarEventsPage::decode(body);
        result.events = page.items.value_or(QList<RemoteCalendarEvent>());
        // The input itself picks the reset: a page without a next sync token asks for one.
        result.resetCache = !page.nextSyncToken;
        break;
    }
    case 2:
        CalendarSeriesExceptionsPage::decode(body);
        break;
    case 3:
        result.events.append(RemoteCalendarEvent::decode(body));
        break;
    case 4:
        result.colors = colorsOf(CalendarColorsResponse::decode(body));
        break;
    case 5:
        CalendarDeletedSeriesStatus::decode(body);
        break;
    default:
        GoogleAPIErrorEnvelope::decode(body);
        break;
    }
    // Reached only when a reader accepted the body, so the plant needs a valid input to show
    // itself.
    if (fuzz::planted("documented-errors"))
        throw std::logic_error("planted");
    return result;
}

std::optional<Decoded> decodedOrRefused(char selector, const QByteArray &body)
{
    bool documented = true;
    try {
        return decoded(selector, body);
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    } catch (...) {
        documented = false;
    }
    FUZZ_CHECK(documented, "documented-errors");
    return std::nullopt;
}

void checkRoundTrip(const RemoteCalendarEvent &event)
{
    QJsonObject written = event.toJson();
    if (fuzz::planted("round-trip"))
        written.remove(u"id"_s);
    bool equal = false;
    try {
        // A refusal of our own JSON leaves equal false and is reported as a broken round trip.
        equal = RemoteCalendarEvent::fromJson(written) == event;
    } catch (const JsonDecodeError &) {
    }
    FUZZ_CHECK(equal, "round-trip");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::pinLocaleAndZone();
    // Static, so the application outlives this call and serves every input.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without a first byte there is no selector; a single byte is valid and gives the reader an
    // empty body.
    if (size == 0)
        return 0;
    const QByteArray body = fuzz::bytes(data + 1, size - 1);
    const std::optional<Decoded> read = decodedOrRefused(char(data[0]), body);
    if (!read)
        return 0;
    for (const RemoteCalendarEvent &event : read->events)
        checkRoundTrip(event);
    const std::unique_ptr<ModelContext> context = seededStore();
    const ManualClock clock(fetchedAt.addSecs(5));
    CalendarSnapshotApplier(*context, clock)
        .apply({calendarID, read->events, u"token"_s, read->resetCache, fetchedAt}, read->colors);
    fuzz::checkSave(*context);
    // A page may repeat an id or name a seeded one, and there must still be one row per key.
    fuzz::checkUniqueKeys<CalendarEventRecord>(*context,
                                               [](const auto &row) { return row.remoteKey(); });
    return 0;
}
