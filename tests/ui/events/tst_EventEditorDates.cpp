/*
 * Drives the event editor's date handling from outside and checks the state, texts and
 * accessibility events that come of it. The usual path is the same: a fixture holds an event, a
 * sheet opens on its state, a date field opens the popover, a day or time goes in, and the state
 * is read back. The system zone is shared by the whole process and init() sets it again before
 * each row, so a test may change it without restoring it. Tests that press keys in the picker
 * first wait for an active window and then poll, since focus and popups settle over several turns
 * of the event loop.
 */
#include "EventEditorFixture.h"
#include "HeardEvents.h"

#include "ui/base/DorvikTheme.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventDateCalendarDay.h"
#include "ui/events/EventDateField.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventEditorSheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The form's days: the two date fields, their picker, and a picked day on
// days that skip an hour.
class tst_EventEditorDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test, so that all sheets here are built under the same look.
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    // Qt Test calls this before each test function and each data row. A row that switches to New
    // York or Santiago therefore leaves nothing behind for the next one.
    void init() { EventEditorFixture::setSystemZone("Asia/Tokyo"); }
    void pickKeepsTheTimeAndZeroesSeconds();
    void endSegmentEditsTheEnd();
    void pickerTakesAndGivesBackTheKeys();
    void pickerIsNamedAfterItsField_data();
    void pickerIsNamedAfterItsField();
    void fieldIsHeardWithTheDayItHolds_data();
    void fieldIsHeardWithTheDayItHolds();
    void fieldsShowTheirDayAndTooltip();
    void eventOverMidnightShowsTheFooterEnd();
    void anotherZoneShowsOtherDays();
    void pickedDay_data();
    void pickedDay();
    void typedTimeInAGap_data();
    void typedTimeInAGap();

private:
    // The help of `field` a reader knows as its last focus event is told:
    // `read` as the reader read it, then each change told before that event.
    static QString helpKnownAtTheLastFocus(const HeardEvents &reader, QWidget &field, QString read)
    {
        // Accessibility events name their object by this id, so it is what picks this field's
        // events out of those of the whole window.
        const QAccessible::Id id =
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(&field));
        // `known` follows each change of the help, while `atFocus` copies it only when a focus
        // event passes. With help A read, then a change to B, a focus, and a change to C, the
        // result is B. Without any focus event the result is `read`.
        QString known = read;
        QString atFocus = read;
        for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
            if (event.id != id)
                continue;
            if (event.type == QAccessible::DescriptionChanged)
                known = event.description;
            else if (event.type == QAccessible::Focus)
                atFocus = known;
        }
        return atFocus;
    }
    // Callers index this list with 0 for the start field and 1 for the end field, so they depend
    // on the order in which findChildren() returns the two. Tests that rely on it check the title
    // of the field they got.
    static QList<EventDateField *> visibleFields(const EventEditorSheet &sheet)
    {
        QList<EventDateField *> fields;
        for (EventDateField *field : sheet.findChildren<EventDateField *>()) {
            // isVisibleTo() asks whether the field would show if the sheet did, so the list is
            // also right for a sheet that was never shown. isVisible() would be false for every
            // field there.
            if (field->isVisibleTo(&sheet))
                fields.append(field);
        }
        return fields;
    }
};

void tst_EventEditorDates::pickKeepsTheTimeAndZeroesSeconds()
{
    EventEditorFixture fixture;
    // The 42 seconds are there to be lost. The start becomes 10:30:00, and the end is that plus
    // the old length of 59:18, which is 11:29:18; an end that merely kept its clock time would
    // read 11:30 instead.
    const auto event =
        fixture.addTimed(u"e"_s, u"打ち合わせ"_s,
                         EventEditorFixture::at(QDate(2025, 3, 5), QTime(10, 30, 42), "Asia/Tokyo"),
                         EventEditorFixture::at(QDate(2025, 3, 5), QTime(11, 30), "Asia/Tokyo"));
    EventEditorSheet sheet(EventEditorFixture::editing(event), {*fixture.context, {}, {}});

    sheet.openDateField(EventEditorState::startFieldTitle);
    QVERIFY(sheet.datePopover().picker());
    sheet.datePopover().pickDay(QDate(2025, 3, 12));

    QCOMPARE(sheet.state().start,
             EventEditorFixture::at(QDate(2025, 3, 12), QTime(10, 30), "Asia/Tokyo"));
    // The end keeps the duration it had: 59 minutes 18 seconds.
    QCOMPARE(sheet.state().end,
             EventEditorFixture::at(QDate(2025, 3, 12), QTime(11, 29, 18), "Asia/Tokyo"));
    // An accepted pick also closes the field. pickedDay() shows the other case, where a refused
    // pick leaves it open.
    QVERIFY(!sheet.state().activeDateField);
}

void tst_EventEditorDates::endSegmentEditsTheEnd()
{
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(
        u"e"_s, u"出張"_s, EventEditorFixture::at(QDate(2025, 3, 5), QTime(9, 0), "Asia/Tokyo"),
        EventEditorFixture::at(QDate(2025, 3, 5), QTime(18, 0), "Asia/Tokyo"));
    EventEditorSheet sheet(EventEditorFixture::editing(event), {*fixture.context, {}, {}});
    sheet.openDateField(EventEditorState::startFieldTitle);
    auto *segments =
        sheet.datePopover().popup()->findChild<QButtonGroup *>(u"eventDatePickerSegments"_s);
    QVERIFY(segments);
    // Opening from the start field selects segment 0, the start. Segment 1 points the same
    // calendar at the end.
    QCOMPARE(segments->checkedId(), 0);

    segments->button(1)->click();
    QCOMPARE(sheet.state().datePickerSelection, 1);
    // The cell is taken by its place in the grid and asked for its date, which is read before the
    // click because the click may close the picker. The check below makes sure that the day lies
    // after 5 March, so that the new end cannot fall before the start.
    const QDate picked = sheet.datePopover().picker()->day(20)->date();
    QVERIFY(picked > QDate(2025, 3, 5));
    sheet.datePopover().picker()->day(20)->click();

    // Picking an end day moves the end alone and keeps its 18:00, so the event grows longer.
    // Picking a start day, as in pickKeepsTheTimeAndZeroesSeconds(), carries the end along.
    QCOMPARE(sheet.state().start,
             EventEditorFixture::at(QDate(2025, 3, 5), QTime(9, 0), "Asia/Tokyo"));
    QCOMPARE(sheet.state().end, EventEditorFixture::at(picked, QTime(18, 0), "Asia/Tokyo"));
}

// Space on a date field starts the keys on its day, past the segments;
// Escape gives them back to the field.
void tst_EventEditorDates::pickerTakesAndGivesBackTheKeys()
{
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(
        u"e"_s, u"出張"_s, EventEditorFixture::at(QDate(2025, 3, 5), QTime(9, 0), "Asia/Tokyo"),
        EventEditorFixture::at(QDate(2025, 3, 5), QTime(18, 0), "Asia/Tokyo"));
    EventEditorSheet sheet(EventEditorFixture::editing(event), {*fixture.context, {}, {}});
    sheet.show();
    // Only an active window has a focus widget, and the checks below ask for it.
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    // value(0) gives a null pointer when the list is empty, so the next check fails cleanly
    // instead of reading past the end.
    EventDateField *field = visibleFields(sheet).value(0);
    QVERIFY(field);
    QCOMPARE(field->title(), EventEditorState::startFieldTitle);
    field->setFocus(Qt::TabFocusReason);

    QTest::keyClick(field, Qt::Key_Space);
    // The picker is null until the popover has opened, so the pointer is tested before its
    // visibility, and both are polled.
    QTRY_VERIFY(sheet.datePopover().picker() && sheet.datePopover().picker()->isVisible());
    // The cast gives null unless a day cell holds the keys. A focus left on one of the segments
    // would fail here.
    auto *day = qobject_cast<EventDateCalendarDay *>(QApplication::focusWidget());
    QVERIFY(day);
    QCOMPARE(day->date(), QDate(2025, 3, 5));
    QTest::keyClick(day, Qt::Key_Escape);
    // The popup may be gone or only hidden; either counts as closed.
    QTRY_VERIFY(!sheet.datePopover().popup() || !sheet.datePopover().popup()->isVisible());
    // The sheet's own focusWidget() is asked, not the application's, so the answer does not depend
    // on the sheet being the active window again already.
    QCOMPARE(sheet.focusWidget(), field);
}

void tst_EventEditorDates::pickerIsNamedAfterItsField_data()
{
    // The field column is an index into visibleFields().
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("name");
    QTest::newRow("start") << 0 << EventEditorState::startFieldTitle;
    QTest::newRow("end") << 1 << EventEditorState::endFieldTitle;
}

// A reader hears the picker as a dialog as it opens: by the field it
// belongs to, not as a nameless one.
void tst_EventEditorDates::pickerIsNamedAfterItsField()
{
    QFETCH(int, field);
    QFETCH(QString, name);
    EventEditorFixture fixture;
    const auto event = fixture.addAllDay(u"e"_s, u"出張"_s, u"2025-03-05"_s, u"2025-03-07"_s);
    EventEditorSheet sheet(EventEditorFixture::editing(event), {*fixture.context, {}, {}});
    sheet.show();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    EventDateField *opener = visibleFields(sheet).value(field);
    QVERIFY(opener);
    QCOMPARE(opener->title(), name);
    opener->setFocus(Qt::TabFocusReason);

    QTest::keyClick(opener, Qt::Key_Space);
    QTRY_VERIFY(sheet.datePopover().popup() && sheet.datePopover().popup()->isVisible());
    // Asked for only now, because popup() may be null until the picker has opened. Role and name
    // are read through the interface, as a screen reader would read them.
    QAccessibleInterface *picker =
        QAccessible::queryAccessibleInterface(sheet.datePopover().popup());
    QVERIFY(picker);
    QCOMPARE(picker->role(), QAccessible::Dialog);
    QCOMPARE(picker->text(QAccessible::Name), name);
}

void tst_EventEditorDates::fieldIsHeardWithTheDayItHolds_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("heard");
    QTest::addColumn<QString>("described");
    // The test presses Right once in this row, from Wednesday 5 March to Thursday 6 March, before
    // Return takes the day. The Escape row presses no arrow and must come back with the 5th.
    QTest::newRow("Return on the next day")
        << int(Qt::Key_Return) << u"開始日の日付、2025年3月6日 木曜日"_s
        << u"2025年3月6日 木曜日：クリックして日付を選択"_s;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << u"開始日の日付、2025年3月5日 水曜日"_s
                            << u"2025年3月5日 水曜日：クリックして日付を選択"_s;
}

// As the keys come back from the picker, a reader hears the day the field
// holds: named only after its purpose, it never told the day at all. Its
// help names the day too, and a reader keeps the help it read until told it
// changed: untold, it said the old day after the new one.
void tst_EventEditorDates::fieldIsHeardWithTheDayItHolds()
{
    QFETCH(int, key);
    QFETCH(QString, heard);
    QFETCH(QString, described);
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(
        u"e"_s, u"出張"_s, EventEditorFixture::at(QDate(2025, 3, 5), QTime(9, 0), "Asia/Tokyo"),
        EventEditorFixture::at(QDate(2025, 3, 5), QTime(18, 0), "Asia/Tokyo"));
    EventEditorSheet sheet(EventEditorFixture::editing(event), {*fixture.context, {}, {}});
    sheet.show();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    EventDateField *field = visibleFields(sheet).value(0);
    QVERIFY(field);
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());

    // Listening starts after the field has taken the focus, so that the focus heard later is the
    // one coming back from the picker and not the one given above.
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    // This is the help a reader has in mind before the picker opens, and the starting point for
    // helpKnownAtTheLastFocus().
    const QString helpRead =
        QAccessible::queryAccessibleInterface(field)->text(QAccessible::Description);
    QTest::keyClick(field, Qt::Key_Space);
    QTRY_VERIFY(sheet.datePopover().picker() && sheet.datePopover().picker()->isVisible());
    if (key == Qt::Key_Return)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QTRY_VERIFY(!sheet.datePopover().popup() || !sheet.datePopover().popup()->isVisible());
    QTRY_COMPARE(sheet.focusWidget(), field);
    // More than one focus event may arrive on the way back. The last one is what the reader is
    // left with, so its name is compared.
    const auto back = reader.about(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(field)), QAccessible::Focus);
    QVERIFY(!back.isEmpty());
    QCOMPARE(back.last().name, heard);
    // The order matters here: a change of the help told only after the focus event would leave the
    // old day in the result, and the Return row would fail.
    QCOMPARE(helpKnownAtTheLastFocus(reader, *field, helpRead), described);
}

void tst_EventEditorDates::fieldsShowTheirDayAndTooltip()
{
    EventEditorFixture fixture;
    // The end date of an all-day event is exclusive. Stored as 5 to 6 March, it covers one day, so
    // the end field below must show the 5th as well.
    const auto event = fixture.addAllDay(u"e"_s, u"休み"_s, u"2025-03-05"_s, u"2025-03-06"_s);
    EventEditorSheet sheet(EventEditorFixture::editing(event), {*fixture.context, {}, {}});
    sheet.refresh();
    const QList<EventDateField *> fields = visibleFields(sheet);
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields[0]->dateText(), u"3月5日 (水)"_s);
    QCOMPARE(fields[0]->toolTip(), u"2025年3月5日 水曜日：クリックして日付を選択"_s);
    QCOMPARE(fields[0]->accessibleName(), u"開始日の日付、2025年3月5日 水曜日"_s);
    QCOMPARE(fields[1]->accessibleName(), u"終了日の日付、2025年3月5日 水曜日"_s);
    // An all-day picker edits its own date and has no segments.
    sheet.openDateField(EventEditorState::endFieldTitle);
    QVERIFY(!sheet.datePopover().popup()->findChild<QButtonGroup *>());
}

void tst_EventEditorDates::eventOverMidnightShowsTheFooterEnd()
{
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(
        u"e"_s, u"夜勤"_s, EventEditorFixture::at(QDate(2025, 3, 5), QTime(23, 0), "Asia/Tokyo"),
        EventEditorFixture::at(QDate(2025, 3, 6), QTime(1, 0), "Asia/Tokyo"));
    EventEditorSheet sheet(EventEditorFixture::editing(event), {*fixture.context, {}, {}});
    sheet.refresh();
    // The footer shows when the end lies on another day than the start: 23:00 to 01:00 crosses
    // midnight and lasts two hours. Moving the end back to 23:30 on the same day must hide it
    // again.
    auto *footer = sheet.findChild<QWidget *>(u"eventEditorFooterEnd"_s);
    QVERIFY(footer->isVisibleTo(&sheet));
    QCOMPARE(sheet.findChild<QLabel *>(u"eventEditorDuration"_s)->text(), u"2時間"_s);

    sheet.setEnd(EventEditorFixture::at(QDate(2025, 3, 5), QTime(23, 30), "Asia/Tokyo"));
    sheet.refresh();
    QVERIFY(!footer->isVisibleTo(&sheet));
}

void tst_EventEditorDates::anotherZoneShowsOtherDays()
{
    EventEditorEnvironment environment;
    // The system stays in Tokyo while new events default to New York. 08:00 on 5 March in Tokyo is
    // 23:00 UTC on the 4th and 18:00 on the 4th in New York, so the field must follow the event's
    // zone and not the system's.
    environment.now = EventEditorFixture::at(QDate(2025, 3, 5), QTime(8, 0), "Asia/Tokyo");
    environment.defaultEventTimeZone = QTimeZone("America/New_York");
    EventEditorFixture fixture;
    EventEditorSheet sheet(EventEditorFixture::creating(environment), {*fixture.context, {}, {}});
    sheet.refresh();
    // 08:00 in Tokyo is the evening before in New York.
    QCOMPARE(visibleFields(sheet).first()->dateText(), u"3月4日 (火)"_s);
}

void tst_EventEditorDates::pickedDay_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDate>("picked");
    QTest::addColumn<QDateTime>("expected");
    // 02:30 exists on 1 March and again on the 9th, but on 8 March 2026 New York's clocks go from
    // 02:00 straight to 03:00. An invalid expected time marks a row whose pick must be refused.
    const QDateTime ny0(QDate(2026, 3, 1), QTime(2, 30), QTimeZone("America/New_York"));
    QTest::newRow("timed into a skipped hour: refused")
        << QByteArray("America/New_York") << false << ny0 << QDate(2026, 3, 8) << QDateTime();
    QTest::newRow("timed on an ordinary day")
        << QByteArray("America/New_York") << false << ny0 << QDate(2026, 3, 9)
        << QDateTime(QDate(2026, 3, 9), QTime(2, 30), QTimeZone("America/New_York"));
    // Santiago's clocks jump from 00:00 to 01:00 on 8 September 2024.
    const QDateTime santiago0(QDate(2024, 9, 1), QTime(0, 0), QTimeZone("America/Santiago"));
    // An all-day event has no clock time to lose, so this pick is accepted where the timed one is
    // refused: the day simply begins at its first moment, 01:00.
    QTest::newRow("all-day onto a day without midnight")
        << QByteArray("America/Santiago") << true << santiago0 << QDate(2024, 9, 8)
        << QDateTime(QDate(2024, 9, 8), QTime(1, 0), QTimeZone("America/Santiago"));
}

void tst_EventEditorDates::pickedDay()
{
    QFETCH(QByteArray, zone);
    QFETCH(bool, allDay);
    QFETCH(QDateTime, start);
    QFETCH(QDate, picked);
    QFETCH(QDateTime, expected);
    // The zone replaces init()'s Tokyo before the event and the state are made. The all-day event
    // is given only dates, and its start must come out as midnight in Santiago.
    EventEditorFixture::setSystemZone(zone);
    EventEditorFixture fixture;
    const auto event = allDay
                           ? fixture.addAllDay(u"e"_s, u"旅行"_s, u"2024-09-01"_s, u"2024-09-02"_s)
                           : fixture.addTimed(u"e"_s, u"会議"_s, start, start.addSecs(3600));
    EventEditorSheet sheet(EventEditorFixture::editing(event), {*fixture.context, {}, {}});
    QCOMPARE(sheet.state().start, start);

    sheet.openDateField(EventEditorState::startFieldTitle);
    sheet.datePopover().pickDay(picked);
    sheet.refresh();

    if (expected.isValid()) {
        QCOMPARE(sheet.state().start, expected);
        QVERIFY(!sheet.state().validationMessage);
        QVERIFY(!sheet.state().activeDateField);
    } else {
        // A refused pick leaves the start alone, puts the reason in the state and last among the
        // notices, and keeps the field open so that another day can be picked.
        QCOMPARE(sheet.state().start, start);
        QCOMPARE(sheet.state().validationMessage, EventEditorDates::skippedTimeMessage);
        QCOMPARE(sheet.notices().last(), EventEditorDates::skippedTimeMessage);
        QCOMPARE(sheet.state().activeDateField, EventEditorState::startFieldTitle);
    }
}

void tst_EventEditorDates::typedTimeInAGap_data()
{
    // The field column is the object name of the line edit to type into.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saysWhy");

    // New York's clocks jump from 02:00 to 03:00 on 8 March 2026.
    QTest::newRow("start in the skipped hour") << u"eventStartTime"_s << u"02:30"_s << true;
    QTest::newRow("end in the skipped hour") << u"eventEndTime"_s << u"02:30"_s << true;
    // "02:" is not a time yet. It blocks saving like the other rows, but gives no reason while the
    // user is still typing.
    QTest::newRow("a time still being typed") << u"eventStartTime"_s << u"02:"_s << false;
}

// A refused time says why while it stays typed, leaves the times as they were,
// and a time that exists takes over with the duration kept.
void tst_EventEditorDates::typedTimeInAGap()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, saysWhy);
    EventEditorFixture::setSystemZone("America/New_York");
    EventEditorFixture fixture;
    // The event runs from 00:54 to 01:54, wholly before the jump, so any change of these times
    // comes from the typing.
    const QDateTime start =
        EventEditorFixture::at(QDate(2026, 3, 8), QTime(0, 54), "America/New_York");
    const auto event = fixture.addTimed(u"e"_s, u"会議"_s, start, start.addSecs(3600));
    EventEditorSheet sheet(EventEditorFixture::editing(event), {*fixture.context, {}, {}});
    sheet.show();
    auto *input = sheet.findChild<QLineEdit *>(field);
    input->setFocus();
    // Selecting everything makes the keys replace the old time instead of adding to it.
    input->selectAll();
    QTest::keyClicks(input, typed);
    sheet.refresh();

    QCOMPARE(sheet.state().start, start);
    QCOMPARE(sheet.state().end, start.addSecs(3600));
    QVERIFY(!sheet.canSave());
    QCOMPARE(sheet.notices().contains(EventEditorDates::skippedTimeMessage), saysWhy);

    input->selectAll();
    QTest::keyClicks(input, u"03:30"_s);
    sheet.refresh();
    QVERIFY(!sheet.notices().contains(EventEditorDates::skippedTimeMessage));
    QVERIFY(!sheet.state().validationMessage);
    const QDateTime typedInstant =
        EventEditorFixture::at(QDate(2026, 3, 8), QTime(3, 30), "America/New_York");
    // A new start carries the end along by the same 3600 seconds, giving 03:30 to 04:30. A new end
    // is taken as typed.
    if (field == u"eventStartTime"_s) {
        QCOMPARE(sheet.state().start, typedInstant);
        QCOMPARE(sheet.state().end, typedInstant.addSecs(3600));
    } else {
        QCOMPARE(sheet.state().end, typedInstant);
    }
}

// The macro creates the application and runs the slots. The moc output is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_EventEditorDates)
#include "tst_EventEditorDates.moc"
