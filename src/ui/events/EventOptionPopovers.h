#pragma once

#include "ui/base/EditorPopup.h"
#include "ui/events/EventEditorPending.h"

#include <QObject>
#include <QPointer>

#include <functional>

class EventAccessPanel;
struct EventAccessSettings;
class EventRecurrencePanel;
class EventRemindersPanel;
struct EventEditorState;
struct EventReminders;

// The popovers of the event editor's options: the recurrence of a new
// event, its colour, its reminders and its visibility. Each opens under the
// button that asks for it, edits the form's state and says so; the sheet
// then redraws. None writes anything.
class EventOptionPopovers : public QObject
{
    Q_OBJECT

public:
    // The buttons the popovers hang under; a button the form lacks is null.
    struct Anchors
    {
        QWidget *repeat = nullptr;
        QWidget *color = nullptr;
        QWidget *reminders = nullptr;
        QWidget *access = nullptr;
    };

    // `pending`: the form's pending tests as the cache holds them now.
    EventOptionPopovers(EventEditorState &state, Qt::DayOfWeek firstWeekday,
                        std::function<EventEditorPending()> pending, QWidget &sheet);

    void setAnchors(const Anchors &anchors) { m_anchors = anchors; }

    void openSeriesSettings();
    void openColorPalette();
    void chooseColor(const QString &colorID);
    void openReminders();
    void setReminders(const EventReminders &reminders);
    void openAccess();
    void setAccess(const EventAccessSettings &access);
    void setAccessAcknowledged(bool acknowledged);
    // Hands the open panels the form's values again.
    void refresh(const EventEditorPending &pending);

    // The popovers and their panels, while open.
    EditorPopup *seriesSettings() const { return m_seriesPopup; }
    EventRecurrencePanel *recurrencePanel() const;
    EditorPopup *colorPalette() const { return m_colorPopup; }
    EditorPopup *remindersPopup() const { return m_remindersPopup; }
    EventRemindersPanel *remindersPanel() const;
    EditorPopup *accessPopup() const { return m_accessPopup; }
    EventAccessPanel *accessPanel() const;

Q_SIGNALS:
    // The form's state changed, or a popover opened or closed.
    void edited();

private:
    // A new popover bound to `flag`: the flag is set now and cleared when
    // the popover closes, however it closes.
    EditorPopup *newPopover(const QString &name, bool &flag);
    void show(EditorPopup &popover, QWidget *anchor);

    EventEditorState &m_state;
    const Qt::DayOfWeek m_firstWeekday;
    std::function<EventEditorPending()> m_pending;
    QWidget &m_sheet;
    Anchors m_anchors;
    QPointer<EditorPopup> m_seriesPopup;
    QPointer<EditorPopup> m_colorPopup;
    QPointer<EditorPopup> m_remindersPopup;
    QPointer<EditorPopup> m_accessPopup;
};
