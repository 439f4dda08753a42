#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>

class AppCommands;
class QMenu;
class QMessageBox;
class QVBoxLayout;
class StoreFailureNotice;

// The main window "Dorvik" with its menu bar. It shows the root content and,
// when the store file could not be opened, "ローカルデータを読み込めません" with
// the start-up message above it for the whole run: the content then works on
// a store in memory. A store that can only be read shows
// "ローカルデータに書き込めません" there instead, with its warning.
//
// The root content is installed from outside (setContentWidget); until then
// its place is empty. The first time the window appears it emits
// rootContentAppeared, once.
//
// Closing it ends the application. While the guard set with
// setQuitGuard() says that quitting would lose something, a close (and so
// a quit) waits for the user's answer to "未送信の変更があります": "終了"
// quits, "キャンセル" keeps everything as it was.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static const QString storeFailureTitle;
    static const QString readOnlyStoreTitle;
    static const QString quitQuestionTitle;
    static const QString quitQuestionText;

    MainWindow(AppCommands &commands, const std::optional<QString> &startupError,
               const std::optional<QString> &storeWarning = std::nullopt,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    bool showsStoreFailure() const { return m_failure != nullptr; }
    // The strip about the store, when one shows.
    StoreFailureNotice *storeNotice() const { return m_failure; }
    // Takes `content` into the window in place of the previous one (none:
    // an empty place).
    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const { return m_content; }
    // Shows the content's "編集" menu in the menu bar; it goes with its owner.
    void setEditMenu(QMenu *menu);

    // Shows the window and brings it to the front.
    void bringForward();
    // `losesChanges` tells, at each close, whether quitting would lose what
    // the user changed.
    void setQuitGuard(std::function<bool()> losesChanges);
    // The open question before quitting, if any.
    QMessageBox *quitQuestion() const { return m_quitQuestion; }

Q_SIGNALS:
    void rootContentAppeared();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus(AppCommands &commands);
    void askBeforeQuitting();

    StoreFailureNotice *m_failure = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QMenu *m_addMenu = nullptr;
    QPointer<QWidget> m_content;
    bool m_hasAppeared = false;
    std::function<bool()> m_losesChanges;
    QPointer<QMessageBox> m_quitQuestion;
    bool m_quitConfirmed = false;
};
