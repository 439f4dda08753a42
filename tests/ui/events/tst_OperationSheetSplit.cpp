#include "SeriesSheetChecks.h"

#include "model/CalendarSeriesSplitWriteError.h"
#include "model/CalendarSeriesTrimPlan.h"
#include "platform/ApplicationLocale.h"
#include "sync/series/CalendarSeriesSplitError.h"
#include "ui/base/DorvikPalette.h"
#include "ui/events/CalendarSeriesSplitSheet.h"

#include <QPlainTextEdit>

Q_DECLARE_METATYPE(FakeFault)

namespace {

const QString insertRoute = QStringLiteral("calendar.events.insert");
const QString patchRoute = QStringLiteral("calendar.events.patch");

QLineEdit *field(QWidget &sheet, const char *name)
{
    return sheet.findChild<QLineEdit *>(QLatin1String(name));
}

struct SplitTraits
{
    using Sheet = CalendarSeriesSplitSheet;
    static QString title() { return QStringLiteral("読書会 Book がある日"); }
    // The first write of a split: the future series.
    static QString writeRoute() { return insertRoute; }
    static QString actionButton() { return QStringLiteral("seriesSplitSaveButton"); }
    static QString uncertainText()
    {
        return CalendarSeriesSplitWriteError::sentence(
            CalendarSeriesSplitWriteError::Case::uncertain);
    }
    static QString refusalText()
    {
        return CalendarSeriesSplitError::trimRefusalSentence(
            CalendarSeriesTrimError::Case::unsupported);
    }
    static void fillIn(QWidget &sheet)
    {
        field(sheet, "seriesTitleField")->setText(QStringLiteral("読書会（新）"));
        tick(sheet, true);
    }
};

enum class Edit { none, location, notes, blankTitle, undone };

} // namespace

Q_DECLARE_METATYPE(Edit)

class tst_OperationSheetSplit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init() { m_checks.init(); }
    void cleanup() { m_checks.cleanup(); }

    void targetLine_data();
    void targetLine();
    void enabling_data();
    void enabling();
    void splitsTheSeries();
    void unfinishedSplitContinues();
    void discard_data() { Checks::discard_data(); }
    void discard() { m_checks.discard(); }
    void unreadableRowOffersTheDiscardOnly();
    void lookupFailsOnOpen() { m_checks.lookupFailsOnOpen(); }
    void busyLocksTheSheet() { m_checks.busyLocksTheSheet(); }
    void closingMidActionIsHarmless();
    void closeAndEscape() { m_checks.closeAndEscape(); }
    void changedOccurrenceOffersNoTick() { m_checks.changedOccurrenceOffersNoTick(); }

private:
    using Checks = SeriesSheetChecks<SplitTraits>;
    // Saves with the POST applied and its answer lost.
    void leaveUnfinished();
    int seriesTitledCount(const QString &title) const;
    Checks m_checks;
};

void tst_OperationSheetSplit::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    // As a start under LANG=C: the application's own locale must win.
    QLocale::setDefault(QLocale::c());
    ApplicationLocale::install();
}

void tst_OperationSheetSplit::targetLine_data()
{
    QTest::addColumn<std::optional<QString>>("allDayKey");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all day") << std::optional<QString>(QStringLiteral("2025-03-14"))
                             << QStringLiteral("対象：2025-03-14から（終日）");
    QTest::newRow("timed") << std::optional<QString>()
                           << QStringLiteral("対象：2025/03/24 10:00から");
}

void tst_OperationSheetSplit::targetLine()
{
    QFETCH(std::optional<QString>, allDayKey);
    QFETCH(QString, expected);
    CalendarSeriesTrimPlan trim;
    trim.allDayKey = allDayKey;
    trim.cutoff = QDateTime(QDate(2025, 3, 24), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    if (allDayKey)
        trim.cutoff = QDateTime(QDate(2025, 3, 14), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    QCOMPARE(CalendarSeriesSplitSheet::targetLine(trim), expected);
}

void tst_OperationSheetSplit::enabling_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("nothing changed") << Edit::none << true << false;
    QTest::newRow("only the location") << Edit::location << true << true;
    QTest::newRow("only the notes") << Edit::notes << true << true;
    QTest::newRow("not ticked") << Edit::location << false << false;
    QTest::newRow("a blank title") << Edit::blankTitle << true << false;
    QTest::newRow("an edit undone") << Edit::undone << true << false;
}

void tst_OperationSheetSplit::enabling()
{
    QFETCH(Edit, edit);
    QFETCH(bool, ticked);
    QFETCH(bool, enabled);
    m_checks.open();
    auto &sheet = *m_checks.sheet;
    QCOMPARE(sheet.mode(), SeriesOperationSheet::Mode::normal);
    QLineEdit *title = field(sheet, "seriesTitleField");
    QCOMPARE(title->text(), SplitTraits::title());
    QLineEdit *location = field(sheet, "seriesLocationField");
    switch (edit) {
    case Edit::none:
        break;
    case Edit::location:
        location->setText(QStringLiteral("図書館"));
        break;
    case Edit::notes:
        // Typed, as a user would: a read-only field would take no key.
        QTest::keyClicks(sheet.findChild<QPlainTextEdit *>(), QStringLiteral("Chapter 3"));
        break;
    case Edit::blankTitle:
        location->setText(QStringLiteral("図書館"));
        title->setText(QStringLiteral("   "));
        break;
    case Edit::undone:
        title->setText(QStringLiteral("別"));
        title->setText(SplitTraits::title());
        break;
    }
    tick(sheet, ticked);
    QCOMPARE(canPress(sheet, SplitTraits::actionButton()), enabled);
}

int tst_OperationSheetSplit::seriesTitledCount(const QString &title) const
{
    int count = 0;
    const auto events = m_checks.f->store().listEvents(m_checks.f->account, {});
    for (const QJsonObject &event : events)
        count += event.value(QStringLiteral("summary")).toString() == title &&
                 event.contains(QStringLiteral("recurrence"));
    return count;
}

void tst_OperationSheetSplit::splitsTheSeries()
{
    m_checks.open();
    m_checks.act();
    QCOMPARE(m_checks.f->completions, 1);
    QVERIFY(!m_checks.sheet->isVisible());
    QVERIFY(m_checks.f->rows().isEmpty());
    QCOMPARE(seriesTitledCount(QStringLiteral("読書会（新）")), 1);
}

void tst_OperationSheetSplit::leaveUnfinished()
{
    m_checks.f->fake->injectFault(insertRoute, FakeFault::applyThenDrop());
    m_checks.open();
    m_checks.act();
    QCOMPARE(m_checks.sheet->mode(), SeriesOperationSheet::Mode::resultCheck);
    QCOMPARE(m_checks.f->rows().size(), 1);
}

void tst_OperationSheetSplit::unfinishedSplitContinues()
{
    leaveUnfinished();
    QCOMPARE(errorLine(*m_checks.sheet), SplitTraits::uncertainText());

    // After a restart the recorded split opens from the cache alone.
    delete m_checks.sheet.data();
    m_checks.f->reopenStore();
    const int requestsBefore = int(m_checks.f->fake->requests().size());
    m_checks.open();
    auto &sheet = *m_checks.sheet;
    QCOMPARE(sheet.mode(), SeriesOperationSheet::Mode::resultCheck);
    QCOMPARE(int(m_checks.f->fake->requests().size()), requestsBefore);
    QCOMPARE(field(sheet, "seriesTitleField")->text(), QStringLiteral("読書会（新）"));
    QVERIFY(field(sheet, "seriesTitleField")->isReadOnly());
    QVERIFY(!canPress(sheet, QStringLiteral("seriesSplitContinueButton")));

    pressAndWait(sheet, QStringLiteral("resultCheckButton"));
    QCOMPARE(errorLine(sheet), CalendarSeriesSplitController::continuationText());
    auto *line = sheet.findChild<QLabel *>(QStringLiteral("operationSheetError"));
    QCOMPARE(line->palette().color(QPalette::WindowText),
             DorvikPalette::secondaryText(sheet.palette()));
    // The tick is asked again after a restart.
    QVERIFY(!canPress(sheet, QStringLiteral("seriesSplitContinueButton")));
    tick(sheet, true);
    const int inserts = m_checks.f->fake->requestCount(insertRoute);
    pressAndWait(sheet, QStringLiteral("seriesSplitContinueButton"));

    QCOMPARE(m_checks.f->completions, 1);
    QVERIFY(!m_checks.sheet || !m_checks.sheet->isVisible());
    QCOMPARE(m_checks.f->fake->requestCount(insertRoute), inserts);
    QCOMPARE(m_checks.f->fake->requestCount(patchRoute), 1);
    QCOMPARE(seriesTitledCount(QStringLiteral("読書会（新）")), 1);
    QVERIFY(m_checks.f->rows().isEmpty());
}

void tst_OperationSheetSplit::unreadableRowOffersTheDiscardOnly()
{
    m_checks.f->fake->injectFault(insertRoute, FakeFault::dropBeforeApply());
    m_checks.open();
    m_checks.act();
    QCOMPARE(m_checks.f->rows().size(), 1);
    delete m_checks.sheet.data();
    m_checks.f->rows().first()->setSeriesOperationJSON(QStringLiteral("{"));
    m_checks.f->context->save();

    m_checks.open();
    auto &sheet = *m_checks.sheet;
    QCOMPARE(sheet.mode(), SeriesOperationSheet::Mode::resultCheck);
    QVERIFY(!canPress(sheet, QStringLiteral("resultCheckButton")));
    QVERIFY(!canPress(sheet, QStringLiteral("seriesSplitContinueButton")));
    QVERIFY(!canPress(sheet, SplitTraits::actionButton()));
    QVERIFY(canPress(sheet, QStringLiteral("discardRecordButton")));

    QTest::mouseClick(sheetButton(sheet, QStringLiteral("discardRecordButton")), Qt::LeftButton);
    auto *box = sheet.findChild<QMessageBox *>(QStringLiteral("discardRecordConfirmation"));
    QVERIFY(box);
    QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("confirmDiscardButton")),
                      Qt::LeftButton);
    QVERIFY(waitUntilIdle(sheet));
    QCOMPARE(m_checks.f->completions, 1);
    QVERIFY(m_checks.f->rows().isEmpty());
}

void tst_OperationSheetSplit::closingMidActionIsHarmless()
{
    m_checks.f->fake->injectFault(insertRoute, FakeFault::hold());
    m_checks.open();
    SplitTraits::fillIn(*m_checks.sheet);
    QTest::mouseClick(sheetButton(*m_checks.sheet, SplitTraits::actionButton()), Qt::LeftButton);
    m_checks.f->deleteWhileHeld(m_checks.sheet.data(), insertRoute);
    QCOMPARE(seriesTitledCount(QStringLiteral("読書会（新）")), 1);
}

QTEST_MAIN(tst_OperationSheetSplit)
#include "tst_OperationSheetSplit.moc"
