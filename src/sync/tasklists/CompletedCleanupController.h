#pragma once

#include "platform/ApiRoot.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/tasks/CompletedCleanupPreview.h"
#include "sync/tasks/TaskSyncEngine.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class HttpTransport;
class ModelContext;

// Clears away the completed tasks of one list: first a preview of what the
// clean-up would hide, which the user confirms, then one clear request that
// Google carries out only while a preview built again just before it still
// equals the confirmed one. Afterwards the cache hides the same tasks. Nothing
// is deleted, open tasks stay as they are, and a run whose outcome is unknown
// is reported, never sent again.
//
// A run needs the preview of a load made under the same sign-in state; each
// wait is followed by a comparison of the state, and queued edits of the list
// stop a load or a run. One call at a time; none throws. In sample mode the
// cache alone is read and written.
//
// The sign-in service and the context must outlive the calls given them.
class CompletedCleanupController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    CompletedCleanupController(const Clock &clock, ApiRoot root, bool sampleMode,
                               QObject *parent = nullptr);
    ~CompletedCleanupController() override;

    bool sampleMode() const { return m_sampleMode; }
    bool isBusy() const { return m_isBusy; }
    // The preview the user confirms; used up by a run.
    const std::optional<CompletedCleanupPreview> &preview() const { return m_preview; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &resultMessage() const { return m_resultMessage; }

    QCoro::Task<> loadPreview(QString listID, GoogleSignInService &signIn, ModelContext &context);
    QCoro::Task<> run(GoogleSignInService &signIn, ModelContext &context);

    // The last check the client makes just before its clear request: the
    // sign-in state `runState` still holds and nothing is queued for the list.
    static TaskSyncEngine::BeforeSendGuard beforeSend(const GoogleSignInService &signIn,
                                                      GoogleSignInService::State runState,
                                                      QString listID, const ModelContext &context);
    // What a clear leaves in the cache: the confirmed tasks that are still
    // completed are hidden as of `now`, and the list's next pull is a full one.
    // Nothing is saved.
    static void hideCleared(const CompletedCleanupPreview &confirmed, ModelContext &context,
                            const QDateTime &now);
    // The preview from the cache, for sample mode; throws TaskListManagementError.
    static CompletedCleanupPreview localPreview(const QString &listID, const ModelContext &context);

Q_SIGNALS:
    void isBusyChanged();
    void previewChanged();
    void previewAccountMatchesChanged();
    void errorMessageChanged();
    void resultMessageChanged();

private:
    QCoro::Task<> clearOnGoogle(CompletedCleanupPreview confirmed, GoogleSignInService &signIn,
                                ModelContext &context);

    void setBusy(bool value);
    void setPreview(const std::optional<CompletedCleanupPreview> &value);
    void setPreviewAccountMatches(std::function<bool()> value);
    void setErrorMessage(const std::optional<QString> &value);
    void setResultMessage(const std::optional<QString> &value);

    const Clock &m_clock;
    HttpTransport *m_transport;
    TaskSyncEngine m_engine;
    const bool m_sampleMode;
    bool m_isBusy = false;
    std::optional<CompletedCleanupPreview> m_preview;
    // Whether the sign-in state still equals the one the preview was loaded under.
    std::function<bool()> m_previewAccountMatches;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_resultMessage;
};
