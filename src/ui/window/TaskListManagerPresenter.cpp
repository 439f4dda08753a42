#include "TaskListManagerPresenter.h"

#include "TaskEditorPresenter.h"
#include "WindowPresentations.h"

#include "sync/tasklists/TaskListManagementController.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/tasks/TaskListManagerSheet.h"

namespace {

const QString sheetIdentity = QStringLiteral("taskLists");

} // namespace

TaskListManagerPresenter::TaskListManagerPresenter(Services services, QObject *parent)
    : QObject(parent), m_s(std::move(services)),
      m_controller(
          std::make_shared<TaskListManagementController>(m_s.clock, m_s.tasksRoot, m_s.sampleMode))
{
    connect(&m_s.taskEditor, &TaskEditorPresenter::showingTaskListManagerChanged, this,
            &TaskListManagerPresenter::follow);
}

TaskListManagerPresenter::~TaskListManagerPresenter() = default;

void TaskListManagerPresenter::follow()
{
    if (m_s.taskEditor.showingTaskListManager())
        present();
    else
        m_s.presentations.dismiss(PresentationSlot::taskListManagerSheet, sheetIdentity);
}

void TaskListManagerPresenter::present()
{
    if (m_sheet)
        return;
    auto *sheet =
        new TaskListManagerSheet({m_controller, m_s.signIn, m_s.context, m_s.clock, m_s.tasksRoot,
                                  m_s.sampleMode, DorvikThemeAccent::fromSettings(m_s.settings)});
    m_sheet = sheet;
    connect(sheet, &QDialog::finished, this,
            [this] { m_s.taskEditor.setShowingTaskListManager(false); });
    m_s.presentations.present(PresentationSlot::taskListManagerSheet, sheetIdentity, sheet);
}

TaskListManagerSheet *TaskListManagerPresenter::sheet() const
{
    return m_sheet;
}
