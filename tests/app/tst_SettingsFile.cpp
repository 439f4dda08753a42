// The settings file as a user may leave it: damaged, binary, read-only or
// holding values no version wrote. The real start-up opens both windows on
// it, keeps a copy of what it could not read and says what went wrong.

#include "ShellFixture.h"

#include "app/MainWindow.h"
#include "app/SettingsWindow.h"
#include "platform/SettingsKeys.h"
#include "ui/base/DorvikTheme.h"
#include "ui/settings/CalendarSettingsView.h"
#include "ui/settings/SegmentedPicker.h"
#include "ui/window/ContentView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// An unreadable file yields a marker instead of empty bytes, so that a missing copy cannot pass
// for an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY expands to a plain return on failure, so a helper using it must return void. The file is
// closed, and its bytes flushed, when `file` leaves scope, before the application opens it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One start of the application on a settings file written before it opens.
struct Start
{
    // Members are destroyed in reverse order, so the folder is declared first and outlives the
    // settings and the application that use files in it.
    QTemporaryDir folder;
    ManualClock clock{QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC)};
    MemorySecretStore secretStore;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<NimbrelMacApp> app;

    QString iniPath() const { return folder.filePath(u"settings.ini"_s); }

    // The file at `path` must be in its final state by now, since the settings object is created
    // here. `path` may lie outside the folder, as the read-only test needs; the store stays in the
    // folder either way.
    void run(const QString &path)
    {
        settings = std::make_unique<Settings>(path);
        NimbrelMacApp::Environment environment{*settings, clock, secretStore,
                                               folder.filePath(u"store/Dorvik.sqlite"_s)};
        environment.clientConfiguration = {QJsonValue(ShellFixture::clientID),
                                           ShellFixture::clientSecret};
        environment.browserOpener = [](const QUrl &, const auto &) { return false; };
        app = std::make_unique<NimbrelMacApp>(environment);
        app->showMainWindow();
        app->openSettings();
    }
    // The application is built on the settings, the clock and the secret store, so it goes before
    // them.
    ~Start() { app.reset(); }

    // Null when the settings window's content is some other widget; checkBothWindowsOpen()
    // verifies this before the tests use the view.
    CalendarSettingsView *view() const
    {
        return qobject_cast<CalendarSettingsView *>(app->settingsWindow().contentWidget());
    }
    bool shows(const QString &name) const
    {
        const auto *widget = view()->findChild<QWidget *>(name);
        // Visibility is asked relative to the view, so the state of the windows around it does not
        // matter. A name that matches no widget counts as not shown.
        return widget && widget->isVisibleTo(view());
    }
};

// Both windows are up, the settings window with its content at its size.
void checkBothWindowsOpen(const Start &start)
{
    // A startup error is ruled out first, before the windows are looked at.
    QVERIFY(!start.app->startupError());
    QVERIFY(start.app->mainWindow().isVisible());
    QVERIFY(start.app->contentView());
    QVERIFY(start.app->settingsWindow().isVisible());
    QVERIFY(start.view());
    QCOMPARE(start.view()->size(), CalendarSettingsView::contentSize);
}

// The notices about a damaged settings file over the main window, checked
// for their text.
int damagedSettingsNotices(const Start &start)
{
    const auto boxes =
        start.app->mainWindow().findChildren<QMessageBox *>(u"damagedSettingsNotice"_s);
    for (const QMessageBox *box : boxes) {
        // One notice with the wrong text or out of sight turns the result into -1, which equals
        // neither of the counts the tests expect, 0 and 1.
        if (box->text() != CalendarSettingsView::damagedFileText || !box->isVisible())
            return -1;
    }
    return int(boxes.size());
}

// The values the pickers hold when the file supplies nothing usable: system appearance, standard
// theme, first weekday 1, panel mode 0 and Ctrl+N for a new event.
void checkDefaultsShown(const CalendarSettingsView &view)
{
    QCOMPARE(view.findChild<QComboBox *>(u"appearancePicker"_s)->currentData().toString(),
             u"system"_s);
    QCOMPARE(view.findChild<SegmentedPicker *>(u"themeModePicker"_s)->value().toString(),
             u"standard"_s);
    QCOMPARE(view.findChild<SegmentedPicker *>(u"firstWeekdayPicker"_s)->value(), QVariant(1));
    QCOMPARE(view.findChild<SegmentedPicker *>(u"rightPanelModePicker"_s)->value(), QVariant(0));
    QCOMPARE(view.findChild<QLabel *>(u"eventShortcutLabel"_s)->text(), u"Ctrl+N"_s);
}

} // namespace

// Qt Test finds the tests through the private slots, runs initTestCase() before them, and takes
// the rows of a test from the slot of the same name ending in _data.
class tst_SettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void damagedFileIsKeptAndShown_data();
    void damagedFileIsKeptAndShown();
    void binaryFileOpensWithDefaults();
    void soundFileShowsNoMessage();
    void readOnlyFileShowsTheWriteMessage();
    void valuesOutOfRangeOpenBothWindows_data();
    void valuesOutOfRangeOpenBothWindows();
};

void tst_SettingsFile::initTestCase()
{
    // Installed once, before any test creates a window.
    DorvikTheme::installApplicationLook();
}

void tst_SettingsFile::damagedFileIsKeptAndShown_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Sound entries stand before and after the bad lines, so the damage lies in the middle of an
    // otherwise readable file.
    QTest::newRow("garbage lines") << QByteArray("[General]\nNimbrel.appearance=dark\n"
                                                 "%%%% no equals sign here\n"
                                                 "another = = line \\\n"
                                                 "Nimbrel.firstWeekday=2\n");
    // The closing bracket is missing, so the entries below have no valid section header.
    QTest::newRow("broken section header")
        << QByteArray("[General\nNimbrel.appearance=dark\nNimbrel.firstWeekday=2\n");
    // Ends inside a value, with its brace and quote still open and no final newline, as an
    // interrupted write would leave it.
    QTest::newRow("cut in half") << QByteArray(
        "[General]\nNimbrel.appearance=dark\nNimbrel.calendarColorOverrides={\"a");
}

void tst_SettingsFile::damagedFileIsKeptAndShown()
{
    QFETCH(QByteArray, bytes);
    Start start;
    writeFile(start.iniPath(), bytes);
    start.run(start.iniPath());
    checkBothWindowsOpen(start);
    // The damage is reported on its own: the message about settings that could not be saved must
    // stay away, as nothing has failed to be written.
    QVERIFY(start.shows(u"damagedFileMessage"_s));
    QCOMPARE(start.view()->findChild<QLabel *>(u"damagedFileMessage"_s)->text(),
             CalendarSettingsView::damagedFileText);
    QVERIFY(!start.shows(u"unsavedSettingsMessage"_s));
    // Compared byte for byte, so a copy that was parsed and written out again would fail.
    QCOMPARE(fileBytes(start.iniPath() + u".damaged"_s), bytes);
    // The main window says it too, once, without the settings window.
    QTRY_COMPARE(damagedSettingsNotices(start), 1);
    // Showing both windows a second time must not add another notice.
    start.app->showMainWindow();
    start.app->openSettings();
    // Runs the pending events, so that a second notice queued by those calls would be there to be
    // counted.
    QTest::qWait(0);
    QCOMPARE(damagedSettingsNotices(start), 1);

    // A later write rewrites the file; the copy still holds what the user had.
    start.view()->findChild<SegmentedPicker *>(u"firstWeekdayPicker"_s)->button(1)->click();
    QCOMPARE(fileBytes(start.iniPath() + u".damaged"_s), bytes);
    QVERIFY(!start.shows(u"unsavedSettingsMessage"_s));
}

void tst_SettingsFile::binaryFileOpensWithDefaults()
{
    Start start;
    QByteArray bytes;
    // The factor 7919 is odd, so each run of 256 indexes yields every byte value once, and 4096
    // bytes make 16 such runs. The sequence begins 13, 252, 235 and is the same on every run, so a
    // failure can be repeated.
    for (int index = 0; index < 4096; ++index)
        bytes.append(char((index * 7919 + 13) % 256));
    writeFile(start.iniPath(), bytes);
    start.run(start.iniPath());
    checkBothWindowsOpen(start);
    checkDefaultsShown(*start.view());
    // The test accepts either verdict of the settings reader on these bytes. Only when it calls
    // the file damaged must the message and the exact copy exist; the defaults are required in
    // both cases.
    if (start.settings->wasDamagedAtOpen()) {
        QVERIFY(start.shows(u"damagedFileMessage"_s));
        QCOMPARE(fileBytes(start.iniPath() + u".damaged"_s), bytes);
    }
}

void tst_SettingsFile::soundFileShowsNoMessage()
{
    Start start;
    writeFile(start.iniPath(), "[General]\nNimbrel.appearance=dark\n");
    start.run(start.iniPath());
    checkBothWindowsOpen(start);
    QVERIFY(!start.shows(u"damagedFileMessage"_s));
    QVERIFY(!start.shows(u"unsavedSettingsMessage"_s));
    QVERIFY(!QFileInfo::exists(start.iniPath() + u".damaged"_s));
    // The value from the file shows in the picker, which proves that the file was read and that
    // the missing messages do not come from falling back to defaults.
    QCOMPARE(start.view()->findChild<QComboBox *>(u"appearancePicker"_s)->currentData(),
             QVariant(u"dark"_s));
    // Gives a queued notice the chance to appear; without it a count of 0 could merely be too
    // early.
    QTest::qWait(0);
    QCOMPARE(damagedSettingsNotices(start), 0);
}

void tst_SettingsFile::readOnlyFileShowsTheWriteMessage()
{
    Start start;
    writeFile(start.iniPath(), "[General]\nNimbrel.firstWeekday=1\n");
    // The content is written before the permission is taken away, since the owner could not open
    // the file for writing afterwards.
    QVERIFY(QFile::setPermissions(start.iniPath(), QFile::ReadOwner));
    // Permissions do not stop root, and nothing can be created under /proc.
    const bool permissionsHold = !QFileInfo(start.iniPath()).isWritable();
    // Where the permission has no effect, the run uses a path that cannot be created, so that the
    // write fails in both cases.
    start.run(permissionsHold ? start.iniPath() : u"/proc/self/dorvik-settings.ini"_s);
    checkBothWindowsOpen(start);
    // Opening alone must not raise the message; it belongs to the first change that cannot be
    // written.
    QVERIFY(!start.shows(u"unsavedSettingsMessage"_s));
    // The second segment stands for weekday 2, while the file holds 1, so the click is a real
    // change.
    start.view()->findChild<SegmentedPicker *>(u"firstWeekdayPicker"_s)->button(1)->click();
    QVERIFY(start.shows(u"unsavedSettingsMessage"_s));
    QCOMPARE(start.view()->findChild<QLabel *>(u"unsavedSettingsMessage"_s)->text(),
             CalendarSettingsView::unsavedText);
    // The change holds for this run.
    QCOMPARE(start.settings->integer(SettingsKeys::firstWeekday), 2);
    // The file must still hold weekday 1 although the running application uses 2. In the other
    // case the application was never given this file.
    if (permissionsHold)
        QCOMPARE(fileBytes(start.iniPath()), QByteArray("[General]\nNimbrel.firstWeekday=1\n"));
}

// One line per key, as an edited or older file might hold it.
void tst_SettingsFile::valuesOutOfRangeOpenBothWindows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    // Some numbers are chosen for what 32 bits would make of them: 4294967298 is 2^32 + 2 and
    // -4294967294 is -2^32 + 2, and both truncate to the valid weekday 2. Likewise 4294967297
    // truncates to 1, and 1099511627776, which is 2^40, to 0. A reader that narrows before
    // checking the range would accept the wrong value. The other rows hold unknown names, wrong
    // types, broken JSON or lists of unexpected length.
    const QList<std::pair<QString, QByteArray>> rows{
        {SettingsKeys::firstWeekday, "0"},
        {SettingsKeys::firstWeekday, "99"},
        {SettingsKeys::firstWeekday, "1099511627776"},
        {SettingsKeys::firstWeekday, "4294967298"},
        {SettingsKeys::firstWeekday, "-4294967294"},
        {SettingsKeys::rightPanelMode, "7"},
        {SettingsKeys::rightPanelMode, "4294967297"},
        {SettingsKeys::shortcutEventKey, "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@"},
        {SettingsKeys::shortcutEventModifiers, "hyper"},
        {SettingsKeys::shortcutTaskKey, "\\x1\\x2"},
        {SettingsKeys::shortcutTaskModifiers, "99"},
        {SettingsKeys::appearance, "sepia"},
        {SettingsKeys::themeAccentMode, "purple"},
        {SettingsKeys::usesStandardThemeAccent, "maybe"},
        {SettingsKeys::themeAccentHex, "#GGGGGG"},
        {SettingsKeys::themeGradientStartHex, "99999999999"},
        {SettingsKeys::themeGradientEndHex, "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)"},
        {SettingsKeys::calendarEventDisplayStyle, "neon"},
        {SettingsKeys::calendarColorOverrides, "[1, 2, 3]"},
        {SettingsKeys::eventColorPalette, "{\"1\":"},
        {SettingsKeys::defaultEventTimeZoneID, "Mars/Olympus_Mons"},
        {SettingsKeys::showTasksInCalendar, "2"},
        {SettingsKeys::showOverdueTasks, "-1"},
        {SettingsKeys::rightPanelTaskSort, "sideways"},
        {SettingsKeys::taskBoardViewMode, "kanban"},
        {SettingsKeys::taskBoardDensity, "99"},
        {SettingsKeys::taskBoardCategories, "[\"a\",\"b\",\"c\",\"d\",\"e\"]"},
        {SettingsKeys::taskBoardCategoryColors, "[\"#1\",\"#2\",\"#3\",\"#4\"]"},
        {SettingsKeys::taskBoardCategorySorts, "{\"9\":\"x\"}"},
        {SettingsKeys::taskBoardAssignments, "{\"task\":99}"},
        {SettingsKeys::tasksUpdatedSinceByList, "not a map"},
        {SettingsKeys::taskMetadataVersion, "1099511627776"},
        {SettingsKeys::cachedGoogleAccountEmail, "42"},
        {SettingsKeys::deletedGoogleTaskKeys, "7"},
        {SettingsKeys::taskListsToPullInFull, "@Invalid()"},
    };
    // The row is named after its key and value, so a failure tells which line of the file caused
    // it.
    for (const auto &[key, value] : rows)
        QTest::addRow("%s=%s", qPrintable(key), value.constData()) << key << value;
}

void tst_SettingsFile::valuesOutOfRangeOpenBothWindows()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    Start start;
    // Each row writes a file with this one entry, so no other setting can hide or cause a failure.
    writeFile(start.iniPath(), "[General]\n" + key.toUtf8() + "=" + value + "\n");
    start.run(start.iniPath());
    checkBothWindowsOpen(start);
    // Each tab is made current and drawn in turn, since grab() lays out and paints the page; a bad
    // value that only matters while painting would otherwise go unnoticed.
    for (int tab = 0; tab < 3; ++tab) {
        start.view()->tabs()->setCurrentIndex(tab);
        QVERIFY(!start.view()->grab().isNull());
    }
    QVERIFY(!start.app->mainWindow().grab().isNull());
    // A weekday outside the offered segments leaves the picker with nothing selected, which reads
    // as an invalid QVariant. This is also where truncation would show: 4294967298 cut to 2 would
    // select a segment.
    if (key == SettingsKeys::firstWeekday)
        QVERIFY(!start.view()
                     ->findChild<SegmentedPicker *>(u"firstWeekdayPicker"_s)
                     ->value()
                     .isValid());
    // The same rule for the panel mode, with 7 and 4294967297 as its rows.
    if (key == SettingsKeys::rightPanelMode)
        QVERIFY(!start.view()
                     ->findChild<SegmentedPicker *>(u"rightPanelModePicker"_s)
                     ->value()
                     .isValid());
}

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(tst_SettingsFile)
#include "tst_SettingsFile.moc"
