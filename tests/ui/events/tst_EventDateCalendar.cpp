#include "HeardEvents.h"

#include "ui/base/DorvikTheme.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventDateCalendarDay.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// The month grid: where a month starts, what a click reports, and how the
// header moves between months.
class tst_EventDateCalendar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void gridStartsInTheWeekOfTheFirst_data();
    void gridStartsInTheWeekOfTheFirst();
    void clickReportsTheDayAndKeepsTheMonth();
    void selectionOutsideTheMonthIsMarked();
    void nextMonthFromAnyDayOfJanuaryIsFebruary_data();
    void nextMonthFromAnyDayOfJanuaryIsFebruary();
    void arrowsRenameOnlyDaysThatChange_data();
    void arrowsRenameOnlyDaysThatChange();
};

void tst_EventDateCalendar::gridStartsInTheWeekOfTheFirst_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QString>("firstTitle");
    // June 2025 begins on a Sunday, March 2025 on a Saturday.
    QTest::newRow("first on the first weekday")
        << QDate(2025, 6, 18) << int(Qt::Sunday) << QDate(2025, 6, 1) << u"日"_s;
    QTest::newRow("Monday first shifts one column")
        << QDate(2025, 6, 18) << int(Qt::Monday) << QDate(2025, 5, 26) << u"月"_s;
    QTest::newRow("first on the last column")
        << QDate(2025, 3, 14) << int(Qt::Sunday) << QDate(2025, 2, 23) << u"日"_s;
}

void tst_EventDateCalendar::gridStartsInTheWeekOfTheFirst()
{
    QFETCH(QDate, month);
    QFETCH(int, firstWeekday);
    QFETCH(QDate, firstDay);
    QFETCH(QString, firstTitle);
    EventDateCalendar calendar(month, {}, month, Qt::DayOfWeek(firstWeekday));
    QCOMPARE(calendar.day(0)->date(), firstDay);
    QCOMPARE(calendar.day(41)->date(), firstDay.addDays(41));
    QCOMPARE(calendar.weekdayTitles().first(), firstTitle);
    QCOMPARE(calendar.weekdayTitles().size(), 7);
    // Six full weeks: the days after the month are the next month's, faded.
    QVERIFY(!calendar.day(41)->isInDisplayedMonth());
    QCOMPARE(calendar.monthTitle(), month.toString(u"yyyy年M月"_s));
}

void tst_EventDateCalendar::clickReportsTheDayAndKeepsTheMonth()
{
    QList<QDate> picked;
    const QDate selection(2025, 3, 14);
    EventDateCalendar calendar(
        selection, [&](const QDate &day) { picked.append(day); }, selection, Qt::Sunday);
    calendar.show();
    QTest::mouseClick(calendar.day(0), Qt::LeftButton);
    QCOMPARE(picked, QList<QDate>{QDate(2025, 2, 23)});
    QCOMPARE(calendar.month(), selection);
    // Picking changes nothing itself: the caller stores the selection.
    QCOMPARE(calendar.selection(), selection);
    QCOMPARE(calendar.day(0)->accessibleName(), u"2025年2月23日 日曜日"_s);
}

void tst_EventDateCalendar::selectionOutsideTheMonthIsMarked()
{
    EventDateCalendar calendar(QDate(2025, 3, 1), {}, QDate(2025, 3, 1), Qt::Sunday);
    calendar.setSelection(QDate(2025, 4, 2));
    const auto *april2 = calendar.day(38);
    QCOMPARE(april2->date(), QDate(2025, 4, 2));
    QVERIFY(april2->isSelected());
    QVERIFY(!april2->isInDisplayedMonth());
    // A new selection does not move the month shown.
    QCOMPARE(calendar.monthTitle(), u"2025年3月"_s);
}

void tst_EventDateCalendar::nextMonthFromAnyDayOfJanuaryIsFebruary_data()
{
    QTest::addColumn<QDate>("month");
    QTest::newRow("1 January") << QDate(2025, 1, 1);
    QTest::newRow("31 January") << QDate(2025, 1, 31);
}

void tst_EventDateCalendar::nextMonthFromAnyDayOfJanuaryIsFebruary()
{
    QFETCH(QDate, month);
    EventDateCalendar calendar(month, {}, month, Qt::Sunday);
    QTest::mouseClick(calendar.findChild<QToolButton *>(u"eventDateCalendarNext"_s),
                      Qt::LeftButton);
    QCOMPARE(calendar.monthTitle(), u"2025年2月"_s);
    calendar.showPreviousMonth();
    calendar.showPreviousMonth();
    QCOMPARE(calendar.monthTitle(), u"2024年12月"_s);
}

void tst_EventDateCalendar::arrowsRenameOnlyDaysThatChange_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("renamed");
    QTest::newRow("Right within the month") << int(Qt::Key_Right) << 0;
    QTest::newRow("Down within the month") << int(Qt::Key_Down) << 0;
    // From 31 March to 1 April: the grid shows April's six weeks.
    QTest::newRow("Right into the next month") << int(Qt::Key_Right) << 42;
}

// A reader hears every rename of a day it has met: an arrow that keeps the
// month shown renames nothing, one that shows another month each day anew,
// once, by the name it then bears.
void tst_EventDateCalendar::arrowsRenameOnlyDaysThatChange()
{
    QFETCH(int, key);
    QFETCH(int, renamed);
    const QDate from = renamed == 0 ? QDate(2025, 3, 12) : QDate(2025, 3, 31);
    EventDateCalendar calendar(from, {}, from, Qt::Sunday);
    calendar.show();
    calendar.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&calendar));
    calendar.focusDay();
    QVERIFY(qobject_cast<EventDateCalendarDay *>(QApplication::focusWidget()));
    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    int renames = 0;
    for (int index = 0; index < EventDateCalendar::dayCount; ++index) {
        const EventDateCalendarDay *day = calendar.day(index);
        const QStringList told = heard.namesTold(calendar.day(index));
        if (!told.isEmpty())
            QCOMPARE(told, QStringList{day->accessibleName()});
        renames += told.isEmpty() ? 0 : 1;
    }
    QCOMPARE(renames, renamed);
    const auto *focused = qobject_cast<EventDateCalendarDay *>(QApplication::focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->accessibleName(), QLocale(QLocale::Japanese, QLocale::Japan)
                                            .toString(focused->date(), u"yyyy年M月d日 dddd"_s));
}

QTEST_MAIN(tst_EventDateCalendar)
#include "tst_EventDateCalendar.moc"
