#pragma once

#include "ui/tasks/TaskEditorDraft.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class Clock;
class ModelContext;
class QDialog;
class QuickCapturePresenter;
class Settings;
class TaskActions;
class TaskEditorActions;
class TaskEditorSheet;
class TaskRecord;
class WindowPresentations;
class WindowQueries;

// The window's task editor state and its openers. One draft at a time: a
// draft with a task shows the task editor sheet, a draft without one the
// new-task capture panel; a new draft replaces the open one, and closing
// the sheet or the panel, however it closes, clears the draft it showed.
class TaskEditorPresenter : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        const WindowQueries &queries;
        TaskActions &taskActions;
        const Settings &settings;
        WindowPresentations &presentations;
        TaskEditorActions &actions;
        QuickCapturePresenter &captures;
        const ModelContext &context;
        const Clock &clock;
    };

    explicit TaskEditorPresenter(const Services &services, QObject *parent = nullptr);

    const std::optional<TaskEditorDraft> &editor() const { return m_editor; }
    // Shows `draft`, or closes the editor when none.
    void setEditor(std::optional<TaskEditorDraft> draft);
    // The editor showing the current draft (for a new task, the capture
    // form's task tab); null when none shows.
    TaskEditorSheet *sheet() const;

    void openTaskEditor(const std::shared_ptr<TaskRecord> &task);
    void openNewTaskCapture();
    // A new task under `parent`, in the parent's list.
    void openSubtaskCapture(const std::shared_ptr<TaskRecord> &parent);
    // Asks for the task-list sheet; presenting it is the task lists' own.
    void openTaskListManager();
    bool showingTaskListManager() const { return m_showingTaskListManager; }
    void setShowingTaskListManager(bool showing);

Q_SIGNALS:
    void editorChanged();
    void showingTaskListManagerChanged();

private:
    void present(const TaskEditorDraft &draft);
    void forgetOnClose(QDialog *presentation, const TaskEditorDraft &draft);
    void closeDraft(const TaskEditorDraft &draft);

    Services m_s;
    std::optional<TaskEditorDraft> m_editor;
    QPointer<TaskEditorSheet> m_sheet;
    bool m_showingTaskListManager = false;
};
