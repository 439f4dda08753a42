#pragma once

#include "ui/tasks/DeletedListTaskDialog.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class GoogleSignInService;
class ModelContext;
class QWidget;
class TaskActions;
class TaskMutationController;
class TaskRecord;
class WindowQueries;

// Offers the choice for a typed task whose create stopped because its list
// was deleted on Google: keep it in another list, or discard it.
class DeletedListChoicePresenter : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        QWidget &window;
        const WindowQueries &queries;
        TaskActions &taskActions;
        TaskMutationController &taskMutations;
        GoogleSignInService &signIn;
        ModelContext &context;
    };

    explicit DeletedListChoicePresenter(Services services, QObject *parent = nullptr);

    // The oldest such task; null when none waits.
    std::shared_ptr<TaskRecord> waitingTask() const;
    // Given the task just kept in another list.
    using WhenKept = std::function<void(const TaskRecord &task)>;
    // Opens the choice for the waiting task; nothing when none waits.
    // `whenKept` runs once the task is kept, `whenDiscarded` once it is
    // discarded, each before the dialog closes: what the window's keys move
    // to then is what the window names as it is active again.
    void present(WhenKept whenKept = {}, std::function<void()> whenDiscarded = {});
    // The dialog on show; null when none is.
    DeletedListTaskDialog *dialog() const { return m_dialog; }

private:
    Services m_s;
    QPointer<DeletedListTaskDialog> m_dialog;
};
