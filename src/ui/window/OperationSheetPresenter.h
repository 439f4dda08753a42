#pragma once

#include "PresentationSlot.h"

#include "platform/ApiRoot.h"
#include "ui/events/OperationSheetServices.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class CalendarEventMoveSheet;
class CalendarEventRecord;
class CalendarRecord;
class CalendarStoredTimeZoneSheet;
class Clock;
class GoogleSignInService;
class ModelContext;
class PendingCalendarMutation;
class SeriesOperationSheet;
class Settings;
class WindowPresentations;
class WindowState;

// The series operation sheets: the whole-series delete, the trim, the
// whole-series edit and the split. The window shows each for one event in
// its own slot, under the event's remote key; the event editor shows the
// edit and the split over itself, with the move and the stored time zones,
// which only the editor opens. Every opening builds a new sheet, and
// with it new controllers and a transport of their own, so nothing of an
// earlier opening (a plan, a message, a request still out) carries over.
class OperationSheetPresenter : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        WindowState &state;
        WindowPresentations &presentations;
        ModelContext &context;
        GoogleSignInService &signIn;
        const Settings &settings;
        const Clock &clock;
        ApiRoot calendarRoot;
        bool sampleMode = false;
    };

    static constexpr std::array seriesSlots{
        PresentationSlot::seriesDeleteSheet, PresentationSlot::seriesTrimSheet,
        PresentationSlot::seriesMetadataSheet, PresentationSlot::seriesSplitSheet};

    explicit OperationSheetPresenter(const Services &services, QObject *parent = nullptr);

    // Shows the sheet of `slot`, one of seriesSlots, for `event`; its
    // completion raises the window's calendar data revision.
    void open(PresentationSlot slot, const std::shared_ptr<CalendarEventRecord> &event);
    // Shows the sheet of a recorded series row's kind, which finds the row
    // and opens on its result check.
    void openResultOf(const PendingCalendarMutation &row);
    // The sheet of `slot` for `event`, not yet shown; `completed` runs once
    // after a finished operation, before the sheet closes.
    SeriesOperationSheet *makeSheet(PresentationSlot slot,
                                    const std::shared_ptr<CalendarEventRecord> &event,
                                    std::function<void()> completed) const;
    // The move sheet for `event` over the editor's `calendars`, not yet shown.
    CalendarEventMoveSheet *makeMoveSheet(const std::shared_ptr<CalendarEventRecord> &event,
                                          QList<std::shared_ptr<CalendarRecord>> calendars,
                                          std::function<void()> completed) const;
    // The stored-time-zone sheet for `event`, not yet shown.
    CalendarStoredTimeZoneSheet *
    makeStoredTimeZoneSheet(const std::shared_ptr<CalendarEventRecord> &event,
                            std::function<void()> completed) const;

    // The event the window's sheet of `slot` shows; null while it is closed.
    std::shared_ptr<CalendarEventRecord> event(PresentationSlot slot) const;
    // The window's sheet of `slot`; null while it is closed.
    SeriesOperationSheet *sheet(PresentationSlot slot) const;

    // The slot for a recorded row of `kind`: a split, a trim, a whole-series
    // edit, and the whole-series delete for any other kind.
    static PresentationSlot slotForKind(const QString &kind);
    // The cached event a recorded row concerns: the first, in fetch order,
    // of its calendar whose remote or series ID is the row's event ID. With
    // none (or a cache that cannot be read), a record that is never stored,
    // made of the row's key, calendar, event ID, title and all-day flag.
    static std::shared_ptr<CalendarEventRecord> eventForRow(const PendingCalendarMutation &row,
                                                            const ModelContext &context);

private:
    struct Shown
    {
        std::shared_ptr<CalendarEventRecord> event;
        QPointer<SeriesOperationSheet> sheet;
    };

    OperationSheetServices sheetServices() const;
    Shown &shown(PresentationSlot slot);
    const Shown &shown(PresentationSlot slot) const;

    Services m_s;
    std::array<Shown, seriesSlots.size()> m_shown;
};
