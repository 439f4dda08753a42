#include "HeardEvents.h"
#include "OperationSheetFixture.h"

#include "model/PendingCalendarKind.h"
#include "sync/calendar/CalendarEventMoveError.h"
#include "sync/events/CalendarEventMoveController.h"
#include "ui/events/CalendarEventMoveSheet.h"

#include <QCheckBox>
#include <QComboBox>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString moveRoute = u"calendar.events.move"_s;
const QString work = u"work@group.calendar.google.com"_s;
const QString family = u"family@group.calendar.google.com"_s;
const QString holidays = u"holidays@group.v.calendar.google.com"_s;
const QString busyOnly = u"busy@group.calendar.google.com"_s;
const QString moveButton = u"eventMoveButton"_s;

} // namespace

class tst_OperationSheetMove : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "Asia/Tokyo"); }
    void init();
    void cleanup();

    void enabling_data();
    void enabling();
    void offersOnlyOtherWritableCalendars();
    void movesTheEvent();
    void uncertainThenSettled();
    void otherRowsKeepNormalMode_data();
    void otherRowsKeepNormalMode();
    void recordedDestinationName_data();
    void recordedDestinationName();
    void lookupFailsOnOpen();
    void lookupFailsAfterAFalseResult();
    void busyLocksTheSheet();
    void closingMidActionIsHarmless();
    void escapeDoesNothing();
    void tickingTellsOnlyTheTick();

private:
    using Mode = OperationSheet::Mode;

    std::unique_ptr<OperationSheetFixture> f;
    QPointer<CalendarEventMoveSheet> sheet;
    QString eventKey;
    CalendarEventMoveSheet::CalendarList calendars;

    void open()
    {
        sheet = new CalendarEventMoveSheet(f->services(), *f->settings,
                                           f->context->fetchByKey<CalendarEventRecord>(eventKey),
                                           calendars, f->countCompletion(), f->window.get());
        sheet->open();
    }
    void choose(const QString &calendarID, bool ticked)
    {
        auto *picker = sheet->findChild<QComboBox *>(u"destinationPicker"_s);
        QVERIFY(picker);
        picker->setCurrentIndex(picker->findData(calendarID));
        tick(*sheet, ticked);
    }
    void press(const QString &name) { pressAndWait(*sheet, name); }
    QString label(const QString &name) const { return shownLabel(*sheet, name); }
    QStringList offered() const
    {
        QStringList names;
        auto *picker = sheet->findChild<QComboBox *>(u"destinationPicker"_s);
        for (int index = 0; index < picker->count(); ++index)
            names.append(picker->itemText(index));
        return names;
    }
    void addRow(const QString &kind, const QString &key,
                const std::optional<QString> &destination = std::nullopt)
    {
        auto row = std::make_shared<PendingCalendarMutation>(
            kind, f->account, key, key.section(u'|', 1), u"other"_s, f->start,
            f->start.addSecs(3600), false, std::nullopt, f->clock->now());
        row->setMoveDestinationID(destination);
        f->context->insert(row);
        f->context->save();
    }
};

void tst_OperationSheetMove::init()
{
    f = std::make_unique<OperationSheetFixture>();
    calendars = {f->context->fetchByKey<CalendarRecord>(f->account)};
    calendars.append(f->addCalendar(work, u"仕事"_s, u"writer"_s));
    calendars.append(f->addCalendar(holidays, u"日本の祝日"_s, u"reader"_s));
    calendars.append(f->addCalendar(busyOnly, u"空き時間のみ"_s, u"freeBusyReader"_s));
    // An ampersand is a mnemonic only on buttons; a list item shows it as is.
    calendars.append(f->addCalendar(family, u"家族 & 友人"_s, u"owner"_s));
    eventKey = f->seedSingle(u"歯医者の予約"_s, u"Asia/Tokyo"_s)->remoteKey();
}

void tst_OperationSheetMove::cleanup()
{
    delete sheet.data();
    calendars.clear();
    f.reset();
}

void tst_OperationSheetMove::enabling_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("a calendar, ticked") << work << true << true;
    QTest::newRow("a calendar, not ticked") << work << false << false;
    QTest::newRow("no choice, ticked") << QString() << true << false;
    QTest::newRow("nothing") << QString() << false << false;
}

void tst_OperationSheetMove::enabling()
{
    QFETCH(QString, destination);
    QFETCH(bool, ticked);
    QFETCH(bool, enabled);
    open();
    QCOMPARE(sheet->mode(), Mode::normal);
    QCOMPARE(label(u"operationSheetHeadline"_s), CalendarEventMoveSheet::headlineText);
    QCOMPARE(sheet->windowTitle(), CalendarEventMoveSheet::headlineText);
    QCOMPARE(label(u"sourceCalendarLabel"_s), u"移動元："_s + f->account);
    QVERIFY(!canPress(*sheet, moveButton));
    choose(destination, ticked);
    QCOMPARE(canPress(*sheet, moveButton), enabled);
    QCOMPARE(sheetButton(*sheet, moveButton)->text(), CalendarEventMoveSheet::moveText);
}

void tst_OperationSheetMove::offersOnlyOtherWritableCalendars()
{
    open();
    QCOMPARE(offered(),
             (QStringList{CalendarEventMoveSheet::noChoiceText, u"仕事"_s, u"家族 & 友人"_s}));
}

void tst_OperationSheetMove::movesTheEvent()
{
    const auto event = f->context->fetchByKey<CalendarEventRecord>(eventKey);
    open();
    choose(family, true);
    press(moveButton);
    QCOMPARE(f->completions, 1);
    QVERIFY(!sheet->isVisible());
    QVERIFY(f->rows().isEmpty());
    QCOMPARE(f->fake->requestCount(moveRoute), 1);
    QCOMPARE(event->calendarID(), family);
    QCOMPARE(f->store().calendar(family).events.size(), 1);
}

void tst_OperationSheetMove::uncertainThenSettled()
{
    f->fake->injectFault(moveRoute, FakeFault::applyThenDrop());
    open();
    choose(family, true);
    press(moveButton);
    // In place: the message stays, the choice goes, the check comes.
    QCOMPARE(sheet->mode(), Mode::resultCheck);
    QCOMPARE(errorLine(*sheet),
             CalendarEventMoveError::sentence(CalendarEventMoveError::Case::outcomeUnknown));
    QCOMPARE(label(u"operationSheetHeadline"_s), CalendarEventMoveSheet::resultHeadlineText);
    QCOMPARE(label(u"recordedDestinationLabel"_s), u"移動先：家族 & 友人"_s);
    QVERIFY(!sheet->findChild<QComboBox *>(u"destinationPicker"_s)->isVisibleTo(sheet));
    QCOMPARE(sheetButton(*sheet, moveButton)->text(), CalendarEventMoveSheet::resultCheckText);
    QCOMPARE(f->rows().size(), 1);
    QCOMPARE(f->completions, 0);

    // After a restart the sheet opens on the check, which sends nothing again.
    delete sheet.data();
    f->reopenStore();
    calendars = {f->context->fetchByKey<CalendarRecord>(f->account),
                 f->context->fetchByKey<CalendarRecord>(family)};
    open();
    QCOMPARE(sheet->mode(), Mode::resultCheck);
    QCOMPARE(label(u"recordedDestinationLabel"_s), u"移動先：家族 & 友人"_s);
    press(moveButton);
    QCOMPARE(errorLine(*sheet), QString());
    QCOMPARE(f->completions, 1);
    QVERIFY(!sheet->isVisible());
    QVERIFY(f->rows().isEmpty());
    QCOMPARE(f->fake->requestCount(moveRoute), 1);
    QCOMPARE(f->store().calendar(family).events.size(), 1);
}

void tst_OperationSheetMove::otherRowsKeepNormalMode_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ofThisEvent");
    QTest::newRow("a time-zone change of the event") << PendingCalendarKind::timeZoneChange << true;
    QTest::newRow("a move of another event") << PendingCalendarKind::move << false;
}

void tst_OperationSheetMove::otherRowsKeepNormalMode()
{
    QFETCH(QString, kind);
    QFETCH(bool, ofThisEvent);
    addRow(kind, ofThisEvent ? eventKey : CalendarEventRecord::remoteKeyFor(f->account, u"x"_s),
           work);
    open();
    QCOMPARE(sheet->mode(), Mode::normal);
    QCOMPARE(label(u"operationSheetHeadline"_s), CalendarEventMoveSheet::headlineText);
}

void tst_OperationSheetMove::recordedDestinationName_data()
{
    QTest::addColumn<std::optional<QString>>("destination");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a calendar of the list") << std::optional(work) << u"移動先：仕事"_s;
    QTest::newRow("a name with an ampersand") << std::optional(family) << u"移動先：家族 & 友人"_s;
    QTest::newRow("another calendar")
        << std::optional(u"gone@example.com"_s) << u"移動先：gone@example.com"_s;
    QTest::newRow("none recorded") << std::optional<QString>() << u"移動先：不明"_s;
}

void tst_OperationSheetMove::recordedDestinationName()
{
    QFETCH(std::optional<QString>, destination);
    QFETCH(QString, shown);
    addRow(PendingCalendarKind::move, eventKey, destination);
    open();
    QCOMPARE(sheet->mode(), Mode::resultCheck);
    QCOMPARE(label(u"recordedDestinationLabel"_s), shown);
    QVERIFY(canPress(*sheet, moveButton));
}

void tst_OperationSheetMove::lookupFailsOnOpen()
{
    f->failLookups();
    open();
    expectOnlyClose(*sheet, {moveButton});
}

void tst_OperationSheetMove::lookupFailsAfterAFalseResult()
{
    f->fake->injectFault(moveRoute, FakeFault::dropBeforeApply());
    f->failLookupsOnRequest(moveRoute);
    open();
    choose(work, true);
    press(moveButton);
    expectOnlyClose(*sheet, {moveButton});
}

void tst_OperationSheetMove::busyLocksTheSheet()
{
    f->fake->injectFault(moveRoute, FakeFault::hold());
    open();
    choose(work, true);
    f->pressEveryWayUntilHeld(*sheetButton(*sheet, moveButton));

    QVERIFY(sheet->isBusy());
    for (QWidget *widget : sheet->findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget))
            QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
    }
    expectUndismissable(*sheet);
    f->releaseAndExpectOneWrite(*sheet, moveRoute);
}

void tst_OperationSheetMove::closingMidActionIsHarmless()
{
    f->fake->injectFault(moveRoute, FakeFault::hold());
    open();
    choose(work, true);
    QTest::mouseClick(sheetButton(*sheet, moveButton), Qt::LeftButton);
    f->deleteWhileHeld(sheet.data(), moveRoute);
}

void tst_OperationSheetMove::escapeDoesNothing()
{
    open();
    expectEscapeIgnored(*f, *sheet);
}

// Each tick redraws the sheet's buttons: a reader must hear the box's new
// state, not the sheet's headline named again.
void tst_OperationSheetMove::tickingTellsOnlyTheTick()
{
    open();
    choose(work, false);
    auto *box = sheet->findChild<QCheckBox *>(u"acknowledgedCheckBox"_s);
    QVERIFY(box);
    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    tick(*sheet, true);
    tick(*sheet, false);
    QVERIFY(!box->isChecked());
    QStringList told;
    for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
        if (event.type == QAccessible::NameChanged || event.type == QAccessible::DescriptionChanged)
            told.append(event.ownerName + u": "_s + event.name);
    }
    QVERIFY2(told.isEmpty(), qPrintable(told.join(u" | "_s)));
}

QTEST_MAIN(tst_OperationSheetMove)
#include "tst_OperationSheetMove.moc"
