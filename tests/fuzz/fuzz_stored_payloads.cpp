#include "FuzzCheck.h"

#include "model/CalendarBoundSplitIntent.h"
#include "model/CalendarSeriesDeletePreview.h"
#include "model/CalendarSeriesDraft.h"
#include "model/CalendarSeriesMetadataPlan.h"
#include "model/CalendarSeriesSplitPlan.h"
#include "model/CalendarSeriesSplitWriteError.h"
#include "model/CalendarSeriesTrimPlan.h"
#include "model/EventAccessSettings.h"
#include "model/EventCreationTimeZones.h"
#include "model/EventReminders.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/TaskAssignmentDetails.h"
#include "model/TaskRelatedLink.h"
#include "model/TaskRepeatRule.h"
#include "platform/JsonReader.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarTimeZoneChange.h"
#include "sync/taskqueue/TaskBoardAssignments.h"
#include "ui/base/CalendarColorOverrides.h"
#include "ui/events/EventEditorState.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

// The JSON texts the app keeps in its store and settings, read back after a
// crash, by an older or newer version, or after someone edited the file. The
// first byte chooses the payload; the rest is its stored text. Each reader
// gives a value, or its documented absence or error; a value re-encodes to a
// text that reads back equal.

namespace {

using namespace Qt::Literals::StringLiterals;

// Re-encodes a read value and reads it again: `encode` gives the stored text
// (or none when the value cannot be stored), `decode` reads it back.
template<typename Value>
void checkReencodes(
    const Value &value, const std::function<std::optional<QString>()> &encode,
    const std::function<std::optional<Value>(const std::optional<QString> &)> &decode)
{
    std::optional<QString> text = encode();
    if (fuzz::planted("re-encodes"))
        text.reset();
    FUZZ_CHECK(text, "re-encodes");
    FUZZ_CHECK(decode(text) == value, "re-encodes");
}

// For the readers that raise JsonDecodeError on text they refuse.
template<typename Value> void checkRaisingReader(const QString &text)
{
    const Value value = Value::decode(text);
    checkReencodes<Value>(
        value, [&value] { return std::optional<QString>(value.toJsonText()); },
        [](const std::optional<QString> &again) -> std::optional<Value> {
            return Value::decode(*again);
        });
}

// For the readers that give no value for text they refuse.
template<typename Value, typename Encode>
void checkOptionalReader(const QString &text, Encode encode)
{
    const std::optional<Value> value = Value::decode(text);
    if (!value)
        return;
    checkReencodes<Value>(
        *value, [&] { return encode(*value); },
        [](const std::optional<QString> &again) { return Value::decode(again); });
}

void checkSplitPlan(const QString &text)
{
    const auto read = [](const QString &stored) {
        return CalendarSeriesSplitPlan::fromJson(JsonReader::parse(stored.toUtf8()));
    };
    const CalendarSeriesSplitPlan plan = read(text);
    checkReencodes<CalendarSeriesSplitPlan>(
        plan, [&plan] { return std::optional<QString>(plan.toJsonText()); },
        [&read](const std::optional<QString> &again) { return std::optional(read(*again)); });
}

// The row's calendar and series as the payload names them, so that a
// matching intent gets past the row check to its re-encoding.
std::unique_ptr<PendingCalendarMutation> splitRow(const QString &text)
{
    const QJsonObject preview = QJsonDocument::fromJson(text.toUtf8())
                                    .object()[u"plan"_s][u"sourceTrim"_s][u"preview"_s]
                                    .toObject();
    const QString calendarID = preview[u"calendarID"_s].toString();
    const QString seriesID = preview[u"seriesID"_s].toString();
    auto row = std::make_unique<PendingCalendarMutation>(
        PendingCalendarKind::seriesSplit, calendarID, calendarID + u'|' + seriesID, seriesID,
        u"分割"_s, QDateTime(), QDateTime(), false, std::nullopt, QDateTime());
    row->setSeriesOperationJSON(text);
    return row;
}

void checkSplitIntent(const QString &text)
{
    const std::unique_ptr<PendingCalendarMutation> row = splitRow(text);
    CalendarBoundSplitIntent intent;
    try {
        intent = CalendarBoundSplitIntent::fromPendingMutation(*row);
    } catch (const CalendarSeriesSplitWriteError &) {
        return;
    }
    checkReencodes<QString>(
        intent.toJsonText(), [&intent] { return std::optional<QString>(intent.toJsonText()); },
        [&row](const std::optional<QString> &again) -> std::optional<QString> {
            row->setSeriesOperationJSON(again);
            return CalendarBoundSplitIntent::fromPendingMutation(*row).toJsonText();
        });
}

void checkColorOverrides(const QString &text)
{
    const CalendarColorOverrides::Map overrides = CalendarColorOverrides::decode(text);
    checkReencodes<CalendarColorOverrides::Map>(
        overrides, [&] { return std::optional(CalendarColorOverrides::encode(overrides)); },
        [](const std::optional<QString> &again) {
            return std::optional(CalendarColorOverrides::decode(again.value_or(QString())));
        });
}

Settings &settings()
{
    static QTemporaryDir folder;
    static Settings settings(folder.filePath(u"settings.ini"_s));
    return settings;
}

// The board's categories: whatever the stored text, the entries are read;
// written back one by one into an empty text, they read the same.
void checkBoardAssignments(const QString &text)
{
    settings().setValue(SettingsKeys::taskBoardAssignments, text);
    TaskBoardAssignments assignments(settings());
    const QHash<QString, int> entries = assignments.entries();
    checkReencodes<QHash<QString, int>>(
        entries,
        [&] {
            settings().setValue(SettingsKeys::taskBoardAssignments, u"{}"_s);
            for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
                assignments.setCategory(entry.key(), entry.value());
            return settings().string(SettingsKeys::taskBoardAssignments);
        },
        [&](const std::optional<QString> &) { return std::optional(assignments.entries()); });
}

// The event colours kept from Google's palette, written as the sync writes
// them: one object of colour texts by colour ID.
void checkEventPalette(const QString &text)
{
    EventEditorState state;
    state.paletteRaw = text;
    const QHash<QString, QString> palette = state.palette();
    checkReencodes<QHash<QString, QString>>(
        palette,
        [&] {
            QJsonObject object;
            for (auto color = palette.cbegin(); color != palette.cend(); ++color)
                object.insert(color.key(), color.value());
            return std::optional(toJsonText(object));
        },
        [](const std::optional<QString> &again) {
            EventEditorState reread;
            reread.paletteRaw = again.value_or(QString());
            return std::optional(reread.palette());
        });
}

void checkPayload(int selector, const QString &text)
{
    switch (selector % 16) {
    case 0:
        return checkRaisingReader<CalendarSeriesDeletePreview>(text);
    case 1:
        return checkRaisingReader<CalendarSeriesTrimPlan>(text);
    case 2:
        return checkRaisingReader<CalendarSeriesMetadataPlan>(text);
    case 3:
        return checkRaisingReader<CalendarTimeZoneChange>(text);
    case 4:
        return checkSplitPlan(text);
    case 5:
        return checkSplitIntent(text);
    case 6:
        return checkOptionalReader<CalendarSeriesDraft>(
            text, [](const auto &draft) { return std::optional(draft.jsonString()); });
    case 7:
        return checkOptionalReader<EventReminders>(text, [](const auto &reminders) {
            return EventReminders::jsonString(reminders.useDefault, reminders.overrides);
        });
    case 8:
        return checkOptionalReader<EventAccessSettings>(text, [](const auto &access) {
            return EventAccessSettings::jsonString(access.visibility, access.transparency);
        });
    case 9:
        return checkOptionalReader<EventCreationTimeZones>(
            text, [](const auto &zones) { return std::optional(zones.jsonString()); });
    case 10:
        return checkOptionalReader<TaskRepeatRule>(
            text, [](const auto &rule) { return std::optional(rule.jsonString()); });
    case 11:
        return checkOptionalReader<TaskAssignmentDetails>(
            text, [](const auto &details) { return details.jsonString(); });
    case 12: {
        const std::optional<QList<TaskRelatedLink>> links = TaskRelatedLink::decode(text);
        if (links)
            checkReencodes<QList<TaskRelatedLink>>(
                *links, [&] { return TaskRelatedLink::jsonString(*links); },
                [](const std::optional<QString> &again) { return TaskRelatedLink::decode(again); });
        return;
    }
    case 13:
        return checkColorOverrides(text);
    case 14:
        return checkBoardAssignments(text);
    default:
        return checkEventPalette(text);
    }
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
    if (size == 0)
        return 0;
    const QString text = fuzz::utf8Text(fuzz::bytes(data + 1, size - 1));
    bool documented = true;
    try {
        checkPayload(data[0], text);
        if (fuzz::planted("documented-errors"))
            throw std::logic_error("planted");
    } catch (const JsonDecodeError &) {
    } catch (...) {
        documented = false;
    }
    FUZZ_CHECK(documented, "documented-errors");
    return 0;
}
