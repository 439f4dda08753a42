#include "EventEditorFixture.h"
#include "HeardEvents.h"

#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorPopup.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventDateCalendarDay.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/EventRecurrencePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using Frequency = CalendarSeriesDraft::Frequency;
using Ending = CalendarSeriesDraft::Ending;

namespace {

// Wednesday, 5 March 2025: weekday 4 when Sunday is 1.
const QDateTime start(QDate(2025, 3, 5), QTime(10, 0), QTimeZone("Asia/Tokyo"));
constexpr int wednesday = 4;

} // namespace

// The recurrence of a new event in its popover: the rows that show for each
// choice, the defaults, the steppers' bounds, the weekday buttons, the
// endings and the end-date picker; on a real sheet.
class tst_EventRecurrencePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup();

    void heights_data();
    void heights();
    void defaults();
    void stepperBounds_data();
    void stepperBounds();
    void weekdayPresses_data();
    void weekdayPresses();
    void startWeekdayCannotBePressed();
    void onlyAChangedDayIsRenamed_data();
    void onlyAChangedDayIsRenamed();
    void endings_data();
    void endings();
    void untilPicker();
    void frequencyRoundTripKeepsTheDays();
    void zoneCaption_data();
    void zoneCaption();
    void closeKeepsTheValues();
    void longSummaryTakesTwoLines();

private:
    EventRecurrencePanel *panel() const { return m_sheet->options().recurrencePanel(); }
    const EventEditorState &state() const { return m_sheet->state(); }
    QToolButton *weekdayButton(int weekday) const
    {
        for (QToolButton *button :
             panel()->findChildren<QToolButton *>(u"eventRecurrenceWeekday"_s))
            if (button->property("weekday").toInt() == weekday)
                return button;
        return nullptr;
    }
    template<typename T> T *child(const QString &name) const
    {
        return panel()->findChild<T *>(name);
    }
    void chooseFrequency(Frequency frequency) const
    {
        auto *picker = child<QComboBox>(u"eventRecurrenceFrequency"_s);
        picker->setCurrentIndex(picker->findData(int(frequency)));
        Q_EMIT picker->activated(picker->currentIndex());
    }
    void chooseEnding(Ending ending) const
    {
        auto *picker = child<QComboBox>(u"eventRecurrenceEnding"_s);
        picker->setCurrentIndex(picker->findData(int(ending)));
        Q_EMIT picker->activated(picker->currentIndex());
    }

    EventEditorFixture m_f;
    std::unique_ptr<EventEditorSheet> m_sheet;
};

void tst_EventRecurrencePanel::init()
{
    EventEditorFixture::setSystemZone("Asia/Tokyo");
    EventEditorEnvironment environment;
    environment.now = start.addSecs(-3600);
    environment.defaultEventTimeZone = QTimeZone("Asia/Tokyo");
    EventEditorState form = EventEditorFixture::creating(
        environment, start, {}, [](auto &&...) { return std::optional<QString>(); });
    m_sheet = std::make_unique<EventEditorSheet>(std::move(form),
                                                 EventEditorSheet::Services{*m_f.context, {}, {}});
    m_sheet->show();
    auto *row = m_sheet->findChild<QPushButton *>(u"eventEditorRepeatButton"_s);
    QVERIFY(row);
    QTest::mouseClick(row, Qt::LeftButton);
    QVERIFY(panel() && panel()->isVisible());
    QVERIFY(state().showingSeriesSettings);
}

void tst_EventRecurrencePanel::cleanup()
{
    m_sheet.reset();
}

void tst_EventRecurrencePanel::heights_data()
{
    QTest::addColumn<bool>("repeats");
    QTest::addColumn<int>("height");
    QTest::newRow("off") << false << EventRecurrencePanel::collapsedHeight;
    QTest::newRow("on") << true << EventRecurrencePanel::expandedHeight;
}

void tst_EventRecurrencePanel::heights()
{
    QFETCH(bool, repeats);
    QFETCH(int, height);
    if (repeats) {
        // On the box itself: the row is wider than its text.
        auto *toggle = child<QCheckBox>(u"eventRecurrenceRepeats"_s);
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(6, toggle->height() / 2));
    }
    QCOMPARE(state().repeats, repeats);
    QCOMPARE(panel()->scrollArea()->height(), height);
    QCOMPARE(panel()->width(), EventRecurrencePanel::panelWidth);
    QCOMPARE(child<QComboBox>(u"eventRecurrenceFrequency"_s)->isVisible(), repeats);
    QCOMPARE(child<QCheckBox>(u"eventRecurrenceAcknowledged"_s)->isVisible(), repeats);
    QVERIFY(child<QCheckBox>(u"eventRecurrenceRepeats"_s)->isVisible());
    // The popover follows the panel's height, so nothing is cut off.
    QVERIFY(m_sheet->options().seriesSettings()->height() >= panel()->sizeHint().height());
}

void tst_EventRecurrencePanel::defaults()
{
    panel()->setRepeats(true);
    QCOMPARE(child<QComboBox>(u"eventRecurrenceFrequency"_s)->currentText(), u"毎週"_s);
    QCOMPARE(child<QSpinBox>(u"eventRecurrenceInterval"_s)->value(), 1);
    QCOMPARE(child<QSpinBox>(u"eventRecurrenceInterval"_s)->text(), u"間隔 1"_s);
    QCOMPARE(child<QComboBox>(u"eventRecurrenceEnding"_s)->currentText(), u"回数で指定"_s);
    QCOMPARE(child<QSpinBox>(u"eventRecurrenceCount"_s)->text(), u"初回を含めて 12 回"_s);
    QCOMPARE(panel()->startWeekday(), wednesday);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        QToolButton *button = weekdayButton(weekday);
        QCOMPARE(button->isChecked(), weekday == wednesday);
        QCOMPARE(button->isEnabled(), weekday != wednesday);
        QCOMPARE(button->size(),
                 QSize(EventRecurrencePanel::weekdayWidth, EventRecurrencePanel::weekdayHeight));
    }
    QCOMPARE(weekdayButton(wednesday)->accessibleName(), u"水曜日 選択済み"_s);
    QCOMPARE(weekdayButton(1)->accessibleName(), u"日曜日"_s);
    QVERIFY(state().seriesWeekdays.isEmpty());
    QCOMPARE(state().seriesUntil.date(), QDate(2025, 6, 5));
    QVERIFY(!state().seriesAcknowledged);
}

void tst_EventRecurrencePanel::stepperBounds_data()
{
    QTest::addColumn<QString>("stepper");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::newRow("interval") << u"eventRecurrenceInterval"_s << 1 << 52;
    QTest::newRow("count") << u"eventRecurrenceCount"_s << 1 << 365;
}

void tst_EventRecurrencePanel::stepperBounds()
{
    QFETCH(QString, stepper);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    panel()->setRepeats(true);
    auto *spin = child<QSpinBox>(stepper);
    const auto stored = [&] {
        return stepper == u"eventRecurrenceInterval" ? state().seriesInterval : state().seriesCount;
    };
    spin->setValue(lowest);
    spin->stepDown();
    QCOMPARE(spin->value(), lowest);
    QCOMPARE(stored(), lowest);
    spin->setValue(highest - 1);
    spin->stepUp();
    QCOMPARE(stored(), highest);
    spin->stepUp();
    QCOMPARE(spin->value(), highest);
    QCOMPARE(stored(), highest);
    spin->setValue(highest + 100);
    QCOMPARE(stored(), highest);
}

void tst_EventRecurrencePanel::weekdayPresses_data()
{
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<QList<int>>("weekdays");
    QTest::newRow("none") << QList<int>{} << QList<int>{};
    QTest::newRow("another day joins the start day") << QList<int>{6} << QList<int>{wednesday, 6};
    QTest::newRow("pressed again, only the start day") << QList<int>{6, 6} << QList<int>{wednesday};
    QTest::newRow("two days") << QList<int>{2, 6} << QList<int>{2, wednesday, 6};
    QTest::newRow("the start day's press does nothing")
        << QList<int>{wednesday, 2} << QList<int>{2, wednesday};
}

void tst_EventRecurrencePanel::weekdayPresses()
{
    QFETCH(QList<int>, presses);
    QFETCH(QList<int>, weekdays);
    panel()->setRepeats(true);
    for (int weekday : presses)
        QTest::mouseClick(weekdayButton(weekday), Qt::LeftButton);
    QList<int> stored = state().seriesWeekdays.values();
    std::sort(stored.begin(), stored.end());
    QCOMPARE(stored, weekdays);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const bool selected =
            weekdays.isEmpty() ? weekday == wednesday : weekdays.contains(weekday);
        QCOMPARE(weekdayButton(weekday)->isChecked(), selected);
    }
}

void tst_EventRecurrencePanel::startWeekdayCannotBePressed()
{
    panel()->setRepeats(true);
    QTest::mouseClick(weekdayButton(2), Qt::LeftButton);
    panel()->pressWeekday(wednesday);
    QVERIFY(state().seriesWeekdays.contains(wednesday));
    QVERIFY(!weekdayButton(wednesday)->isEnabled());
    QVERIFY(weekdayButton(wednesday)->isChecked());
}

void tst_EventRecurrencePanel::onlyAChangedDayIsRenamed_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("renamed");
    QTest::newRow("a day pressed") << u"day"_s << QStringList{u"月曜日 選択済み"_s};
    QTest::newRow("the interval stepped") << u"interval"_s << QStringList();
}

// Every change redraws the whole panel; a reader must hear the day that
// changed, not all seven named again.
void tst_EventRecurrencePanel::onlyAChangedDayIsRenamed()
{
    QFETCH(QString, change);
    QFETCH(QStringList, renamed);
    panel()->setRepeats(true);
    QVERIFY(weekdayButton(2)->isVisible());
    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    if (change == u"day")
        QTest::mouseClick(weekdayButton(2), Qt::LeftButton);
    else
        QTest::keyClick(child<QSpinBox>(u"eventRecurrenceInterval"_s), Qt::Key_Up);
    QCOMPARE(state().seriesInterval, change == u"day" ? 1 : 2);
    QStringList told;
    for (int weekday = 1; weekday <= 7; ++weekday)
        told.append(heard.namesTold(weekdayButton(weekday)));
    QCOMPARE(told, renamed);
}

void tst_EventRecurrencePanel::endings_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<bool>("count");
    QTest::addColumn<bool>("until");
    QTest::newRow("count") << int(Ending::count) << true << false;
    QTest::newRow("until") << int(Ending::until) << false << true;
    QTest::newRow("never") << int(Ending::never) << false << false;
}

void tst_EventRecurrencePanel::endings()
{
    QFETCH(int, ending);
    QFETCH(bool, count);
    QFETCH(bool, until);
    panel()->setRepeats(true);
    chooseEnding(Ending(ending));
    QCOMPARE(int(state().seriesEnding), ending);
    auto *picker = child<QComboBox>(u"eventRecurrenceEnding"_s);
    QStringList labels;
    for (int index = 0; index < picker->count(); ++index)
        labels.append(picker->itemText(index));
    QCOMPARE(labels, (QStringList{u"回数で指定"_s, u"終了日まで"_s, u"終了しない"_s}));
    QCOMPARE(child<QSpinBox>(u"eventRecurrenceCount"_s)->isVisible(), count);
    QCOMPARE(child<QPushButton>(u"eventRecurrenceUntil"_s)->isVisible(), until);
    bool noteShown = false;
    for (const QLabel *label : panel()->findChildren<QLabel *>())
        noteShown =
            noteShown || (label->isVisible() && label->text() == u"終了日に始まる予定も含みます。");
    QCOMPARE(noteShown, until);
}

void tst_EventRecurrencePanel::untilPicker()
{
    panel()->setRepeats(true);
    chooseEnding(Ending::until);
    auto *button = child<QPushButton>(u"eventRecurrenceUntil"_s);
    QCOMPARE(button->accessibleName(), u"繰り返しの終了日"_s);
    QCOMPARE(child<QLabel>(u"eventRecurrenceUntilDate"_s)->text(), u"2025年6月5日 木曜日"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(state().showingSeriesUntilCalendar);
    QVERIFY(panel()->untilCalendar() && panel()->untilCalendar()->isVisible());
    auto *calendar = panel()->untilCalendar()->findChild<EventDateCalendar *>();
    QVERIFY(calendar);
    // The keys start on the day the series ends.
    auto *day = qobject_cast<EventDateCalendarDay *>(QApplication::focusWidget());
    QVERIFY(day);
    QCOMPARE(day->date(), QDate(2025, 6, 5));
    // The sheet's first day of the week (Sunday here), not the system locale's.
    QCOMPARE(calendar->weekdayTitles().first(), u"日"_s);

    panel()->pickUntilDay(QDate(2025, 7, 20));
    QVERIFY(!state().showingSeriesUntilCalendar);
    QVERIFY(!panel()->untilCalendar() || !panel()->untilCalendar()->isVisible());
    QCOMPARE(state().seriesUntil,
             QDateTime(QDate(2025, 7, 20), QTime(0, 0), QTimeZone("Asia/Tokyo")));
    QCOMPARE(child<QLabel>(u"eventRecurrenceUntilDate"_s)->text(), u"2025年7月20日 日曜日"_s);
    // The popover of the panel stays: only the picker closed.
    QVERIFY(panel()->isVisible());
}

void tst_EventRecurrencePanel::frequencyRoundTripKeepsTheDays()
{
    panel()->setRepeats(true);
    QTest::mouseClick(weekdayButton(6), Qt::LeftButton);
    auto *row = child<QWidget>(u"eventRecurrenceWeekdays"_s);
    chooseFrequency(Frequency::monthly);
    QCOMPARE(state().seriesFrequency, Frequency::monthly);
    QVERIFY(!row->isVisible());
    QCOMPARE(state().seriesWeekdays, (QSet<int>{wednesday, 6}));
    chooseFrequency(Frequency::weekly);
    QVERIFY(row->isVisible());
    QVERIFY(weekdayButton(6)->isChecked());
    QVERIFY(weekdayButton(wednesday)->isChecked());
    QVERIFY(!weekdayButton(2)->isChecked());
}

void tst_EventRecurrencePanel::zoneCaption_data()
{
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("caption");
    QTest::newRow("timed") << false << u"タイムゾーン: Asia/Tokyo"_s;
    QTest::newRow("all day") << true << u"終日予定は日付で保存します"_s;
}

void tst_EventRecurrencePanel::zoneCaption()
{
    QFETCH(bool, allDay);
    QFETCH(QString, caption);
    m_sheet->setAllDay(allDay);
    panel()->setRepeats(true);
    QCOMPARE(child<QLabel>(u"eventRecurrenceZone"_s)->text(), caption);
}

void tst_EventRecurrencePanel::closeKeepsTheValues()
{
    panel()->setRepeats(true);
    chooseFrequency(Frequency::daily);
    auto *acknowledged = child<QCheckBox>(u"eventRecurrenceAcknowledged"_s);
    QTest::mouseClick(acknowledged, Qt::LeftButton, {}, QPoint(6, acknowledged->height() / 2));
    QTest::mouseClick(child<QPushButton>(u"eventRecurrenceClose"_s), Qt::LeftButton);
    QVERIFY(!state().showingSeriesSettings);
    QVERIFY(state().repeats);
    QVERIFY(state().seriesAcknowledged);
    QCOMPARE(state().seriesFrequency, Frequency::daily);
    m_sheet->refresh();
    QVERIFY(m_sheet->findChild<QPushButton *>(u"eventEditorRepeatButton"_s)
                ->text()
                .startsWith(u"毎日"_s));
}

// Every weekday and an end date make a summary wider than the row: it
// wraps once, each line fits beside the icon, and the rest is elided
// with the whole text in the tooltip.
void tst_EventRecurrencePanel::longSummaryTakesTwoLines()
{
    panel()->setRepeats(true);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        if (weekday != wednesday && !state().seriesWeekdays.contains(weekday))
            QTest::mouseClick(weekdayButton(weekday), Qt::LeftButton);
    }
    chooseEnding(Ending::until);
    m_sheet->refresh();
    auto *button = m_sheet->findChild<QPushButton *>(u"eventEditorRepeatButton"_s);
    const QString summary = button->accessibleName().section(u": "_s, 1);
    const QFontMetrics metrics(button->font());
    const int textWidth = button->width() - button->iconSize().width();
    QVERIFY2(metrics.horizontalAdvance(summary) > textWidth, qPrintable(summary));

    const QStringList lines = button->text().split(u'\n');
    QCOMPARE(lines.size(), 2);
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= textWidth, qPrintable(line));
    QVERIFY(summary.startsWith(lines.first()));
    QVERIFY(button->sizeHint().height() >= 2 * metrics.lineSpacing());
    if (lines.join(QString()) != summary)
        QCOMPARE(button->toolTip(), summary);
}

QTEST_MAIN(tst_EventRecurrencePanel)
#include "tst_EventRecurrencePanel.moc"
