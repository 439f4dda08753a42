/*
 * Runs the checks shared by the series sheets against the sheet that deletes a series, and adds
 * tests for its own texts, layout and outcome. DeleteTraits tells the shared checks which sheet to
 * build, which route it writes to and how to fill it in; most test slots just pass the call on.
 * One checks object serves the whole run, and its init() and cleanup() frame each test. A test
 * first prepares any fault, then opens the sheet, then acts.
 */
#include "SeriesSheetChecks.h"

#include "sync/series/CalendarSeriesDeleteError.h"
#include "ui/base/DorvikTheme.h"
#include "ui/events/CalendarSeriesDeleteSheet.h"

#include <QDir>

// Lets a FakeFault be held in a QVariant, which is how Qt Test stores the values of a data column.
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
    // Does what the user must do before deleting: types the series title as confirmation and ticks
    // the box. The text comes from title(), so both stay equal when the title changes.
    static void fillIn(QWidget &sheet)
    {
        typeConfirmation(sheet, title());
        tick(sheet, true);
    }
};

} // namespace

// Qt Test finds slots by name and pairs each test with the one ending in "_data", so a shared
// check needs its forwarding slot here, and a data-driven one needs both.
class tst_OperationSheetDelete : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application's own font, so that texts wrap as they do for the user.
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init() { m_checks.init(); }
    void cleanup() { m_checks.cleanup(); }

    void enabling_data() { Checks::enabling_data(); }
    void enabling() { m_checks.enabling(); }
    void showsTheTitleAndTheTexts();
    void everyTextShowsWhole_data();
    void everyTextShowsWhole();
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
    // A label that is not found gives an empty string, so the comparison fails with a readable
    // message instead of the test crashing on a null pointer.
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
    // The deletion is judged from several sides: completion is reported once, the sheet closes, no
    // row is left, and the selected entry is marked deleted.
    QCOMPARE(m_checks.f->completions, 1);
    QVERIFY(!m_checks.sheet->isVisible());
    QVERIFY(m_checks.f->rows().isEmpty());
    QVERIFY(m_checks.f->selected()->isDeleted());
}

void tst_OperationSheetDelete::everyTextShowsWhole_data()
{
    QTest::addColumn<bool>("checksResult");
    QTest::newRow("confirming") << false;
    QTest::newRow("checking the result") << true;
}

// Each text of the sheet shows whole, however many lines it wraps to: it is
// as tall as it needs at its width, and lies within what the sheet shows of
// its body.
void tst_OperationSheetDelete::everyTextShowsWhole()
{
    QFETCH(bool, checksResult);
    // The fault must be in place before the sheet acts, since it is the delete request that has to
    // meet it.
    if (checksResult)
        m_checks.f->fake->injectFault(DeleteTraits::writeRoute(), FakeFault::applyThenDrop());
    m_checks.open();
    if (checksResult)
        m_checks.act();
    auto &sheet = *m_checks.sheet;
    // Confirms that the fault really led to the result check; otherwise both rows would measure
    // the same state.
    QCOMPARE(sheet.mode() == SeriesOperationSheet::Mode::resultCheck, checksResult);
    QTRY_VERIFY(sheet.isVisible());
    // Lets pending layout work finish, so that the sizes measured below are final.
    QCoreApplication::processEvents();
    sheet.grab().save(QDir(QCoreApplication::applicationDirPath())
                          .filePath(checksResult ? QStringLiteral("seriesDeleteSheetResult.png")
                                                 : QStringLiteral("seriesDeleteSheet.png")));
    auto *viewport =
        sheet.findChild<QWidget *>(QStringLiteral("operationSheetBody"))->parentWidget();
    int wrapped = 0;
    for (QWidget *widget : viewport->findChildren<QWidget *>()) {
        // Hidden widgets have no meaningful place, and only widgets whose height depends on their
        // width can be cut off by wrapping.
        if (!widget->isVisibleTo(&sheet) || !widget->hasHeightForWidth())
            continue;
        const auto *label = qobject_cast<QLabel *>(widget);
        const QString name =
            widget->objectName() + QStringLiteral(": ") + (label ? label->text() : QString());
        const int needed = widget->heightForWidth(widget->width());
        QVERIFY2(widget->height() >= needed, qPrintable(name));
        // The position is translated into the viewport's coordinates, since nested widgets report
        // theirs relative to their own parent.
        const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        QVERIFY2(viewport->rect().contains(shown), qPrintable(name));
        // One and a half line heights separate one line from two: at a spacing of 20 the limit is
        // 30, which a single line of 20 stays under and two lines of 40 exceed. The count keeps
        // the test from passing when nothing wraps.
        if (label && needed > label->fontMetrics().lineSpacing() * 3 / 2)
            ++wrapped;
    }
    // The notes that wrap to a second line are among them.
    QVERIFY(wrapped > 0);
}

QTEST_MAIN(tst_OperationSheetDelete)
#include "tst_OperationSheetDelete.moc"
