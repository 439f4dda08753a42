#include "TaskEditorPresenter.h"

#include "QuickCapturePresenter.h"
#include "TaskActions.h"
#include "TaskEditorActions.h"
#include "WindowPresentations.h"
#include "WindowQueries.h"

#include "model/TaskRecord.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/capture/CapturePanel.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/tasks/TaskEditorSheet.h"

namespace {

PresentationSlot slotOf(const TaskEditorDraft &draft)
{
    return draft.task ? PresentationSlot::taskEditorSheet : PresentationSlot::newTaskCapturePanel;
}

} // namespace

TaskEditorPresenter::TaskEditorPresenter(const Services &services, QObject *parent)
    : QObject(parent), m_s(services)
{}

void TaskEditorPresenter::setEditor(std::optional<TaskEditorDraft> draft)
{
    const std::optional<TaskEditorDraft> previous = std::exchange(m_editor, std::move(draft));
    // The previous sheet closes first; it no longer matches the editor, so
    // its closing leaves the new draft alone.
    if (previous && (!m_editor || slotOf(*previous) != slotOf(*m_editor)))
        closeDraft(*previous);
    if (m_editor)
        present(*m_editor);
    Q_EMIT editorChanged();
}

TaskEditorSheet *TaskEditorPresenter::sheet() const
{
    return m_editor ? m_sheet.data() : nullptr;
}

void TaskEditorPresenter::present(const TaskEditorDraft &draft)
{
    if (!draft.task) {
        forgetOnClose(m_s.captures.presentNewTask(draft), draft);
        // The new task's editor is the form's task tab.
        m_sheet = m_s.captures.openSheet()->taskEditor();
        return;
    }
    TaskEditorSheet::Inputs inputs;
    inputs.draft = draft;
    inputs.taskLists = m_s.queries.taskLists();
    inputs.accent = DorvikThemeAccent::fromSettings(m_s.settings);
    inputs.firstWeekday = EventDateCalendar::firstWeekday(m_s.settings);
    inputs.save = [this, draft](const TaskEditorSave &values) {
        return m_s.actions.saveTaskEditor(draft, values);
    };
    inputs.discardStoppedChanges = [this, task = draft.task] {
        return m_s.taskActions.discardStoppedChanges(task);
    };
    auto *sheet = new TaskEditorSheet(std::move(inputs), m_s.context, m_s.clock);
    forgetOnClose(sheet, draft);
    m_sheet = sheet;
    m_s.presentations.present(slotOf(draft), draft.identity(), sheet);
}

void TaskEditorPresenter::forgetOnClose(QDialog *presentation, const TaskEditorDraft &draft)
{
    connect(presentation, &QDialog::finished, this, [this, id = draft.id] {
        if (m_editor && m_editor->id == id) {
            m_editor.reset();
            Q_EMIT editorChanged();
        }
    });
}

void TaskEditorPresenter::closeDraft(const TaskEditorDraft &draft)
{
    m_s.presentations.dismiss(slotOf(draft), draft.identity());
}

void TaskEditorPresenter::openTaskEditor(const std::shared_ptr<TaskRecord> &task)
{
    TaskEditorDraft draft;
    draft.task = task;
    setEditor(draft);
}

void TaskEditorPresenter::openNewTaskCapture()
{
    setEditor(TaskEditorDraft());
}

void TaskEditorPresenter::openSubtaskCapture(const std::shared_ptr<TaskRecord> &parent)
{
    TaskEditorDraft draft;
    draft.initialParentTaskID = parent->remoteID();
    draft.initialTaskListID = parent->taskListID();
    setEditor(draft);
}

void TaskEditorPresenter::openTaskListManager()
{
    setShowingTaskListManager(true);
}

void TaskEditorPresenter::setShowingTaskListManager(bool showing)
{
    if (m_showingTaskListManager == showing)
        return;
    m_showingTaskListManager = showing;
    Q_EMIT showingTaskListManagerChanged();
}
