#pragma once

#include "platform/ApiRoot.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/tasks/BusyLockedDialog.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class Clock;
class CompletedCleanupSheet;
class DorvikOverlayScrollView;
class GoogleSignInService;
class ModelContext;
class QLabel;
class QVBoxLayout;
class QWidget;
class TaskListDeletionConfirmation;
class TaskListManagementController;
class TaskListNameForm;
class TaskListManagerRow;

// Where the user manages the account's task lists: refresh them from Google,
// create and rename lists, open the clean-up of a list's completed tasks, and
// delete a list after its preview and its name typed out. The rows follow
// the cache; every change goes through the controller. While it works, the
// whole sheet is disabled and cannot be closed.
//
// The controller belongs to the window, so that what it knows (a create of
// unknown outcome) outlives the sheet. Everything else given must outlive it.
class TaskListManagerSheet : public BusyLockedDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 460;

    struct Services
    {
        std::shared_ptr<TaskListManagementController> controller;
        GoogleSignInService &signIn;
        ModelContext &context;
        const Clock &clock;
        // Where the clean-up sheets reach Google.
        ApiRoot tasksRoot;
        bool sampleMode = false;
        DorvikThemeAccent accent = DorvikThemeAccent::standard();
    };

    explicit TaskListManagerSheet(Services services, QWidget *parent = nullptr);
    ~TaskListManagerSheet() override;

    // min(max(44 × rows, 80), 240): a few rows show whole, more scroll.
    static int listAreaHeight(qsizetype rowCount);

    QList<TaskListManagerRow *> rows() const;
    // The clean-up sheet on top of this one; null when none is open.
    CompletedCleanupSheet *cleanupSheet() const;

private:
    QWidget *buildHeader();
    QWidget *buildListArea();
    QWidget *buildStatusLines();
    void connectController();
    void reloadRows();
    void showState();

    void startRefresh();
    void startSave();
    void endSave(bool saved, const std::optional<QString> &listID);
    void startPreparation(const QString &listID);
    void startDeletion();
    void openCleanup(const QString &listID, const QString &title, const QWidget &row);
    void placeUnderRow(QWidget &cleanup, const QWidget &row) const;
    void focusCleanupButton(const QString &listID);
    void focusRenameButton(const QString &listID);
    void connectRow(TaskListManagerRow &row);
    void chainRows();
    // Gives the keys of the rows to row `index` (kept within the list),
    // on its button `button`; with `focus`, puts them there at once.
    void placeKeys(int index, int button, bool focus);
    void step(const TaskListManagerRow &from, int direction);
    void stepToEnd(bool last);
    void cancelDeletion();

    static QCoro::Task<> refreshLists(std::shared_ptr<TaskListManagementController> controller,
                                      GoogleSignInService &signIn, ModelContext &context);
    static QCoro::Task<> saveList(std::shared_ptr<TaskListManagementController> controller,
                                  QPointer<TaskListManagerSheet> sheet,
                                  std::optional<QString> listID, QString name,
                                  GoogleSignInService &signIn, ModelContext &context);
    static QCoro::Task<> prepareDeletion(std::shared_ptr<TaskListManagementController> controller,
                                         QString listID, GoogleSignInService &signIn,
                                         ModelContext &context);
    static QCoro::Task<> deleteList(std::shared_ptr<TaskListManagementController> controller,
                                    GoogleSignInService &signIn, ModelContext &context);

    Services m_s;
    QWidget *m_content = nullptr;
    DorvikOverlayScrollView *m_listArea = nullptr;
    // The last stop of the header, after which the rows come in the Tab order.
    QWidget *m_headerEnd = nullptr;
    QVBoxLayout *m_rowColumn = nullptr;
    TaskListDeletionConfirmation *m_confirmation = nullptr;
    TaskListNameForm *m_nameForm = nullptr;
    QLabel *m_errorLine = nullptr;
    QWidget *m_busyLine = nullptr;
    QPointer<CompletedCleanupSheet> m_cleanupSheet;
    // Where the keys of the rows are, kept across a reload of the rows.
    QString m_keyListID;
    int m_keyRow = 0;
    int m_keyButton = 0;
};
