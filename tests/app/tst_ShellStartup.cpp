/*
 * Starts the application on a good or a damaged store and checks what the user gets: the main
 * window, the failure notices, settings, the quick-add window and the keyboard and accessibility
 * behaviour. Most tests build a ShellFixture first and then a NimbrelMacApp on its environment, so
 * a damaged store has to be written between the two. The windows are then reached through the
 * application object and its commands, as the menus would do it. One test runs the real program
 * instead and uses a hand-over to learn when its start is complete.
 */
#include "ShellFixture.h"

#include "app/AppCommands.h"
#include "app/ContentUnavailableView.h"
#include "app/MainWindow.h"
#include "app/MenuBarExtra.h"
#include "app/SettingsWindow.h"
#include "app/StoreFailureNotice.h"
#include "model/ModelContext.h"
#include "platform/SessionMonitor.h"
#include "platform/SingleInstance.h"
#include "sync/account/GoogleSignInService.h"
#include "ui/base/DorvikTheme.h"
#include "ui/capture/DorvikMenuBarView.h"
#include "ui/settings/CalendarSettingsView.h"
#include "ui/window/ContentView.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Hashes the whole content, so that a rewrite shows even when the file keeps its length.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class tst_ShellStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void goodStoreShowsTheRootContentAndRestoresOnce();
    void unreadableStoreShowsTheFailureInBothWindows_data();
    void unreadableStoreShowsTheFailureInBothWindows();
    void realProgramPrintsScreenshotModeOnce();
    void failureViewFollowsThePalette();
    void startMakesOnlyTheMainWindow();
    void newWindowsOpenOverTheMainWindow();
    void escapeClosesTheSettings_data();
    void escapeClosesTheSettings();
    void settingsIsAWindowToAReader_data();
    void settingsIsAWindowToAReader();
};

void tst_ShellStartup::initTestCase()
{
    // The look belongs to the whole application, so it is installed once, before any test makes a
    // widget.
    DorvikTheme::installApplicationLook();
}

void tst_ShellStartup::goodStoreShowsTheRootContentAndRestoresOnce()
{
    ShellFixture fixture;
    NimbrelMacApp app(fixture.environment());
    QVERIFY(!app.startupError());
    QVERIFY(!app.modelContainer().isInMemory());
    // Constructing the application is enough to create the store file; no window has been shown
    // yet.
    QVERIFY(QFileInfo::exists(fixture.storePath()));

    MainWindow &window = app.mainWindow();
    QCOMPARE(window.windowTitle(), u"Dorvik"_s);
    QVERIFY(!window.showsStoreFailure());
    QVERIFY(app.contentView());
    QCOMPARE(window.contentWidget(), app.contentView());
    QVERIFY(!window.findChild<ContentUnavailableView *>());
    // Construction must leave the secret store alone; the previous sign-in is only looked up once
    // the window is shown.
    QCOMPARE(fixture.secretStore.reads, 0);

    app.showMainWindow();
    QTRY_COMPARE(app.googleSignIn().state(), GoogleSignInService::State::signedOut());
    QVERIFY(app.sessionMonitor().isWindowShown());
    // Hiding and showing again is the case in which a restore tied to each showing would read the
    // secrets a second time.
    window.hide();
    QVERIFY(!app.sessionMonitor().isWindowShown());
    app.showMainWindow();
    QCoreApplication::processEvents();
    // Still one read after two showings, with the events handled in between.
    QCOMPARE(fixture.secretStore.reads, 1);
    QCOMPARE(&app.mainWindow(), &window);

    // With the store open, "設定…" and the sidebar link open the settings view.
    QVERIFY(app.commands().openSettings()->isEnabled());
    QVERIFY(qobject_cast<CalendarSettingsView *>(app.settingsWindow().contentWidget()));
    // Emitted by hand in place of a click on the sidebar link, so only the connection to the
    // settings window is tested.
    Q_EMIT app.contentView()->settingsRequested();
    QVERIFY(app.settingsWindow().isVisible());
    QCOMPARE(app.settingsWindow().size(), CalendarSettingsView::contentSize);
    app.settingsWindow().hide();

    // The root content goes in through one seam and replaces what was there.
    const QPointer<QWidget> previous = window.contentWidget();
    auto *content = new QLabel(u"content"_s);
    window.setContentWidget(content);
    QCOMPARE(window.contentWidget(), content);
    // No events run in between, so the window must delete the old content at once and not with
    // deleteLater().
    QVERIFY(!previous);
    QVERIFY(window.isAncestorOf(content));
}

void tst_ShellStartup::unreadableStoreShowsTheFailureInBothWindows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text") << QByteArray("これはデータベースではありません\n");
    // The length is given because the text contains zero bytes: without it the array would end
    // after 15 characters. The 19 bytes are 18 written ones and the literal's own terminating
    // zero, far fewer than SQLite's 100-byte header.
    QTest::newRow("truncated SQLite header") << QByteArray("SQLite format 3\0\x10\0", 19);
    // Zeros instead of a zero-length file, because SQLite takes a file of no bytes for a new,
    // empty database.
    QTest::newRow("empty-looking page") << QByteArray(4096, '\0');
}

void tst_ShellStartup::unreadableStoreShowsTheFailureInBothWindows()
{
    QFETCH(QByteArray, bytes);
    ShellFixture fixture;
    fixture.writeGarbageStore(bytes);
    // Digest and time are taken before the application starts, to be compared once it is gone.
    const QByteArray digest = fileDigest(fixture.storePath());
    const QDateTime modified = QFileInfo(fixture.storePath()).lastModified();

    {
        // Lives in its own block so that the comparisons after it also cover whatever the shutdown
        // might write.
        NimbrelMacApp app(fixture.environment());
        QVERIFY(app.startupError());
        QVERIFY(app.modelContainer().isInMemory());
        const QString prefix = NimbrelMacApp::storeFailureSentence + u"\n\n"_s;
        QVERIFY2(app.startupError()->startsWith(prefix), qPrintable(*app.startupError()));
        // What follows the fixed sentence and one blank line is the cause. It must not be empty,
        // nor begin with another line break.
        const QString detail = app.startupError()->mid(prefix.size());
        QVERIFY(!detail.isEmpty() && !detail.startsWith(u'\n'));

        app.showMainWindow();
        MainWindow &window = app.mainWindow();
        QVERIFY(window.showsStoreFailure());
        // The window works on the store in memory, under the failure's notice.
        QVERIFY(app.contentView());
        QCOMPARE(window.contentWidget(), app.contentView());
        const auto *failure = window.findChild<StoreFailureNotice *>(u"storeFailure"_s);
        QVERIFY(failure);
        QCOMPARE(failure->title(), u"ローカルデータを読み込めません"_s);
        QCOMPARE(failure->description(), *app.startupError());
        // The notice has to end above the point where the content view begins, so that it covers
        // none of it.
        QVERIFY(failure->geometry().bottom() < app.contentView()->mapTo(&window, QPoint()).y());
        const auto *description = failure->findChild<QLabel *>(u"storeFailureDescription"_s);
        // heightForWidth() gives the height that the wrapped text needs at the current width; a
        // smaller label would cut off lines.
        QVERIFY(description->height() >= description->heightForWidth(description->width()));
        // Besides being tall enough, the label must lie wholly within the view, or the fixed-size
        // settings window would clip it.
        const auto showsEveryLine = [](const ContentUnavailableView &view) {
            const auto *label = view.findChild<QLabel *>(u"unavailableDescription"_s);
            return label->height() >= label->heightForWidth(label->width()) &&
                   view.rect().contains(QRect(label->mapTo(&view, QPoint()), label->size()));
        };

        QVERIFY(app.commands().openSettings()->isEnabled());
        app.commands().openSettings()->trigger();
        SettingsWindow &settings = app.settingsWindow();
        QVERIFY(settings.isVisible());
        // The same long description has to fit into this fixed size, which is why every line is
        // checked below.
        QCOMPARE(settings.size(), QSize(520, 260));
        const auto *settingsFailure =
            settings.findChild<ContentUnavailableView *>(u"settingsStoreFailure"_s);
        QVERIFY(settingsFailure);
        QCOMPARE(settingsFailure->title(), u"設定を開けません"_s);
        QCOMPARE(settingsFailure->description(), *app.startupError());
        QVERIFY(showsEveryLine(*settingsFailure));
        // For a person to look at: the build folder keeps the last row's.
        window.grab().save(u"shell-store-failure-main.png"_s);
        settings.grab().save(u"shell-store-failure-settings.png"_s);

        // The window restores the previous sign-in, as at any start.
        QCoreApplication::processEvents();
        // The damaged store does not keep the sign-in from being looked up, and it is still looked
        // up just once.
        QCOMPARE(fixture.secretStore.reads, 1);
    }
    // The user's damaged file must come through the whole run byte for byte, so that it can still
    // be rescued.
    QCOMPARE(fileDigest(fixture.storePath()), digest);
    QCOMPARE(QFileInfo(fixture.storePath()).lastModified(), modified);
    // Nothing may be left beside the store either, such as a log or a copy.
    QCOMPARE(QDir(fixture.folder.filePath(u"store"_s)).entryList(QDir::Files),
             QStringList{u"Dorvik.sqlite"_s});
}

void tst_ShellStartup::realProgramPrintsScreenshotModeOnce()
{
    QTemporaryDir home;
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home.path()));
    program.start(QStringLiteral(DORVIK_PROGRAM), {});
    QVERIFY(program.waitForStarted());

    // A hand-over that the program takes shows that its start-up is over.
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    const QString name = SingleInstance::nameForProfile(u"default"_s);
    // Polled, because the program may not listen yet: each try gives up after 200 ms and the whole
    // wait after 60 s. The call can run several times, which the empty message allows since it
    // only brings the window forward.
    QTRY_VERIFY_WITH_TIMEOUT(SingleInstance::handOver(name, {}, std::chrono::milliseconds(200)) ==
                                 SingleInstance::HandOver::delivered,
                             60'000);
    program.terminate();
    QVERIFY(program.waitForFinished());
    // Read after the program has ended, so a line printed twice or any other output during the run
    // would break the exact match.
    QCOMPARE(program.readAllStandardOutput(), QByteArray("ScreenshotMode: false\n"));
}

void tst_ShellStartup::failureViewFollowsThePalette()
{
    ContentUnavailableView view(u"externaldrive.badge.exclamationmark"_s, u"タイトル"_s, u"説明"_s);
    view.show();
    const auto *description = view.findChild<QLabel *>(u"unavailableDescription"_s);
    // Reads the colour through the label's current role at each call, so it shows what would be
    // painted now and not a value kept from before.
    const auto textColour = [description] {
        return description->palette().color(description->foregroundRole());
    };
    QCOMPARE(textColour(), view.palette().color(QPalette::PlaceholderText));

    // The palette is shared by the whole application, so it is kept here and put back at the end
    // for the tests that follow.
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    // Differs from the WindowText colour above, so a label that used the wrong role would fail the
    // comparison.
    dark.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    QCOMPARE(textColour(), QColor(0x99, 0x99, 0x99));
    view.resize(520, 260);
    view.grab().save(u"shell-unavailable-dark.png"_s);
    QApplication::setPalette(original);
}

// The start shows the main window and nothing else: the tray window and the
// settings window are made when first opened, and still work then.
void tst_ShellStartup::startMakesOnlyTheMainWindow()
{
    ShellFixture fixture;
    NimbrelMacApp app(fixture.environment());
    app.showMainWindow();
    QVERIFY(app.commands().openSettings()->isEnabled());
    // Counts the live widgets of one class, hidden ones included. The argument is a null pointer
    // that is never followed; it only carries the type into the generic lambda.
    const auto made = [](auto *type) {
        using Window = std::remove_pointer_t<decltype(type)>;
        int count = 0;
        for (QWidget *widget : QApplication::allWidgets())
            count += qobject_cast<Window *>(widget) != nullptr;
        return count;
    };
    // Both counts come before anything asks for these windows, since asking might itself make
    // them.
    QCOMPARE(made(static_cast<DorvikMenuBarView *>(nullptr)), 0);
    QCOMPARE(made(static_cast<SettingsWindow *>(nullptr)), 0);

    app.menuBarExtra().open();
    QVERIFY(app.menuBarExtra().view().isVisible());
    app.commands().openSettings()->trigger();
    QVERIFY(app.settingsWindow().isVisible());
    // Exactly one of each: opening a window and then reaching it through its accessor must not
    // make a second.
    QCOMPARE(made(static_cast<DorvikMenuBarView *>(nullptr)), 1);
    QCOMPARE(made(static_cast<SettingsWindow *>(nullptr)), 1);
}

// Settings and the quick-add window without a tray have no parent for the
// window manager to place them by: they open centred on the main window.
void tst_ShellStartup::newWindowsOpenOverTheMainWindow()
{
    ShellFixture fixture;
    NimbrelMacApp app(fixture.environment());
    // Without a tray icon the quick-add view opens as a window of its own, which is the case
    // placed below.
    QVERIFY(!app.menuBarExtra().trayIcon());
    MainWindow &window = app.mainWindow();
    // Small and near the corner, so that centring on this window differs from centring on the
    // screen.
    window.resize(window.minimumSizeHint());
    window.move(10, 10);
    app.showMainWindow();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QRect available = window.screen()->availableGeometry();

    app.commands().openSettings()->trigger();
    const QRect settings = app.settingsWindow().frameGeometry();
    const QPoint centre = window.frameGeometry().center();
    QVERIFY(available.contains(settings));
    // QRect::center() rounds to whole pixels, so one pixel is allowed over both axes together: an
    // offset of (1, 0) passes, while (1, 1) has length 2 and fails.
    QVERIFY((settings.center() - centre).manhattanLength() <= 1);

    app.settingsWindow().hide();
    // The main window is made active again so that the second placement starts from the same
    // situation as the first.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    app.commands().quickAdd()->trigger();
    const QRect quickAdd = app.menuBarExtra().view().frameGeometry();
    QVERIFY(app.menuBarExtra().view().isVisible());
    QVERIFY(available.contains(quickAdd));
    // Uses the centre measured earlier, so the main window must not have moved in the meantime.
    QVERIFY((quickAdd.center() - centre).manhattanLength() <= 1);
}

void tst_ShellStartup::escapeClosesTheSettings_data()
{
    QTest::addColumn<bool>("readableStore");
    QTest::newRow("settings") << true;
    QTest::newRow("store failure") << false;
}

// Wherever the focus is in the window, Escape closes it; an open list takes
// the key first and only closes itself.
void tst_ShellStartup::escapeClosesTheSettings()
{
    QFETCH(bool, readableStore);
    ShellFixture fixture;
    if (!readableStore)
        fixture.writeGarbageStore("これはデータベースではありません\n");
    NimbrelMacApp app(fixture.environment());
    app.showMainWindow();
    app.commands().openSettings()->trigger();
    SettingsWindow &settings = app.settingsWindow();
    QVERIFY(QTest::qWaitForWindowActive(&settings));
    auto *list = settings.findChild<QComboBox *>();
    // Only the real settings view has a combo box. Checking this keeps the popup part below from
    // being skipped unnoticed.
    QCOMPARE(list != nullptr, readableStore);
    // The cast gives both branches a common type, as neither a QComboBox nor a SettingsWindow
    // pointer converts to the other.
    QWidget *focus = list ? static_cast<QWidget *>(list) : &settings;
    focus->setFocus();

    if (list) {
        list->showPopup();
        QTRY_VERIFY(list->view()->isVisible());
        // Sent to the list's view, because the open popup is what receives the keys and not the
        // combo box beneath it.
        QTest::keyClick(list->view(), Qt::Key_Escape);
        QTRY_VERIFY(!list->view()->isVisible());
        QVERIFY(settings.isVisible());
    }
    QTest::keyClick(focus, Qt::Key_Escape);

    // Checked without waiting: the window has to be closed by the time the key press has been
    // handled.
    QVERIFY(!settings.isVisible());
    QVERIFY(app.mainWindow().isVisible());
}

void tst_ShellStartup::settingsIsAWindowToAReader_data()
{
    // QTest fills the table of the test function now being prepared, so calling the other data
    // function gives this one the same two rows.
    escapeClosesTheSettings_data();
}

// Not a plain filler: a window, named by its title, as the main window is.
void tst_ShellStartup::settingsIsAWindowToAReader()
{
    QFETCH(bool, readableStore);
    ShellFixture fixture;
    if (!readableStore)
        fixture.writeGarbageStore("これはデータベースではありません\n");
    NimbrelMacApp app(fixture.environment());
    app.showMainWindow();
    app.commands().openSettings()->trigger();
    // The interface belongs to Qt's accessibility cache, so the test must not delete it.
    QAccessibleInterface *settings = QAccessible::queryAccessibleInterface(&app.settingsWindow());
    QVERIFY(settings);
    QCOMPARE(settings->role(), QAccessible::Window);
    QCOMPARE(settings->text(QAccessible::Name), u"設定"_s);
}

QTEST_MAIN(tst_ShellStartup)
#include "tst_ShellStartup.moc"
