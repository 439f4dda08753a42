/*
 * Opens the editor's option popovers under their anchor buttons and carries what is chosen there
 * into the shared EventEditorState. Opening goes through newPopover(), which ties the popover to a
 * flag in the state, then a panel is made and wired, and show() places it. The recurrence panel
 * writes the state itself, while colour, reminders and access come back through the setters here;
 * either way edited() tells the sheet to redraw. setAnchors() has to come before the first
 * opening, since a popover without an anchor is built but not shown.
 */
#include "ui/events/EventOptionPopovers.h"

#include "ui/events/EventAccessPanel.h"
#include "ui/events/EventAccessRules.h"
#include "ui/events/EventColorPalettePanel.h"
#include "ui/events/EventEditorState.h"
#include "ui/events/EventRecurrencePanel.h"
#include "ui/events/EventRemindersPanel.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The state is held by reference and must outlive this object. The sheet is both the parent here
// and the parent of the popovers.
EventOptionPopovers::EventOptionPopovers(EventEditorState &state, Qt::DayOfWeek firstWeekday,
                                         std::function<EventEditorPending()> pending,
                                         QWidget &sheet)
    : QObject(&sheet), m_state(state), m_firstWeekday(firstWeekday), m_pending(std::move(pending)),
      m_sheet(sheet)
{}

// `flag` is captured by reference and written again when the popover closes, so it has to be a
// field of the long-lived state, not a local.
EditorPopup *EventOptionPopovers::newPopover(const QString &name, bool &flag)
{
    flag = true;
    auto *popover = new EditorPopup(&m_sheet);
    popover->setObjectName(name);
    auto *column = new QVBoxLayout(popover);
    column->setContentsMargins(0, 0, 0, 0);
    // The popover keeps to its content's size hint, so it grows and shrinks with the panel inside
    // it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    connect(popover, &EditorPopup::closed, this, [this, &flag] {
        flag = false;
        // Sent even when nothing was chosen, as the flag itself is part of the state the sheet
        // draws.
        Q_EMIT edited();
    });
    return popover;
}

// Opened, a popover has the keys, so that it is heard and its controls
// answer at once; Escape gives them back to the button.
void EventOptionPopovers::show(EditorPopup &popover, QWidget *anchor)
{
    // The popover stays built with its flag set, so its panel can still be reached through the
    // accessors.
    if (!anchor || !m_sheet.isVisible())
        return;
    // Shown before the focus call, because a hidden control cannot take the keys.
    popover.showUnder(*anchor);
    popover.focusFirstControl();
}

void EventOptionPopovers::openSeriesSettings()
{
    // The old popover goes before newPopover() sets the flag, so nothing it does on its way out
    // can clear the flag of the new one.
    delete m_seriesPopup;
    m_seriesPopup = newPopover(u"eventSeriesSettings"_s, m_state.showingSeriesSettings);
    m_seriesPopup->setAccessibleName(EventRecurrencePanel::title);
    auto *panel = new EventRecurrencePanel(m_state, m_firstWeekday, m_seriesPopup);
    // The panel has already written the state by then, so its signal is passed straight on.
    connect(panel, &EventRecurrencePanel::edited, this, &EventOptionPopovers::edited);
    connect(panel, &EventRecurrencePanel::closeRequested, m_seriesPopup, &QWidget::close);
    m_seriesPopup->layout()->addWidget(panel);
    show(*m_seriesPopup, m_anchors.repeat);
}

// Looked up afresh at each call: the QPointer turns null once the popover is deleted, so no stale
// panel is handed out.
EventRecurrencePanel *EventOptionPopovers::recurrencePanel() const
{
    return m_seriesPopup ? m_seriesPopup->findChild<EventRecurrencePanel *>() : nullptr;
}

void EventOptionPopovers::openColorPalette()
{
    // The panel is filled once, from the palette and colour of this moment, so it waits until the
    // options are there.
    if (!m_state.optionsWereLoaded)
        return;
    delete m_colorPopup;
    m_colorPopup = newPopover(u"eventColorPopover"_s, m_state.showsColorPalette);
    auto *panel =
        new EventColorPalettePanel(m_state.palette(), m_state.selectedColorID, m_colorPopup);
    connect(panel, &EventColorPalettePanel::chosen, this, &EventOptionPopovers::chooseColor);
    m_colorPopup->layout()->addWidget(panel);
    show(*m_colorPopup, m_anchors.color);
}

void EventOptionPopovers::chooseColor(const QString &colorID)
{
    m_state.selectedColorID = colorID;
    if (m_colorPopup)
        m_colorPopup->close();
    // Cleared here as well for a call made with no popover open. Closing one reports edited() too,
    // so a single pick may redraw the sheet twice.
    m_state.showsColorPalette = false;
    Q_EMIT edited();
}

void EventOptionPopovers::openReminders()
{
    if (!m_state.optionsWereLoaded)
        return;
    delete m_remindersPopup;
    m_remindersPopup = newPopover(u"eventRemindersPopover"_s, m_state.showsOptions);
    m_remindersPopup->setAccessibleName(EventRemindersPanel::title);
    // The panel edits a copy; its changes reach the state through setReminders().
    auto *panel = new EventRemindersPanel(m_state.reminders, m_remindersPopup);
    connect(panel, &EventRemindersPanel::remindersEdited, this, &EventOptionPopovers::setReminders);
    connect(panel, &EventRemindersPanel::doneRequested, m_remindersPopup, &QWidget::close);
    m_remindersPopup->layout()->addWidget(panel);
    show(*m_remindersPopup, m_anchors.reminders);
}

EventRemindersPanel *EventOptionPopovers::remindersPanel() const
{
    return m_remindersPopup ? m_remindersPopup->findChild<EventRemindersPanel *>() : nullptr;
}

void EventOptionPopovers::setReminders(const EventReminders &reminders)
{
    m_state.reminders = reminders;
    Q_EMIT edited();
}

void EventOptionPopovers::openAccess()
{
    // A popover that still exists is kept with its panel, where the other options replace theirs.
    if (m_accessPopup) {
        m_state.showsAccess = true;
        return;
    }
    m_accessPopup = newPopover(u"eventAccessPopover"_s, m_state.showsAccess);
    auto *panel = new EventAccessPanel(m_state.initialAccess, m_accessPopup);
    // The pending tests are asked for at this moment, so the mode follows what is under way now.
    panel->setValues(EventAccessRules::mode(m_state, m_pending()), m_state.access,
                     m_state.accessAcknowledged);
    connect(panel, &EventAccessPanel::accessEdited, this, &EventOptionPopovers::setAccess);
    connect(panel, &EventAccessPanel::acknowledgedEdited, this,
            &EventOptionPopovers::setAccessAcknowledged);
    connect(panel, &EventAccessPanel::closeRequested, m_accessPopup, &QWidget::close);
    m_accessPopup->layout()->addWidget(panel);
    show(*m_accessPopup, m_anchors.access);
}

EventAccessPanel *EventOptionPopovers::accessPanel() const
{
    return m_accessPopup ? m_accessPopup->findChild<EventAccessPanel *>() : nullptr;
}

void EventOptionPopovers::setAccess(const EventAccessSettings &access)
{
    // An acknowledgement covers the values it was given for, no others.
    if (access != m_state.access)
        m_state.accessAcknowledged = false;
    // Assigned after the comparison above, which needs the old values.
    m_state.access = access;
    // The new values can change the mode, and the acknowledgement may just have been dropped, so
    // an open panel is given all three again.
    if (EventAccessPanel *panel = accessPanel())
        panel->setValues(EventAccessRules::mode(m_state, m_pending()), m_state.access,
                         m_state.accessAcknowledged);
    Q_EMIT edited();
}

void EventOptionPopovers::setAccessAcknowledged(bool acknowledged)
{
    m_state.accessAcknowledged = acknowledged;
    Q_EMIT edited();
}

// Sends no edited() of its own, so the sheet can call it while answering that signal.
void EventOptionPopovers::refresh(const EventEditorPending &pending)
{
    if (EventAccessPanel *panel = accessPanel())
        panel->setValues(EventAccessRules::mode(m_state, pending), m_state.access,
                         m_state.accessAcknowledged);
    if (EventRecurrencePanel *panel = recurrencePanel())
        panel->refresh();
}
