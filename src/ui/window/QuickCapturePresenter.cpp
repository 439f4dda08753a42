/*
 * Opens the capture panels for new tasks and events and follows each one until it closes. An
 * opening method turns its request into form inputs, and a shared step wraps the form in a panel,
 * makes it the current one and gives it to the window. While the form saves, the create callbacks
 * note what was made; when the panel finishes, that note decides where keyboard focus goes or what
 * is spoken. Handlers compare their panel with the current one first, so a replaced panel that
 * finishes late cannot disturb its successor.
 */
#include "QuickCapturePresenter.h"

#include "DayHelpers.h"
#include "EventEditorActions.h"
#include "TaskEditorActions.h"
#include "WindowPresentations.h"
#include "WindowQueries.h"
#include "WindowState.h"

#include "model/DisplayTitle.h"
#include "model/EventTimeZone.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/base/SpokenMessage.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/capture/CapturePanel.h"
#include "ui/events/EventDateCalendar.h"

#include <QUuid>

#include <utility>

QuickCapturePresenter::QuickCapturePresenter(const Services &services, QObject *parent)
    : QObject(parent), m_s(services)
{}

CapturePanel *QuickCapturePresenter::openPanel() const
{
    // A closing panel may still exist, and m_panel still point to it, so both checks are needed.
    return m_panel && !m_panel->isClosing() ? m_panel.data() : nullptr;
}

QuickCreationSheet *QuickCapturePresenter::openSheet() const
{
    CapturePanel *panel = openPanel();
    return panel ? qobject_cast<QuickCreationSheet *>(panel->content()) : nullptr;
}

std::optional<PresentationSlot> QuickCapturePresenter::openSlot() const
{
    if (!openPanel())
        return std::nullopt;
    // m_slot keeps its last value after a panel closes and means something only while one is open,
    // hence the check above.
    return m_slot;
}

QuickCreationSheet::Inputs QuickCapturePresenter::inputs(QuickCaptureKind kind)
{
    QuickCreationSheet::Inputs in;
    in.calendars = m_s.queries.calendars();
    in.taskLists = m_s.queries.taskLists();
    // Works in two steps: the title is fixed when the form saves, and the returned function stores
    // it together with the item's ID once the create action reports one. Until then both members
    // stay empty.
    const auto created = [this](const QString &title) {
        return [this, title](const QString &itemID) {
            m_createdItemID = itemID;
            m_createdTitle = title;
        };
    };
    // The lambda holds a pointer to the actions object itself, not to this presenter's reference,
    // so that object must outlive the form.
    in.saveEvent = [actions = &m_s.eventActions, created](const EventEditorSaveValues &values) {
        return actions->createEvent(values, created(values.edited.title));
    };
    // Unlike the two other saves, this one reports no created item, so closing the panel after a
    // series was saved neither moves the keys nor speaks.
    in.saveSeries = [actions = &m_s.eventActions](const EventEditorSaveValues &values,
                                                  const CalendarSeriesDraft &draft) {
        return actions->createEventSeries(values, draft);
    };
    in.saveTask = [actions = &m_s.taskActions, created](const TaskEditorSave &values) {
        return actions->createTask(values, created(values.edited.title));
    };
    in.kind = kind;
    in.accent = DorvikThemeAccent::fromSettings(m_s.settings);
    in.firstWeekday = EventDateCalendar::firstWeekday(m_s.settings);
    // Read once per opening: a form left open keeps the time at which it was built.
    in.eventEnvironment.now = m_s.clock.now();
    in.eventEnvironment.defaultEventTimeZone = defaultEventTimeZone(m_s.settings);
    in.eventEnvironment.paletteRaw =
        m_s.settings.string(SettingsKeys::eventColorPalette).value_or(QStringLiteral("{}"));
    return in;
}

CapturePanel *QuickCapturePresenter::presentNewTask(const TaskEditorDraft &draft)
{
    QuickCreationSheet::Inputs in = inputs(QuickCaptureKind::task);
    // A draft whose key gives no day leaves initialStart untouched.
    if (const std::optional<QDateTime> day = dateFromDateKey(draft.initialDueDateKey))
        in.initialStart = defaultEventStart(*day, m_s.clock);
    in.taskDraft = draft;
    in.title = draft.initialTitle;
    return present(PresentationSlot::newTaskCapturePanel, draft.identity(), std::move(in));
}

void QuickCapturePresenter::presentNewEvent()
{
    CalendarRequests &requests = m_s.state.calendarRequests();
    requests.showingEventEditor = true;
    QuickCreationSheet::Inputs in = inputs(QuickCaptureKind::event);
    in.initialStart = requests.newEventStart;
    // The task half of the form gets the day of the requested start too, although the form opens
    // as an event.
    if (requests.newEventStart)
        in.taskDraft.initialDueDateKey = dueDateKey(*requests.newEventStart);
    // A title belongs to the request that brought it: a panel cancelled with
    // a link's or a scheduled task's title must not pass it to the next one.
    in.title = requests.newEventTitle.value_or(QString());
    requests.newEventTitle = QString();
    CapturePanel *panel =
        present(PresentationSlot::newEventCapturePanel,
                QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(in));
    // Connected after present() has added its own handler, so the keys are dealt with before the
    // flag is cleared. If a newer panel has taken over, the flag is no longer this panel's to
    // clear.
    connect(panel, &QDialog::finished, this, [this, panel] {
        // The start stays for the window's own use; the panel's request ends.
        if (m_panel == panel)
            m_s.state.calendarRequests().showingEventEditor = false;
    });
}

void QuickCapturePresenter::presentQuickAdd(const QDate &day)
{
    m_s.state.calendarRequests().quickAddDate = day;
    QuickCreationSheet::Inputs in = inputs(QuickCaptureKind::event);
    const QDateTime start = day.startOfDay();
    // The form's start comes from the day and the clock together, while the due day below depends
    // on the day alone.
    in.initialStart = defaultEventStart(start, m_s.clock);
    in.taskDraft.initialDueDateKey = dueDateKey(start);
    CapturePanel *panel =
        present(PresentationSlot::quickAddCapturePanel,
                QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(in));
    // With the quick add of the 14th replaced by that of the 15th, a late finish of the first must
    // not wipe the date of the second.
    connect(panel, &QDialog::finished, this, [this, panel] {
        if (m_panel == panel)
            m_s.state.calendarRequests().quickAddDate.reset();
    });
}

CapturePanel *QuickCapturePresenter::present(PresentationSlot slot, const QString &identity,
                                             QuickCreationSheet::Inputs inputs)
{
    // One capture at a time: the window shows the newest.
    if (m_panel && m_slot != slot)
        m_panel->closeCapture();
    // A panel in another slot was asked to close while m_panel still named it, so if it finishes
    // at once its handlers still reset its own request. One in the same slot is left to present()
    // below.
    auto *sheet = new QuickCreationSheet(std::move(inputs), m_s.context, m_s.clock);
    auto *panel = new CapturePanel(sheet);
    // The form may ask to be dismissed when its panel is already gone; the QPointer turns that
    // into nothing.
    sheet->setCaptureDismiss([guarded = QPointer<CapturePanel>(panel)] {
        if (guarded)
            guarded->closeCapture();
    });
    // The form is asked at the time of the cancel, so edits made after opening count.
    panel->setKeepsOnCancel([sheet] { return sheet->isTouched(); });
    // The new panel becomes current, and the old note is cleared, before the window shows it. A
    // predecessor that finishes during present() then fails the comparison in its handlers, and
    // its item is not taken for this panel's.
    m_panel = panel;
    m_slot = slot;
    m_createdItemID.clear();
    m_createdTitle.clear();
    // Must come before the connect below: Qt runs slots in the order they were connected, so
    // handlers attached to the panel in here run ahead of keysToCreatedItem().
    m_s.presentations.present(slot, identity, panel);
    // After the window has given the keys back to where they were.
    connect(panel, &QDialog::finished, this, [this, panel] {
        if (m_panel == panel)
            keysToCreatedItem(*panel);
    });
    return panel;
}

// The keys go on to what was just made, where the calendar shows it, for
// the next key to act on it; elsewhere they stay where they were, and a
// reader hears that it was made: a task without a day, for one, is shown
// nowhere the keys are.
void QuickCapturePresenter::keysToCreatedItem(CapturePanel &panel)
{
    // Both values are taken out before any return, so one creation is acted on at most once. An
    // empty ID, as after a cancel, ends the matter.
    const QString itemID = std::exchange(m_createdItemID, QString());
    const QString title = std::exchange(m_createdTitle, QString());
    if (itemID.isEmpty())
        return;
    // Speech is the fallback for both cases: no calendar on show, or one that does not show the
    // item.
    if (WeekCalendarView *calendar = m_s.calendarView();
        calendar && calendar->focusItemIfShown(itemID))
        return;
    SpokenMessage::say(panel, addedText.arg(DisplayTitle::of(title)));
}
