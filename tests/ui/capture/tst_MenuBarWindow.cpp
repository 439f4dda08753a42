/*
 * Drives the menu bar's quick-capture window through today's lists, the add form, focus, looks and
 * the tray or menu item that opens it. A test usually connects a MenuBarFixture, adds records,
 * shows the view, acts on it by mouse, keys or emitted signals, and compares view state, stored
 * records or counted requests. The fixture holds the view with its store, settings, a clock the
 * tests move by hand and a fake that answers requests. Tests that need another time or setting
 * change it before the view is shown, because the form takes its defaults on opening. The tray
 * host tests build a whole NimbrelMacApp from a ShellFixture instead.
 */
#include "HeardEvents.h"
#include "MenuBarFixture.h"
#include "PixelInk.h"
#include "ShellFixture.h"
#include "TabStopRings.h"

#include "app/AppCommands.h"
#include "app/MainWindow.h"
#include "app/MenuBarExtra.h"
#include "model/PendingTaskMutation.h"
#include "platform/SettingsKeys.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/base/EditorPopup.h"
#include "ui/capture/MenuBarCaptureRules.h"
#include "ui/capture/MenuBarEventFields.h"
#include "ui/capture/MenuBarTaskOptions.h"
#include "ui/capture/MenuBarTodayDelegate.h"
#include "ui/capture/MenuBarTodayList.h"
#include "ui/capture/MenuBarTodayModel.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventDateCalendarDay.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventTimeInput.h"
#include "ui/events/QuickCaptureTabButton.h"
#include "ui/events/QuickCaptureTabs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFocusFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using Kind = MenuBarTodayModel::Kind;

// Qt Test runs the private slots in the order declared here and calls init() and cleanup() around
// each data row, so no row sees the records of the row before. The time zone, default locale and
// colour scheme belong to the process and do carry over, which is why tests that switch the scheme
// set it back to std::nullopt.
class tst_MenuBarWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void todayTasks_data();
    void todayTasks();
    void todayEvents_data();
    void todayEvents();
    void eventsWithoutStartComeFirst();
    void emptyTodayShowsBothTexts();
    void accent_data();
    void accent();
    void openTheAppIsReadable_data();
    void openTheAppIsReadable();
    void dueDayPickerStartsOnTheStoredFirstWeekday_data();
    void dueDayPickerStartsOnTheStoredFirstWeekday();
    void listsFollowTheStoreWhileShown();

    void completionSendsOneUpdate();
    void confirmationLastsTwoSecondsOnTheClock();
    void onlyThePromptWhileNotConnected_data();
    void onlyThePromptWhileNotConnected();

    void submitRules_data();
    void submitRules();
    void calendarSelection_data();
    void calendarSelection();
    void taskListSelectionFollowsVisibility();
    void endFollowsStart_data();
    void endFollowsStart();
    void typedStartMovesTheEnd();
    void typedTimeInAGapSaysWhy_data();
    void typedTimeInAGapSaysWhy();
    void pickedDayKeepsTheTime();
    void kindSwitchKeepsTitleAndHeight();
    // Borrowed rows: a row or column changed in trimmedTitleIsSent_data() reaches both tests. This
    // test reads kind and withoutDay, the other one reads kind alone.
    void typingATitleRenamesNothingElse_data() { trimmedTitleIsSent_data(); }
    void typingATitleRenamesNothingElse();
    void aPickedDayIsHeardOnceWithWhatItIsFor_data();
    void aPickedDayIsHeardOnceWithWhatItIsFor();
    void titleTakesFocusOnEachActivation_data();
    void titleTakesFocusOnEachActivation();
    void titleFieldHasOneRing();
    void dueKey_data();
    void dueKey();
    void trimmedTitleIsSent_data();
    void trimmedTitleIsSent();

    void titleClearedOnlyWhenStored_data();
    void titleClearedOnlyWhenStored();
    void allDayEventTakesTheShownDay();
    void newEventStartsOnAWholeMinute();
    void untouchedDefaultsFollowEachOpening_data();
    void untouchedDefaultsFollowEachOpening();

    void screenshots_data();
    void screenshots();
    void everyTabStopShowsItsRing_data();
    void everyTabStopShowsItsRing();
    void fieldsFollowTheScheme_data();
    void fieldsFollowTheScheme();

    void quickAddMenuItemWithoutTray();
    void trayItemTogglesAToolWindow();
    void worksOnTheInMemoryStoreAfterAFailedStart();
    void tabReachesOpenTheApp();
    void escapeClosesKeepingTheTitle();

private:
    QStringList rowTexts(Kind kind) const;
    QString eventTimeText(const QString &title) const;
    void type(const QString &text);
    // Signed in, with one list and one calendar to write to, the form for
    // `kind` shown; false when the sign-in failed.
    bool showForm(QuickCaptureKind kind);
    QList<std::shared_ptr<TaskRecord>> createdTasks() const;
    QList<std::shared_ptr<CalendarEventRecord>> createdEvents() const;
    void clickMark(const QString &title);

    // Made by init() and dropped by cleanup(), so it is set in every test body. References such as
    // `view` below point into it and must not outlive the test.
    std::unique_ptr<MenuBarFixture> m_f;
};

void tst_MenuBarWindow::initTestCase()
{
    // The expected times are Tokyo wall-clock times, for example 9:00 for an event at tokyo(3, 9),
    // so the result must not hang on the zone of the machine running the tests.
    MenuBarFixture::useTimeZone("Asia/Tokyo");
    // Day texts are compared in Japanese, such as 3月12日 (水); whatever is formatted with the
    // default locale must come out the same on each machine.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    DorvikTheme::installApplicationLook();
}

void tst_MenuBarWindow::init()
{
    // The view is not on screen yet. Tests first set the clock, settings and records they need and
    // then call show() or make().
    m_f = std::make_unique<MenuBarFixture>();
}

void tst_MenuBarWindow::cleanup()
{
    // Dropped here and not left to the assignment in init(): make_unique would build the next
    // fixture while the old one was still alive.
    m_f.reset();
}

// Collects the rows of one kind in the order of the model. Events and tasks give their title;
// headers and empty-list texts give their text, a space and the row's count, so the header of an
// empty event list reads 予定 0.
QStringList tst_MenuBarWindow::rowTexts(Kind kind) const
{
    QStringList texts;
    for (const auto &row : m_f->view->todayList()->todayModel().rows()) {
        // The event and task pointers are followed only on a row whose own kind matches, so rows
        // of the other kinds are not dereferenced.
        if (row.kind == kind)
            texts.append(kind == Kind::event  ? row.event->title()
                         : kind == Kind::task ? row.task->title()
                                              : row.text + u' ' + QString::number(row.count));
    }
    return texts;
}

// Gives the time text the delegate makes for the first event with this title. An event that has no
// row gives a fixed marker instead, so one expected column can say both "listed with this time"
// and "not listed".
QString tst_MenuBarWindow::eventTimeText(const QString &title) const
{
    for (const auto &row : m_f->view->todayList()->todayModel().rows()) {
        if (row.kind == Kind::event && row.event->title() == title)
            return MenuBarTodayDelegate::timeText(*row.event);
    }
    return u"(not listed)"_s;
}

void tst_MenuBarWindow::type(const QString &text)
{
    // As typed: one key event that carries the whole text, which keyClicks
    // cannot do for Japanese.
    QLineEdit *field = m_f->view->titleField();
    // The text of the key event replaces the selection, so the field ends up holding `text` alone,
    // whatever stood there before.
    field->selectAll();
    // Sent as a key and not set with setText(), because QLineEdit emits textEdited for a user's
    // edit but not for setText().
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text, Qt::NoModifier);
}

bool tst_MenuBarWindow::showForm(QuickCaptureKind kind)
{
    if (!m_f->connect())
        return false;
    // Both records are in the store before the view is shown, so the form can choose them as its
    // defaults. The calendar is writable and the default target, which lets an event be submitted
    // without choosing one.
    m_f->addList(u"list-a"_s, u"個人"_s);
    m_f->addCalendar(u"cal-writer"_s, u"仕事"_s, u"writer"_s, true);
    QTest::mouseClick(m_f->show().kindTabs()->tab(kind), Qt::LeftButton);
    return true;
}

// Tells the form's tasks from the fixture's by the prefix of the remote ID: a task added by a test
// as "t1" does not match, one made by submitting has an ID starting with "local-".
QList<std::shared_ptr<TaskRecord>> tst_MenuBarWindow::createdTasks() const
{
    FetchDescriptor<TaskRecord> local;
    local.predicate = [](const TaskRecord &task) { return task.remoteID().startsWith(u"local-"); };
    return m_f->context->fetch(local);
}

// Takes each event in cal-writer as one made by the form, so a test that counts with this must not
// put events of its own into that calendar.
QList<std::shared_ptr<CalendarEventRecord>> tst_MenuBarWindow::createdEvents() const
{
    FetchDescriptor<CalendarEventRecord> local;
    local.predicate = [](const CalendarEventRecord &event) {
        return event.calendarID() == u"cal-writer"_s;
    };
    return m_f->context->fetch(local);
}

// Completes a task as a user would, by clicking the centre of the mark in the first task row with
// this title.
void tst_MenuBarWindow::clickMark(const QString &title)
{
    MenuBarTodayList *list = m_f->view->todayList();
    for (int row = 0; row < list->todayModel().rowCount(); ++row) {
        const auto &item = list->todayModel().row(row);
        if (item.kind == Kind::task && item.task->title() == title) {
            // visualRect() answers in the coordinates of the viewport, so the click below goes to
            // the viewport and not to the list widget around it.
            const QRect mark =
                MenuBarTodayDelegate::markRect(list->visualRect(list->todayModel().index(row, 0)));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, mark.center());
            return;
        }
    }
    // QFAIL returns from this helper only. The calling test is marked as failed but runs on to its
    // next check.
    QFAIL("no such task row");
}

// --- Today's lists ----------------------------------------------------------------

void tst_MenuBarWindow::todayTasks_data()
{
    // The fixture's day is 3 March 2025. `situation` is a switch read by todayTasks(); a value it
    // compares with nothing, such as "today" here, leaves a plain open task due that day.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("listed");
    QTest::newRow("due today") << u"today"_s << true;
    // Hiding a list does not take its tasks out of today's rows.
    QTest::newRow("due today in a hidden list") << u"hidden list"_s << true;
    QTest::newRow("subtask due today") << u"subtask"_s << true;
    QTest::newRow("due yesterday") << u"yesterday"_s << false;
    QTest::newRow("no due day") << u"no due"_s << false;
    // The status is set on the record directly and not by clicking the mark, so there is no
    // feedback period that would keep the row for a while, as there is in
    // completionSendsOneUpdate().
    QTest::newRow("completed without feedback") << u"completed"_s << false;
    QTest::newRow("hidden by the controller") << u"hidden task"_s << false;
    QTest::newRow("deleted locally") << u"local delete"_s << false;
    QTest::newRow("deleted") << u"deleted"_s << false;
}

// Makes one task, alters it as the situation says, and checks both that its row is there or not
// and that the header counts the same.
void tst_MenuBarWindow::todayTasks()
{
    QFETCH(QString, situation);
    QFETCH(bool, listed);
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s, situation != u"hidden list");
    // The parent has no due day and so gets no row of its own. That keeps the expected header
    // count at 0 or 1 in each situation, with the subtask included.
    m_f->addTask(u"parent"_s, u"list-a"_s, u"親タスク"_s, std::nullopt);
    // Spelling out the empty std::optional<QString> makes the whole conditional an optional, so
    // "no due" passes a missing value and not an empty string.
    const std::optional<QString> due = situation == u"yesterday" ? u"2025-03-02"_s
                                       : situation == u"no due"  ? std::optional<QString>()
                                                                 : u"2025-03-03"_s;
    auto task = m_f->addTask(u"t1"_s, u"list-a"_s, u"牛乳を買う"_s, due);
    if (situation == u"subtask")
        task->setParentTaskID(u"parent"_s);
    if (situation == u"completed")
        task->setStatus(u"completed"_s);
    if (situation == u"local delete")
        task->setLocalDeletedAt(MenuBarFixture::start);
    if (situation == u"deleted")
        task->setDeleted(true);
    // The setters above change the record in memory; the save hands those changes to the store
    // before the view reads it.
    m_f->context->save();
    // Goes through the mutation controller instead of setting a flag on the record, so this row
    // covers a task that is hidden because the controller is deleting it.
    if (situation == u"hidden task")
        m_f->taskMutations->deleteTask(task, *m_f->signIn, *m_f->context);

    m_f->show();
    QCOMPARE(rowTexts(Kind::task).contains(u"牛乳を買う"_s), listed);
    // The events' header comes first and the tasks' header last, so last() is the one to read; it
    // says タスク 1 or タスク 0.
    QCOMPARE(rowTexts(Kind::header).last(), u"タスク %1"_s.arg(listed ? 1 : 0));
}

void tst_MenuBarWindow::todayEvents_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("time");
    QTest::newRow("all-day today") << u"all-day today"_s << u"終日"_s;
    QTest::newRow("timed today at 09:00") << u"timed today"_s << u"9:00"_s;
    // Three days from 2 March cover 3 March as well, yet no row is expected: an event is listed by
    // the day it starts on, not by the days it touches. The overnight event below follows the same
    // rule.
    QTest::newRow("all-day over three days from yesterday")
        << u"all-day from yesterday"_s << u"(not listed)"_s;
    QTest::newRow("23:00 yesterday to 01:00 today") << u"overnight"_s << u"(not listed)"_s;
    QTest::newRow("timed tomorrow") << u"tomorrow"_s << u"(not listed)"_s;
    QTest::newRow("deleted") << u"deleted"_s << u"(not listed)"_s;
    // As with task lists, hiding the calendar does not hide its events here.
    QTest::newRow("in a hidden calendar") << u"hidden calendar"_s << u"9:00"_s;
}

// Adds one event for the situation and compares its time text, with "(not listed)" standing for an
// event that has no row.
void tst_MenuBarWindow::todayEvents()
{
    QFETCH(QString, situation);
    QFETCH(QString, time);
    QVERIFY(m_f->connect());
    m_f->addCalendar(u"work"_s, u"仕事"_s, u"owner"_s, true, situation != u"hidden calendar");
    const QString title = u"定例会議"_s;
    if (situation == u"all-day today")
        m_f->addAllDayEvent(u"e1"_s, title, QDate(2025, 3, 3), 1);
    else if (situation == u"all-day from yesterday")
        m_f->addAllDayEvent(u"e1"_s, title, QDate(2025, 3, 2), 3);
    else if (situation == u"overnight")
        m_f->addTimedEvent(u"e1"_s, title, MenuBarFixture::tokyo(2, 23),
                           MenuBarFixture::tokyo(3, 1));
    else if (situation == u"tomorrow")
        m_f->addTimedEvent(u"e1"_s, title, MenuBarFixture::tokyo(4, 9),
                           MenuBarFixture::tokyo(4, 10));
    else {
        // Three situations end here with the same event from 9:00 to 10:00: "timed today", "hidden
        // calendar", where the calendar above was added as hidden, and "deleted", the one for
        // which the flag below is true.
        auto event = m_f->addTimedEvent(u"e1"_s, title, MenuBarFixture::tokyo(3, 9),
                                        MenuBarFixture::tokyo(3, 10));
        event->setDeleted(situation == u"deleted");
        m_f->context->save();
    }
    m_f->show();
    QCOMPARE(eventTimeText(title), time);
}

void tst_MenuBarWindow::eventsWithoutStartComeFirst()
{
    // The events go in as b, a, c, d, which is neither start nor key order. Expected are d, which
    // is all-day, then c at 7:00, then a before b: both start at 9:00, and a comes first by key
    // although b was added earlier and ends earlier.
    QVERIFY(m_f->connect());
    m_f->addTimedEvent(u"b"_s, u"朝会"_s, MenuBarFixture::tokyo(3, 9),
                       MenuBarFixture::tokyo(3, 10));
    m_f->addTimedEvent(u"a"_s, u"朝会2"_s, MenuBarFixture::tokyo(3, 9),
                       MenuBarFixture::tokyo(3, 11));
    m_f->addTimedEvent(u"c"_s, u"早朝"_s, MenuBarFixture::tokyo(3, 7), MenuBarFixture::tokyo(3, 8));
    m_f->addAllDayEvent(u"d"_s, u"祝日"_s, QDate(2025, 3, 3), 1);
    m_f->show();
    // Equal starts keep the index's order (by key).
    QCOMPARE(rowTexts(Kind::event), (QStringList{u"祝日"_s, u"早朝"_s, u"朝会2"_s, u"朝会"_s}));
}

void tst_MenuBarWindow::emptyTodayShowsBothTexts()
{
    QVERIFY(m_f->connect());
    m_f->show();
    QCOMPARE(rowTexts(Kind::header), (QStringList{u"予定 0"_s, u"タスク 0"_s}));
    // Each empty list has a text row of its own beside its header, and the lists do not share one.
    // rowTexts() adds the row's count, hence the " 0" after the fixed texts below.
    QCOMPARE(rowTexts(Kind::emptyText).size(), 2);
    QCOMPARE(rowTexts(Kind::emptyText).at(0), MenuBarTodayModel::noEventsText + u" 0"_s);
    QCOMPARE(rowTexts(Kind::emptyText).at(1), MenuBarTodayModel::noTasksText + u" 0"_s);
}

void tst_MenuBarWindow::accent_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("usesStandard");
    QTest::addColumn<QColor>("color");
    // The standard accent is switched on in this row as well, so it shows that the gradient mode
    // wins over that switch.
    QTest::newRow("gradient: its start") << u"gradient"_s << true << QColor(u"#FF9500"_s);
    QTest::newRow("no mode, standard off: the single colour")
        << QString() << false << QColor(u"#34C759"_s);
    QTest::newRow("no mode, standard on")
        << QString() << true << DorvikThemeAccent::standard().color;
}

// All the settings are written for each row, so what differs is which of them counts: the gradient
// mode first, then the standard accent if it is on, and the single colour if neither applies.
void tst_MenuBarWindow::accent()
{
    QFETCH(QString, mode);
    QFETCH(bool, usesStandard);
    QFETCH(QColor, color);
    m_f->settings->setValue(SettingsKeys::themeAccentMode, mode);
    m_f->settings->setValue(SettingsKeys::usesStandardThemeAccent, usesStandard);
    m_f->settings->setValue(SettingsKeys::themeAccentHex, u"#34C759"_s);
    m_f->settings->setValue(SettingsKeys::themeGradientStartHex, u"#FF9500"_s);
    QVERIFY(m_f->connect());
    m_f->show();
    QCOMPARE(m_f->view->themeAccent().color, color);
    // The button must carry the whole accent of the view, not merely the same single colour.
    QCOMPARE(m_f->view->addButton()->themeAccent(), m_f->view->themeAccent());
}

void tst_MenuBarWindow::openTheAppIsReadable_data()
{
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<bool>("dark");
    // The deep red that was reported and every basic colour of the colour
    // dialog the settings open, in either scheme.
    QList<QColor> accents{QColor(u"#8b0000"_s)};
    // Indices 0 to 47 run through the dialog's six by eight grid of basic colours. With the deep
    // red this gives 49 accents and, in two schemes, 98 rows.
    for (int index = 0; index < 48; ++index)
        accents.append(QColorDialog::standardColor(index));
    for (const QColor &accent : accents) {
        QTest::addRow("%s light", qPrintable(accent.name())) << accent << false;
        QTest::addRow("%s dark", qPrintable(accent.name())) << accent << true;
    }
}

// 「Dorvikを開く」 is text in the accent: it reads at four and a half to one
// on the window, whatever the accent and the scheme.
void tst_MenuBarWindow::openTheAppIsReadable()
{
    QFETCH(QColor, accent);
    QFETCH(bool, dark);
    using Scheme = DorvikTheme::ColorScheme;
    // Set up before the scheme is changed, because a failing QVERIFY or QCOMPARE returns at once
    // and the next test would otherwise start in this row's scheme.
    const auto restoreScheme = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
    DorvikTheme::applyColorScheme(dark ? Scheme::dark : Scheme::light);
    m_f->settings->setValue(SettingsKeys::themeAccentMode, QString());
    m_f->settings->setValue(SettingsKeys::usesStandardThemeAccent, false);
    m_f->settings->setValue(SettingsKeys::themeAccentHex, accent.name());
    QVERIFY(m_f->connect());
    DorvikMenuBarView &view = m_f->show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The accent itself must stay as chosen. Readability has to come from how the text is
    // coloured, not from changing the user's accent.
    QCOMPARE(view.themeAccent().color, accent);
    auto *open = view.findChild<QPushButton *>(u"menuBarOpenApp"_s);
    QVERIFY(open && open->isVisible());
    QCOMPARE(open->text(), DorvikMenuBarView::openAppText);
    QCoreApplication::processEvents();
    // A box of 60 by 12 around the centre of the button, small enough to lie on the lettering, so
    // that an edge of the button is not measured as ink.
    const QRect text(open->rect().center() - QPoint(30, 6), QSize(60, 12));
    // The view is grabbed and not the button, so the text is measured on the background it really
    // has in the window. RGB32 drops the alpha channel, leaving plain opaque pixels to compare.
    const QImage shot = view.grab(QRect(open->mapTo(&view, text.topLeft()), text.size()))
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    const double measured = inkContrast(shot);
    QVERIFY2(measured >= 4.5, qPrintable(u"%1 to 1"_s.arg(measured, 0, 'f', 2)));
}

void tst_MenuBarWindow::dueDayPickerStartsOnTheStoredFirstWeekday_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("firstTitle");
    // An invalid QVariant means that the key is not written at all; the picker then begins on
    // Sunday.
    QTest::newRow("nothing stored") << QVariant() << u"日"_s;
    // A stored 7 is Saturday, so the first of the picker's seven titles is 土.
    QTest::newRow("Saturday") << QVariant(7) << u"土"_s;
}

void tst_MenuBarWindow::dueDayPickerStartsOnTheStoredFirstWeekday()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, firstTitle);
    // The key is left alone when there is nothing to store. Writing an invalid value would test a
    // stored null instead of a missing key.
    if (stored.isValid())
        m_f->settings->setValue(SettingsKeys::firstWeekday, stored);
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    MenuBarTaskOptions *options = m_f->show().taskOptions();
    QTest::mouseClick(options->dueDateButton(), Qt::LeftButton);
    // The popup is made by the click, so the calendar inside it can be looked up only from here
    // on.
    QVERIFY(options->datePopup());
    auto *picker = options->datePopup()->findChild<EventDateCalendar *>();
    QVERIFY(picker);
    QCOMPARE(picker->weekdayTitles().first(), firstTitle);
}

// Checks both ways the rows stay current: a change in the store reaches the model at once while
// the view is shown, and a change made while it is hidden waits for the next showing.
void tst_MenuBarWindow::listsFollowTheStoreWhileShown()
{
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    m_f->show();
    QCOMPARE(rowTexts(Kind::task), QStringList());
    m_f->addTask(u"t1"_s, u"list-a"_s, u"牛乳を買う"_s, u"2025-03-03"_s);
    QCOMPARE(rowTexts(Kind::task), QStringList{u"牛乳を買う"_s});
    // Hidden, it reads the store again at the next showing.
    m_f->view->hide();
    m_f->addTask(u"t2"_s, u"list-a"_s, u"パンを買う"_s, u"2025-03-03"_s);
    // Still one row although the store now holds two tasks: the hidden view has left its model as
    // it was.
    QCOMPARE(rowTexts(Kind::task).size(), 1);
    m_f->view->show();
    QCOMPARE(rowTexts(Kind::task), (QStringList{u"牛乳を買う"_s, u"パンを買う"_s}));
}

// --- Completion and confirmation --------------------------------------------------

void tst_MenuBarWindow::completionSendsOneUpdate()
{
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    auto task = m_f->addTask(u"t1"_s, u"list-a"_s, u"牛乳を買う"_s, u"2025-03-03"_s);
    m_f->show();
    // The click is aimed with row rectangles, so the window has to be on screen before they are
    // used.
    QVERIFY(QTest::qWaitForWindowExposed(m_f->view.get()));

    clickMark(u"牛乳を買う"_s);
    QCOMPARE(task->status(), u"completed"_s);
    // Still listed, struck through, while the feedback lasts; a second click does nothing.
    QCOMPARE(rowTexts(Kind::task), QStringList{u"牛乳を買う"_s});
    // Row 3 is the task: with no events the model holds the events' header, its empty text, the
    // tasks' header and then the task. A mark that is still showing its feedback must not count as
    // open.
    QVERIFY(!m_f->view->todayList()->openTaskMarkAt(
        MenuBarTodayDelegate::markRect(
            m_f->view->todayList()->visualRect(m_f->view->todayList()->todayModel().index(3, 0)))
            .center()));
    clickMark(u"牛乳を買う"_s);
    QCOMPARE(task->status(), u"completed"_s);

    // The pending record goes once the update has been accepted. Waiting for that makes the count
    // below final, so a second update caused by the second click would show up in it.
    QTRY_VERIFY(m_f->context->fetch<PendingTaskMutation>().isEmpty());
    QCOMPARE(m_f->fake->requestCount(u"tasks.tasks.patch"_s), 1);
    // The row leaves when the feedback period has passed on the fixture's clock, so the test does
    // not spend that time waiting.
    m_f->clock->advance(TaskMutationController::completionFeedbackDuration);
    QTRY_COMPARE(rowTexts(Kind::task), QStringList());
}

// Adds a task with Return and follows the message up to the millisecond at which it goes.
void tst_MenuBarWindow::confirmationLastsTwoSecondsOnTheClock()
{
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    m_f->show();
    type(u"牛乳を買う"_s);
    QTest::keyClick(m_f->view->titleField(), Qt::Key_Return);
    QCOMPARE(m_f->view->titleField()->text(), QString());
    QCOMPARE(m_f->view->messageText(), DorvikMenuBarView::taskAddedText);
    QCOMPARE(createdTasks().size(), 1);
    // Nobody chose a day, so the task takes the form's default, which is today.
    QCOMPARE(createdTasks().first()->dueDateKey(), u"2025-03-03"_s);

    // At 1999 ms the message must still be there; the one millisecond after it completes the two
    // seconds. Moving the clock in two steps pins the limit from both sides.
    m_f->clock->advance(std::chrono::milliseconds(1999));
    QCOMPARE(m_f->view->messageText(), DorvikMenuBarView::taskAddedText);
    m_f->clock->advance(std::chrono::milliseconds(1));
    QTRY_COMPARE(m_f->view->messageText(), QString());
    // The label is hidden and not merely emptied, so it is not left showing without a text.
    QVERIFY(!m_f->view->findChild<QLabel *>(u"menuBarMessage"_s)->isVisibleTo(m_f->view.get()));
}

void tst_MenuBarWindow::onlyThePromptWhileNotConnected_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("showsForm");
    // The fixture starts in this state, so the row is reached by not connecting at all. The
    // signed-out row has to connect first and then sign out.
    QTest::newRow("restoring") << u"restoring"_s << false;
    QTest::newRow("signed out") << u"signed out"_s << false;
    QTest::newRow("signed in") << u"signed in"_s << true;
}

// For each sign-in state, checks that either the form or the prompt is shown, that submitting
// respects this, and that the button for opening the app works on both.
void tst_MenuBarWindow::onlyThePromptWhileNotConnected()
{
    QFETCH(QString, state);
    QFETCH(bool, showsForm);
    m_f->addList(u"list-a"_s, u"個人"_s);
    if (state != u"restoring")
        QVERIFY(m_f->connect());
    if (state == u"signed out") {
        m_f->signIn->signOut();
        QCOMPARE(m_f->signIn->state().kind(), MenuBarFixture::Case::signedOut);
    }
    DorvikMenuBarView &view = m_f->show();
    QCOMPARE(view.showsForm(), showsForm);
    QCOMPARE(view.findChild<QWidget *>(u"menuBarPrompt"_s)->isVisibleTo(&view), !showsForm);
    QCOMPARE(view.findChild<QLabel *>(u"menuBarPromptText"_s)->text(),
             DorvikMenuBarView::promptText);
    // Nothing is created, whatever is typed.
    m_f->view->titleField()->setText(u"牛乳"_s);
    Q_EMIT m_f->view->titleField()->textEdited(u"牛乳"_s);
    // Called directly, past the button, so the refusal must lie in submitCapture() and cannot rest
    // on the button being out of reach.
    m_f->view->submitCapture();
    QCOMPARE(createdTasks().size(), showsForm ? 1 : 0);
    // Form and prompt each have a button of their own for this. Both must end in the same call,
    // which the fixture counts.
    auto *open =
        view.findChild<QPushButton *>(showsForm ? u"menuBarOpenApp"_s : u"menuBarPromptOpenApp"_s);
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(m_f->openAppCalls, 1);
}

// --- The form ---------------------------------------------------------------------

void tst_MenuBarWindow::submitRules_data()
{
    // The rows together give the rule: the title must hold more than white space, and an event
    // also needs a known, writable calendar and an end after its start, unless it lasts all day.
    QTest::addColumn<QuickCaptureKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<qint64>("lengthSeconds");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<bool>("submittable");
    const auto task = QuickCaptureKind::task;
    const auto event = QuickCaptureKind::event;
    QTest::newRow("task") << task << u"牛乳"_s << u"cal-writer"_s << 3600LL << false << true;
    QTest::newRow("task, spaces and line breaks only")
        << task << u"  \n \t"_s << u"cal-writer"_s << 3600LL << false << false;
    QTest::newRow("event") << event << u"会議"_s << u"cal-writer"_s << 3600LL << false << true;
    QTest::newRow("event, spaces only")
        << event << u"   "_s << u"cal-writer"_s << 3600LL << false << false;
    // The limit is strict: a length of 0 seconds is refused, while 1 second in the next row is
    // enough.
    QTest::newRow("event ending at its start")
        << event << u"会議"_s << u"cal-writer"_s << 0LL << false << false;
    QTest::newRow("event one second long")
        << event << u"会議"_s << u"cal-writer"_s << 1LL << false << true;
    // The end lies a minute before the start, which would block a timed event; for an all-day
    // event it is not looked at.
    QTest::newRow("all-day ignores the end")
        << event << u"会議"_s << u"cal-writer"_s << -60LL << true << true;
    QTest::newRow("read-only calendar")
        << event << u"会議"_s << u"cal-reader"_s << 3600LL << false << false;
    QTest::newRow("unknown calendar")
        << event << u"会議"_s << u"cal-gone"_s << 3600LL << false << false;
}

// Brings the form into the state of the row, then checks the rule in three places that must agree:
// canSubmit(), the enabled state of the button and what pressing Return really creates.
void tst_MenuBarWindow::submitRules()
{
    QFETCH(QuickCaptureKind, kind);
    QFETCH(QString, title);
    QFETCH(QString, calendar);
    QFETCH(qint64, lengthSeconds);
    QFETCH(bool, allDay);
    QFETCH(bool, submittable);
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    m_f->addCalendar(u"cal-writer"_s, u"仕事"_s, u"writer"_s, true);
    m_f->addCalendar(u"cal-reader"_s, u"祝日"_s, u"reader"_s);
    DorvikMenuBarView &view = m_f->show();
    QTest::mouseClick(view.kindTabs()->tab(kind), Qt::LeftButton);
    MenuBarEventFields *fields = view.eventFields();
    if (calendar != u"cal-writer") {
        // A choice the menu would not offer, as a later sync could leave it.
        for (QAction *action : fields->calendarMenu()->menu()->actions())
            action->setObjectName(calendar);
        // The signal is emitted directly because the menu has no entry for such a calendar that
        // could be clicked.
        Q_EMIT fields->calendarChosen(calendar);
    }
    // Measured from the start the form itself proposes, so 0 and -60 seconds give exactly an end
    // at the start and one a minute before it, whatever the clock says.
    Q_EMIT fields->endEdited(view.state().eventStart.addSecs(lengthSeconds));
    if (allDay)
        QTest::mouseClick(fields->allDaySwitch(), Qt::LeftButton);
    type(title);
    QCOMPARE(view.canSubmit(), submittable);
    QCOMPARE(view.addButton()->isEnabled(), submittable);
    // Return is pressed on the rows that cannot be submitted too, since the key does not go
    // through the button and needs to be refused separately.
    QTest::keyClick(view.titleField(), Qt::Key_Return);
    const qsizetype created =
        kind == QuickCaptureKind::task ? createdTasks().size() : createdEvents().size();
    QCOMPARE(created, submittable ? 1 : 0);
}

void tst_MenuBarWindow::calendarSelection_data()
{
    QTest::addColumn<QString>("calendars");
    QTest::addColumn<QString>("selected");
    // A role, "*" for the default write target; in title order A, B, C.
    QTest::newRow("the writable default target") << u"reader owner writer*"_s << u"C"_s;
    QTest::newRow("a reader default is passed over") << u"reader* owner writer"_s << u"B"_s;
    // First means first in title order, not the strongest role: B is taken as writer although C is
    // an owner calendar.
    QTest::newRow("without a default, the first writable") << u"reader writer owner"_s << u"B"_s;
    QTest::newRow("no writable calendar") << u"reader* freeBusyReader reader"_s << QString();
}

// Turns the roles into calendars, shows the view and checks which one was chosen, along with the
// label and the tooltip that tell the user about it.
void tst_MenuBarWindow::calendarSelection()
{
    QFETCH(QString, calendars);
    QFETCH(QString, selected);
    QVERIFY(m_f->connect());
    const QStringList roles = calendars.split(u' ');
    for (qsizetype i = 0; i < roles.size(); ++i) {
        QString role = roles[i];
        const bool isDefault = role.endsWith(u'*');
        role.remove(u'*');
        // The position gives the name: 0 is A, 1 is B, 2 is C. The same letter serves as ID and as
        // title, so the tooltip, which shows the title, can be compared with the selected ID
        // below.
        const QString name = QString(QChar(char16_t(u'A' + i)));
        m_f->addCalendar(name, name, role, isDefault);
    }
    DorvikMenuBarView &view = m_f->show();
    QCOMPARE(view.state().selectedCalendarID, selected);
    MenuBarEventFields *fields = view.eventFields();
    // The label about having no writable calendar shows exactly when the selection is empty.
    QCOMPARE(fields->noWritableCalendarLabel()->isVisibleTo(fields), selected.isEmpty());
    QCOMPARE(fields->calendarMenu()->toolTip(),
             selected.isEmpty() ? MenuBarEventFields::noCalendarTitle : selected);
}

// The selection starts on the first visible list, moves on when that list is hidden, and does not
// jump back when it is shown again.
void tst_MenuBarWindow::taskListSelectionFollowsVisibility()
{
    QVERIFY(m_f->connect());
    auto first = m_f->addList(u"l1"_s, u"A 個人"_s);
    m_f->addList(u"l2"_s, u"B 仕事"_s, false);
    m_f->addList(u"l3"_s, u"C 買い物"_s);
    DorvikMenuBarView &view = m_f->show();
    QCOMPARE(view.state().selectedTaskListID, u"l1"_s);
    first->setVisible(false);
    m_f->context->save();
    // The middle list l2 is hidden from the start, so the selection passes over it to l3.
    QCOMPARE(view.state().selectedTaskListID, u"l3"_s);
    first->setVisible(true);
    m_f->context->save();
    // l1 would be the first visible list again, but the selection l3 is still valid and stays.
    QCOMPARE(view.state().selectedTaskListID, u"l3"_s);
}

void tst_MenuBarWindow::endFollowsStart_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QTime>("newStart");
    QTest::addColumn<QTime>("newEnd");
    // 10:00 to 11:30 is 90 minutes, and 90 minutes after 13:00 is 14:30.
    QTest::newRow("the length is kept")
        << QTime(10, 0) << QTime(11, 30) << QTime(13, 0) << QTime(14, 30);
    // The old length of 5 minutes is raised to 15, so a start at 12:00 gives 12:15.
    QTest::newRow("never under 15 minutes")
        << QTime(10, 0) << QTime(10, 5) << QTime(12, 0) << QTime(12, 15);
    // The old length is minus one hour. It is raised to the same 15 minutes and does not carry the
    // end before the new start.
    QTest::newRow("an end before the start")
        << QTime(10, 0) << QTime(9, 0) << QTime(11, 0) << QTime(11, 15);
}

// Asks the rule alone, without a view. The arguments are the old start, the new start and the old
// end, in that order.
void tst_MenuBarWindow::endFollowsStart()
{
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QTime, newStart);
    QFETCH(QTime, newEnd);
    const QDate day(2025, 3, 3);
    QCOMPARE(MenuBarCaptureRules::followingEnd(QDateTime(day, start), QDateTime(day, newStart),
                                               QDateTime(day, end)),
             QDateTime(day, newEnd));
}

// The same rule seen through the form, with times typed into its two fields.
void tst_MenuBarWindow::typedStartMovesTheEnd()
{
    QVERIFY(m_f->connect());
    m_f->addCalendar(u"cal-writer"_s, u"仕事"_s, u"writer"_s, true);
    DorvikMenuBarView &view = m_f->show();
    QTest::mouseClick(view.kindTabs()->tab(QuickCaptureKind::event), Qt::LeftButton);
    EventTimeInput *startInput = view.eventFields()->startInput();
    EventTimeInput *endInput = view.eventFields()->endInput();
    // The order of the steps matters, since a typed start carries the end along. Start 10:00 and
    // then end 11:30 set a length of 90 minutes, and the start at 13:00 must then take the end to
    // 14:30.
    for (auto [input, text] : {std::pair(startInput, u"10:00"_s), std::pair(endInput, u"11:30"_s),
                               std::pair(startInput, u"13:00"_s)}) {
        input->setFocus();
        input->selectAll();
        QTest::keyClicks(input, text);
        // Return commits the typed time before the next field gets its turn.
        QTest::keyClick(input, Qt::Key_Return);
    }
    QCOMPARE(view.state().eventStart, MenuBarFixture::tokyo(3, 13));
    QCOMPARE(view.state().eventEnd, MenuBarFixture::tokyo(3, 14, 30));
    // The end field itself must show the moved time too, not just the state behind it.
    QCOMPARE(endInput->text(), u"14:30"_s);
}

void tst_MenuBarWindow::typedTimeInAGapSaysWhy_data()
{
    QTest::addColumn<bool>("inStart");

    QTest::newRow("start") << true;
    QTest::newRow("end") << false;
}

// New York's clocks jump from 02:00 to 03:00 on 8 March 2026.
void tst_MenuBarWindow::typedTimeInAGapSaysWhy()
{
    QFETCH(bool, inStart);
    const QTimeZone newYork("America/New_York");
    // 0:54 on the day of the jump makes 8 March the proposed day, so a typed time is read on the
    // very date that has the gap.
    m_f->clock->setNow(QDateTime(QDate(2026, 3, 8), QTime(0, 54), newYork));
    m_f->settings->setValue(SettingsKeys::defaultEventTimeZoneID, u"America/New_York"_s);
    QVERIFY(m_f->connect());
    m_f->addCalendar(u"cal-writer"_s, u"仕事"_s, u"writer"_s, true);
    DorvikMenuBarView &view = m_f->show();
    QTest::mouseClick(view.kindTabs()->tab(QuickCaptureKind::event), Qt::LeftButton);
    // With a title and a writable calendar in place, the skipped time is what is left to disable
    // the button below.
    QTest::keyClicks(view.titleField(), u"meeting"_s);
    EventTimeInput *input =
        inStart ? view.eventFields()->startInput() : view.eventFields()->endInput();
    input->setFocus();
    input->selectAll();
    QTest::keyClicks(input, u"02:30"_s);
    // Checked without pressing Return: the message has to appear from typing alone.
    QCOMPARE(view.messageText(), EventEditorDates::skippedTimeMessage);
    QVERIFY(view.messageIsError());
    QVERIFY(!view.addButton()->isEnabled());

    // 3:30 exists on that day, so the message must go and the button come back, again from typing
    // alone.
    input->selectAll();
    QTest::keyClicks(input, u"03:30"_s);
    QVERIFY(view.messageText().isEmpty());
    QVERIFY(view.addButton()->isEnabled());
}

// Picking another day replaces the date and leaves the time of day and the length as they were.
void tst_MenuBarWindow::pickedDayKeepsTheTime()
{
    // 20 seconds past the minute. The start expected below is 14:45 sharp, so the seconds are
    // dropped, and the end follows an hour later at 15:45.
    m_f->clock->setNow(MenuBarFixture::tokyo(3, 14, 45).addSecs(20));
    QVERIFY(m_f->connect());
    m_f->addCalendar(u"cal-writer"_s, u"仕事"_s, u"writer"_s, true);
    DorvikMenuBarView &view = m_f->show();
    QTest::mouseClick(view.kindTabs()->tab(QuickCaptureKind::event), Qt::LeftButton);
    QTest::mouseClick(view.eventFields()->dateButton(), Qt::LeftButton);
    QVERIFY(view.eventFields()->datePopup());
    // Stands in for choosing the day in the open popup, so the test does not depend on where its
    // cells lie.
    Q_EMIT view.eventFields()->dayPicked(QDate(2025, 3, 12));
    QCOMPARE(view.state().eventStart, MenuBarFixture::tokyo(12, 14, 45));
    QCOMPARE(view.state().eventEnd, MenuBarFixture::tokyo(12, 15, 45));
    QCOMPARE(view.eventFields()->dateButton()->shownText(), u"3月12日 (水)"_s);
}

// Each typed letter redraws the form; a reader must hear the letters, not
// the list, calendar, day or times again after each.
void tst_MenuBarWindow::typingATitleRenamesNothingElse()
{
    QFETCH(QuickCaptureKind, kind);
    QFETCH(bool, withoutDay);
    QVERIFY(showForm(kind));
    DorvikMenuBarView &view = *m_f->view;
    // The switch is on at first, so one click turns the due day off. This must happen before
    // listening begins, as it changes the form itself.
    if (withoutDay)
        QTest::mouseClick(view.taskOptions()->dueDateSwitch(), Qt::LeftButton);
    view.titleField()->setFocus();
    // Made after all the preparation, so what it collects comes from the typing alone.
    HeardEvents heard(HeardEvents::Source::qtToo);
    // The check below expects an empty list, which a listener that hears nothing would also
    // deliver; this makes sure it is really listening.
    QVERIFY(heard.isHearingQt());
    QTest::keyClicks(view.titleField(), u"dentist"_s);

    QCOMPARE(view.titleField()->text(), u"dentist"_s);
    QCOMPARE(view.taskOptions()->dueDateSwitch()->isChecked(), !withoutDay);
    QCOMPARE(heard.textsToldBesides(view.titleField()), QStringList());
}

void tst_MenuBarWindow::aPickedDayIsHeardOnceWithWhatItIsFor_data()
{
    QTest::addColumn<QuickCaptureKind>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("heard");
    // The two buttons word their day differently: the task's has no weekday, the event's has one.
    // Both are moved from 3 March, the fixture's day, to 4 March.
    QTest::newRow("task's due day")
        << QuickCaptureKind::task << u"menuBarDueDateButton"_s << u"期限日、3月4日"_s;
    QTest::newRow("event's day") << QuickCaptureKind::event << u"menuBarEventDateButton"_s
                                 << u"予定の日付、3月4日 (火)"_s;
}

// A day picked by keys is heard once, on the day button the keys go back
// to, by what the button is for and the day it now holds, as they return.
void tst_MenuBarWindow::aPickedDayIsHeardOnceWithWhatItIsFor()
{
    QFETCH(QuickCaptureKind, kind);
    QFETCH(QString, button);
    QFETCH(QString, heard);
    QVERIFY(showForm(kind));
    DorvikMenuBarView &view = *m_f->view;
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto *dayButton = view.findChild<QPushButton *>(button);
    QVERIFY(dayButton);
    dayButton->setFocus();
    // Opened with Space and not by mouse, since the test is about a user who stays on the
    // keyboard.
    QTest::keyClick(dayButton, Qt::Key_Space);
    // The keys below go to whatever widget has the focus, so the test waits until a day of the
    // calendar has taken it.
    QTRY_VERIFY(qobject_cast<EventDateCalendarDay *>(QApplication::focusWidget()));

    // Listening starts with the calendar already open, so the focus given to the button further up
    // and the opening are not counted.
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    // Right moves from 3 to 4 March and Return picks that day, after which the focus returns to
    // the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), dayButton);

    // Comparing the whole list checks the name and the count at once: a second announcement would
    // make it longer.
    QCOMPARE(reader.namesTold(dayButton), QStringList{heard});
    QCOMPARE(QAccessible::queryAccessibleInterface(dayButton)->text(QAccessible::Name), heard);
    // The keys come back to a button that already holds the day, or a reader
    // hears the old one first.
    const QList<HeardEvents::Event> returned = reader.about(dayButton, QAccessible::Focus);
    QCOMPARE(returned.size(), 1);
    QCOMPARE(returned.first().name, heard);
}

// Goes from task to event and back, checking that the title survives and that the window does not
// change size under the pointer.
void tst_MenuBarWindow::kindSwitchKeepsTitleAndHeight()
{
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    m_f->addCalendar(u"cal-writer"_s, u"仕事"_s, u"writer"_s, true);
    DorvikMenuBarView &view = m_f->show();
    type(u"打ち合わせ"_s);
    // Taken in the task form as the measure for the event form: both kinds must ask for the same
    // height.
    const int height = view.sizeHint().height();
    QTest::mouseClick(view.kindTabs()->tab(QuickCaptureKind::event), Qt::LeftButton);
    QCOMPARE(view.titleField()->text(), u"打ち合わせ"_s);
    QCOMPARE(view.titleField()->placeholderText(), u"どんな予定ですか？"_s);
    QCOMPARE(view.sizeHint().height(), height);
    QCOMPARE(view.width(), DorvikMenuBarView::fixedWidth);
    QTest::mouseClick(view.kindTabs()->tab(QuickCaptureKind::task), Qt::LeftButton);
    QCOMPARE(view.titleField()->text(), u"打ち合わせ"_s);
    QCOMPARE(view.sizeHint().height(), height);
}

void tst_MenuBarWindow::titleTakesFocusOnEachActivation_data()
{
    // Decides whether the view is a window itself or a child of another one. In the second case
    // the activation arrives at that window and has to reach the title field from there.
    QTest::addColumn<bool>("inOtherWindow");
    QTest::newRow("its own window, as from the tray") << false;
    QTest::newRow("inside another window") << true;
}

// The focused title field shows one ring: the focus ring round it, with no
// accent outline round its row nested outside it.
void tst_MenuBarWindow::titleFieldHasOneRing()
{
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    DorvikMenuBarView &view = m_f->make();
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // The focus arrives through the event loop once the window is active, so it is waited for and
    // not read at once.
    QTRY_COMPARE(QApplication::focusWidget(), view.titleField());
    QCoreApplication::processEvents();
    const auto *frame = view.findChild<QFocusFrame *>();
    QVERIFY(frame && frame->isVisible() && frame->widget() == view.titleField());
    // name() gives the colour as #rrggbb. The leading sign is cut off, and the search ignores
    // case, so the colour is also found if the style sheet writes its digits in capitals.
    const QString accent = DorvikThemeAccent::fromSettings(*m_f->settings).color.name().mid(1);
    QVERIFY2(!view.titleField()->parentWidget()->styleSheet().contains(accent, Qt::CaseInsensitive),
             qPrintable(view.titleField()->parentWidget()->styleSheet()));
}

// Opens the window, moves the focus and the activation away and brings the activation back,
// expecting the title field to have the keyboard after the opening and after the return.
void tst_MenuBarWindow::titleTakesFocusOnEachActivation()
{
    QFETCH(bool, inOtherWindow);
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    // make() and not show(), because the view may have to move into another window before it is
    // first shown.
    DorvikMenuBarView &view = m_f->make();
    QWidget holder;
    if (inOtherWindow)
        view.setParent(&holder);
    QWidget *window = view.window();
    window->show();
    // setParent() leaves a widget hidden, so the view needs a show() of its own besides that of
    // its window. When the view is the window, this one changes nothing.
    view.show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_COMPARE(QApplication::focusWidget(), view.titleField());
    // The opening's own turns of refocusing are over.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();

    // Focus left elsewhere in the window, and another window taken the
    // keyboard: coming back gives the title field the keyboard again.
    view.kindTabs()->tab(QuickCaptureKind::event)->setFocus();
    QCOMPARE(QApplication::focusWidget(), view.kindTabs()->tab(QuickCaptureKind::event));
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_COMPARE(QApplication::focusWidget(), view.titleField());
    // The fixture owns the view, but a parent deletes its children. The view is taken out before
    // `holder` goes out of scope, or it would be deleted twice.
    view.setParent(nullptr);
}

void tst_MenuBarWindow::dueKey_data()
{
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<std::optional<QString>>("key");
    QTest::newRow("on, 3 March") << true << std::optional<QString>(u"2025-03-03"_s);
    // No key at all, which as an optional differs from an empty string.
    QTest::newRow("off") << false << std::optional<QString>();
}

// Submits a task with the due day on or off and reads the key from the stored record.
void tst_MenuBarWindow::dueKey()
{
    QFETCH(bool, switchOn);
    QFETCH(std::optional<QString>, key);
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    DorvikMenuBarView &view = m_f->show();
    MenuBarTaskOptions *options = view.taskOptions();
    if (!switchOn) {
        // The calendar is opened first so that turning the switch off has something to close.
        QTest::mouseClick(options->dueDateButton(), Qt::LeftButton);
        QVERIFY(options->datePopup());
        QTest::mouseClick(options->dueDateSwitch(), Qt::LeftButton);
        // Off closes the popover and keeps the slot's place.
        QTRY_VERIFY(!options->datePopup());
        QVERIFY(!options->dueDateButton()->isVisibleTo(options));
    }
    type(u"牛乳"_s);
    QTest::keyClick(view.titleField(), Qt::Key_Return);
    QCOMPARE(createdTasks().size(), 1);
    QCOMPARE(createdTasks().first()->dueDateKey(), key);
}

// trimmedTitleIsSent() does not read withoutDay, so for it the second row repeats the first; the
// column is there for typingATitleRenamesNothingElse().
void tst_MenuBarWindow::trimmedTitleIsSent_data()
{
    QTest::addColumn<QuickCaptureKind>("kind");
    QTest::addColumn<bool>("withoutDay");
    QTest::newRow("task") << QuickCaptureKind::task << false;
    QTest::newRow("task without a day") << QuickCaptureKind::task << true;
    QTest::newRow("event") << QuickCaptureKind::event << false;
}

// Submits a title with white space around it and reads the stored record: spaces, the line break
// and the tab at both ends must be gone.
void tst_MenuBarWindow::trimmedTitleIsSent()
{
    QFETCH(QuickCaptureKind, kind);
    QVERIFY(showForm(kind));
    DorvikMenuBarView &view = *m_f->view;
    view.titleField()->setText(u"  \n 会議 \t"_s);
    // setText() does not emit textEdited, so the form is told of the new text by hand, with the
    // text as the field now holds it.
    Q_EMIT view.titleField()->textEdited(view.titleField()->text());
    view.submitCapture();
    const QString title = kind == QuickCaptureKind::task ? createdTasks().value(0)->title()
                                                         : createdEvents().value(0)->title();
    QCOMPARE(title, u"会議"_s);
}

// --- Faults mended ------------------------------------------------------------------

void tst_MenuBarWindow::titleClearedOnlyWhenStored_data()
{
    QTest::addColumn<QuickCaptureKind>("kind");
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("event stored") << QuickCaptureKind::event << false;
    QTest::newRow("event: the save fails") << QuickCaptureKind::event << true;
    QTest::newRow("task stored") << QuickCaptureKind::task << false;
    QTest::newRow("task: the save fails") << QuickCaptureKind::task << true;
}

// Submits with and without a failing save. On failure the title must stay, so the user can try
// again, and the message must be an error; on success the field is emptied and the message
// confirms it.
void tst_MenuBarWindow::titleClearedOnlyWhenStored()
{
    QFETCH(QuickCaptureKind, kind);
    QFETCH(bool, saveFails);
    QVERIFY(showForm(kind));
    DorvikMenuBarView &view = *m_f->view;
    type(u"歯医者"_s);
    // Armed after showForm() and the typing, so that a save made while setting up cannot use up
    // the one failure.
    if (saveFails)
        m_f->context->failNextSaveForTesting(u"disk full"_s);
    HeardEvents heard;
    QTest::keyClick(view.titleField(), Qt::Key_Return);
    // The keys stay in the title: a reader hears the outcome as a message.
    const auto told = heard.about(view.window(), QAccessible::ObjectShow);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().name, view.messageText());
    const qsizetype created =
        kind == QuickCaptureKind::task ? createdTasks().size() : createdEvents().size();
    QCOMPARE(created, saveFails ? 0 : 1);
    QCOMPARE(view.titleField()->text(), saveFails ? u"歯医者"_s : QString());
    QCOMPARE(view.messageIsError(), saveFails);
    const QString added = kind == QuickCaptureKind::task ? DorvikMenuBarView::taskAddedText
                                                         : DorvikMenuBarView::eventAddedText;
    // The confirming text appears exactly when the save worked. The wording of the error is left
    // open here.
    QCOMPARE(view.messageText() == added, !saveFails);
}

// An all-day event must take the day the form shows in the event time zone, not the day of the
// machine's own zone.
void tst_MenuBarWindow::allDayEventTakesTheShownDay()
{
    // 20:00 on Saturday 1 March in New York is already Sunday in Tokyo.
    m_f->clock->setNow(QDateTime(QDate(2025, 3, 2), QTime(1, 0), Qt::UTC));
    m_f->settings->setValue(SettingsKeys::defaultEventTimeZoneID, u"America/New_York"_s);
    QVERIFY(m_f->connect());
    m_f->addCalendar(u"cal-writer"_s, u"仕事"_s, u"writer"_s, true);
    DorvikMenuBarView &view = m_f->show();
    QTest::mouseClick(view.kindTabs()->tab(QuickCaptureKind::event), Qt::LeftButton);
    QCOMPARE(view.eventFields()->dateButton()->shownText(), u"3月1日 (土)"_s);
    QTest::mouseClick(view.eventFields()->allDaySwitch(), Qt::LeftButton);
    type(u"誕生日"_s);
    QTest::keyClick(view.titleField(), Qt::Key_Return);
    QCOMPARE(createdEvents().size(), 1);
    QCOMPARE(createdEvents().first()->startDateKey(), u"2025-03-01"_s);
    // The end day is exclusive: an event that fills 1 March alone ends on 2 March.
    QCOMPARE(createdEvents().first()->endDateKey(), u"2025-03-02"_s);
    // The insert goes out after the local record is stored, so it is waited for before its body is
    // read.
    QTRY_COMPARE(m_f->fake->requestCount(u"calendar.events.insert"_s), 1);
    const QJsonObject sent =
        QJsonDocument::fromJson(m_f->fake->requests(u"calendar.events.insert"_s).first().body())
            .object();
    // Checks the body as well, since the day could still shift on its way from the record to the
    // request.
    QCOMPARE(sent[u"start"_s].toObject()[u"date"_s].toString(), u"2025-03-01"_s);
}

// Opened a second into the minute, the window proposes the minute itself,
// as its time field shows it; the cache and Google hold no seconds.
void tst_MenuBarWindow::newEventStartsOnAWholeMinute()
{
    // 0:45:01.099 UTC is 9:45 in Tokyo. Both the second and the milliseconds must be cut off,
    // giving a start of 9:45 and an end of 10:45 there.
    const QDateTime opened(QDate(2025, 3, 3), QTime(0, 45, 1, 99), Qt::UTC);
    const QDateTime minute(QDate(2025, 3, 3), QTime(0, 45), Qt::UTC);
    m_f->clock->setNow(opened);
    QVERIFY(m_f->connect());
    m_f->addCalendar(u"cal-writer"_s, u"仕事"_s, u"writer"_s, true);
    DorvikMenuBarView &view = m_f->show();
    QTest::mouseClick(view.kindTabs()->tab(QuickCaptureKind::event), Qt::LeftButton);
    type(u"電話"_s);
    QTest::keyClick(view.titleField(), Qt::Key_Return);

    QCOMPARE(createdEvents().size(), 1);
    QCOMPARE(createdEvents().first()->startAt(), std::optional(minute));
    QCOMPARE(createdEvents().first()->endAt(), std::optional(minute.addSecs(3600)));
    QTRY_COMPARE(m_f->fake->requestCount(u"calendar.events.insert"_s), 1);
    const QJsonObject sent =
        QJsonDocument::fromJson(m_f->fake->requests(u"calendar.events.insert"_s).first().body())
            .object();
    // Compared as points in time, so the offset in which the request writes the start makes no
    // difference.
    QCOMPARE(QDateTime::fromString(sent[u"start"_s].toObject()[u"dateTime"_s].toString(),
                                   Qt::ISODateWithMs),
             minute);
}

void tst_MenuBarWindow::untouchedDefaultsFollowEachOpening_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("untouched: the new day") << false;
    QTest::newRow("chosen: kept") << true;
}

// Hides the view, lets a day pass and shows the same view again: values nobody touched move to the
// new day, values the user chose stay.
void tst_MenuBarWindow::untouchedDefaultsFollowEachOpening()
{
    QFETCH(bool, chosen);
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    DorvikMenuBarView &view = m_f->show();
    if (chosen) {
        // Both forms get a choice through the signals their pickers would send, though just the
        // task is submitted at the end; the event side is checked through the state.
        Q_EMIT view.taskOptions()->dueDayPicked(QDate(2025, 3, 3));
        Q_EMIT view.eventFields()->startEdited(MenuBarFixture::tokyo(3, 10));
    }
    view.hide();
    // The window stays made overnight.
    m_f->clock->advance(std::chrono::hours(24));
    view.show();
    const int day = chosen ? 3 : 4;
    // The fixture's clock stands at 9:30, so a day later an untouched start is 9:30 on 4 March.
    // The chosen one stays at 10:00 on 3 March.
    QCOMPARE(view.state().eventStart,
             chosen ? MenuBarFixture::tokyo(3, 10) : MenuBarFixture::tokyo(4, 9, 30));
    QCOMPARE(view.state().eventEnd, view.state().eventStart.addSecs(3600));
    type(u"牛乳"_s);
    QTest::keyClick(view.titleField(), Qt::Key_Return);
    QCOMPARE(createdTasks().size(), 1);
    QCOMPARE(createdTasks().first()->dueDateKey(), u"2025-03-0%1"_s.arg(day));
    // An untouched default due today is listed under 今日.
    QCOMPARE(rowTexts(Kind::task).contains(u"牛乳"_s), !chosen);
}

// --- Looks ------------------------------------------------------------------------

void tst_MenuBarWindow::screenshots_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<bool>("dark");
    // Four scenes in two schemes make eight pictures. A name ending in "full" makes screenshots()
    // add events, tasks and a typed title.
    for (const QString &scene : {u"prompt"_s, u"task-empty"_s, u"task-full"_s, u"event-full"_s}) {
        QTest::newRow(qPrintable(scene + u"-light"_s)) << scene << false;
        QTest::newRow(qPrintable(scene + u"-dark"_s)) << scene << true;
    }
}

// For a person to look at, in the build folder; the checks keep the
// window's width and every row inside the list.
void tst_MenuBarWindow::screenshots()
{
    QFETCH(QString, scene);
    QFETCH(bool, dark);
    DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                       : DorvikTheme::ColorScheme::light);
    // Without connecting, the view shows its prompt, which is what that scene wants.
    if (scene != u"prompt")
        QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    m_f->addCalendar(u"work"_s, u"仕事"_s, u"owner"_s, true);
    if (scene.endsWith(u"full")) {
        // Much longer than a row is wide, as is the second task below, so the width check and the
        // picture cover titles that do not fit.
        m_f->addAllDayEvent(u"e0"_s, u"春分の日の準備と家族の集まりについての長い予定のタイトル"_s,
                            QDate(2025, 3, 3), 1);
        m_f->addTimedEvent(u"e1"_s, u"定例会議"_s, MenuBarFixture::tokyo(3, 10),
                           MenuBarFixture::tokyo(3, 11));
        m_f->addTimedEvent(u"e2"_s, u"歯医者"_s, MenuBarFixture::tokyo(3, 18),
                           MenuBarFixture::tokyo(3, 19));
        m_f->addTask(u"t1"_s, u"list-a"_s, u"牛乳を買う"_s, u"2025-03-03"_s);
        m_f->addTask(u"t2"_s, u"list-a"_s,
                     u"確定申告の書類をまとめて税理士さんに送る前に領収書を全部確認する"_s,
                     u"2025-03-03"_s);
        m_f->addTask(u"t3"_s, u"list-a"_s, u"請求書を送る"_s, u"2025-03-03"_s);
    }
    DorvikMenuBarView &view = m_f->show();
    if (scene == u"event-full")
        QTest::mouseClick(view.kindTabs()->tab(QuickCaptureKind::event), Qt::LeftButton);
    if (scene.endsWith(u"full"))
        type(u"週末の買い物リストを作る"_s);
    QCoreApplication::processEvents();
    QCOMPARE(view.width(), DorvikMenuBarView::fixedWidth);
    MenuBarTodayList *list = view.todayList();
    // The list may grow with its rows up to this height and no further, so that many entries
    // cannot stretch the window.
    QVERIFY(list->height() <= MenuBarTodayList::maximumHeight);
    for (int row = 0; row < list->todayModel().rowCount(); ++row)
        QVERIFY(list->visualRect(list->todayModel().index(row, 0)).width() <=
                list->viewport()->width());
    // A relative name, so the picture lands in the directory the test runs in. Scene and scheme
    // are both part of it, so the eight rows do not overwrite each other.
    view.grab().save(u"menubar-%1-%2.png"_s.arg(scene, dark ? u"dark"_s : u"light"_s));
    DorvikTheme::applyColorScheme(std::nullopt);
}

void tst_MenuBarWindow::everyTabStopShowsItsRing_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QuickCaptureKind>("kind");
    QTest::newRow("light task") << false << QuickCaptureKind::task;
    QTest::newRow("light event") << false << QuickCaptureKind::event;
    QTest::newRow("dark task") << true << QuickCaptureKind::task;
    QTest::newRow("dark event") << true << QuickCaptureKind::event;
}

// Walks the form by Tab in each scheme and kind and collects the stops that show no focus ring.
void tst_MenuBarWindow::everyTabStopShowsItsRing()
{
    QFETCH(bool, dark);
    QFETCH(QuickCaptureKind, kind);
    const auto restoreScheme = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    m_f->addCalendar(u"work"_s, u"仕事"_s, u"owner"_s, true);
    // Gives today's list a row, so the walk meets it filled and not just with its empty text.
    m_f->addTask(u"t1"_s, u"list-a"_s, u"牛乳を買う"_s, u"2025-03-03"_s);
    DorvikMenuBarView &view = m_f->show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Switched with the view already on screen, so the rings are checked after a change of scheme
    // as well.
    DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                       : DorvikTheme::ColorScheme::light);
    QTest::mouseClick(view.kindTabs()->tab(kind), Qt::LeftButton);
    QCoreApplication::processEvents();

    const TabStopRings walk(view);
    // Without this a walk that found almost nothing would pass, because its list of stops without
    // a ring would be empty too.
    QVERIFY(walk.stops > 2);
    QVERIFY2(walk.unringed.isEmpty(), qPrintable(walk.unringed.join(u"; "_s)));
}

// The tray's way into the main window is reached by Tab like its fields.
void tst_MenuBarWindow::tabReachesOpenTheApp()
{
    QVERIFY(m_f->connect());
    DorvikMenuBarView &view = m_f->show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto *open = view.findChild<QPushButton *>(u"menuBarOpenApp"_s);
    QVERIFY(open && open->isVisible());
    // Being visible is not enough: the button has to be part of the chain that Tab follows through
    // the window.
    QVERIFY(tabChain(view).contains(open));
}

void tst_MenuBarWindow::fieldsFollowTheScheme_data()
{
    QTest::addColumn<bool>("dark");
    // The value names the scheme that is switched to; the view is first shown in the opposite one.
    QTest::newRow("to dark") << true;
    QTest::newRow("to light") << false;
}

// The form's fields, already on screen, take the new scheme's field colour:
// left on the old one, their text in the new scheme's colour is lost on it.
void tst_MenuBarWindow::fieldsFollowTheScheme()
{
    QFETCH(bool, dark);
    using Scheme = DorvikTheme::ColorScheme;
    const auto restoreScheme = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
    DorvikTheme::applyColorScheme(dark ? Scheme::light : Scheme::dark);
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    DorvikMenuBarView &view = m_f->show();
    // Lets the view settle in the first scheme, so the switch below has to replace colours already
    // in use.
    QCoreApplication::processEvents();

    DorvikTheme::applyColorScheme(dark ? Scheme::dark : Scheme::light);
    QCoreApplication::processEvents();

    for (const QString &name : {u"menuBarListPicker"_s, u"menuBarDueDateButton"_s}) {
        auto *field = view.findChild<QWidget *>(name);
        QVERIFY(field);
        const QImage shown = field->grab().toImage();
        // Right of the text, clear of the outline.
        const QColor fill = shown.pixelColor(shown.width() - 6, shown.height() / 2);
        // The palette is read after the switch, so the expected colour is that of the new scheme
        // and no fixed value needs to be kept here.
        QCOMPARE(fill.name(), QApplication::palette().color(QPalette::Base).name());
    }
}

// --- The tray host ------------------------------------------------------------------

void tst_MenuBarWindow::quickAddMenuItemWithoutTray()
{
    ShellFixture shell;
    NimbrelMacApp::Environment environment = shell.environment();
    // Decided before the app is built, as it determines how the app offers quick adding: with no
    // tray there is no icon, and the menu entry is what opens the window.
    environment.trayAvailable = false;
    NimbrelMacApp app(environment);
    QCOMPARE(app.menuBarExtra().trayIcon(), nullptr);
    QMenu *addMenu = app.mainWindow().findChild<QMenu *>(u"addMenu"_s);
    // The third entry of the menu. value() gives a null pointer if there are fewer, so the check
    // below reports it and no read goes out of range.
    QAction *quickAdd = addMenu->actions().value(2);
    QVERIFY(quickAdd);
    QCOMPARE(quickAdd->text(), u"クイック追加"_s);
    QVERIFY(quickAdd->isVisible());
    quickAdd->trigger();
    DorvikMenuBarView &view = app.menuBarExtra().view();
    QVERIFY(view.isVisible());
    QVERIFY(view.isWindow());
    // Without a tray icon to toggle it, the window needs an ordinary frame by which it can be
    // moved and closed.
    QVERIFY(!view.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(view.windowType(), Qt::Window);
    QCOMPARE(view.width(), DorvikMenuBarView::fixedWidth);
    // Deactivation does not hide an ordinary window.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&view, &deactivate);
    QVERIFY(view.isVisible());
}

// The counterpart with a tray: the icon toggles a frameless tool window that goes away when it
// loses the activation.
void tst_MenuBarWindow::trayItemTogglesAToolWindow()
{
    ShellFixture shell;
    NimbrelMacApp::Environment environment = shell.environment();
    environment.trayAvailable = true;
    NimbrelMacApp app(environment);
    MenuBarExtra &extra = app.menuBarExtra();
    QVERIFY(extra.trayIcon());
    QCOMPARE(extra.trayIcon()->toolTip(), u"Dorvik"_s);
    QVERIFY(!extra.trayIcon()->icon().isNull());
    // The tray menu offers the same command, so the entry in the app's own menu is hidden.
    QVERIFY(!app.commands().quickAdd()->isVisible());
    QStringList items;
    for (const QAction *action : extra.trayMenu()->actions())
        items.append(action->text());
    QCOMPARE(items, (QStringList{u"クイック追加"_s, u"Dorvikを開く"_s}));

    DorvikMenuBarView &view = extra.view();
    QCOMPARE(view.windowType(), Qt::Tool);
    QVERIFY(view.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The signal is emitted by hand because a test cannot click the real icon of the system. The
    // first one shows the window, the second hides it.
    Q_EMIT extra.trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(view.isVisible());
    Q_EMIT extra.trayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!view.isVisible());
    extra.trayMenu()->actions().at(0)->trigger();
    QVERIFY(view.isVisible());
    // Sent straight to the view, so the outcome does not depend on how the desktop hands out
    // activation. Here the window must hide, unlike the ordinary window used without a tray.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&view, &deactivate);
    QVERIFY(!view.isVisible());
    // The second entry opens the main window, in the order checked in `items` above.
    extra.trayMenu()->actions().at(1)->trigger();
    QVERIFY(app.mainWindow().isVisible());
}

// Starts the app on a store file it cannot read and checks that the capture window still works on
// the store kept in memory.
void tst_MenuBarWindow::worksOnTheInMemoryStoreAfterAFailedStart()
{
    ShellFixture shell;
    // Written before the app is built, since the app opens its store while starting.
    shell.writeGarbageStore("not a store");
    NimbrelMacApp::Environment environment = shell.environment();
    environment.trayAvailable = false;
    NimbrelMacApp app(environment);
    QVERIFY(app.startupError());
    QVERIFY(app.modelContainer().isInMemory());
    auto list =
        std::make_shared<TaskListRecord>(u"list-a"_s, u"個人"_s, true, std::nullopt, std::nullopt);
    app.modelContainer().insert(list);
    // Due on 1 March, which has to be this fixture's today for the task to be listed;
    // MenuBarFixture stands on 3 March instead.
    app.modelContainer().insert(std::make_shared<TaskRecord>(
        u"t1"_s, u"list-a"_s, u"牛乳を買う"_s, std::nullopt, TaskRecord::statusNeedsAction,
        u"2025-03-01"_s, std::nullopt, false, std::nullopt, std::nullopt));
    app.modelContainer().save();
    app.commands().quickAdd()->trigger();
    DorvikMenuBarView &view = app.menuBarExtra().view();
    QVERIFY(view.isVisible());
    // Index 3 as in the other tests: events' header, its empty text, tasks' header, then the first
    // task.
    QCOMPARE(view.todayList()->todayModel().rows().at(3).task->title(), u"牛乳を買う"_s);
}

// Escape closes the window as it closes any small window of the desktop;
// the title typed so far is there again when it opens next.
void tst_MenuBarWindow::escapeClosesKeepingTheTitle()
{
    QVERIFY(m_f->connect());
    m_f->addList(u"list-a"_s, u"個人"_s);
    DorvikMenuBarView &view = m_f->show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto *title = view.findChild<QLineEdit *>(u"menuBarTitleField"_s);
    QVERIFY(title);
    // The opening passes the focus to the title through the event loop; keys sent before that
    // would test a field that does not have the keyboard yet.
    QTRY_VERIFY(title->hasFocus());
    QTest::keyClicks(title, u"milk"_s);
    QTest::keyClick(title, Qt::Key_Escape);
    QVERIFY(!view.isVisible());
    view.show();
    QCOMPARE(title->text(), u"milk"_s);
    // Escape must not submit: the text is kept in the field and nothing is stored.
    QVERIFY(createdTasks().isEmpty());
}

// Supplies main() with the application object that widgets need. The .moc file has to be included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_MenuBarWindow)
#include "tst_MenuBarWindow.moc"
