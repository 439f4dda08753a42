#include "FuzzCheck.h"

#include "model/CalendarSeriesDeletePreview.h"
#include "model/CalendarSeriesSplitPlan.h"
#include "model/CalendarSeriesTrimPlan.h"
#include "platform/JsonReader.h"
#include "sync/calendar/RemoteCalendarEvent.h"
#include "sync/series/CalendarSeriesDeleteError.h"
#include "sync/series/CalendarSeriesSplitError.h"
#include "sync/series/CalendarSeriesSplitPlanBuilder.h"
#include "sync/series/CalendarSeriesTrimError.h"
#include "sync/series/CalendarSeriesTrimRewrite.h"

#include <QCoreApplication>
#include <QUuid>

#include <stdexcept>

// A series master and one of its occurrences as Google sends them, ended
// before the occurrence and split off into a new series. The input is the
// number of occurrences before the selected one (first byte), then the
// master's JSON, a line "===", and the occurrence's JSON. Either a plan comes
// out whose stored text reads back equal, or one of the named errors.

namespace {

using namespace Qt::Literals::StringLiterals;

const QByteArray separator = "\n===\n";

struct Input
{
    qint64 precedingCount = 0;
    QJsonObject master;
    QJsonObject selected;
};

std::optional<Input> inputOf(const QByteArray &bytes)
{
    const qsizetype split = bytes.indexOf(separator, 1);
    if (bytes.isEmpty() || split < 0)
        return std::nullopt;
    try {
        return Input{qint64(quint8(bytes[0])), JsonReader::parse(bytes.mid(1, split - 1)).object(),
                     JsonReader::parse(bytes.mid(split + separator.size())).object()};
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

// The preview the user would have opened on the occurrence.
CalendarSeriesDeletePreview previewOf(const RemoteCalendarEvent &master,
                                      const RemoteCalendarEvent &selected)
{
    return {u"primary@example.com"_s,
            master.id,
            selected.id,
            master.summary.value_or(u"（無題）"_s),
            master.etag.value_or(QString()),
            {}};
}

void checkStoredTexts(const CalendarSeriesTrimPlan &trim, const CalendarSeriesSplitPlan &split)
{
    QString trimText = trim.toJsonText();
    if (fuzz::planted("stored-text-round-trip"))
        trimText.replace(u"UNTIL="_s, u"UNTIL=1"_s);
    FUZZ_CHECK(CalendarSeriesTrimPlan::decode(trimText) == trim, "stored-text-round-trip");
    const CalendarSeriesSplitPlan read =
        CalendarSeriesSplitPlan::fromJson(JsonReader::parse(split.toJsonText().toUtf8()));
    FUZZ_CHECK(read == split, "stored-text-round-trip");
}

void rewrite(const Input &input)
{
    const RemoteCalendarEvent master = RemoteCalendarEvent::fromJson(input.master);
    const RemoteCalendarEvent selected = RemoteCalendarEvent::fromJson(input.selected);
    const CalendarSeriesTrimPlan trim = CalendarSeriesTrimRewrite::truncatedRecurrence(
        previewOf(master, selected), master, selected, u"operation-1"_s);
    const CalendarSeriesSplitPlan split = CalendarSeriesSplitPlanBuilder::build(
        trim, input.master, input.selected, input.precedingCount, std::nullopt, std::nullopt,
        std::nullopt, QUuid(u"8f0c1a52-3c6e-4c9a-9d3e-1b2a3c4d5e6f"_s));
    checkStoredTexts(trim, split);
    if (fuzz::planted("named-errors"))
        throw std::logic_error("planted");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::pinLocaleAndZone();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Input> input = inputOf(fuzz::bytes(data, size));
    if (!input)
        return 0;
    bool named = true;
    try {
        rewrite(*input);
    } catch (const JsonDecodeError &) {
    } catch (const CalendarSeriesDeleteError &) {
    } catch (const CalendarSeriesTrimError &) {
    } catch (const CalendarSeriesSplitError &) {
    } catch (...) {
        named = false;
    }
    FUZZ_CHECK(named, "named-errors");
    return 0;
}
