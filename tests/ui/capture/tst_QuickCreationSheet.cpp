/*
 * Shows a real QuickCreationSheet over a temporary store and checks which calendar it picks, how
 * title and notes pass between the event and task forms, its height, and its keyboard and screen
 * reader behaviour. Tests that need a sheet get it from makeSheet, which keeps it in m_sheet until
 * cleanup. Qt Test runs init and cleanup around every data row, so neither sheet nor store carries
 * over. Child widgets are found by object name, so renaming one in the sheet breaks these tests.
 */
#include "HeardEvents.h"
#include "TabStopRings.h"

#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/TaskListRecord.h"
#include "platform/ManualClock.h"
#include "ui/base/DorvikTheme.h"
#include "ui/capture/QuickCreationSheet.h"
#include "ui/events/QuickCaptureTabButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The id doubles as the title, which lets the menu tests compare the row names a reader hears with
// calendar ids.
std::shared_ptr<CalendarRecord> calendar(const QString &id, const QString &role, bool isDefault)
{
    return std::make_shared<CalendarRecord>(id, id, u"#1685FF"_s, false, true, role, isDefault,
                                            true, std::nullopt, std::nullopt);
}

} // namespace

// Qt Test calls the private slots by name, and a slot ending in _data fills the rows for the slot
// of the same name without that ending.
class tst_QuickCreationSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void calendarChoice_data();
    void calendarChoice();
    void titleIsSharedBetweenTabs();
    void markupNotesReachTheTaskTabAsPlainText();
    void hiddenTabTakesNoRoom();
    void choiceMenusAnswerTheKeys_data();
    void choiceMenusAnswerTheKeys();
    void tabsAreOneStopWithArrows_data();
    void tabsAreOneStopWithArrows();

private:
    // The pointer returned is not the caller's to delete: m_sheet owns it, and it dangles after
    // cleanup or another makeSheet.
    QuickCreationSheet *makeSheet(QList<std::shared_ptr<CalendarRecord>> calendars,
                                  QuickCaptureKind kind = QuickCaptureKind::event);

    // Members are destroyed in reverse order, so the sheet goes before the clock and context it
    // was given, and the folder goes last.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ModelContext> m_context;
    ManualClock m_clock{QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<QuickCreationSheet> m_sheet;
};

void tst_QuickCreationSheet::initTestCase()
{
    // The clock's 09:00 UTC is 18:00 on the same day in Tokyo, so the UTC and local dates agree.
    qputenv("TZ", "Asia/Tokyo");
    DorvikTheme::installApplicationLook();
}

void tst_QuickCreationSheet::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // The fixed file name cannot collide between tests, because the folder around it is new each
    // time.
    m_context = ModelContext::openFile(m_folder->filePath(u"store.sqlite"_s));
}

void tst_QuickCreationSheet::cleanup()
{
    // The order matters: the sheet was built on the context, and the context's store file lies in
    // the folder that QTemporaryDir deletes.
    m_sheet.reset();
    m_context.reset();
    m_folder.reset();
}

QuickCreationSheet *
tst_QuickCreationSheet::makeSheet(QList<std::shared_ptr<CalendarRecord>> calendars,
                                  QuickCaptureKind kind)
{
    QuickCreationSheet::Inputs in;
    in.calendars = std::move(calendars);
    // Only the first element names std::pair; the element type is deduced from it, so the others
    // can be bare braces. The order counts too: the menu tests expect list-1 to be chosen at first
    // and list-3 to be the last row.
    for (const auto &[id, title] :
         {std::pair(u"list-1"_s, u"個人"_s), {u"list-2"_s, u"仕事"_s}, {u"list-3"_s, u"家族"_s}})
        in.taskLists.append(
            std::make_shared<TaskListRecord>(id, title, true, std::nullopt, std::nullopt));
    in.kind = kind;
    // The event form's present moment comes from the same clock the sheet receives, so the two
    // cannot disagree.
    in.eventEnvironment.now = m_clock.now();
    m_sheet = std::make_unique<QuickCreationSheet>(std::move(in), *m_context, m_clock);
    // isVisible is false for every child of a window that is not shown, so the visibility checks
    // depend on this.
    m_sheet->show();
    return m_sheet.get();
}

void tst_QuickCreationSheet::calendarChoice_data()
{
    QTest::addColumn<QStringList>("order");
    // An empty id means that no calendar can be written to and the sheet must have no event
    // editor.
    QTest::addColumn<QString>("chosen");

    // A: default write target but reader; B: writer; C: default, owner.
    QTest::newRow("A, B, C") << QStringList{u"A"_s, u"B"_s, u"C"_s} << u"C"_s;
    // A is the default but only a reader, so the choice falls to B although B is no default. With
    // C in the list, C wins over B, which comes earlier.
    QTest::newRow("A, B") << QStringList{u"A"_s, u"B"_s} << u"B"_s;
    QTest::newRow("A alone") << QStringList{u"A"_s} << QString();
    QTest::newRow("none") << QStringList{} << QString();
}

void tst_QuickCreationSheet::calendarChoice()
{
    QFETCH(QStringList, order);
    QFETCH(QString, chosen);

    const QHash<QString, std::shared_ptr<CalendarRecord>> all{
        {u"A"_s, calendar(u"A"_s, u"reader"_s, true)},
        {u"B"_s, calendar(u"B"_s, u"writer"_s, false)},
        {u"C"_s, calendar(u"C"_s, u"owner"_s, true)}};
    QList<std::shared_ptr<CalendarRecord>> calendars;
    // The hash has no order of its own, so the list is built by walking the row's ids.
    for (const QString &id : order)
        calendars.append(all.value(id));
    QuickCreationSheet *sheet = makeSheet(calendars);

    if (!chosen.isEmpty()) {
        QVERIFY(sheet->eventEditor());
        QCOMPARE(sheet->eventEditor()->state().selectedCalendarID, chosen);
        QVERIFY(!sheet->noWritableCalendarView());
        return;
    }
    // Without a writable calendar the event editor is absent altogether, not just hidden, and a
    // view with an explanation takes its place.
    QVERIFY(!sheet->eventEditor());
    QVERIFY(sheet->noWritableCalendarView()->isVisible());
    auto *text = sheet->findChild<QLabel *>(u"quickCreationNoWritableCalendarText"_s);
    QCOMPARE(text->text(), QuickCreationSheet::noWritableCalendarText);
    // The task tab still works.
    QTest::mouseClick(sheet->noWritableCalendarView()->findChild<QuickCaptureTabButton *>(
                          u"quickCaptureTabTask"_s),
                      Qt::LeftButton);
    QCOMPARE(sheet->kind(), QuickCaptureKind::task);
    QVERIFY(sheet->taskEditor()->isVisible());
    QVERIFY(!sheet->eventLayer()->isVisible());
}

void tst_QuickCreationSheet::titleIsSharedBetweenTabs()
{
    QuickCreationSheet *sheet =
        makeSheet({calendar(u"C"_s, u"owner"_s, true)}, QuickCaptureKind::task);
    auto *taskTitle = sheet->taskEditor()->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    taskTitle->insert(u"牛乳を買う"_s);
    sheet->setKind(QuickCaptureKind::event);
    auto *eventTitle = sheet->eventEditor()->findChild<QLineEdit *>(u"eventEditorTitle"_s);
    QCOMPARE(eventTitle->text(), u"牛乳を買う"_s);
    // setText does not emit textEdited, unlike typing, so the title has to reach the other tab
    // without that signal.
    eventTitle->setText(u"会議"_s);
    sheet->setKind(QuickCaptureKind::task);
    QCOMPARE(taskTitle->text(), u"会議"_s);
    QVERIFY(sheet->isTouched());
}

void tst_QuickCreationSheet::markupNotesReachTheTaskTabAsPlainText()
{
    QuickCreationSheet *sheet = makeSheet({calendar(u"C"_s, u"owner"_s, true)});
    const QString markup = u"<b>議題</b>"_s;
    sheet->eventEditor()->setNotes(markup);
    // The event side keeps its tags; only the task tab's view of the notes is stripped.
    QCOMPARE(sheet->eventNotes(), markup);

    sheet->setKind(QuickCaptureKind::task);
    auto *notes = sheet->taskEditor()->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s);
    auto *notice = sheet->taskEditor()->findChild<QLabel *>(u"taskEditorSharedNotesNotice"_s);
    QCOMPARE(notes->toPlainText(), u"議題"_s);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QuickCreationSheet::formattedNotesNotice);

    // One typed character drops the markup and the notice ...
    notes->moveCursor(QTextCursor::End);
    QTest::keyClick(notes, Qt::Key_A);
    QCOMPARE(sheet->eventNotes(), u"議題a"_s);
    QVERIFY(!notice->isVisible());
    // ... and typing it back brings both back.
    QTest::keyClick(notes, Qt::Key_Backspace);
    // The plain text is 議題 again, and the tags can only return if the sheet kept the original
    // markup while the text differed.
    QCOMPARE(sheet->eventNotes(), markup);
    QVERIFY(notice->isVisible());

    // Plain notes never give the notice.
    sheet->setKind(QuickCaptureKind::event);
    sheet->eventEditor()->setNotes(u"ただのメモ"_s);
    sheet->setKind(QuickCaptureKind::task);
    QVERIFY(!notice->isVisible());
}

void tst_QuickCreationSheet::hiddenTabTakesNoRoom()
{
    QuickCreationSheet *sheet = makeSheet({calendar(u"C"_s, u"owner"_s, true)});
    const int eventHeight = sheet->sizeHint().height();
    // The sheet's height must equal that of the shown layer alone; a hidden layer that still
    // counted could make it taller.
    QCOMPARE(eventHeight, sheet->eventLayer()->sizeHint().height());
    QVERIFY(sheet->taskLayer()->isHidden());
    sheet->setKind(QuickCaptureKind::task);
    QVERIFY(sheet->eventLayer()->isHidden());
    QCOMPARE(sheet->sizeHint().height(), sheet->taskLayer()->sizeHint().height());
    // If both forms were equally high, the comparisons above could not tell which layer set the
    // height.
    QVERIFY(sheet->sizeHint().height() != eventHeight);
}

void tst_QuickCreationSheet::choiceMenusAnswerTheKeys_data()
{
    QTest::addColumn<bool>("taskTab");
    QTest::addColumn<QList<int>>("keys");
    // Names in the order the keys reach them, beginning with the row already chosen when the menu
    // opens.
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<QString>("chosen");
    const int down = Qt::Key_Down;
    const int up = Qt::Key_Up;
    const int end = Qt::Key_End;
    const int choose = Qt::Key_Return;
    const int escape = Qt::Key_Escape;
    QTest::newRow("task list, down")
        << true << QList<int>{down, choose} << QStringList{u"個人"_s, u"仕事"_s} << u"list-2"_s;
    // The menu opens on 個人, End goes to the last row 家族, and Up steps back to 仕事, which is list-2.
    QTest::newRow("task list, end and up")
        << true << QList<int>{end, up, choose} << QStringList{u"個人"_s, u"家族"_s, u"仕事"_s}
        << u"list-2"_s;
    // End moves the keys to 家族, but Escape leaves list-1 chosen: moving alone must not change the
    // choice.
    QTest::newRow("task list, escape")
        << true << QList<int>{end, escape} << QStringList{u"個人"_s, u"家族"_s} << u"list-1"_s;
    // B and D are offered around C, the default.
    QTest::newRow("calendar, down")
        << false << QList<int>{down, choose} << QStringList{u"C"_s, u"D"_s} << u"D"_s;
    QTest::newRow("calendar, up") << false << QList<int>{up, choose} << QStringList{u"C"_s, u"B"_s}
                                  << u"B"_s;
    QTest::newRow("calendar, escape")
        << false << QList<int>{end, escape} << QStringList{u"C"_s, u"D"_s} << u"C"_s;
}

// The list and calendar menus by keys alone, as a reader hears them: Tab to
// the button, Space opens the menu with the keys on the chosen row, the
// arrows and End move, Return chooses and Escape keeps what was chosen.
// The menu is in the reader's tree, and each row is told once as the keys
// reach it.
void tst_QuickCreationSheet::choiceMenusAnswerTheKeys()
{
    QFETCH(bool, taskTab);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, heard);
    QFETCH(QString, chosen);
    QuickCreationSheet *sheet =
        makeSheet({calendar(u"A"_s, u"reader"_s, false), calendar(u"B"_s, u"writer"_s, false),
                   calendar(u"C"_s, u"owner"_s, true), calendar(u"D"_s, u"owner"_s, false)},
                  taskTab ? QuickCaptureKind::task : QuickCaptureKind::event);
    sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    auto *button = sheet->findChild<QAbstractButton *>(taskTab ? u"taskEditorListButton"_s
                                                               : u"eventEditorCalendarButton"_s);
    QVERIFY(button);
    // The limit of 40 turns an unreachable button into a failed comparison below instead of an
    // endless loop. Until a widget has focus, the key goes to the sheet itself.
    for (int tab = 0; tab < 40 && QApplication::focusWidget() != button; ++tab)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet,
                        Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button);

    // Listening starts after the tabbing and before Space, so the row focused by the opening menu
    // is among the events heard.
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    QTest::keyClick(button, Qt::Key_Space);
    QWidget *popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QVERIFY(popup->isAncestorOf(QApplication::focusWidget()));
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(popup);
    // The link is checked both ways, here from application to menu and below from menu to parent,
    // as a reader may walk the tree in either direction.
    QVERIFY(application->indexOfChild(menu) >= 0);
    QCOMPARE(menu->text(QAccessible::Name), taskTab ? u"タスクリスト"_s : u"書き込み先"_s);
    QCOMPARE(menu->parent(), application);

    // The focus widget is asked for again before each key, since the previous key may have moved
    // it.
    for (const int key : std::as_const(keys))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QStringList rowsTold;
    for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
        // Only focus events on list items count. Repeats are kept, so a row told twice makes the
        // comparison fail.
        if (event.type == QAccessible::Focus && event.role == QAccessible::ListItem)
            rowsTold.append(event.name);
    }
    QCOMPARE(rowsTold, heard);
    QCOMPARE(taskTab ? sheet->taskEditor()->form().selectedListID
                     : sheet->eventEditor()->state().selectedCalendarID,
             chosen);
    // When the menu closes, the keys must come back to the button that opened it; the retry allows
    // for focus returning late.
    QTRY_COMPARE(QApplication::focusWidget(), button);
}

void tst_QuickCreationSheet::tabsAreOneStopWithArrows_data()
{
    QTest::addColumn<QuickCaptureKind>("kind");
    QTest::newRow("event form") << QuickCaptureKind::event;
    QTest::newRow("task form") << QuickCaptureKind::task;
}

// The two tabs are one choice, and one Tab stop on the chosen tab: Right and
// Left choose the other, and the keys stay on the tabs of the form shown.
void tst_QuickCreationSheet::tabsAreOneStopWithArrows()
{
    QFETCH(QuickCaptureKind, kind);
    QuickCreationSheet *sheet = makeSheet({calendar(u"C"_s, u"owner"_s, true)}, kind);
    sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    // Walks the sheet's Tab order and keeps just the tab buttons, so other stops in the form do
    // not affect the result.
    const auto tabStops = [sheet] {
        QStringList names;
        for (QWidget *stop : tabChain(*sheet)) {
            if (stop->objectName().startsWith(u"quickCaptureTab"_s))
                names.append(stop->objectName());
        }
        return names;
    };
    const auto nameOf = [](QuickCaptureKind shown) {
        return shown == QuickCaptureKind::event ? u"quickCaptureTabEvent"_s
                                                : u"quickCaptureTabTask"_s;
    };
    const QuickCaptureKind other =
        kind == QuickCaptureKind::event ? QuickCaptureKind::task : QuickCaptureKind::event;
    QCOMPARE(tabStops(), QStringList{nameOf(kind)});

    QWidget *chosen = nullptr;
    // More than one button in the sheet may bear this name, so the visible one is taken; a hidden
    // one could not hold the focus.
    for (auto *tab : sheet->findChildren<QuickCaptureTabButton *>(nameOf(kind))) {
        if (tab->isVisible())
            chosen = tab;
    }
    QVERIFY(chosen);
    chosen->setFocus(Qt::TabFocusReason);
    // Event lies left of task, so Right leaves the event tab and Left leaves the task tab.
    QTest::keyClick(chosen, kind == QuickCaptureKind::event ? Qt::Key_Right : Qt::Key_Left);
    QCOMPARE(sheet->kind(), other);
    // The form has changed under the keys, so focus must now be on a visible tab button, not on
    // one left behind in the hidden form.
    QWidget *keys = QApplication::focusWidget();
    QVERIFY(keys && keys->isVisible());
    QCOMPARE(keys->objectName(), nameOf(other));
    QTest::keyClick(keys, kind == QuickCaptureKind::event ? Qt::Key_Left : Qt::Key_Right);
    QCOMPARE(sheet->kind(), kind);
    QCOMPARE(QApplication::focusWidget()->objectName(), nameOf(kind));
    QVERIFY(QApplication::focusWidget()->isVisible());
    // After going there and back there must still be one stop, on the tab first chosen.
    QCOMPARE(tabStops(), QStringList{nameOf(kind)});
}

// Widgets need the QApplication that this macro creates, and the moc file is included because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_QuickCreationSheet)
#include "tst_QuickCreationSheet.moc"
