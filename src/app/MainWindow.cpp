#include "app/MainWindow.h"

#include "app/AppCommands.h"
#include "app/StoreFailureNotice.h"

#include <QMenuBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

const QString MainWindow::storeFailureTitle = u"ローカルデータを読み込めません"_s;
const QString MainWindow::readOnlyStoreTitle = u"ローカルデータに書き込めません"_s;

namespace {

constexpr QSize initialSize(1200, 780);

} // namespace

MainWindow::MainWindow(AppCommands &commands, const std::optional<QString> &startupError,
                       const std::optional<QString> &storeWarning, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(u"mainWindow"_s);
    setWindowTitle(u"Dorvik"_s);
    resize(initialSize);
    buildMenus(commands);

    auto *root = new QWidget;
    root->setObjectName(u"rootContent"_s);
    m_contentLayout = new QVBoxLayout(root);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    if (startupError)
        m_failure = new StoreFailureNotice(storeFailureTitle, *startupError);
    else if (storeWarning)
        m_failure = new StoreFailureNotice(readOnlyStoreTitle, *storeWarning);
    if (m_failure)
        m_contentLayout->addWidget(m_failure);
    setCentralWidget(root);
    setContentWidget(new QWidget);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus(AppCommands &commands)
{
    QMenu *appMenu = menuBar()->addMenu(u"Dorvik"_s);
    appMenu->setObjectName(u"appMenu"_s);
    appMenu->addAction(commands.checkForUpdates());
    appMenu->addSeparator();
    appMenu->addAction(commands.connectGoogleAccount());
    appMenu->addAction(commands.openSettings());
    appMenu->addSeparator();
    appMenu->addAction(commands.quit());

    QMenu *addMenu = menuBar()->addMenu(u"追加"_s);
    addMenu->setObjectName(u"addMenu"_s);
    addMenu->addAction(commands.addEvent());
    addMenu->addAction(commands.addTask());
    addMenu->addAction(commands.quickAdd());
    m_addMenu = addMenu;
}

void MainWindow::setEditMenu(QMenu *menu)
{
    // Between the application menu and "追加", where a desktop user looks for it.
    menuBar()->insertMenu(m_addMenu->menuAction(), menu);
}

void MainWindow::setContentWidget(QWidget *content)
{
    delete m_content;
    m_content = content;
    if (content)
        m_contentLayout->addWidget(content, 1);
}

void MainWindow::bringForward()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    Q_EMIT rootContentAppeared();
}
