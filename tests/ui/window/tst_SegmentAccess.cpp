// The window's segmented switches answer a screen reader's toggle action as
// they answer a click: the view it chooses is the one shown. The keys meet
// a switch as one stop.

#include "CalendarEditFixture.h"
#include "TabStopRings.h"

#include "ui/base/DorvikTheme.h"
#include "ui/calendar/WeekCalendarView.h"

#include <QAccessible>

using namespace Qt::StringLiterals;

// There is no init(): each test builds its own fixture, because one of them has to write a setting
// before the window opens.
class tst_SegmentAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void cleanup() { m_f.reset(); }

    void toggleActionChooses_data();
    void toggleActionChooses();
    void weekAndMonthAreOneStop();

private:
    std::unique_ptr<CalendarEditFixture> m_f;
};

void tst_SegmentAccess::toggleActionChooses_data()
{
    QTest::addColumn<AppSection>("section");
    QTest::addColumn<QString>("segment");
    // `chosen` also picks where the result is read: "week" from the calendar's navigation, "panel
    // 1" from the stored right panel mode, anything else from the stored task board mode.
    QTest::addColumn<QString>("chosen");
    QTest::newRow("week") << AppSection::calendar << u"displayModeWeek"_s << u"week"_s;
    QTest::newRow("day panel tasks")
        << AppSection::calendar << u"dayPanelTaskSegment"_s << u"panel 1"_s;
    QTest::newRow("task list") << AppSection::tasks << u"viewModeList"_s << u"list"_s;
}

void tst_SegmentAccess::toggleActionChooses()
{
    QFETCH(AppSection, section);
    QFETCH(QString, segment);
    QFETCH(QString, chosen);
    m_f = std::make_unique<CalendarEditFixture>();
    // Stored before the window is built so that the board opens as a matrix. The list segment then
    // starts unchecked, as the test demands before it toggles.
    m_f->settings->setValue(SettingsKeys::taskBoardViewMode, u"matrix"_s);
    m_f->signedInWindow();
    m_f->view->setSelectedSection(section);
    QCoreApplication::processEvents();
    auto *button = m_f->view->findChild<QAbstractButton *>(segment);
    QVERIFY(button);
    QVERIFY(!button->isChecked());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    QVERIFY(face && face->actionInterface());
    // The action must be advertised as well as work, since a screen reader offers only what
    // actionNames() lists.
    QVERIFY(face->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));

    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCoreApplication::processEvents();

    // Empty outside the task section, so a switch that left the section fails the comparison with
    // "list".
    const auto shown = [this]() -> QString {
        if (m_f->view->selectedSection() == AppSection::tasks)
            return m_f->settings->string(SettingsKeys::taskBoardViewMode).value_or(QString());
        return QString();
    };
    if (chosen == u"week")
        QCOMPARE(m_f->view->weekCalendarView()->navigation().displayMode,
                 CalendarDisplayMode::week);
    else if (chosen.startsWith(u"panel"))
        QCOMPARE(m_f->settings->integer(SettingsKeys::rightPanelMode), 1);
    else
        QCOMPARE(shown(), chosen);
    // The switch shows what was chosen, and only that.
    QVERIFY(button->isChecked());
}

// Tab stops on the switch once, on the chosen segment; Left and Right choose
// the other, and the keys go along.
void tst_SegmentAccess::weekAndMonthAreOneStop()
{
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->signedInWindow();
    m_f->view->setSelectedSection(AppSection::calendar);
    QCoreApplication::processEvents();
    WeekCalendarView &calendar = *m_f->view->weekCalendarView();
    // The prefix matches both segments, so a switch with two tab stops would return two names and
    // fail against the lists of one.
    const auto switchStops = [this] {
        QStringList names;
        for (QWidget *stop : tabChain(*m_f->view, 200)) {
            if (stop->objectName().startsWith(u"displayMode"_s))
                names.append(stop->objectName());
        }
        return names;
    };
    // Month is set outright, so the test does not depend on the mode the window opens in.
    calendar.setDisplayMode(CalendarDisplayMode::month);
    QCoreApplication::processEvents();
    QCOMPARE(switchStops(), QStringList{u"displayModeMonth"_s});

    auto *month = m_f->view->findChild<QWidget *>(u"displayModeMonth"_s);
    month->setFocus(Qt::TabFocusReason);
    // Week lies to the left of Month. One key has to change three things: the mode shown, the
    // focus, and the segment that is the tab stop.
    QTest::keyClick(month, Qt::Key_Left);
    QCoreApplication::processEvents();
    QCOMPARE(calendar.navigation().displayMode, CalendarDisplayMode::week);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"displayModeWeek"_s);
    QCOMPARE(switchStops(), QStringList{u"displayModeWeek"_s});

    auto *week = m_f->view->findChild<QWidget *>(u"displayModeWeek"_s);
    week->setFocus(Qt::TabFocusReason);
    // The way back, which shows that the arrows work from either segment.
    QTest::keyClick(week, Qt::Key_Right);
    QCoreApplication::processEvents();
    QCOMPARE(calendar.navigation().displayMode, CalendarDisplayMode::month);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"displayModeMonth"_s);
}

QTEST_MAIN(tst_SegmentAccess)
#include "tst_SegmentAccess.moc"
