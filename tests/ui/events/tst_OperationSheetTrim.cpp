/*
 * Tests the sheet that trims a recurring series from a given occurrence on. Most slots only
 * forward to SeriesSheetChecks, a template that runs shared checks on a sheet described by
 * TrimTraits; the start line and the successful trim are tested here directly. A single checks
 * object serves the whole class, and its init() and cleanup() run around each test.
 */
#include "SeriesSheetChecks.h"

#include "model/CalendarSeriesTrimPlan.h"
#include "sync/series/CalendarSeriesTrimError.h"
#include "ui/events/CalendarSeriesTrimSheet.h"

// Lets a FakeFault be stored in a QVariant, the form in which Qt Test fetches the columns of data
// rows.
Q_DECLARE_METATYPE(FakeFault)

namespace {

// Tells the shared checks what differs for this sheet: its type, title, write route, button name,
// messages and the way its form is filled in.
struct TrimTraits
{
    using Sheet = CalendarSeriesTrimSheet;
    static QString title() { return QStringLiteral("朝会 Daily がんばる"); }
    static QString writeRoute() { return QStringLiteral("calendar.events.patch"); }
    static QString actionButton() { return QStringLiteral("seriesTrimButton"); }
    static QString uncertainText()
    {
        return CalendarSeriesTrimError::sentence(CalendarSeriesTrimError::Case::uncertain);
    }
    static QString refusalText()
    {
        return CalendarSeriesTrimError::sentence(CalendarSeriesTrimError::Case::unsupported);
    }
    // The confirmation typed is the title from above, so changing one without the other cannot
    // break the match.
    static void fillIn(QWidget &sheet)
    {
        typeConfirmation(sheet, title());
        tick(sheet, true);
    }
};

} // namespace

class tst_OperationSheetTrim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init() { m_checks.init(); }
    void cleanup() { m_checks.cleanup(); }

    void startLine_data();
    void startLine();
    // Qt Test finds test functions through the meta-object and pairs data by the _data suffix, so
    // both need a slot here even though the template does the work.
    void enabling_data() { Checks::enabling_data(); }
    void enabling() { m_checks.enabling(); }
    void trimsTheSeries();
    void uncertainThenSettled() { m_checks.uncertainThenSettled(); }
    void discard_data() { Checks::discard_data(); }
    void discard() { m_checks.discard(); }
    void lookupFailsOnOpen() { m_checks.lookupFailsOnOpen(); }
    void lookupFailsAfterAFalseResult() { m_checks.lookupFailsAfterAFalseResult(); }
    void busyLocksTheSheet() { m_checks.busyLocksTheSheet(); }
    void closingMidActionIsHarmless() { m_checks.closingMidActionIsHarmless(); }
    void closeAndEscape() { m_checks.closeAndEscape(); }
    void changedOccurrenceOffersNoTick() { m_checks.changedOccurrenceOffersNoTick(); }

private:
    using Checks = SeriesSheetChecks<TrimTraits>;
    Checks m_checks;
};

void tst_OperationSheetTrim::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    // Set before the data functions run: startLine_data() builds its expected text from the
    // default locale, which must be the one the sheet uses.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

void tst_OperationSheetTrim::startLine_data()
{
    QTest::addColumn<std::optional<QString>>("allDayKey");
    QTest::addColumn<QDateTime>("cutoff");
    QTest::addColumn<QString>("expected");
    const QDateTime midnight(QDate(2025, 3, 14), QTime(0, 0), Qt::UTC);
    // An all-day start is printed from its key, with no time; the cutoff at midnight UTC would
    // read 09:00 if it were shown in Tokyo time.
    QTest::newRow("all day") << std::optional<QString>(QStringLiteral("2025-03-14")) << midnight
                             << QStringLiteral("削除開始：2025-03-14（終日）");
    // 01:00 UTC is 10:00 in Tokyo on the same day, 24 March, which is why the expected text has
    // ten o'clock.
    const QDateTime timed(QDate(2025, 3, 24), QTime(1, 0), Qt::UTC);
    const QLocale locale;
    QTest::newRow("timed, in the user's zone")
        << std::optional<QString>() << timed
        << QStringLiteral("削除開始：") +
               locale.toString(QDate(2025, 3, 24), QLocale::ShortFormat) + u' ' +
               locale.toString(QTime(10, 0), QLocale::ShortFormat);
}

void tst_OperationSheetTrim::startLine()
{
    QFETCH(std::optional<QString>, allDayKey);
    QFETCH(QDateTime, cutoff);
    QFETCH(QString, expected);
    CalendarSeriesTrimPlan plan;
    plan.allDayKey = allDayKey;
    // The plan keeps its cutoff as milliseconds since the epoch, so no zone travels with it and
    // the line has to apply the user's own.
    plan.cutoff = cutoff.toMSecsSinceEpoch();
    QCOMPARE(CalendarSeriesTrimSheet::startLine(plan), expected);
}

void tst_OperationSheetTrim::trimsTheSeries()
{
    m_checks.open();
    auto *detail = m_checks.sheet->findChild<QLabel *>(QStringLiteral("seriesDetailLabel"));
    QVERIFY(detail->text().startsWith(QStringLiteral("削除開始：")));
    // The occurrence opened by default is a timed one, so the all-day suffix must be absent.
    QVERIFY(!detail->text().endsWith(QStringLiteral("（終日）")));
    m_checks.act();
    QCOMPARE(m_checks.f->completions, 1);
    QVERIFY(!m_checks.sheet->isVisible());
    QVERIFY(m_checks.f->rows().isEmpty());
    // Trimming is one patch, and the empty rows above show that nothing is left pending after it.
    QCOMPARE(m_checks.f->fake->requestCount(TrimTraits::writeRoute()), 1);
}

QTEST_MAIN(tst_OperationSheetTrim)
#include "tst_OperationSheetTrim.moc"
