#pragma once

#include "platform/ApiRoot.h"
#include "ui/tasks/BusyLockedDialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>

class Clock;
class CompletedCleanupController;
class GoogleSignInService;
class ModelContext;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// Clears away the completed tasks of one list. It loads a preview as it
// opens, shows how many tasks the clean-up would hide, and runs it once the
// user has ticked that they understood. It stays open to show the outcome,
// and cannot be closed while it works.
//
// It keeps copies of the list's identifier and title, since the record may
// go with an account switch while it is open. What it is given must outlive it.
class CompletedCleanupSheet : public BusyLockedDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 460;

    struct Services
    {
        QString listID;
        QString title;
        GoogleSignInService &signIn;
        ModelContext &context;
        const Clock &clock;
        ApiRoot tasksRoot;
        bool sampleMode = false;
    };

    explicit CompletedCleanupSheet(Services services, QWidget *parent = nullptr);
    ~CompletedCleanupSheet() override;

    CompletedCleanupController &controller() const { return *m_controller; }

private:
    void buildLayout();
    void showState();
    void startLoad();
    void startRun();

    static QCoro::Task<> loadPreview(std::shared_ptr<CompletedCleanupController> controller,
                                     QString listID, GoogleSignInService &signIn,
                                     ModelContext &context);
    static QCoro::Task<> run(std::shared_ptr<CompletedCleanupController> controller,
                             GoogleSignInService &signIn, ModelContext &context);

    Services m_s;
    std::shared_ptr<CompletedCleanupController> m_controller;
    QWidget *m_content = nullptr;
    QLabel *m_count = nullptr;
    QCheckBox *m_acknowledged = nullptr;
    QLabel *m_result = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_reload = nullptr;
    QPushButton *m_run = nullptr;
};
