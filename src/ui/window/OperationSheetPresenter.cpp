/*
 * Builds the dialogs for operations on calendar events and keeps, for the four series slots, which
 * event and dialog are up. Opening goes one way: a slot picks the sheet class, the entry for that
 * slot is filled, and the sheet is handed to the window under the event's remote key. A recorded
 * mutation takes the same path once its kind has become a slot and its IDs an event. Sheets built
 * for a caller to show itself get the same services but leave no entry, so the lookups by slot
 * know nothing of them.
 */
#include "OperationSheetPresenter.h"

#include "WindowPresentations.h"
#include "WindowState.h"

#include "model/CalendarEventRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "ui/events/CalendarEventMoveSheet.h"
#include "ui/events/CalendarSeriesDeleteSheet.h"
#include "ui/events/CalendarSeriesMetadataSheet.h"
#include "ui/events/CalendarSeriesSplitSheet.h"
#include "ui/events/CalendarSeriesTrimSheet.h"
#include "ui/events/CalendarStoredTimeZoneSheet.h"

#include <algorithm>

OperationSheetPresenter::OperationSheetPresenter(const Services &services, QObject *parent)
    : QObject(parent), m_s(services)
{}

void OperationSheetPresenter::open(PresentationSlot slot,
                                   const std::shared_ptr<CalendarEventRecord> &event)
{
    // The completion handed in here ends up in the sheet and captures this presenter, so the
    // presenter has to live as long as the sheet can still complete.
    SeriesOperationSheet *sheet =
        makeSheet(slot, event, [this] { m_s.state.bumpCalendarDataRevision(); });
    // A slot without a series sheet ends here, before shown() could be asked for an entry that
    // does not exist.
    if (!sheet)
        return;
    // Filled before the sheet is presented. Should an earlier sheet of this slot finish from now
    // on, its handler finds another pointer here and leaves the new entry alone.
    shown(slot) = {event, sheet};
    connect(sheet, &QDialog::finished, this, [this, slot, sheet] {
        // However it closes, the slot no longer shows the event.
        if (shown(slot).sheet == sheet)
            shown(slot) = {};
    });
    // The key is read straight from the event, so a null event must not get this far.
    m_s.presentations.present(slot, event->remoteKey(), sheet);
}

void OperationSheetPresenter::openResultOf(const PendingCalendarMutation &row)
{
    open(slotForKind(row.kind()), eventForRow(row, m_s.context));
}

SeriesOperationSheet *
OperationSheetPresenter::makeSheet(PresentationSlot slot,
                                   const std::shared_ptr<CalendarEventRecord> &event,
                                   std::function<void()> completed) const
{
    const OperationSheetServices services = sheetServices();
    switch (slot) {
    case PresentationSlot::seriesDeleteSheet:
        return new CalendarSeriesDeleteSheet(services, event, std::move(completed));
    case PresentationSlot::seriesTrimSheet:
        return new CalendarSeriesTrimSheet(services, event, std::move(completed));
    case PresentationSlot::seriesMetadataSheet:
        return new CalendarSeriesMetadataSheet(services, event, std::move(completed));
    case PresentationSlot::seriesSplitSheet:
        return new CalendarSeriesSplitSheet(services, event, std::move(completed));
    // Null tells open() that the slot is not one of the series sheets; completed is then dropped
    // without being called.
    default:
        return nullptr;
    }
}

CalendarEventMoveSheet *
OperationSheetPresenter::makeMoveSheet(const std::shared_ptr<CalendarEventRecord> &event,
                                       QList<std::shared_ptr<CalendarRecord>> calendars,
                                       std::function<void()> completed) const
{
    return new CalendarEventMoveSheet(sheetServices(), m_s.settings, event, std::move(calendars),
                                      std::move(completed));
}

CalendarStoredTimeZoneSheet *
OperationSheetPresenter::makeStoredTimeZoneSheet(const std::shared_ptr<CalendarEventRecord> &event,
                                                 std::function<void()> completed) const
{
    return new CalendarStoredTimeZoneSheet(sheetServices(), event, std::move(completed));
}

OperationSheetServices OperationSheetPresenter::sheetServices() const
{
    // Filled by position, so the order must match the members of OperationSheetServices.
    return {m_s.context, m_s.signIn, m_s.clock, m_s.calendarRoot, m_s.sampleMode};
}

std::shared_ptr<CalendarEventRecord> OperationSheetPresenter::event(PresentationSlot slot) const
{
    return shown(slot).event;
}

SeriesOperationSheet *OperationSheetPresenter::sheet(PresentationSlot slot) const
{
    // The entry holds a QPointer, so a sheet destroyed without finishing also reads as null here,
    // while its event stays in the entry.
    return shown(slot).sheet;
}

PresentationSlot OperationSheetPresenter::slotForKind(const QString &kind)
{
    if (kind == u"seriesSplit")
        return PresentationSlot::seriesSplitSheet;
    if (kind == u"seriesTrim")
        return PresentationSlot::seriesTrimSheet;
    if (kind == u"seriesUpdate")
        return PresentationSlot::seriesMetadataSheet;
    // An unknown kind lands here without an error, so a new kind of row needs its own branch above
    // to open any other sheet.
    return PresentationSlot::seriesDeleteSheet;
}

std::shared_ptr<CalendarEventRecord>
OperationSheetPresenter::eventForRow(const PendingCalendarMutation &row,
                                     const ModelContext &context)
{
    QList<std::shared_ptr<CalendarEventRecord>> events;
    try {
        events = context.fetch<CalendarEventRecord>();
    } catch (...) {
        // An unreadable cache counts as empty: the row itself still opens.
    }
    // Both IDs are tested on one event before the next is looked at. For a row with event ID
    // "abc", an occurrence whose series ID is "abc" therefore wins over the event "abc" itself
    // when it comes earlier in the list.
    const auto found = std::find_if(events.cbegin(), events.cend(), [&row](const auto &event) {
        return event->calendarID() == row.calendarID() &&
               (event->remoteID() == row.eventID() || event->recurringEventID() == row.eventID());
    });
    if (found != events.cend())
        return *found;
    return std::make_shared<CalendarEventRecord>(
        row.eventRemoteKey(), row.calendarID(), row.eventID(), row.title(), std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, row.isAllDay(), false, std::nullopt, std::nullopt,
        std::nullopt);
}

OperationSheetPresenter::Shown &OperationSheetPresenter::shown(PresentationSlot slot)
{
    // The position in seriesSlots is also the index into m_shown: seriesMetadataSheet stands
    // third, so its entry is m_shown[2]. Callers must pass one of these four slots, event() and
    // sheet() included.
    const auto at = std::find(seriesSlots.begin(), seriesSlots.end(), slot);
    Q_ASSERT(at != seriesSlots.end());
    return m_shown[std::size_t(at - seriesSlots.begin())];
}

const OperationSheetPresenter::Shown &OperationSheetPresenter::shown(PresentationSlot slot) const
{
    // Dropping const is harmless, since the other overload only looks the entry up and the result
    // goes out as const again.
    return const_cast<OperationSheetPresenter *>(this)->shown(slot);
}
