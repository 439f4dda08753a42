#include "SeriesSheetChecks.h"

#include "sync/calendar/CalendarSyncError.h"
#include "sync/series/CalendarSeriesMetadataWriteError.h"
#include "ui/events/CalendarSeriesMetadataSheet.h"

#include <QPlainTextEdit>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(FakeFault)

namespace {

QLineEdit *field(QWidget &sheet, const char *name)
{
    return sheet.findChild<QLineEdit *>(QLatin1String(name));
}

struct MetadataTraits
{
    using Sheet = CalendarSeriesMetadataSheet;
    static QString title() { return QStringLiteral("全体会議 Weekly"); }
    static QString writeRoute() { return QStringLiteral("calendar.events.patch"); }
    static QString actionButton() { return QStringLiteral("seriesMetadataSaveButton"); }
    static QString uncertainText() { return CalendarSeriesMetadataController::uncertainText(); }
    static void fillIn(QWidget &sheet)
    {
        field(sheet, "seriesTitleField")->setText(QStringLiteral("全体会議（新）"));
        tick(sheet, true);
    }
};

// One change the user makes to the loaded texts.
enum class Edit { none, location, notes, blankTitle, trailingSpace, undone };

} // namespace

Q_DECLARE_METATYPE(Edit)

class tst_OperationSheetMetadata : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_checks.init(); }
    void cleanup() { m_checks.cleanup(); }

    void loadsTheSeriesTexts();
    void enabling_data();
    void enabling();
    void savesTheWholeSeries();
    void windowsLineBreaksAreNoEdit();
    void refusedEditKeepsWhatWasTyped_data();
    void refusedEditKeepsWhatWasTyped();
    void uncertainThenSettled() { m_checks.uncertainThenSettled(); }
    void discard_data() { Checks::discard_data(); }
    void discard() { m_checks.discard(); }
    void lookupFailsOnOpen() { m_checks.lookupFailsOnOpen(); }
    void lookupFailsAfterAFalseResult() { m_checks.lookupFailsAfterAFalseResult(); }
    void busyLocksTheSheet() { m_checks.busyLocksTheSheet(); }
    void closingMidActionIsHarmless() { m_checks.closingMidActionIsHarmless(); }
    void closeAndEscape() { m_checks.closeAndEscape(); }

private:
    using Checks = SeriesSheetChecks<MetadataTraits>;
    Checks m_checks;
};

void tst_OperationSheetMetadata::loadsTheSeriesTexts()
{
    m_checks.open();
    auto &sheet = *m_checks.sheet;
    QCOMPARE(sheet.mode(), SeriesOperationSheet::Mode::normal);
    QCOMPARE(field(sheet, "seriesTitleField")->text(), MetadataTraits::title());
    QCOMPARE(field(sheet, "seriesTitleField")->accessibleName(),
             QStringLiteral("シリーズのタイトル"));
    QCOMPARE(field(sheet, "seriesLocationField")->text(), QString());
    QCOMPARE(field(sheet, "seriesLocationField")->accessibleName(),
             QStringLiteral("シリーズの場所"));
    tick(sheet, true);
    QVERIFY(!canPress(sheet, MetadataTraits::actionButton()));
}

void tst_OperationSheetMetadata::enabling_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("nothing changed") << Edit::none << true << false;
    QTest::newRow("the location") << Edit::location << true << true;
    QTest::newRow("the notes") << Edit::notes << true << true;
    QTest::newRow("the location, not ticked") << Edit::location << false << false;
    QTest::newRow("a blank title beside a new location") << Edit::blankTitle << true << false;
    QTest::newRow("a trailing space is a change") << Edit::trailingSpace << true << true;
    QTest::newRow("an edit undone") << Edit::undone << true << false;
}

void tst_OperationSheetMetadata::enabling()
{
    QFETCH(Edit, edit);
    QFETCH(bool, ticked);
    QFETCH(bool, enabled);
    m_checks.open();
    auto &sheet = *m_checks.sheet;
    QLineEdit *title = field(sheet, "seriesTitleField");
    QLineEdit *location = field(sheet, "seriesLocationField");
    switch (edit) {
    case Edit::none:
        break;
    case Edit::location:
        location->setText(QStringLiteral("会議室A"));
        break;
    case Edit::notes:
        sheet.findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("議題を持参"));
        break;
    case Edit::blankTitle:
        location->setText(QStringLiteral("会議室A"));
        title->setText(QStringLiteral("  \t "));
        break;
    case Edit::trailingSpace:
        title->setText(MetadataTraits::title() + u' ');
        break;
    case Edit::undone:
        title->setText(QStringLiteral("別の名前"));
        title->setText(MetadataTraits::title());
        break;
    }
    tick(sheet, ticked);
    QCOMPARE(canPress(sheet, MetadataTraits::actionButton()), enabled);
}

void tst_OperationSheetMetadata::savesTheWholeSeries()
{
    m_checks.open();
    field(*m_checks.sheet, "seriesLocationField")->setText(QStringLiteral("会議室B"));
    m_checks.act();
    QCOMPARE(m_checks.f->completions, 1);
    QVERIFY(!m_checks.sheet->isVisible());
    QVERIFY(m_checks.f->rows().isEmpty());
    const QJsonObject master = m_checks.f->store().event(m_checks.f->account, m_checks.f->series);
    QCOMPARE(master.value(QStringLiteral("summary")).toString(), QStringLiteral("全体会議（新）"));
    QCOMPARE(master.value(QStringLiteral("location")).toString(), QStringLiteral("会議室B"));
}

// Notes written elsewhere may break lines with CR LF; the field shows them as
// plain line breaks, which must not count as an edit, nor reach Google as one.
void tst_OperationSheetMetadata::windowsLineBreaksAreNoEdit()
{
    const QString notes = QStringLiteral("議題\r\n資料\r\n");
    m_checks.cleanup();
    m_checks.f = std::make_unique<OperationSheetFixture>();
    m_checks.f->seedWeekly(MetadataTraits::title(), notes);
    m_checks.open();
    auto &sheet = *m_checks.sheet;
    tick(sheet, true);
    QVERIFY(!canPress(sheet, MetadataTraits::actionButton()));

    field(sheet, "seriesLocationField")->setText(QStringLiteral("会議室B"));
    m_checks.act();
    QCOMPARE(m_checks.f->completions, 1);
    const QJsonObject master = m_checks.f->store().event(m_checks.f->account, m_checks.f->series);
    QCOMPARE(master.value(QStringLiteral("location")).toString(), QStringLiteral("会議室B"));
    QCOMPARE(master.value(QStringLiteral("description")).toString(), notes);
}

void tst_OperationSheetMetadata::refusedEditKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("hit");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    const QString http500 = CalendarSyncError::http(500).description();
    // The save reads the series' occurrences twice: once to plan the edit,
    // once again just before the write, after the edit was recorded.
    QTest::newRow("HTTP 500 while the edit is planned")
        << u"calendar.events.list"_s << 1 << 500 << http500;
    QTest::newRow("HTTP 500 just before the write")
        << u"calendar.events.list"_s << 2 << 500 << http500;
    QTest::newRow("the write refused") << u"calendar.events.patch"_s << 1 << 400
                                       << CalendarSeriesMetadataWriteError::sentence(
                                              CalendarSeriesMetadataWriteError::Case::rejected);
}

// Google took none of the edit: the sheet stays with the texts as typed and
// the tick, says why, and the same press sends them once Google takes them.
void tst_OperationSheetMetadata::refusedEditKeepsWhatWasTyped()
{
    QFETCH(QString, route);
    QFETCH(int, hit);
    QFETCH(int, status);
    QFETCH(QString, reason);
    m_checks.open();
    auto &sheet = *m_checks.sheet;
    const QString typedTitle = u"全体会議（改）"_s;
    const QString typedNotes = u"議題\n資料を持参"_s;
    field(sheet, "seriesTitleField")->setText(typedTitle);
    field(sheet, "seriesLocationField")->setText(u"会議室C"_s);
    sheet.findChild<QPlainTextEdit *>()->setPlainText(typedNotes);
    tick(sheet, true);
    m_checks.f->fake->injectFault(route, FakeFault::googleError(status), hit);
    pressAndWait(sheet, MetadataTraits::actionButton());
    QVERIFY(waitUntilIdle(sheet));

    QVERIFY(sheet.isVisible());
    QCOMPARE(sheet.mode(), SeriesOperationSheet::Mode::normal);
    QVERIFY(errorLine(sheet).startsWith(reason));
    QVERIFY(m_checks.f->rows().isEmpty());
    QCOMPARE(m_checks.f->completions, 0);
    QLineEdit *title = field(sheet, "seriesTitleField");
    QVERIFY(title->isVisibleTo(&sheet));
    QCOMPARE(title->text(), typedTitle);
    QCOMPARE(field(sheet, "seriesLocationField")->text(), u"会議室C"_s);
    QCOMPARE(sheet.findChild<QPlainTextEdit *>()->toPlainText(), typedNotes);
    QVERIFY(sheet.findChild<QCheckBox *>(u"acknowledgedCheckBox"_s)->isChecked());
    const QJsonObject before = m_checks.f->store().event(m_checks.f->account, m_checks.f->series);
    QCOMPARE(before.value(u"summary"_s).toString(), MetadataTraits::title());

    pressAndWait(sheet, MetadataTraits::actionButton());
    QCOMPARE(m_checks.f->completions, 1);
    QVERIFY(!sheet.isVisible());
    const QJsonObject master = m_checks.f->store().event(m_checks.f->account, m_checks.f->series);
    QCOMPARE(master.value(u"summary"_s).toString(), typedTitle);
    QCOMPARE(master.value(u"location"_s).toString(), u"会議室C"_s);
    QCOMPARE(master.value(u"description"_s).toString(), typedNotes);
}

QTEST_MAIN(tst_OperationSheetMetadata)
#include "tst_OperationSheetMetadata.moc"
