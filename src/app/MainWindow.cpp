#include "app/MainWindow.h"

#include "app/AppCommands.h"
#include "app/StoreFailureNotice.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

const QString MainWindow::storeFailureTitle = u"ローカルデータを読み込めません"_s;
const QString MainWindow::readOnlyStoreTitle = u"ローカルデータに書き込めません"_s;
const QString MainWindow::quitQuestionTitle = u"未送信の変更があります"_s;
const QString MainWindow::quitQuestionText =
    u"Googleに送信していない変更は一時的なメモリ上にしかないため、終了すると失われます。"
    u"終了しますか？"_s;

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

void MainWindow::setQuitGuard(std::function<bool()> losesChanges)
{
    m_losesChanges = std::move(losesChanges);
}

// A quit closes every window first and stops when one stays open, so the
// question holds a quit as it holds a close.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_quitConfirmed && m_losesChanges && m_losesChanges()) {
        event->ignore();
        askBeforeQuitting();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::askBeforeQuitting()
{
    bringForward();
    if (m_quitQuestion)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, quitQuestionTitle, quitQuestionText,
                                QMessageBox::NoButton, this);
    box->setObjectName(u"quitQuestion"_s);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *quit = box->addButton(u"終了"_s, QMessageBox::DestructiveRole);
    quit->setObjectName(u"quitConfirm"_s);
    QPushButton *cancel = box->addButton(u"キャンセル"_s, QMessageBox::RejectRole);
    cancel->setObjectName(u"quitCancel"_s);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, quit] {
        if (box->clickedButton() != quit)
            return;
        m_quitConfirmed = true;
        close();
        QCoreApplication::quit();
    });
    m_quitQuestion = box;
    box->open();
}
