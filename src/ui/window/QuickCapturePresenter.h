#pragma once

#include "PresentationSlot.h"

#include "ui/capture/CapturePanel.h"
#include "ui/capture/QuickCreationSheet.h"
#include "ui/tasks/TaskEditorDraft.h"

#include <QDate>
#include <QObject>
#include <QPointer>

#include <functional>

class Clock;
class EventEditorActions;
class WeekCalendarView;
class WindowQueries;
class WindowState;
class WindowPresentations;
class ModelContext;
class Settings;
class TaskEditorActions;

// The window's three quick-capture panels: a new task (or subtask), a new
// event, and the quick add of a day. Each opens the quick-capture form in
// its own slot, seeded from the window's requests, with the window's
// calendars and lists and its create actions; closing a panel, however it
// closes, resets the request that opened it. Only one capture shows at a
// time: opening one closes the other.
class QuickCapturePresenter : public QObject
{
    Q_OBJECT

public:
    // What a reader hears when what a panel made is not where the keys go:
    // 「牛乳を買う」を追加しました.
    static inline const QString addedText = QStringLiteral("「%1」を追加しました");

    struct Services
    {
        const WindowQueries &queries;
        WindowState &state;
        EventEditorActions &eventActions;
        WindowPresentations &presentations;
        TaskEditorActions &taskActions;
        const ModelContext &context;
        const Settings &settings;
        const Clock &clock;
        // The calendar on show, whose keys go on to what a panel made; null
        // when none is.
        std::function<WeekCalendarView *()> calendarView;
    };

    explicit QuickCapturePresenter(const Services &services, QObject *parent = nullptr);

    // The new-task panel for `draft`, which has no task; the caller learns
    // of its closing through the panel's `finished`.
    CapturePanel *presentNewTask(const TaskEditorDraft &draft);
    // The new-event panel, from the window's newEventStart and newEventTitle.
    void presentNewEvent();
    // The quick-add panel of `day`.
    void presentQuickAdd(const QDate &day);

    // The capture panel showing, and its form; null when none shows (a
    // panel that is closing shows no more).
    CapturePanel *openPanel() const;
    QuickCreationSheet *openSheet() const;
    std::optional<PresentationSlot> openSlot() const;

private:
    QuickCreationSheet::Inputs inputs(QuickCaptureKind kind);
    CapturePanel *present(PresentationSlot slot, const QString &identity,
                          QuickCreationSheet::Inputs inputs);

    void keysToCreatedItem(CapturePanel &panel);

    Services m_s;
    QPointer<CapturePanel> m_panel;
    // What the panel showing made, by its grid identity and its title; empty
    // until it made one.
    QString m_createdItemID;
    QString m_createdTitle;
    PresentationSlot m_slot = PresentationSlot::newTaskCapturePanel;
};
