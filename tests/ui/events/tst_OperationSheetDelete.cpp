#include "SeriesSheetChecks.h"

#include "sync/series/CalendarSeriesDeleteError.h"
#include "ui/events/CalendarSeriesDeleteSheet.h"

Q_DECLARE_METATYPE(FakeFault)

namespace {

struct DeleteTraits
{
    using Sheet = CalendarSeriesDeleteSheet;
    // Latin letters for the case test, a kana with a voiced mark for the
    // normalisation test.
    static QString title() { return QStringLiteral("定例 Standup が続く会議"); }
    static QString writeRoute() { return QStringLiteral("calendar.events.delete"); }
    static QString actionButton() { return QStringLiteral("seriesDeleteButton"); }
    static QString uncertainText()
    {
        return CalendarSeriesDeleteError::sentence(CalendarSeriesDeleteError::Case::uncertain);
    }
    static void fillIn(QWidget &sheet)
    {
        typeConfirmation(sheet, title());
        tick(sheet, true);
    }
};

} // namespace

class tst_OperationSheetDelete : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_checks.init(); }
    void cleanup() { m_checks.cleanup(); }

    void enabling_data() { Checks::enabling_data(); }
    void enabling() { m_checks.enabling(); }
    void showsTheTitleAndTheTexts();
    void deletesTheSeries();
    void uncertainThenSettled() { m_checks.uncertainThenSettled(); }
    void discard_data() { Checks::discard_data(); }
    void discard() { m_checks.discard(); }
    void lookupFailsOnOpen() { m_checks.lookupFailsOnOpen(); }
    void lookupFailsAfterAFalseResult() { m_checks.lookupFailsAfterAFalseResult(); }
    void busyLocksTheSheet() { m_checks.busyLocksTheSheet(); }
    void closingMidActionIsHarmless() { m_checks.closingMidActionIsHarmless(); }
    void closeAndEscape() { m_checks.closeAndEscape(); }

private:
    using Checks = SeriesSheetChecks<DeleteTraits>;
    Checks m_checks;
};

void tst_OperationSheetDelete::showsTheTitleAndTheTexts()
{
    m_checks.open();
    auto &sheet = *m_checks.sheet;
    const auto label = [&](const char *name) {
        auto *found = sheet.findChild<QLabel *>(QLatin1String(name));
        return found ? found->text() : QString();
    };
    QCOMPARE(label("operationSheetCallout"), CalendarSeriesDeleteSheet::scopeText);
    QCOMPARE(label("seriesTitleLabel"), DeleteTraits::title());
    QCOMPARE(label("seriesDetailLabel"), CalendarSeriesDeleteSheet::instructionText);
    QCOMPARE(label("seriesFootnote"), CalendarSeriesDeleteSheet::footnoteText);
    auto *field = sheet.findChild<QLineEdit *>(QStringLiteral("confirmationTitleField"));
    QCOMPARE(field->placeholderText(), QStringLiteral("シリーズ名"));
    QCOMPARE(field->accessibleName(), QStringLiteral("削除確認のシリーズ名"));
    QVERIFY(!sheet.errorText());
}

void tst_OperationSheetDelete::deletesTheSeries()
{
    m_checks.open();
    m_checks.act();
    QCOMPARE(m_checks.f->completions, 1);
    QVERIFY(!m_checks.sheet->isVisible());
    QVERIFY(m_checks.f->rows().isEmpty());
    QVERIFY(m_checks.f->selected()->isDeleted());
}

QTEST_MAIN(tst_OperationSheetDelete)
#include "tst_OperationSheetDelete.moc"
