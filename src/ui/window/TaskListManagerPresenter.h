#pragma once

#include "platform/ApiRoot.h"

#include <QObject>
#include <QPointer>

#include <memory>

class Clock;
class GoogleSignInService;
class ModelContext;
class Settings;
class TaskEditorPresenter;
class TaskListManagementController;
class TaskListManagerSheet;
class WindowPresentations;

// Shows the task-list sheet while the window asks for it, and clears the
// request when the sheet closes. It keeps one list controller for the window's
// whole life: a create whose outcome is unknown must keep blocking creates in
// every later opening of the sheet, until a refresh shows what Google holds.
class TaskListManagerPresenter : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        TaskEditorPresenter &taskEditor;
        const Settings &settings;
        WindowPresentations &presentations;
        GoogleSignInService &signIn;
        ModelContext &context;
        const Clock &clock;
        ApiRoot tasksRoot;
        bool sampleMode = false;
    };

    explicit TaskListManagerPresenter(Services services, QObject *parent = nullptr);
    ~TaskListManagerPresenter() override;

    TaskListManagementController &controller() const { return *m_controller; }
    // The sheet on show; null when none is.
    TaskListManagerSheet *sheet() const;

private:
    void follow();
    void present();

    Services m_s;
    std::shared_ptr<TaskListManagementController> m_controller;
    QPointer<TaskListManagerSheet> m_sheet;
};
