/*
 * Turns each data row, a situation crossed with a colour scheme, into fixture records, an editor
 * state and a shown sheet, then measures the sheet's labels and grabs it to disk. The look is
 * installed once for the run, while the system zone and the colour scheme are set afresh for each
 * row. The row's name travels on as the data tag and ends up in the file name.
 */
#include "EventEditorFixture.h"

#include "model/PendingCalendarKind.h"
#include "ui/base/DorvikTheme.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/EventTimeInput.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The editor in the states a person should look at, light and dark, saved
// under the build folder as PNGs; each shot also checks that no one-line
// text is cut.
class tst_EventEditorScreenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init() { EventEditorFixture::setSystemZone("Asia/Tokyo"); }
    // Runs after a row even when a failed QVERIFY left the test early, so a forced scheme does not
    // outlast its row.
    void cleanup() { DorvikTheme::applyColorScheme(std::nullopt); }
    void shots_data();
    void shots();
};

void tst_EventEditorScreenshots::shots_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {false, true}) {
        for (const QString &situation :
             {u"timed"_s, u"all-day"_s, u"occurrence"_s, u"occurrence-changed"_s, u"pending-move"_s,
              u"long-title"_s, u"time-list"_s, u"date-picker"_s, u"new"_s}) {
            const QString name = situation + (dark ? u"-dark"_s : u"-light"_s);
            QTest::newRow(qPrintable(name)) << situation << dark;
        }
    }
}

void tst_EventEditorScreenshots::shots()
{
    QFETCH(QString, situation);
    QFETCH(bool, dark);
    DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                       : DorvikTheme::ColorScheme::light);
    EventEditorFixture fixture;
    const QList<std::shared_ptr<CalendarRecord>> calendars{
        fixture.addCalendar(u"cal"_s, u"仕事"_s, u"owner"_s, u"#1685FF"_s),
        fixture.addCalendar(u"family"_s, u"家族の予定"_s, u"writer"_s, u"#E67C73"_s)};
    const QDateTime start(QDate(2025, 3, 5), QTime(10, 30), QTimeZone("Asia/Tokyo"));
    std::shared_ptr<CalendarEventRecord> event;
    // The all-day end key is the day after the last one, so these keys cover 5 to 7 March; timed
    // events run 5400 s, from 10:30 to 12:00.
    if (situation == u"all-day")
        event = fixture.addAllDay(u"e"_s, u"春休み"_s, u"2025-03-05"_s, u"2025-03-08"_s);
    else if (situation == u"long-title")
        event = fixture.addTimed(u"e"_s, QString(200, u'長'), start, start.addSecs(5400));
    else
        event = fixture.addTimed(u"e"_s, u"週次ミーティング"_s, start, start.addSecs(5400));
    if (situation.startsWith(u"occurrence"))
        event->setRecurringEventID(u"series"_s);
    if (situation == u"pending-move")
        fixture.addPending(PendingCalendarKind::move, *event, event->remoteID());
    EventEditorEnvironment environment;
    environment.now = start;
    EventEditorState state =
        situation == u"new"
            ? EventEditorFixture::creating(environment, start, calendars,
                                           [](auto &&...) { return std::optional<QString>(); })
            : EventEditorFixture::editing(event, calendars, environment);
    EventEditorSheet sheet(std::move(state), {*fixture.context, {}, DorvikThemeAccent::standard()});
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    // Keyboard focus, which the time-list row asks for next, takes effect only in an active
    // window.
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    if (situation == u"time-list")
        sheet.findChild<EventTimeInput *>(u"eventStartTime"_s)->setFocus();
    if (situation == u"occurrence-changed")
        sheet.findChild<QLineEdit *>(u"eventEditorTitle"_s)->insert(u"（変更）"_s);
    // Posted layout requests must be handled before the label widths are read below.
    sheet.refresh();
    QCoreApplication::processEvents();

    // Only QLabel is measured, so text in the title's line edit is not covered. Hidden, wrapping
    // and empty labels are skipped; for the others a size hint wider than the label means its text
    // is cut.
    for (const QLabel *label : sheet.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&sheet) && !label->wordWrap() && !label->text().isEmpty())
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
    }
    const QDir folder(QDir::current().filePath(u"screenshots"_s));
    QDir().mkpath(folder.path());
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(sheet.grab().save(folder.filePath(u"event-editor-"_s + name + u".png"_s)));
    // The sheet is saved before the date field opens, so this situation leaves two PNGs.
    if (situation == u"date-picker") {
        sheet.openDateField(EventEditorState::startFieldTitle);
        QVERIFY(sheet.datePopover().picker());
        QVERIFY(sheet.datePopover().popup()->grab().save(
            folder.filePath(u"event-editor-"_s + name + u"-popup.png"_s)));
    }
}

QTEST_MAIN(tst_EventEditorScreenshots)
#include "tst_EventEditorScreenshots.moc"
