/*
 * Drives the sheet that changes an event's stored start and end time zones against a fake calendar
 * server, and checks both the widgets and what reaches the server and the local store. Each test
 * seeds one event, arms its faults, opens the sheet, and then works it as a user would: pick
 * zones, tick the acknowledgement, save. The fixture, the sheet and the event key are shared by
 * the helpers, so seed() has to run before open(), and faults have to be armed before the request
 * they are meant to hit. Outcomes are read from the sheet's mode, the completion count, the rows
 * left in the store and the number of patch requests.
 */
#include "OperationSheetFixture.h"

#include "sync/account/GoogleSignInService.h"
#include "sync/calendar/CalendarTimeZoneChangeError.h"
#include "sync/events/CalendarTimeZoneChangeController.h"
#include "ui/events/CalendarStoredTimeZoneSheet.h"
#include "ui/events/TimeZoneChoices.h"

#include <QMessageBox>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString patchRoute = u"calendar.events.patch"_s;
const QString getRoute = u"calendar.events.get"_s;
const QString tokyo = u"Asia/Tokyo"_s;
const QString newYork = u"America/New_York"_s;
const QString paris = u"Europe/Paris"_s;
const QString saveButton = u"saveZonesButton"_s;
const QString checkButton = u"resultCheckButton"_s;
const QString discardButton = u"discardChangeButton"_s;

QString sentence(CalendarTimeZoneChangeError::Case errorCase)
{
    return CalendarTimeZoneChangeError::sentence(errorCase);
}

} // namespace

class tst_OperationSheetTimeZone : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The sheet falls back on the system zone when the event stores none, so the zone is fixed
    // here rather than taken from the machine running the tests.
    void initTestCase() { qputenv("TZ", "Asia/Tokyo"); }
    void init();
    void cleanup();

    void enabling_data();
    void enabling();
    void aPickUnticks();
    void showsTheStoredZones_data();
    void showsTheStoredZones();
    void search_data();
    void search();
    void changesTheZones();
    void uncertainThenSettled();
    void unsentChangeCanBeSavedAgain();
    void discardIsOneClick();
    void lookupFailsOnOpen();
    void lookupFailsAfterAFalseResult();
    void accountChangeShowsTheChangedText();
    void busyLocksTheSheet();
    void escapeDoesNothing();

private:
    using Mode = OperationSheet::Mode;

    std::unique_ptr<OperationSheetFixture> f;
    // Becomes null by itself when the sheet is destroyed, whether by a test, by cleanup() or by
    // its parent window, so deleting through it twice does no harm.
    QPointer<CalendarStoredTimeZoneSheet> sheet;
    // Kept as a key rather than a record pointer, so that the event can still be found after the
    // store is reopened.
    QString eventKey;

    // Gives both ends of the event the same zone, or none for nullopt. A test that needs two
    // different stored values has to edit the record afterwards.
    void seed(const std::optional<QString> &zone)
    {
        eventKey = f->seedSingle(u"東京オフィスとの定例"_s, zone)->remoteKey();
    }
    // Fetches from the fixture's current context on every call, so a comparison after a save or a
    // reopened store does not rest on a record fetched earlier.
    std::shared_ptr<CalendarEventRecord> event() const
    {
        return f->context->fetchByKey<CalendarEventRecord>(eventKey);
    }
    void open()
    {
        sheet = new CalendarStoredTimeZoneSheet(f->services(), event(), f->countCompletion(),
                                                f->window.get());
        sheet->open();
        // The block shown on appearance gets its geometry.
        QCoreApplication::processEvents();
        // Opening already starts a lookup; mode, buttons and messages are only worth checking once
        // it has ended, in success or failure.
        QVERIFY(waitUntilIdle(*sheet));
    }
    // Returns null when the button is missing, so callers check the result before using it.
    TimeZoneChoices *openChoices(bool forStart)
    {
        auto *button = sheetButton(*sheet, forStart ? u"startZoneButton"_s : u"endZoneButton"_s);
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        return sheet->choices();
    }
    void pick(bool forStart, const QString &zone)
    {
        TimeZoneChoices *choices = openChoices(forStart);
        QVERIFY(choices);
        choices->choose(zone);
        // Accepts a list that is hidden as well as one that is gone; either way it no longer
        // covers the sheet.
        QVERIFY(!sheet->choices() || !sheet->choices()->isVisible());
    }
    void press(const QString &name) { pressAndWait(*sheet, name); }
    QString label(const QString &name) const { return shownLabel(*sheet, name); }
    // Reads the label inside the button. A missing button or label gives an empty string, which
    // fails the caller's comparison instead of crashing.
    QString shownZone(const QString &button) const
    {
        auto *found = sheetButton(*sheet, button);
        auto *zone = found ? found->findChild<QLabel *>(u"zoneIDLabel"_s) : nullptr;
        return zone ? zone->text() : QString();
    }
    // Leaves the sheet with a save whose outcome it does not know: the server carries out the
    // patch, but the reply is lost. Only the start moves, from the seeded zone to New York. Needs
    // seed() first, because open() hands the event to the sheet.
    void saveUncertainly()
    {
        f->fake->injectFault(patchRoute, FakeFault::applyThenDrop());
        open();
        pick(true, newYork);
        tick(*sheet, true);
        press(saveButton);
    }
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // arguments, and hides the shared helper.
    void expectOnlyClose() { ::expectOnlyClose(*sheet, {saveButton, checkButton, discardButton}); }
};

void tst_OperationSheetTimeZone::init()
{
    f = std::make_unique<OperationSheetFixture>();
}

void tst_OperationSheetTimeZone::cleanup()
{
    // The sheet works with the fixture's services and completion counter, so it has to go before
    // the fixture does.
    delete sheet.data();
    f.reset();
    // Undoes the zone set by enabling(), whose "JST-9" row would otherwise leak into the tests
    // that follow.
    qputenv("TZ", "Asia/Tokyo");
}

// Saving needs three things at once: the tick, two zones from the list, and something to change.
// With Tokyo stored at both ends, picking Paris for the end is a change, while picking Tokyo again
// is not. With nothing stored, the proposed system zone is itself a change, so no pick is needed.
void tst_OperationSheetTimeZone::enabling_data()
{
    QTest::addColumn<QByteArray>("systemZone");
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("legacyStart");
    QTest::addColumn<QString>("pickStart");
    QTest::addColumn<QString>("pickEnd");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("enabled");
    const std::optional<QString> none;
    const std::optional<QString> stored(tokyo);
    QTest::newRow("no stored zones, ticked")
        << QByteArray("Asia/Tokyo") << none << QString() << QString() << QString() << true << true;
    QTest::newRow("no stored zones, not ticked") << QByteArray("Asia/Tokyo") << none << QString()
                                                 << QString() << QString() << false << false;
    QTest::newRow("the stored zones, ticked") << QByteArray("Asia/Tokyo") << stored << QString()
                                              << QString() << QString() << true << false;
    QTest::newRow("the stored zones picked again, ticked")
        << QByteArray("Asia/Tokyo") << stored << QString() << tokyo << tokyo << true << false;
    QTest::newRow("a new end zone, ticked")
        << QByteArray("Asia/Tokyo") << stored << QString() << QString() << paris << true << true;
    QTest::newRow("a new end zone, not ticked")
        << QByteArray("Asia/Tokyo") << stored << QString() << QString() << paris << false << false;
    // A POSIX rule gives an offset and an abbreviation but no region name, so the proposed zone is
    // not in the list and the tick alone cannot enable saving.
    QTest::newRow("no stored zones, a system rule that is no region")
        << QByteArray("JST-9") << none << QString() << QString() << QString() << true << false;
    // The valid new end does not help while the start stays unknown; the next row replaces the
    // start as well and so can be saved.
    QTest::newRow("an unknown stored start, a new end zone")
        << QByteArray("Asia/Tokyo") << stored << u"Asia/Old_Capital"_s << QString() << paris << true
        << false;
    QTest::newRow("an unknown stored start replaced from the list")
        << QByteArray("Asia/Tokyo") << stored << u"Asia/Old_Capital"_s << newYork << paris << true
        << true;
}

void tst_OperationSheetTimeZone::enabling()
{
    QFETCH(QByteArray, systemZone);
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, legacyStart);
    QFETCH(QString, pickStart);
    QFETCH(QString, pickEnd);
    QFETCH(bool, ticked);
    QFETCH(bool, enabled);
    // Has to be in place before the sheet is opened, since the rows without stored zones propose
    // whatever the system zone is then.
    qputenv("TZ", systemZone);
    seed(stored);
    // seed() writes one zone to both ends, so the unknown start is put on the record directly; the
    // end keeps Tokyo.
    if (!legacyStart.isEmpty()) {
        event()->setStartTimeZoneID(legacyStart);
        f->context->save();
    }
    open();
    QCOMPARE(sheet->mode(), Mode::normal);
    QCOMPARE(label(u"operationSheetHeadline"_s), CalendarStoredTimeZoneSheet::headlineText);
    if (!pickStart.isEmpty())
        pick(true, pickStart);
    if (!pickEnd.isEmpty())
        pick(false, pickEnd);
    // Comes after the picks because a pick clears the tick; ticking first would leave the save
    // button disabled in the rows that expect it enabled.
    tick(*sheet, ticked);
    QCOMPARE(canPress(*sheet, saveButton), enabled);
    // Only a zone outside the list keeps a ticked change from being saved.
    const bool unknown = !TimeZoneChoices::isKnownZone(sheet->startZone()) ||
                         !TimeZoneChoices::isKnownZone(sheet->endZone());
    QCOMPARE(label(u"unknownZoneLabel"_s),
             unknown ? CalendarStoredTimeZoneSheet::unknownZoneText : QString());
    // Makes sure this row is disabled because of the zone and not for some other reason.
    if (systemZone == "JST-9")
        QVERIFY(unknown);
}

// The acknowledgement holds only for the zones shown when it was given. Picking a new end after
// ticking clears the box and disables saving, yet both picks stay: New York and Paris.
void tst_OperationSheetTimeZone::aPickUnticks()
{
    seed(tokyo);
    open();
    pick(true, newYork);
    tick(*sheet, true);
    QVERIFY(canPress(*sheet, saveButton));
    pick(false, paris);
    QVERIFY(!sheet->findChild<QCheckBox *>(u"acknowledgedCheckBox"_s)->isChecked());
    QVERIFY(!canPress(*sheet, saveButton));
    QCOMPARE(shownZone(u"startZoneButton"_s), newYork);
    QCOMPARE(shownZone(u"endZoneButton"_s), paris);
}

void tst_OperationSheetTimeZone::showsTheStoredZones_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("line");
    QTest::newRow("stored") << std::optional(tokyo) << tokyo
                            << u"現在：開始 Asia/Tokyo ／ 終了 Asia/Tokyo"_s;
    // With nothing stored, the buttons propose the system zone while the line about the current
    // state still says that none is set, so a proposal is not mistaken for a stored value.
    QTest::newRow("none stored: the system zone")
        << std::optional<QString>() << tokyo << u"現在：開始 指定なし ／ 終了 指定なし"_s;
}

void tst_OperationSheetTimeZone::showsTheStoredZones()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, shown);
    QFETCH(QString, line);
    seed(stored);
    open();
    QCOMPARE(shownZone(u"startZoneButton"_s), shown);
    QCOMPARE(shownZone(u"endZoneButton"_s), shown);
    QCOMPARE(label(u"currentZonesLabel"_s), line);
    // The accessible name has to carry the zone as well as the purpose of the button, and so must
    // follow the zone shown.
    QCOMPARE(sheetButton(*sheet, u"startZoneButton"_s)->accessibleName(),
             u"開始の地域："_s + shown);
}

// Matching ignores case and accepts any part of the name: "tokyo" and "Tok" both find Asia/Tokyo.
// Typed text is not trimmed, so " tokyo" finds nothing.
void tst_OperationSheetTimeZone::search_data()
{
    QTest::addColumn<bool>("forStart");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("listsTokyo");
    QTest::addColumn<bool>("listsNothing");
    QTest::newRow("start, lower case") << true << u"tokyo"_s << true << false;
    QTest::newRow("end, part of the name") << false << u"Tok"_s << true << false;
    QTest::newRow("a leading space") << true << u" tokyo"_s << false << true;
    QTest::newRow("nothing typed") << false << QString() << true << false;
}

void tst_OperationSheetTimeZone::search()
{
    QFETCH(bool, forStart);
    QFETCH(QString, typed);
    QFETCH(bool, listsTokyo);
    QFETCH(bool, listsNothing);
    seed(tokyo);
    open();
    TimeZoneChoices *choices = openChoices(forStart);
    QVERIFY(choices);
    QCOMPARE(choices->findChild<QLabel *>(u"timeZoneChoicesTitle"_s)->text(),
             forStart ? CalendarStoredTimeZoneSheet::startTitle
                      : CalendarStoredTimeZoneSheet::endTitle);
    auto *field = choices->findChild<QLineEdit *>(u"timeZoneSearchField"_s);
    QCOMPARE(field->placeholderText(), u"地域名を検索（例：Tokyo）"_s);
    QTest::keyClicks(field, typed);
    QCOMPARE(choices->shownZones().contains(tokyo), listsTokyo);
    QCOMPARE(choices->shownZones().isEmpty(), listsNothing);
    // Compares two booleans: the complete list is shown exactly when nothing is typed, so a search
    // that filters nothing out fails too.
    QCOMPARE(typed.isEmpty(), choices->shownZones() == TimeZoneChoices::knownZones());

    // A click outside changes nothing; the next opening starts afresh.
    choices->close();
    QCOMPARE(sheet->startZone(), tokyo);
    // The list is asked for again, as the pointer from the first opening need not be the one now
    // shown.
    choices = openChoices(forStart);
    QVERIFY(choices->findChild<QLineEdit *>(u"timeZoneSearchField"_s)->text().isEmpty());
}

void tst_OperationSheetTimeZone::changesTheZones()
{
    seed(tokyo);
    open();
    pick(true, newYork);
    pick(false, paris);
    tick(*sheet, true);
    press(saveButton);
    QCOMPARE(f->completions, 1);
    QVERIFY(!sheet->isVisible());
    QVERIFY(f->rows().isEmpty());
    // The fake server's own copy is read here, so the test cannot pass on a change made only to
    // the local record, which is compared separately below.
    const QJsonObject google = f->store().event(f->account, event()->remoteID());
    QCOMPARE(google.value(u"start"_s).toObject().value(u"timeZone"_s).toString(), newYork);
    QCOMPARE(google.value(u"end"_s).toObject().value(u"timeZone"_s).toString(), paris);
    QCOMPARE(event()->startTimeZoneID(), std::optional(newYork));
}

void tst_OperationSheetTimeZone::uncertainThenSettled()
{
    seed(tokyo);
    saveUncertainly();
    // In place: the message stays, the zones and the save go.
    QCOMPARE(sheet->mode(), Mode::resultCheck);
    QVERIFY(!errorLine(*sheet).isEmpty());
    QCOMPARE(errorLine(*sheet), sheet->controller().errorMessage().value_or(QString()));
    QCOMPARE(label(u"operationSheetHeadline"_s), CalendarStoredTimeZoneSheet::resultHeadlineText);
    QCOMPARE(sheet->windowTitle(), CalendarStoredTimeZoneSheet::resultHeadlineText);
    // isVisibleTo() asks whether the button itself is hidden within the sheet, independent of
    // whether the sheet is on screen.
    QVERIFY(!sheetButton(*sheet, saveButton)->isVisibleTo(sheet));
    QVERIFY(!sheetButton(*sheet, u"startZoneButton"_s)->isVisibleTo(sheet));
    QVERIFY(canPress(*sheet, checkButton));
    QVERIFY(canPress(*sheet, discardButton));
    // The remaining row is the record of the unsettled change; it is what lets a new sheet open on
    // the check after the store is reopened.
    QCOMPARE(f->rows().size(), 1);
    QCOMPARE(f->completions, 0);

    // After a restart the sheet opens on the check, which sends nothing again.
    delete sheet.data();
    // The old sheet is deleted first because it was built on the services of the store being
    // reopened; open() then creates a new one for the refetched event.
    f->reopenStore();
    open();
    QCOMPARE(sheet->mode(), Mode::resultCheck);
    QCOMPARE(label(u"operationSheetHeadline"_s), CalendarStoredTimeZoneSheet::resultHeadlineText);
    press(checkButton);
    QCOMPARE(f->completions, 1);
    QVERIFY(!sheet->isVisible());
    QVERIFY(f->rows().isEmpty());
    // The count includes the first save, so one means that the check settled the change without a
    // second patch.
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    QCOMPARE(event()->startTimeZoneID(), std::optional(newYork));
}

// A read cut off before the write leaves nothing to check: the sheet stays
// on its form with the choice made, says nothing was changed, and saving
// again is one click.
void tst_OperationSheetTimeZone::unsentChangeCanBeSavedAgain()
{
    seed(tokyo);
    // The fault hits the read that saving makes before its patch, which is why the patch count
    // below stays at zero.
    f->fake->injectFault(getRoute, FakeFault::dropBeforeApply(), 1, 0);
    open();
    pick(true, newYork);
    tick(*sheet, true);
    press(saveButton);

    QCOMPARE(sheet->mode(), Mode::normal);
    QCOMPARE(label(u"operationSheetHeadline"_s), CalendarStoredTimeZoneSheet::headlineText);
    // Only the beginning is compared, so the line may go on after the sentence.
    QVERIFY2(errorLine(*sheet).startsWith(sentence(CalendarTimeZoneChangeError::Case::notSent)),
             qPrintable(errorLine(*sheet)));
    QVERIFY(!sheetButton(*sheet, checkButton)->isVisibleTo(sheet));
    QVERIFY(canPress(*sheet, saveButton));
    QVERIFY(f->rows().isEmpty());
    QCOMPARE(f->fake->requestCount(patchRoute), 0);
    QCOMPARE(f->completions, 0);

    f->fake->clearFaults();
    // Nothing is picked or ticked again: the form kept both, so this one click is enough. The
    // patch count of one below covers both attempts.
    press(saveButton);
    QCOMPARE(f->completions, 1);
    QVERIFY(!sheet->isVisible());
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
    QCOMPARE(event()->startTimeZoneID(), std::optional(newYork));
}

// Discarding drops the pending row without learning the result, although the server did apply the
// patch. The local zones are therefore marked as not synced and the calendar's sync token is
// cleared, so the next listing cannot be an incremental one that builds on the old token.
void tst_OperationSheetTimeZone::discardIsOneClick()
{
    seed(tokyo);
    saveUncertainly();
    QCOMPARE(sheet->mode(), Mode::resultCheck);
    // A plain click without the wait in press(), so the checks see what the click itself leaves
    // behind, with no confirmation box in between.
    QTest::mouseClick(sheetButton(*sheet, discardButton), Qt::LeftButton);
    QVERIFY(!sheet->findChild<QMessageBox *>());
    QCOMPARE(f->completions, 1);
    QVERIFY(!sheet->isVisible());
    QVERIFY(f->rows().isEmpty());
    QVERIFY(!event()->timeZonesSynced());
    QCOMPARE(f->context->fetchByKey<CalendarRecord>(f->account)->syncToken(), std::nullopt);
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
}

void tst_OperationSheetTimeZone::lookupFailsOnOpen()
{
    seed(tokyo);
    // Armed before open(), because the lookup made on opening is the one that has to fail.
    f->failLookups();
    open();
    expectOnlyClose();
}

void tst_OperationSheetTimeZone::lookupFailsAfterAFalseResult()
{
    seed(tokyo);
    f->fake->injectFault(patchRoute, FakeFault::dropBeforeApply());
    // Lookups start failing only when the patch arrives. The one made on opening still works, so
    // the form can be filled in and the failure falls after the save.
    f->failLookupsOnRequest(patchRoute);
    open();
    pick(true, newYork);
    tick(*sheet, true);
    press(saveButton);
    expectOnlyClose();
    QCOMPARE(f->fake->requestCount(patchRoute), 1);
}

void tst_OperationSheetTimeZone::accountChangeShowsTheChangedText()
{
    seed(tokyo);
    f->fake->injectFault(patchRoute, FakeFault::dropBeforeApply());
    GoogleSignInService *signIn = f->signIn.get();
    // Signs out while the patch is under way, so the account is gone by the time its result is
    // handled. The save must then report the change and not count as completed.
    f->onRequest(patchRoute, [signIn] { signIn->signOut(); });
    open();
    pick(true, newYork);
    tick(*sheet, true);
    press(saveButton);
    QCOMPARE(errorLine(*sheet), sentence(CalendarTimeZoneChangeError::Case::changed));
    QCOMPARE(f->completions, 0);
}

void tst_OperationSheetTimeZone::busyLocksTheSheet()
{
    seed(tokyo);
    f->fake->injectFault(patchRoute, FakeFault::hold());
    open();
    pick(true, newYork);
    tick(*sheet, true);
    // press() waits for the sheet to become idle, which cannot happen while the patch is held, so
    // the fixture presses the button and returns once the request is stuck.
    f->pressEveryWayUntilHeld(*sheetButton(*sheet, saveButton));

    QVERIFY(sheet->isBusy());
    for (const QString &name : {saveButton, sheetCloseButton, checkButton, discardButton})
        QVERIFY2(!sheetButton(*sheet, name)->isEnabled(), qPrintable(name));
    expectUndismissable(*sheet);
    // Lets the held patch finish and expects a single write, however many times the button was
    // pressed before.
    f->releaseAndExpectOneWrite(*sheet, patchRoute);
}

void tst_OperationSheetTimeZone::escapeDoesNothing()
{
    seed(tokyo);
    open();
    expectEscapeIgnored(*f, *sheet);
}

// The class has Q_OBJECT but no header of its own, so the moc output is included below, after the
// class definition.
QTEST_MAIN(tst_OperationSheetTimeZone)
#include "tst_OperationSheetTimeZone.moc"
