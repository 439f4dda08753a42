#pragma once

#include <QMainWindow>
#include <QPointer>

#include <optional>

class AppCommands;
class ContentUnavailableView;
class QVBoxLayout;

// The main window "Dorvik" with its menu bar. It shows the root content, or,
// when the store could not be opened, "ローカルデータを読み込めません" with the
// start-up message in its place.
//
// The root content is installed from outside (setContentWidget); until then
// its place is empty. The first time the window appears with its root
// content it emits rootContentAppeared, once.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static const QString storeFailureTitle;

    MainWindow(AppCommands &commands, const std::optional<QString> &startupError,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    bool showsStoreFailure() const { return m_failure != nullptr; }
    // Takes `content` into the window in place of the previous one (none:
    // an empty place). Ignored, and `content` deleted, while the store
    // failure is shown.
    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const { return m_content; }

    // Shows the window and brings it to the front.
    void bringForward();

Q_SIGNALS:
    void rootContentAppeared();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus(AppCommands &commands);

    ContentUnavailableView *m_failure = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_content;
    bool m_hasAppeared = false;
};
