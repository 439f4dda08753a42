/*
 * Exercises the typed time field together with the quarter-hour list it opens, first through
 * direct calls and later through real key, mouse and accessibility events in a shown window. Typed
 * or chosen text goes into the field, which judges it valid or not and changes its date only when
 * it is valid; the list follows the field and hands a chosen quarter back to it. Many tests
 * compare instants built in Tokyo time, so the system zone is set before each test, and the
 * daylight-saving tests then switch it to New York. Tests that send keys first show the window and
 * wait for it to become active, because focus is part of what they check.
 */
#include "EventEditorFixture.h"
#include "HeardEvents.h"

#include "ui/base/DorvikTheme.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/EventTimeChoicesWindow.h"
#include "ui/events/EventTimeInput.h"

#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The typed time field and its quarter-hour list.
class tst_EventTimeInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    // Qt Test runs this before each test function and each data row, so a test that switched the
    // system zone to New York does not leave it behind for the next one.
    void init() { EventEditorFixture::setSystemZone("Asia/Tokyo"); }
    void typedText_data();
    void typedText();
    void listOpensAtTheCurrentQuarter_data();
    void listOpensAtTheCurrentQuarter();
    void skippedChoiceIsInvalid();
    void listOffersOnlyExistingTimes_data();
    void listOffersOnlyExistingTimes();
    void anotherZoneShowsTheSameInstant();
    void outsideChangeWaitsWhileTyping();
    void keysOpenAndEndTheEditing();
    void arrowsWalkTheListAndReturnTakesTheRow_data();
    void arrowsWalkTheListAndReturnTakesTheRow();
    void rowClickKeepsTheFieldFocused();
    void listOpensOnlyWhenAskedAndIsRead();
    void eachStepIsHeardOnce_data();
    void eachStepIsHeardOnce();
    void placement_data();
    void placement();
    void closingTheEditorRemovesTheList();

private:
    // The field is a child of the window, so the window's destructor deletes it and the raw
    // pointer needs no cleanup. The window stays hidden until showFocused(), which is enough for
    // tests that only call the field or send it events directly.
    struct Host
    {
        QWidget window;
        EventTimeInput *field = nullptr;
        explicit Host(const QDateTime &date, const QString &zone = u"Asia/Tokyo"_s)
        {
            window.resize(300, 400);
            field = new EventTimeInput(date, true, zone, &window, &window);
            field->move(20, 20);
        }
        // The window must be active before setFocus(), or the field would not truly receive the
        // focus. QVERIFY returns from this helper alone: if activation fails, the failure is
        // recorded, setFocus() is skipped and the calling test goes on.
        void showFocused()
        {
            window.show();
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
            field->setFocus();
        }
    };
    // A fixed day in a zone without daylight saving, so all 96 quarters exist and wall-clock times
    // map one to one to instants.
    static QDateTime tokyo(QTime time)
    {
        return QDateTime(QDate(2025, 3, 5), time, QTimeZone("Asia/Tokyo"));
    }
};

void tst_EventTimeInput::typedText_data()
{
    QTest::addColumn<QStringList>("keys");
    // One entry for each commit in "keys", checked right after that commit; "time" is checked
    // once, after the last.
    QTest::addColumn<QList<bool>>("validity");
    QTest::addColumn<QTime>("time");
    QTest::newRow("9:5") << QStringList{u"9:5"_s} << QList<bool>{true} << QTime(9, 5);
    // "12:" is still incomplete, but "12:3" already counts, as a one-digit minute does in "9:5".
    // The fourth commit therefore turns the field valid and the fifth keeps it so, ending at
    // 12:30.
    QTest::newRow("12:30 key by key")
        << QStringList{u"1"_s, u"2"_s, u":"_s, u"3"_s, u"0"_s}
        << QList<bool>{false, false, false, true, true} << QTime(12, 30);
    // Hour 24 and minute 60 lie one past the last allowed values. In the invalid rows the expected
    // time is 10:00, the time the field starts with, because text that does not parse must leave
    // the date alone.
    QTest::newRow("24:00") << QStringList{u"24:00"_s} << QList<bool>{false} << QTime(10, 0);
    QTest::newRow("12:60") << QStringList{u"12:60"_s} << QList<bool>{false} << QTime(10, 0);
    QTest::newRow("12:30:00") << QStringList{u"12:30:00"_s} << QList<bool>{false} << QTime(10, 0);
    QTest::newRow("ab:cd") << QStringList{u"ab:cd"_s} << QList<bool>{false} << QTime(10, 0);
    // The spaces are ignored for the value but stay in the text, since the test compares the text
    // with the keys exactly as sent.
    QTest::newRow("spaces around")
        << QStringList{u" 07:30 "_s} << QList<bool>{true} << QTime(7, 30);
}

void tst_EventTimeInput::typedText()
{
    QFETCH(QStringList, keys);
    QFETCH(QList<bool>, validity);
    QFETCH(QTime, time);
    Host host(tokyo(QTime(10, 0)));
    // The field starts out showing its 10:00, so it is emptied first; otherwise the commits would
    // be added to that text.
    host.field->clear();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // Each entry arrives at once, as an input method commits it.
        QInputMethodEvent commit;
        commit.setCommitString(keys[i]);
        QCoreApplication::sendEvent(host.field, &commit);
        QCOMPARE(host.field->isValid(), validity[i]);
    }
    QCOMPARE(host.field->date(), tokyo(time));
    // Leaving keeps the text as typed.
    QCOMPARE(host.field->text(), keys.join(QString()));
}

void tst_EventTimeInput::listOpensAtTheCurrentQuarter_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("highlighted");
    QTest::addColumn<QString>("top");
    // 10:07 rounds down to the 10:00 row, and the list scrolls so that two rows, 09:30 and 09:45,
    // stay visible above it. For 00:10 the row is the first one, with nothing above to show, so it
    // is also the top.
    QTest::newRow("10:07") << QTime(10, 7) << u"10:00"_s << u"09:30"_s;
    QTest::newRow("00:10") << QTime(0, 10) << u"00:00"_s << u"00:00"_s;
}

void tst_EventTimeInput::listOpensAtTheCurrentQuarter()
{
    QFETCH(QTime, time);
    QFETCH(QString, highlighted);
    QFETCH(QString, top);
    Host host(tokyo(time));
    host.field->setShowsChoices(true);
    EventTimeChoicesWindow *list = host.field->choices();
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 96);
    // label() takes a quarter counted from midnight, not a row. The two agree here because this
    // day has all 96 quarters; on a day with skipped times a row has to be read through the model
    // instead.
    QCOMPARE(EventTimeChoicesWindow::label(list->highlightedRow()), highlighted);
    QCOMPARE(EventTimeChoicesWindow::label(list->topRow()), top);
    // Without focus of its own the list cannot take the keys from the field, which the keyboard
    // handling relies on.
    QCOMPARE(list->focusPolicy(), Qt::NoFocus);
}

void tst_EventTimeInput::skippedChoiceIsInvalid()
{
    // Replaces the Tokyo zone set by init(), so that the system zone and the field's zone both
    // have the skipped hour.
    EventEditorFixture::setSystemZone("America/New_York");
    const QDateTime day(QDate(2026, 3, 8), QTime(9, 0), QTimeZone("America/New_York"));
    Host host(day, u"America/New_York"_s);
    QSignalSpy edits(host.field, &EventTimeInput::dateEdited);
    // The argument counts quarters from midnight: 10 × 15 minutes is 02:30. That night the clocks
    // jump from 02:00 to 03:00, so the text shows the choice while the date keeps its old 09:00
    // and no edit is announced.
    host.field->selectChoice(10); // 02:30, skipped that night
    QVERIFY(!host.field->isValid());
    QCOMPARE(host.field->text(), u"02:30"_s);
    QCOMPARE(host.field->date(), day);
    QCOMPARE(edits.count(), 0);
    // Still a quarter number, not a row: 12 × 15 minutes is 03:00, whereas row 12 of that night's
    // list would read 04:00. A valid choice also clears the invalid state left by the one before.
    host.field->selectChoice(12); // 03:00
    QVERIFY(host.field->isValid());
    QCOMPARE(host.field->date(),
             QDateTime(QDate(2026, 3, 8), QTime(3, 0), QTimeZone("America/New_York")));
}

// The night the clocks go forward, the list offers no time that the night
// skips, and a row's click gives the time it reads; a night that repeats
// an hour offers each of its times once.
void tst_EventTimeInput::listOffersOnlyExistingTimes_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QStringList>("missing");
    const QTimeZone newYork("America/New_York");
    QTest::newRow("New York, 8 March 2026")
        << QByteArray("America/New_York") << QDateTime(QDate(2026, 3, 8), QTime(1, 0), newYork)
        << QStringList{u"02:00"_s, u"02:15"_s, u"02:30"_s, u"02:45"_s};
    // Starts after the gap, where rows and quarters no longer match: 03:30 is quarter 14 but row
    // 10, so a highlight computed without the four missing rows would land on 04:30.
    QTest::newRow("New York, end at 03:30 on 8 March 2026")
        << QByteArray("America/New_York") << QDateTime(QDate(2026, 3, 8), QTime(3, 30), newYork)
        << QStringList{u"02:00"_s, u"02:15"_s, u"02:30"_s, u"02:45"_s};
    // The hour from 01:00 to 02:00 happens twice on this date. The day lasts 25 hours, yet the
    // list must still have 96 rows and no duplicates.
    QTest::newRow("New York, 1 November 2026")
        << QByteArray("America/New_York") << QDateTime(QDate(2026, 11, 1), QTime(9, 0), newYork)
        << QStringList{};
    QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo") << tokyo(QTime(9, 0)) << QStringList{};
}

void tst_EventTimeInput::listOffersOnlyExistingTimes()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, date);
    QFETCH(QStringList, missing);
    EventEditorFixture::setSystemZone(zone);
    Host host(date, QString::fromLatin1(zone));
    host.field->setShowsChoices(true);
    EventTimeChoicesWindow *list = host.field->choices();
    QVERIFY(list);
    QStringList offered;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        offered.append(list->model()->index(row, 0).data().toString());
    // 92 rows on the spring night and 96 otherwise. Together with the check for duplicates and for
    // the missing times, the count shows that nothing else was dropped.
    QCOMPARE(offered.size(), 96 - missing.size());
    QCOMPARE(offered.removeDuplicates(), 0);
    for (const QString &time : missing)
        QVERIFY2(!offered.contains(time), qPrintable(time));
    // Read through the model rather than label(), because the highlighted row is not a quarter
    // number once times are missing.
    QCOMPARE(list->model()->index(list->highlightedRow(), 0).data().toString(), host.field->text());

    // Each row gives the time it reads.
    QSignalSpy chosen(list, &EventTimeChoicesWindow::chosen);
    // Row 7 reads 01:45 and row 8 is the first past the gap on the spring night: it reads 03:00,
    // so its click must report quarter 12, not 8. The other rows cover both ends and the middle.
    for (int row : {0, 8, 9, 40, list->model()->rowCount() - 1}) {
        const QModelIndex index = list->model()->index(row, 0);
        // Emitting the view's signal directly needs no shown window or mouse position. takeLast()
        // then removes the recorded emission, so each pass reads the one from its own click.
        Q_EMIT list->clicked(index);
        QCOMPARE(EventTimeChoicesWindow::label(chosen.takeLast().first().toInt()),
                 index.data().toString());
    }
}

void tst_EventTimeInput::anotherZoneShowsTheSameInstant()
{
    Host host(tokyo(QTime(9, 0)));
    host.showFocused();
    QTest::keyClick(host.field, Qt::Key_Down);
    QVERIFY(host.field->showsChoices());
    // 09:00 in Tokyo is 00:00 UTC. Changing the zone must rewrite the text, close the list and end
    // the editing, while the instant stays the same; QDateTime compares instants, so the last
    // check holds whichever zone the result carries.
    host.field->setTimeZoneID(u"UTC"_s);
    QCOMPARE(host.field->text(), u"00:00"_s);
    QVERIFY(!host.field->showsChoices());
    QVERIFY(!host.field->hasFocus());
    QCOMPARE(host.field->date(), tokyo(QTime(9, 0)));
}

void tst_EventTimeInput::outsideChangeWaitsWhileTyping()
{
    Host host(tokyo(QTime(9, 0)));
    host.showFocused();
    host.field->clear();
    QTest::keyClicks(host.field, u"1"_s);
    QVERIFY(!host.field->isValid());
    // The field has the focus and holds a half-typed "1", which a date set from outside must not
    // overwrite or turn valid.
    host.field->setDate(tokyo(QTime(14, 0)));
    QCOMPARE(host.field->text(), u"1"_s);
    QVERIFY(!host.field->isValid());

    host.field->clearFocus();
    // Once the focus is gone, a set date shows at once. It differs from the earlier 14:00, so the
    // text can only come from this call.
    host.field->setDate(tokyo(QTime(15, 15)));
    QCOMPARE(host.field->text(), u"15:15"_s);
    QVERIFY(host.field->isValid());
}

void tst_EventTimeInput::keysOpenAndEndTheEditing()
{
    Host host(tokyo(QTime(9, 0)));
    host.showFocused();
    // Starts from a closed list, so that the Down below is what opens it. The cursor is put in the
    // middle of the text to show that this Down does not move it as well.
    host.field->setShowsChoices(false);
    host.field->setCursorPosition(2);
    QTest::keyClick(host.field, Qt::Key_Down);
    QVERIFY(host.field->showsChoices());
    QCOMPARE(host.field->cursorPosition(), 2);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Reopens the list that the previous key closed. No arrow is pressed in between, so Return
        // has no row to take and the date stays 09:00.
        host.field->setShowsChoices(true);
        QTest::keyClick(host.field, key);
        QVERIFY(!host.field->showsChoices());
        // The keys stay where they were, not with no widget at all.
        QVERIFY(host.field->hasFocus());
    }
    QCOMPARE(host.field->date(), tokyo(QTime(9, 0)));
}

void tst_EventTimeInput::arrowsWalkTheListAndReturnTakesTheRow_data()
{
    // Says whether the text is typed before the list opens or while it is open; "keys" are pressed
    // after both. An empty "typed" leaves the field at 09:00.
    QTest::addColumn<bool>("typedFirst");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("Return alone keeps the time")
        << false << QString() << QList<int>{Qt::Key_Return} << QTime(9, 0) << u"09:00"_s;
    QTest::newRow("first Down rings the current quarter")
        << false << QString() << QList<int>{Qt::Key_Down, Qt::Key_Return} << QTime(9, 0)
        << u"09:00"_s;
    QTest::newRow("Down twice") << false << QString()
                                << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}
                                << QTime(9, 15) << u"09:15"_s;
    // The first arrow only rings the current quarter, whichever way it points: Up rings 09:00 and
    // the second Up reaches 08:45. This row ends with the keypad's Enter, which must act like
    // Return.
    QTest::newRow("Up twice") << false << QString()
                              << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter} << QTime(8, 45)
                              << u"08:45"_s;
    // 10:37 is no quarter, so it would be lost if Return took the highlighted row without an arrow
    // having been pressed.
    QTest::newRow("typed time stays on Return")
        << false << u"10:37"_s << QList<int>{Qt::Key_Return} << QTime(10, 37) << u"10:37"_s;
    QTest::newRow("Escape takes no row")
        << false << QString() << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape}
        << QTime(9, 0) << u"09:00"_s;
    // The list follows the typing: the first arrow starts on the typed
    // quarter, not on the one the list opened with.
    QTest::newRow("typed 14:00 in the open list, Down")
        << false << u"14:00"_s << QList<int>{Qt::Key_Down, Qt::Key_Return} << QTime(14, 0)
        << u"14:00"_s;
    // From a time between quarters, the first arrow goes to the nearer
    // quarter its way.
    QTest::newRow("typed 14:07, Down")
        << true << u"14:07"_s << QList<int>{Qt::Key_Down, Qt::Key_Return} << QTime(14, 15)
        << u"14:15"_s;
    QTest::newRow("typed 14:07 in the open list, Up")
        << false << u"14:07"_s << QList<int>{Qt::Key_Up, Qt::Key_Return} << QTime(14, 0)
        << u"14:00"_s;
    // No quarter follows 23:50, so Down settles on the last row, 23:45, even though that is
    // earlier than the typed time.
    QTest::newRow("typed 23:50, Down stays on the last")
        << true << u"23:50"_s << QList<int>{Qt::Key_Down, Qt::Key_Return} << QTime(23, 45)
        << u"23:45"_s;
    QTest::newRow("typed 16:30, then opened, Down")
        << true << u"16:30"_s << QList<int>{Qt::Key_Down, Qt::Key_Return} << QTime(16, 30)
        << u"16:30"_s;
}

// By keyboard alone: with the list open, the arrows walk its rows while the
// field keeps the keys, and Return takes the row reached. Either way the
// list closes and the keys stay in the field for what comes next.
void tst_EventTimeInput::arrowsWalkTheListAndReturnTakesTheRow()
{
    QFETCH(bool, typedFirst);
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    Host host(tokyo(QTime(9, 0)));
    host.showFocused();
    // Selecting everything makes the typed text replace the old one. With nothing to type it
    // returns first, since a selection left behind would let the final "1" replace the text
    // instead of extending it.
    const auto type = [&] {
        if (typed.isEmpty())
            return;
        host.field->selectAll();
        QTest::keyClicks(host.field, typed);
    };
    if (typedFirst)
        type();
    // Alt+Down opens the list without ringing a row, so the first plain arrow in "keys" is the
    // first step in the list.
    QTest::keyClick(host.field, Qt::Key_Down, Qt::AltModifier);
    if (!typedFirst)
        type();
    for (const int key : keys) {
        QVERIFY(host.field->showsChoices());
        QTest::keyClick(host.field, Qt::Key(key));
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            EventTimeChoicesWindow *list = host.field->choices();
            // Exactly one row may be selected, the one the arrows have reached; a highlight left
            // on the previous row would fail here.
            QCOMPARE(list->selectionModel()->selectedIndexes(),
                     QModelIndexList{list->model()->index(list->keyRow(), 0)});
        }
    }

    QVERIFY(!host.field->showsChoices());
    QCOMPARE(QApplication::focusWidget(), host.field);
    QCOMPARE(host.field->date(), tokyo(time));
    QCOMPARE(host.field->text(), text);
    // The digit must land at the end, so no selection may remain over the text and the cursor must
    // stand behind it. keyClicks() sends to the field directly, which is why the focus is checked
    // separately above.
    QTest::keyClicks(host.field, u"1"_s);
    QCOMPARE(host.field->text(), text + u"1"_s);
}

void tst_EventTimeInput::rowClickKeepsTheFieldFocused()
{
    Host host(tokyo(QTime(9, 0)));
    host.showFocused();
    QTest::mouseClick(host.field, Qt::LeftButton);
    EventTimeChoicesWindow *list = host.field->choices();
    QVERIFY(list && list->isVisible());
    // The list sits below the field, inside the window.
    QVERIFY(list->geometry().top() > host.field->geometry().bottom());
    // Two rows below the highlighted 09:00 is 09:30.
    const QModelIndex row = list->model()->index(list->highlightedRow() + 2, 0);
    // Press and release are sent apart because a press is what could move the focus to the list;
    // the field must still hold it before the row is taken. visualRect() is in viewport
    // coordinates, so the events go to the viewport.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    QVERIFY(host.field->hasFocus());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    QCOMPARE(host.field->date(), tokyo(QTime(9, 30)));
    QCOMPARE(host.field->text(), u"09:30"_s);
    QVERIFY(!host.field->showsChoices());
    // The keys stay in the field once the list is gone, for the next edit.
    QVERIFY(host.field->hasFocus());
}

// Arriving and typing open nothing: the list hid the form below and spoke
// over the field. Asked for, it is named and heard opening, a reader hears
// the row the arrows reach, and back in the field when it closes.
void tst_EventTimeInput::listOpensOnlyWhenAskedAndIsRead()
{
    Host host(tokyo(QTime(9, 0)));
    host.field->setAccessibleName(u"開始時刻"_s);
    HeardEvents heard;
    host.showFocused();
    QVERIFY(host.field->hasFocus());
    QVERIFY(!host.field->showsChoices());
    host.field->selectAll();
    QTest::keyClicks(host.field, u"14:00"_s);
    QVERIFY(!host.field->showsChoices());

    QTest::keyClick(host.field, Qt::Key_Down);
    EventTimeChoicesWindow *list = host.field->choices();
    QVERIFY(list);
    QCOMPARE(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name),
             u"開始時刻の候補"_s);
    QTest::keyClick(host.field, Qt::Key_Down);
    // Two Downs give two events on the list: the opening one carries the list's name, the second
    // the row it rings. That row is 14:00, the typed time, not the 09:00 the field began with.
    const auto rows = heard.about(list, QAccessible::Focus);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first().name, u"開始時刻の候補"_s);
    QCOMPARE(rows.last().name, u"14:00"_s);
    QTest::keyClick(host.field, Qt::Key_Escape);
    QVERIFY(!host.field->showsChoices());
    const auto back = heard.about(host.field, QAccessible::Focus);
    QCOMPARE(back.size(), 1);
    // Comparing ids shows that the event belongs to the field itself, so a reader is led back to
    // it.
    QCOMPARE(back.first().id,
             QAccessible::uniqueId(QAccessible::queryAccessibleInterface(host.field)));
    QCOMPARE(host.field->date(), tokyo(QTime(14, 0)));
}

void tst_EventTimeInput::eachStepIsHeardOnce_data()
{
    QTest::addColumn<int>("downs");
    QTest::addColumn<QStringList>("heard");
    QTest::newRow("the opening down") << 1 << QStringList{u"開始時刻の候補"_s};
    QTest::newRow("onto the field's quarter") << 2 << QStringList{u"開始時刻の候補"_s, u"14:00"_s};
    // Four Downs give four announcements: the first opens the list, the second rings 14:00, and
    // the other two step to 14:15 and 14:30.
    QTest::newRow("two rows on") << 4
                                 << QStringList{u"開始時刻の候補"_s, u"14:00"_s, u"14:15"_s,
                                                u"14:30"_s};
}

// As a reader hears the list with Qt's own events too: the ↓ that opens it
// says so, and each row the arrows reach is told once, not once by the
// list and again by the field.
void tst_EventTimeInput::eachStepIsHeardOnce()
{
    QFETCH(int, downs);
    QFETCH(QStringList, heard);
    Host host(tokyo(QTime(14, 0)));
    host.field->setAccessibleName(u"開始時刻"_s);
    host.showFocused();
    QTRY_VERIFY(host.field->hasFocus());

    // Listening starts after the focus has settled, so the field's own arrival is not among the
    // events.
    HeardEvents reader(HeardEvents::Source::qtToo);
    // If Qt's own events were not heard, a row told twice could go unnoticed and the comparison
    // below would prove nothing.
    QVERIFY(reader.isHearingQt());
    for (int down = 0; down < downs; ++down)
        QTest::keyClick(host.field, Qt::Key_Down);
    EventTimeChoicesWindow *list = host.field->choices();
    QVERIFY(list);
    QStringList told;
    for (const HeardEvents::Event &event : reader.about(list, QAccessible::Focus))
        told.append(event.name);
    QCOMPARE(told, heard);
    // The typed time stays until a row is taken.
    QTest::keyClick(host.field, Qt::Key_Escape);
    QCOMPARE(host.field->date(), tokyo(QTime(14, 0)));
    QVERIFY(host.field->hasFocus());
}

void tst_EventTimeInput::placement_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QRect>("expected");
    const QRect area(0, 0, 390, 600);
    // The list measures 112 by 148 and keeps a gap of 4 from the field: 100 + 32 + 4 puts its top
    // at 136.
    QTest::newRow("room below") << QRect(20, 100, 60, 32) << QRect(20, 136, 112, 148);
    // The field ends at 448, so the list starts at 452 and ends at 600, the very edge of the area.
    // One pixel less and it would have to go above.
    QTest::newRow("exactly enough below")
        << QRect(20, 600 - 152 - 32, 60, 32) << QRect(20, 600 - 148, 112, 148);
    // Below it would end at 536 + 148 = 684, past 600, so it goes above with the same gap, at 348.
    QTest::newRow("too close to the bottom: above")
        << QRect(20, 500, 60, 32) << QRect(20, 500 - 4 - 148, 112, 148);
    // Here the area is 250 high: 88 remain below the field and 130 above, both short of 152. Above
    // is roomier, but 130 - 152 is -22, so the top is held at 0 and the list overlaps the field.
    QTest::newRow("no room either side: the roomier one, inside")
        << QRect(20, 130, 60, 32) << QRect(20, 0, 112, 148);
    // Aligned with the field it would reach 320 + 112 = 432, so it is moved left until it ends at
    // 390.
    QTest::newRow("near the right edge")
        << QRect(320, 100, 60, 32) << QRect(390 - 112, 136, 112, 148);
    Q_UNUSED(area);
}

void tst_EventTimeInput::placement()
{
    QFETCH(QRect, anchor);
    QFETCH(QRect, expected);
    // The smaller area is picked by the row's name, so renaming that row in the data function must
    // be matched here.
    const QRect area =
        QTest::currentDataTag() == QByteArray("no room either side: the roomier one, inside")
            ? QRect(0, 0, 390, 250)
            : QRect(0, 0, 390, 600);
    QCOMPARE(EventTimeChoicesWindow::placement(anchor, area), expected);
}

void tst_EventTimeInput::closingTheEditorRemovesTheList()
{
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(u"e"_s, u"会議"_s, tokyo(QTime(9, 0)), tokyo(QTime(10, 0)));
    auto *sheet =
        new EventEditorSheet(EventEditorFixture::editing(event), {*fixture.context, {}, {}});
    sheet->show();
    QApplication::setActiveWindow(sheet);
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    auto *start = sheet->findChild<EventTimeInput *>(u"eventStartTime"_s);
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Down);
    QVERIFY(sheet->findChild<EventTimeChoicesWindow *>());
    // The guarded pointer turns null when the list is destroyed, which is how its removal is seen.
    QPointer<EventTimeChoicesWindow> list = sheet->findChild<EventTimeChoicesWindow *>();
    sheet->reject();
    // No event loop runs here, so deletions requested with deleteLater() are delivered by hand.
    // The list must be gone before the sheet is deleted, because deleting the sheet would take its
    // child list along and hide a leftover.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!list);
    delete sheet;
}

QTEST_MAIN(tst_EventTimeInput)
#include "tst_EventTimeInput.moc"
