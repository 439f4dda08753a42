#pragma once

#include "platform/ApiRoot.h"
#include "sync/tasks/TaskListDeletionPreview.h"
#include "sync/tasks/TaskSyncEngine.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

class Clock;
class GoogleSignInService;
class HttpTransport;
class ModelContext;

// Refreshes the cached task lists from Google, creates and renames lists, and
// deletes a list after the user confirmed a preview of it. Every operation is
// one attempt: a write whose outcome is unknown is reported under a fixed
// sentence and never sent again, and after a failed create further creates
// wait for a completed refresh, since the list may exist on Google all the same.
//
// One operation at a time: a call made while one runs returns at once without
// an effect. Each operation keeps the sign-in state it began under and stops
// when it changes during a wait. In sample mode everything happens in the
// cache alone. No operation throws; failures land in errorMessage().
//
// The sign-in service and the context must outlive the operations given them.
class TaskListManagementController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(
        bool creationNeedsRefresh READ creationNeedsRefresh NOTIFY creationNeedsRefreshChanged)

public:
    TaskListManagementController(const Clock &clock, ApiRoot root, bool sampleMode,
                                 QObject *parent = nullptr);
    ~TaskListManagementController() override;

    bool sampleMode() const { return m_sampleMode; }
    bool isBusy() const { return m_isBusy; }
    bool creationNeedsRefresh() const { return m_creationNeedsRefresh; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // The preview the user is asked to confirm before deleteList().
    const std::optional<TaskListDeletionPreview> &deletionPreview() const
    {
        return m_deletionPreview;
    }
    // The user's cancel of a confirmation.
    void setDeletionPreview(const std::optional<TaskListDeletionPreview> &preview);

    QCoro::Task<> refreshLists(GoogleSignInService &signIn, ModelContext &context);
    // Creates a list without `listID`, renames that list with one; true when
    // Google confirmed it and the cache was saved.
    QCoro::Task<bool> saveList(std::optional<QString> listID, QString name,
                               GoogleSignInService &signIn, ModelContext &context);
    // Leaves a preview in deletionPreview() or the reason in errorMessage().
    QCoro::Task<> prepareDeletion(QString listID, GoogleSignInService &signIn,
                                  ModelContext &context);
    // Deletes the list of deletionPreview(), only while Google still matches it.
    QCoro::Task<bool> deleteList(GoogleSignInService &signIn, ModelContext &context);

    // What a delete leaves in the cache: the list's row hidden and marked
    // deleted as of `now`, and every task of the list marked deleted. No save.
    static void markDeleted(const QString &listID, ModelContext &context, const QDateTime &now);
    // The preview from the cache, for sample mode; throws TaskListManagementError.
    static TaskListDeletionPreview localDeletionPreview(const QString &listID,
                                                        const ModelContext &context);

Q_SIGNALS:
    void isBusyChanged();
    void creationNeedsRefreshChanged();
    void errorMessageChanged();
    void deletionPreviewChanged();

private:
    void applyRefresh(const QList<RemoteTaskList> &lists, ModelContext &context) const;
    // Puts the title Google (or sample mode) confirmed into the list's row,
    // inserting the row when the cache has none.
    void storeSavedList(const QString &listID, const QString &title,
                        const std::optional<QString> &updated, ModelContext &context) const;
    QCoro::Task<RemoteTaskList> sendSave(std::optional<QString> listID, QString title,
                                         QString accessToken);

    void setBusy(bool value);
    void setCreationNeedsRefresh(bool value);
    void setErrorMessage(const std::optional<QString> &value);

    const Clock &m_clock;
    HttpTransport *m_transport;
    TaskSyncEngine m_engine;
    const bool m_sampleMode;
    bool m_isBusy = false;
    bool m_creationNeedsRefresh = false;
    std::optional<QString> m_errorMessage;
    std::optional<TaskListDeletionPreview> m_deletionPreview;
};
