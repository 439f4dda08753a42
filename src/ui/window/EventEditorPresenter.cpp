#include "EventEditorPresenter.h"

#include "EventEditorActions.h"
#include "OperationSheetPresenter.h"
#include "WindowPresentations.h"
#include "WindowQueries.h"
#include "WindowState.h"

#include "model/CalendarEventRecord.h"
#include "model/EventTimeZone.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/events/CalendarMutationController.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/events/CalendarEventMoveSheet.h"
#include "ui/events/CalendarStoredTimeZoneSheet.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/SeriesOperationSheet.h"

QDialog *EventEditorPresenter::makeOperationSheet(
    EventEditorSheet::Operation operation, const std::shared_ptr<CalendarEventRecord> &event,
    const QList<std::shared_ptr<CalendarRecord>> &calendars, std::function<void()> completed) const
{
    const OperationSheetPresenter &sheets = m_s.sheets;
    switch (operation) {
    case EventEditorSheet::Operation::seriesMetadata:
        return sheets.makeSheet(PresentationSlot::seriesMetadataSheet, event, std::move(completed));
    case EventEditorSheet::Operation::seriesSplit:
        return sheets.makeSheet(PresentationSlot::seriesSplitSheet, event, std::move(completed));
    case EventEditorSheet::Operation::move:
        return sheets.makeMoveSheet(event, calendars, std::move(completed));
    case EventEditorSheet::Operation::storedTimeZones:
        return sheets.makeStoredTimeZoneSheet(event, std::move(completed));
    }
    return nullptr;
}

EventEditorPresenter::EventEditorPresenter(const Services &services, QObject *parent)
    : QObject(parent), m_s(services)
{}

void EventEditorPresenter::openEventEditor(const std::shared_ptr<CalendarEventRecord> &event)
{
    m_event = event;
    EventEditorEnvironment environment;
    environment.now = m_s.clock.now();
    environment.defaultEventTimeZone = defaultEventTimeZone(m_s.settings);
    environment.paletteRaw =
        m_s.settings.string(SettingsKeys::eventColorPalette).value_or(QStringLiteral("{}"));
    EventEditorState state = EventEditorState::initial(
        m_s.queries.calendars(), event->calendarID(), event, std::nullopt, QString(), std::nullopt,
        std::nullopt, std::nullopt, m_s.sampleMode,
        [this] { m_s.state.bumpCalendarDataRevision(); }, {},
        [this, event](const EventEditorSaveValues &values) {
            return m_s.actions.saveEventEditor(event, values);
        },
        environment);
    EventEditorSheet::Services services{
        m_s.context,
        [this, event] { return m_s.calendarMutations.discardStoppedEdits(event, m_s.context); },
        DorvikThemeAccent::fromSettings(m_s.settings),
        EventDateCalendar::firstWeekday(m_s.settings)};
    auto *sheet = new EventEditorSheet(std::move(state), services);
    sheet->operations().setSheetFactory(
        [this, event, calendars = sheet->state().calendars](EventEditorSheet::Operation operation,
                                                            std::function<void()> completed) {
            return makeOperationSheet(operation, event, calendars, std::move(completed));
        });
    const QString identity = event->remoteKey();
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet != sheet)
            return;
        m_event.reset();
        Q_EMIT editingEventChanged();
    });
    m_sheet = sheet;
    m_s.presentations.present(PresentationSlot::eventEditorSheet, identity, sheet);
    Q_EMIT editingEventChanged();
}
