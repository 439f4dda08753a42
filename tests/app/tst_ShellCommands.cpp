/*
 * Checks how links, menus and keyboard shortcuts become requests for a new task or event, and when
 * an update can be looked for. The table tests hand one row's input to a plain function and
 * compare the answer. The window tests build a ShellFixture, then a NimbrelMacApp from its
 * environment, and drive it with triggered actions or simulated keys. Requests go out on one
 * shared channel, so a PostingRecorder must exist before the step under test: it sees just what is
 * sent during its lifetime. Shortcut settings belong to the fixture and are changed there, before
 * or after the app is built.
 */
#include "ShellFixture.h"

#include "app/AppCommands.h"
#include "app/DorvikURL.h"
#include "app/MainWindow.h"
#include "app/QuickCaptureNotifications.h"
#include "platform/SettingsKeys.h"
#include "platform/Updater.h"
#include "ui/base/DorvikShortcuts.h"
#include "ui/base/DorvikTheme.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/TopAnchoredCapturePresenter.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the shared channel received: "task", "event" or "activate", and the items.
struct Posting
{
    QString kind;
    QVariantMap items;
};

// The lambdas capture this and are connected without a receiver object, so Qt can't drop them when
// a recorder goes away. The destructor cuts them by handle; otherwise the next posting on the
// shared channel would write into a dead list.
class PostingRecorder
{
public:
    // A functor connected without a context object runs directly inside the emit. A posting is
    // therefore in the list, in the order sent, as soon as the call that caused it returns, and
    // the tests compare without waiting.
    PostingRecorder()
    {
        auto &shared = QuickCaptureNotifications::shared();
        m_connections = {
            QObject::connect(&shared, &QuickCaptureNotifications::quickTaskRequested,
                             [this](const QVariantMap &items) {
                                 postings.append({u"task"_s, items});
                             }),
            QObject::connect(&shared, &QuickCaptureNotifications::quickEventRequested,
                             [this](const QVariantMap &items) {
                                 postings.append({u"event"_s, items});
                             }),
            QObject::connect(&shared, &QuickCaptureNotifications::activationRequested,
                             [this] {
                                 // An activation carries no data, so its items stay an empty map.
                                 postings.append({u"activate"_s, {}});
                             }),
        };
    }
    ~PostingRecorder()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
    }

    QList<Posting> postings;

private:
    QList<QMetaObject::Connection> m_connections;
};

} // namespace

class tst_ShellCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once ahead of the tests, so the look is in place before the first window or
    // menu is built.
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void dorvikLinks_data();
    void dorvikLinks();
    void modifierNames_data();
    void modifierNames();
    void displayLabels_data();
    void displayLabels();
    void keySequences_data();
    void keySequences();
    void menusFollowTheShortcutSettings();
    void menuItemsPostWithoutItems();
    void shortcutPostsFromTheWindow();
    void shortcutsDoNothingUnderTheCapturePanel();
    void equalShortcutsAddAnEventOnce();
    void reservedShortcutLeavesUndoWorking();
    void updateItemNeedsAnHttpsFeed_data();
    void updateItemNeedsAnHttpsFeed();
    void updateFeeds_data();
    void updateFeeds();
};

// "handled" and "posted" are separate answers: true with an empty "posted" is a link that was
// taken but refused, false is a link of another kind.
void tst_ShellCommands::dorvikLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("posted");
    QTest::addColumn<QVariantMap>("items");

    const QVariantMap none;
    // QUrl lowers the case of scheme and host, so ADD-TASK is still add-task. The title's own
    // capitals must survive.
    QTest::newRow("capitals") << u"DORVIK://ADD-TASK?title=Milk"_s << true << u"task"_s
                              << QVariantMap{{u"title"_s, u"Milk"_s}};
    QTest::newRow("later value wins") << u"dorvik://add-task?title=A&title=B"_s << true << u"task"_s
                                      << QVariantMap{{u"title"_s, u"B"_s}};
    // A name with no "=" is kept with an empty value, not dropped.
    QTest::newRow("item without equals")
        << u"dorvik://add-task?flag"_s << true << u"task"_s << QVariantMap{{u"flag"_s, QString()}};
    QTest::newRow("no query") << u"dorvik://add-task"_s << true << u"task"_s << none;
    // A plus is not form encoding here: "a+b%20c" becomes "a+b c". Names keep their case too, so
    // "Due" does not turn into "due".
    QTest::newRow("plus kept, escapes decoded")
        << u"dorvik://add-task?title=a+b%20c&Due=2025-03-01"_s << true << u"task"_s
        << QVariantMap{{u"title"_s, u"a+b c"_s}, {u"Due"_s, u"2025-03-01"_s}};
    QTest::newRow("Japanese") << u"dorvik://add-task?title=%E7%89%9B%E4%B9%B3"_s << true
                              << u"task"_s << QVariantMap{{u"title"_s, u"牛乳"_s}};
    // EF BF BF is well-formed UTF-8 for U+FFFF. Only broken encoding is grounds for refusal, not
    // an unusual character.
    QTest::newRow("noncharacter kept") << u"dorvik://add-task?title=a%EF%BF%BFb"_s << true
                                       << u"task"_s << QVariantMap{{u"title"_s, u"a\uFFFFb"_s}};
    // Not UTF-8: refused, nothing posted.
    QTest::newRow("broken UTF-8 title")
        << u"dorvik://add-task?title=%FF%FE%C3"_s << true << QString() << none;
    // C3 opens a two-byte sequence and "t" can't continue it. A bad name refuses the link just as
    // a bad value does.
    QTest::newRow("broken UTF-8 name")
        << u"dorvik://add-event?ti%C3tle=x"_s << true << QString() << none;
    // The query must be split at "&" and "=" before it is decoded. Decoding first would cut
    // "a%26b%3Dc%23" into two items, "a" and "b=c#"; the right order leaves one value, "a&b=c#".
    // The name is decoded as well: "ti%74le" is "title".
    QTest::newRow("escaped delimiters and names")
        << u"dorvik://add-task?ti%74le=a%26b%3Dc%23"_s << true << u"task"_s
        << QVariantMap{{u"title"_s, u"a&b=c#"_s}};
    // The offset's plus arrives as %2B and must come out as "+09:00".
    QTest::newRow("event") << u"dorvik://add-event?title=会議&start=2025-03-01T09:00:00%2B09:00"_s
                           << true << u"event"_s
                           << QVariantMap{{u"title"_s, u"会議"_s},
                                          {u"start"_s, u"2025-03-01T09:00:00+09:00"_s}};
    // Just the host and the query decide. User, port 99, path and fragment change nothing.
    QTest::newRow("path, port and fragment ignored")
        << u"dorvik://user@add-event:99/x/y?title=x#top"_s << true << u"event"_s
        << QVariantMap{{u"title"_s, u"x"_s}};
    // An unknown host still brings the app forward, but its query is dropped.
    QTest::newRow("other host") << u"dorvik://open?title=x"_s << true << u"activate"_s << none;
    // Without "//" the text "add-task" is the URL's path and the host is empty, so this counts as
    // an unknown host and adds no task.
    QTest::newRow("no host") << u"dorvik:add-task?title=x"_s << true << u"activate"_s << none;
    QTest::newRow("web address") << u"https://example.com/add-task?title=x"_s << false << QString()
                                 << none;
    // A redirect meant for the sign-in listener has another scheme and must not be claimed here.
    QTest::newRow("sign-in redirect")
        << u"http://127.0.0.1:4711/?code=4/0A&state=s"_s << false << QString() << none;
    QTest::newRow("no scheme") << u"add-task?title=x"_s << false << QString() << none;
}

void tst_ShellCommands::dorvikLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, handled);
    QFETCH(QString, posted);
    QFETCH(QVariantMap, items);

    // Made before the call, because postings are delivered while handleDorvikURL runs.
    PostingRecorder recorder;
    QCOMPARE(handleDorvikURL(QUrl(link)), handled);
    // Covers both refused links and links of another kind: neither may post, not even an
    // activation.
    if (posted.isEmpty()) {
        QVERIFY(recorder.postings.isEmpty());
        return;
    }
    // Exactly one, so a link that adds something must not post an "activate" beside it.
    QCOMPARE(recorder.postings.size(), 1);
    QCOMPARE(recorder.postings.first().kind, posted);
    QCOMPARE(recorder.postings.first().items, items);
}

// Names are matched exactly, case included. One that isn't known, or is empty, falls back to Ctrl
// alone, so a damaged setting never yields a shortcut without a modifier.
void tst_ShellCommands::modifierNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // Held as the flags type, not the enum, because QTest checks each value fed to a row against
    // its column's type.
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("command") << u"command"_s << ctrl;
    QTest::newRow("commandShift") << u"commandShift"_s << (ctrl | Qt::ShiftModifier);
    QTest::newRow("commandOption") << u"commandOption"_s << (ctrl | Qt::AltModifier);
    QTest::newRow("commandControl") << u"commandControl"_s << (ctrl | Qt::MetaModifier);
    QTest::newRow("wrong case") << u"CommandShift"_s << ctrl;
    QTest::newRow("empty") << QString() << ctrl;
    QTest::newRow("unknown") << u"shift"_s << ctrl;
}

void tst_ShellCommands::modifierNames()
{
    QFETCH(QString, name);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QCOMPARE(shortcutModifiers(name), modifiers);
}

// The label is text for people and follows the settings more loosely than keySequences() does: an
// empty key shows the modifiers alone, where the real sequence falls back to N.
void tst_ShellCommands::displayLabels_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("n commandShift") << u"n"_s << u"commandShift"_s << u"Ctrl+Shift+N"_s;
    QTest::newRow("empty key") << QString() << u"command"_s << u"Ctrl"_s;
    QTest::newRow("empty key, shift") << QString() << u"commandShift"_s << u"Ctrl+Shift"_s;
    QTest::newRow("wrong case") << u"n"_s << u"CommandShift"_s << u"Ctrl+N"_s;
    QTest::newRow("empty name") << u"e"_s << QString() << u"Ctrl+E"_s;
    QTest::newRow("option") << u"q"_s << u"commandOption"_s << u"Ctrl+Alt+Q"_s;
    // Just the first character counts, in upper case: "ab" gives A. Meta is written ahead of Ctrl
    // in a label.
    QTest::newRow("control, first character") << u"ab"_s << u"commandControl"_s << u"Meta+Ctrl+A"_s;
    QTest::newRow("digit") << u"1"_s << u"command"_s << u"Ctrl+1"_s;
    // A character with no upper case is shown as it is.
    QTest::newRow("kana") << u"あ"_s << u"command"_s << u"Ctrl+あ"_s;
}

void tst_ShellCommands::displayLabels()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QCOMPARE(shortcutDisplayLabel(key, name), label);
}

// Here an empty key must still give a working shortcut, so it becomes N: an empty key with
// "command" is Ctrl+N. The name falls back as in modifierNames(), so "CommandShift" with "t" is
// Ctrl+T, without Shift.
void tst_ShellCommands::keySequences_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QKeySequence>("sequence");
    QTest::newRow("defaults of an event") << u"n"_s << u"command"_s << QKeySequence(u"Ctrl+N"_s);
    QTest::newRow("defaults of a task")
        << u"n"_s << u"commandShift"_s << QKeySequence(u"Ctrl+Shift+N"_s);
    QTest::newRow("capital key") << u"Q"_s << u"command"_s << QKeySequence(u"Ctrl+Q"_s);
    QTest::newRow("first character") << u"ab"_s << u"command"_s << QKeySequence(u"Ctrl+A"_s);
    QTest::newRow("empty key") << QString() << u"command"_s << QKeySequence(u"Ctrl+N"_s);
    QTest::newRow("digit, option") << u"1"_s << u"commandOption"_s << QKeySequence(u"Ctrl+Alt+1"_s);
    // QKeySequence compares key and modifiers, not text, so the order of Ctrl and Meta in this
    // string doesn't matter.
    QTest::newRow("control") << u"e"_s << u"commandControl"_s << QKeySequence(u"Ctrl+Meta+E"_s);
    QTest::newRow("wrong case") << u"t"_s << u"CommandShift"_s << QKeySequence(u"Ctrl+T"_s);
}

void tst_ShellCommands::keySequences()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QKeySequence, sequence);
    QCOMPARE(DorvikShortcuts::keySequence(key, name), sequence);
}

void tst_ShellCommands::menusFollowTheShortcutSettings()
{
    ShellFixture fixture;
    // Declared after the fixture, so the app is destroyed first, while the environment it was
    // built from still exists.
    NimbrelMacApp app(fixture.environment());
    const QList<QAction *> menus = app.mainWindow().menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus.at(0)->text(), u"Dorvik"_s);
    QCOMPARE(menus.at(1)->text(), u"編集"_s);
    QCOMPARE(menus.at(2)->text(), u"追加"_s);
    QStringList appItems;
    for (const QAction *action : menus.at(0)->menu()->actions())
        appItems.append(action->isSeparator() ? u"-"_s : action->text());
    QCOMPARE(appItems, (QStringList{u"アップデートを確認…"_s, u"-"_s, u"Googleアカウントを接続…"_s,
                                    u"設定…"_s, u"-"_s, u"終了"_s}));
    // These pointers are kept and asked again after the settings change. The app has to update the
    // same actions; a rebuilt menu would leave them stale.
    const QList<QAction *> addItems = menus.at(2)->menu()->actions();
    // Without a tray (offscreen has none) the tray window's item joins them.
    QCOMPARE(addItems.size(), 3);
    QCOMPARE(addItems.at(0)->text(), u"予定を追加"_s);
    QCOMPARE(addItems.at(1)->text(), u"タスクを追加"_s);
    QCOMPARE(addItems.at(2)->text(), u"クイック追加"_s);
    QVERIFY(addItems.at(2)->isVisible());
    // Nothing is stored yet, so these are the defaults: key n for both, told apart by Shift.
    QCOMPARE(addItems.at(0)->shortcut(), QKeySequence(u"Ctrl+N"_s));
    QCOMPARE(addItems.at(1)->shortcut(), QKeySequence(u"Ctrl+Shift+N"_s));
    // For a person to look at, in the build folder.
    menus.at(0)->menu()->grab().save(u"shell-menu-app.png"_s);
    menus.at(1)->menu()->grab().save(u"shell-menu-edit.png"_s);
    menus.at(2)->menu()->grab().save(u"shell-menu-add.png"_s);

    // Each change has to reach the actions within setValue, since no event loop runs before the
    // comparison. The event gets E with commandControl, Ctrl+Meta+E; the task changes its
    // modifiers alone and keeps its default key, Ctrl+Alt+N.
    fixture.settings.setValue(SettingsKeys::shortcutEventKey, u"E"_s);
    fixture.settings.setValue(SettingsKeys::shortcutEventModifiers, u"commandControl"_s);
    fixture.settings.setValue(SettingsKeys::shortcutTaskModifiers, u"commandOption"_s);
    QCOMPARE(addItems.at(0)->shortcut(), QKeySequence(u"Ctrl+Meta+E"_s));
    QCOMPARE(addItems.at(1)->shortcut(), QKeySequence(u"Ctrl+Alt+N"_s));

    // An empty stored key counts like a missing one. The event returns to N but keeps the
    // modifiers set above, giving Ctrl+Meta+N.
    fixture.settings.remove(SettingsKeys::shortcutEventKey);
    fixture.settings.setValue(SettingsKeys::shortcutEventKey, QString());
    QCOMPARE(addItems.at(0)->shortcut(), QKeySequence(u"Ctrl+Meta+N"_s));
}

void tst_ShellCommands::menuItemsPostWithoutItems()
{
    ShellFixture fixture;
    NimbrelMacApp app(fixture.environment());
    // Made after the app, so anything posted during construction would not be counted.
    PostingRecorder recorder;
    // trigger() runs the action without a key or a visible window, so this covers the posting
    // apart from the shortcut handling in the tests below.
    app.commands().addEvent()->trigger();
    app.commands().addTask()->trigger();
    QCOMPARE(recorder.postings.size(), 2);
    QCOMPARE(recorder.postings.at(0).kind, u"event"_s);
    QCOMPARE(recorder.postings.at(1).kind, u"task"_s);
    // The empty map tells a menu request from a link, which may bring a title or dates.
    QVERIFY(recorder.postings.at(0).items.isEmpty());
    QVERIFY(recorder.postings.at(1).items.isEmpty());
}

void tst_ShellCommands::shortcutPostsFromTheWindow()
{
    ShellFixture fixture;
    NimbrelMacApp app(fixture.environment());
    MainWindow &window = app.mainWindow();
    app.showMainWindow();
    window.activateWindow();
    // Shortcuts of a window fire just while it is active. Without this wait the keys could arrive
    // too early and the test would fail at random.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    PostingRecorder recorder;
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // Signed out, the window says why nothing opens; once that is read, the
    // next shortcut reaches the window again.
    auto *refusal = window.findChild<QMessageBox *>(u"quickCaptureRefusal"_s);
    // Also guards the pointer: if no refusal was shown, the test stops here, not in accept().
    QVERIFY(refusal && refusal->isVisible());
    refusal->accept();
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(recorder.postings.size(), 2);
    QCOMPARE(recorder.postings.at(0).kind, u"task"_s);
    QCOMPARE(recorder.postings.at(1).kind, u"event"_s);
}

// The menu's shortcuts are the window's: under a capture panel they stay
// quiet, whatever field of the panel has the keyboard.
void tst_ShellCommands::shortcutsDoNothingUnderTheCapturePanel()
{
    ShellFixture fixture;
    NimbrelMacApp app(fixture.environment());
    MainWindow &window = app.mainWindow();
    app.showMainWindow();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *field = new QLineEdit;
    app.contentView()->capturePresenter().present(new CapturePanel(field));
    field->setFocus();
    // An empty recorder would prove little if the field had never received the keyboard, so the
    // focus is checked first.
    QCOMPARE(QApplication::focusWidget(), field);

    PostingRecorder recorder;
    // Sent to the field, not the window, with the same two sequences that do post in
    // shortcutPostsFromTheWindow().
    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(recorder.postings.isEmpty());
}

// Qt fires neither of two actions that share a sequence.
void tst_ShellCommands::equalShortcutsAddAnEventOnce()
{
    ShellFixture fixture;
    // Stored before the app exists, so the clash is there from the start: the task's default key n
    // with "command" is Ctrl+N, the event's own default.
    fixture.settings.setValue(SettingsKeys::shortcutTaskModifiers, u"command"_s);
    NimbrelMacApp app(fixture.environment());
    MainWindow &window = app.mainWindow();
    app.showMainWindow();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    PostingRecorder recorder;
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(recorder.postings.size(), 1);
    QCOMPARE(recorder.postings.at(0).kind, u"event"_s);
    // The clash is settled by taking the sequence from the task; the event keeps it and so fires.
    QVERIFY(app.commands().addTask()->shortcut().isEmpty());

    fixture.settings.setValue(SettingsKeys::shortcutTaskKey, u"t"_s);
    // Ctrl+T belongs to "today".
    QVERIFY(app.commands().addTask()->shortcut().isEmpty());
    // A shortcut given up is not lost for good. Each change is judged anew, and Ctrl+K is free.
    fixture.settings.setValue(SettingsKeys::shortcutTaskKey, u"k"_s);
    QCOMPARE(app.commands().addTask()->shortcut(), QKeySequence(u"Ctrl+K"_s));
}

void tst_ShellCommands::reservedShortcutLeavesUndoWorking()
{
    ShellFixture fixture;
    // With the default "command" modifier this asks for Ctrl+Z, which belongs to undo.
    fixture.settings.setValue(SettingsKeys::shortcutEventKey, u"z"_s);
    NimbrelMacApp app(fixture.environment());
    MainWindow &window = app.mainWindow();
    app.showMainWindow();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *undo = window.findChild<QAction *>(u"undoAction"_s);
    QVERIFY(undo);
    QSignalSpy undone(undo, &QAction::triggered);
    // A disabled action ignores its shortcut, and this fresh window gives undo nothing to act on,
    // so it is enabled by hand.
    undo->setEnabled(true);
    PostingRecorder recorder;
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(recorder.postings.isEmpty());
    QVERIFY(app.commands().addEvent()->shortcut().isEmpty());
    // One trigger shows that undo alone owned the key. Had the event kept Ctrl+Z as well, Qt would
    // have fired neither.
    QCOMPARE(undone.size(), 1);
}

void tst_ShellCommands::updateItemNeedsAnHttpsFeed_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("none, as built") << QString() << false;
    QTest::newRow("http") << u"http://example.com/feed.json"_s << false;
    QTest::newRow("https") << u"https://example.com/feed.json"_s << true;
}

void tst_ShellCommands::updateItemNeedsAnHttpsFeed()
{
    QFETCH(QString, feed);
    QFETCH(bool, enabled);
    ShellFixture fixture;
    NimbrelMacApp::Environment environment = fixture.environment();
    // Set before construction, as the app takes its feed from the environment it is given.
    environment.updateFeed = QUrl(feed);
    NimbrelMacApp app(environment);
    // The updater starts even without a usable feed, so a disabled item is down to the address and
    // not to an updater that never ran.
    QVERIFY(app.updater().isStarted());
    QCOMPARE(app.commands().checkForUpdates()->isEnabled(), enabled);
}

// Every body is measured against version 0.1.0. "read" false means the whole feed is rejected, and
// the two later columns are then not looked at.
void tst_ShellCommands::updateFeeds_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("page");
    QTest::newRow("newer") << QByteArray(R"({"version":"0.2.0","releasePage":"https://e.x/r"})")
                           << true << true << u"https://e.x/r"_s;
    // An equal version is not newer, and a missing releasePage leaves an empty page without
    // spoiling the feed.
    QTest::newRow("same") << QByteArray(R"({"version":"0.1.0"})") << true << false << QString();
    QTest::newRow("older") << QByteArray(R"({"version":"0.0.9"})") << true << false << QString();
    // A page that isn't https is dropped, but the news of version 1.0 still counts.
    QTest::newRow("page not https")
        << QByteArray(R"({"version":"1.0","releasePage":"http://e.x/r"})") << true << true
        << QString();
    // The version must be numbers to its end: "1.0-beta" is not cut down to 1.0.
    QTest::newRow("version with a tail")
        << QByteArray(R"({"version":"1.0-beta"})") << false << false << QString();
    // The version must be a JSON string; the bare number 1 is not converted.
    QTest::newRow("number version")
        << QByteArray(R"({"version":1})") << false << false << QString();
    QTest::newRow("not JSON") << QByteArray("<html>") << false << false << QString();
}

void tst_ShellCommands::updateFeeds()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, read);
    QFETCH(bool, newer);
    QFETCH(QString, page);
    const std::optional<Updater::Result> result = Updater::parseFeed(body, QVersionNumber(0, 1, 0));
    QCOMPARE(result.has_value(), read);
    // A rejected feed has no result to look into, so the test ends before the pointer accesses
    // below.
    if (!result)
        return;
    QCOMPARE(result->isNewer, newer);
    QCOMPARE(result->releasePage, QUrl(page));
}

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included here as well.
QTEST_MAIN(tst_ShellCommands)
#include "tst_ShellCommands.moc"
