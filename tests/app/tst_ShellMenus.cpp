// The menu bar a desktop user expects: "編集" with the window's undo and
// redo and the text field's cut, copy and paste, and "終了" in the
// application menu, which leaves unsent edits queued.

#include "ShellFixture.h"

#include "app/AppCommands.h"
#include "app/MainWindow.h"
#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/base/DorvikTheme.h"
#include "ui/window/EditMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// Runs a complete application object against a throwaway fixture and checks its menu bar, its edit
// menu and what quitting leaves on disk. Cases reach the window through shownWindow(), which shows
// and activates it, because focus and shortcuts need an active window. The edit cases open the
// menu over a real text field and then trigger one action. The quit case runs the event loop
// itself, destroys the application and reads the store file again with a separate context.
class tst_ShellMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup();

    void menuBarHoldsTheEditMenu();
    void textActionsActOnTheFocusedField_data();
    void textActionsActOnTheFocusedField();
    void quitLeavesUnsentEditsInTheStore();

private:
    MainWindow &shownWindow();

    // Declared before m_app, so that the application, built from the fixture's environment, is
    // also destroyed first when the members go without cleanup().
    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<NimbrelMacApp> m_app;
};

void tst_ShellMenus::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    m_app = std::make_unique<NimbrelMacApp>(m_fixture->environment());
}

void tst_ShellMenus::cleanup()
{
    m_app.reset();
    m_fixture.reset();
}

MainWindow &tst_ShellMenus::shownWindow()
{
    MainWindow &window = m_app->mainWindow();
    m_app->showMainWindow();
    window.activateWindow();
    // QVERIFY leaves its function with a bare return, which a function returning a reference
    // cannot have, so it sits in a lambda. A window that stays inactive marks the case failed, but
    // shownWindow() still returns it and the caller goes on.
    [&] { QVERIFY(QTest::qWaitForWindowActive(&window)); }();
    return window;
}

void tst_ShellMenus::menuBarHoldsTheEditMenu()
{
    MainWindow &window = shownWindow();
    auto *edit = window.menuBar()->actions().at(1)->menu();
    QCOMPARE(edit, &m_app->contentView()->editMenu());
    QStringList items;
    // Separators become "-", so one comparison covers the wording, the order and the grouping of
    // the items.
    for (QAction *action : edit->actions())
        items.append(action->isSeparator() ? u"-"_s : action->text());
    QCOMPARE(items, (QStringList{u"取り消す"_s, u"やり直す"_s, u"-"_s, u"切り取り"_s, u"コピー"_s,
                                 u"貼り付け"_s}));

    QAction *quit = window.menuBar()->actions().at(0)->menu()->actions().last();
    QCOMPARE(quit, m_app->commands().quit());
    QCOMPARE(quit->text(), u"終了"_s);
    QCOMPARE(quit->shortcut(), QKeySequence(u"Ctrl+Q"_s));
}

// Each row starts from 買い物リスト with 買い物 selected and 牛乳 on the clipboard. Cutting leaves リスト and
// puts 買い物 on the clipboard; pasting gives 牛乳リスト. Where the item is disabled, both keep their
// starting values.
void tst_ShellMenus::textActionsActOnTheFocusedField_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("field"); // "plain", "password" or "read-only"
    QTest::addColumn<bool>("enabled");  // as the opened menu shows it
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<QString>("clipboardAfter");
    QTest::newRow("cut the selection")
        << u"cutAction"_s << u"plain"_s << true << u"リスト"_s << u"買い物"_s;
    QTest::newRow("copy the selection")
        << u"copyAction"_s << u"plain"_s << true << u"買い物リスト"_s << u"買い物"_s;
    QTest::newRow("paste over the selection")
        << u"pasteAction"_s << u"plain"_s << true << u"牛乳リスト"_s << u"牛乳"_s;
    QTest::newRow("no copy out of a password")
        << u"copyAction"_s << u"password"_s << false << u"買い物リスト"_s << u"牛乳"_s;
    QTest::newRow("no cut out of a password")
        << u"cutAction"_s << u"password"_s << false << u"買い物リスト"_s << u"牛乳"_s;
    QTest::newRow("no paste into a read-only field")
        << u"pasteAction"_s << u"read-only"_s << false << u"買い物リスト"_s << u"牛乳"_s;
    QTest::newRow("copy from a read-only field")
        << u"copyAction"_s << u"read-only"_s << true << u"買い物リスト"_s << u"買い物"_s;
}

// The item acts on the focused field only when the menu offers it.
void tst_ShellMenus::textActionsActOnTheFocusedField()
{
    QFETCH(QString, item);
    QFETCH(QString, field);
    QFETCH(bool, enabled);
    QFETCH(QString, fieldAfter);
    QFETCH(QString, clipboardAfter);
    MainWindow &window = shownWindow();
    auto *edit = new QLineEdit(u"買い物リスト"_s, m_app->contentView());
    edit->setEchoMode(field == u"password" ? QLineEdit::Password : QLineEdit::Normal);
    edit->setReadOnly(field == u"read-only");
    edit->show();
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    edit->setSelection(0, 3);
    // Differs from the selected text, so that a copy that did nothing cannot look like one that
    // worked.
    QGuiApplication::clipboard()->setText(u"牛乳"_s);

    EditMenu &menu = m_app->contentView()->editMenu();
    menu.popup(window.mapToGlobal(QPoint(20, 20)));
    // The enabled state is read only once the menu is up, since that is the state the user would
    // see.
    QTRY_VERIFY(menu.isVisible());
    auto *action = menu.findChild<QAction *>(item);
    QVERIFY(action);
    QCOMPARE(action->isEnabled(), enabled);
    menu.hide();
    // Triggered in the disabled rows too: there the field and the clipboard must come out
    // unchanged.
    action->trigger();

    QCOMPARE(edit->text(), fieldAfter);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
}

// Quitting is a close of every window: what is queued stays in the store
// for the next start to send.
void tst_ShellMenus::quitLeavesUnsentEditsInTheStore()
{
    MainWindow &window = shownWindow();
    const auto task =
        m_app->taskMutations().createTask(u"牛乳を買う"_s, u"list-1"_s, std::nullopt, std::nullopt,
                                          m_app->googleSignIn(), m_app->modelContainer());
    QVERIFY(task->isInContext());
    QCOMPARE(m_app->modelContainer().count<PendingTaskMutation>(), 1);

    // Queued so that the key arrives once exec() is running; a quit before that would have no loop
    // to end.
    QTimer::singleShot(0, &window,
                       [&window] { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); });
    // Ends the loop should the key not quit, so that the case fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(std::chrono::seconds(30));
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!window.isVisible());

    // The application goes before the file is opened, so that the rows come from disk and not from
    // its live context. The fixture stays, as it still supplies the path.
    m_app.reset();
    const std::unique_ptr<ModelContext> store = ModelContext::openFile(m_fixture->storePath());
    const auto rows = store->fetch<PendingTaskMutation>();
    QCOMPARE(rows.size(), 1);
    const auto tasks = store->fetch<TaskRecord>();
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first()->title(), u"牛乳を買う"_s);
    // The queued change must still name the stored task, or the next start could not tell what to
    // send.
    QCOMPARE(rows.first()->taskID(), std::optional(tasks.first()->remoteID()));
}

QTEST_MAIN(tst_ShellMenus)
#include "tst_ShellMenus.moc"
