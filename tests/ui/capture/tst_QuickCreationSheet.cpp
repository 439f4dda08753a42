#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/TaskListRecord.h"
#include "platform/ManualClock.h"
#include "ui/base/DorvikTheme.h"
#include "ui/capture/QuickCreationSheet.h"
#include "ui/events/QuickCaptureTabButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

std::shared_ptr<CalendarRecord> calendar(const QString &id, const QString &role, bool isDefault)
{
    return std::make_shared<CalendarRecord>(id, id, u"#1685FF"_s, false, true, role, isDefault,
                                            true, std::nullopt, std::nullopt);
}

} // namespace

class tst_QuickCreationSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void calendarChoice_data();
    void calendarChoice();
    void titleIsSharedBetweenTabs();
    void markupNotesReachTheTaskTabAsPlainText();
    void hiddenTabTakesNoRoom();

private:
    QuickCreationSheet *makeSheet(QList<std::shared_ptr<CalendarRecord>> calendars,
                                  QuickCaptureKind kind = QuickCaptureKind::event);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ModelContext> m_context;
    ManualClock m_clock{QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<QuickCreationSheet> m_sheet;
};

void tst_QuickCreationSheet::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    DorvikTheme::installApplicationLook();
}

void tst_QuickCreationSheet::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_context = ModelContext::openFile(m_folder->filePath(u"store.sqlite"_s));
}

void tst_QuickCreationSheet::cleanup()
{
    m_sheet.reset();
    m_context.reset();
    m_folder.reset();
}

QuickCreationSheet *
tst_QuickCreationSheet::makeSheet(QList<std::shared_ptr<CalendarRecord>> calendars,
                                  QuickCaptureKind kind)
{
    QuickCreationSheet::Inputs in;
    in.calendars = std::move(calendars);
    in.taskLists = {
        std::make_shared<TaskListRecord>(u"list-1"_s, u"個人"_s, true, std::nullopt, std::nullopt)};
    in.kind = kind;
    in.eventEnvironment.now = m_clock.now();
    m_sheet = std::make_unique<QuickCreationSheet>(std::move(in), *m_context, m_clock);
    m_sheet->show();
    return m_sheet.get();
}

void tst_QuickCreationSheet::calendarChoice_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("chosen");

    // A: default write target but reader; B: writer; C: default, owner.
    QTest::newRow("A, B, C") << QStringList{u"A"_s, u"B"_s, u"C"_s} << u"C"_s;
    QTest::newRow("A, B") << QStringList{u"A"_s, u"B"_s} << u"B"_s;
    QTest::newRow("A alone") << QStringList{u"A"_s} << QString();
    QTest::newRow("none") << QStringList{} << QString();
}

void tst_QuickCreationSheet::calendarChoice()
{
    QFETCH(QStringList, order);
    QFETCH(QString, chosen);

    const QHash<QString, std::shared_ptr<CalendarRecord>> all{
        {u"A"_s, calendar(u"A"_s, u"reader"_s, true)},
        {u"B"_s, calendar(u"B"_s, u"writer"_s, false)},
        {u"C"_s, calendar(u"C"_s, u"owner"_s, true)}};
    QList<std::shared_ptr<CalendarRecord>> calendars;
    for (const QString &id : order)
        calendars.append(all.value(id));
    QuickCreationSheet *sheet = makeSheet(calendars);

    if (!chosen.isEmpty()) {
        QVERIFY(sheet->eventEditor());
        QCOMPARE(sheet->eventEditor()->state().selectedCalendarID, chosen);
        QVERIFY(!sheet->noWritableCalendarView());
        return;
    }
    QVERIFY(!sheet->eventEditor());
    QVERIFY(sheet->noWritableCalendarView()->isVisible());
    auto *text = sheet->findChild<QLabel *>(u"quickCreationNoWritableCalendarText"_s);
    QCOMPARE(text->text(), QuickCreationSheet::noWritableCalendarText);
    // The task tab still works.
    QTest::mouseClick(sheet->noWritableCalendarView()->findChild<QuickCaptureTabButton *>(
                          u"quickCaptureTabTask"_s),
                      Qt::LeftButton);
    QCOMPARE(sheet->kind(), QuickCaptureKind::task);
    QVERIFY(sheet->taskEditor()->isVisible());
    QVERIFY(!sheet->eventLayer()->isVisible());
}

void tst_QuickCreationSheet::titleIsSharedBetweenTabs()
{
    QuickCreationSheet *sheet =
        makeSheet({calendar(u"C"_s, u"owner"_s, true)}, QuickCaptureKind::task);
    auto *taskTitle = sheet->taskEditor()->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    taskTitle->insert(u"牛乳を買う"_s);
    sheet->setKind(QuickCaptureKind::event);
    auto *eventTitle = sheet->eventEditor()->findChild<QLineEdit *>(u"eventEditorTitle"_s);
    QCOMPARE(eventTitle->text(), u"牛乳を買う"_s);
    eventTitle->setText(u"会議"_s);
    sheet->setKind(QuickCaptureKind::task);
    QCOMPARE(taskTitle->text(), u"会議"_s);
    QVERIFY(sheet->isTouched());
}

void tst_QuickCreationSheet::markupNotesReachTheTaskTabAsPlainText()
{
    QuickCreationSheet *sheet = makeSheet({calendar(u"C"_s, u"owner"_s, true)});
    const QString markup = u"<b>議題</b>"_s;
    sheet->eventEditor()->setNotes(markup);
    QCOMPARE(sheet->eventNotes(), markup);

    sheet->setKind(QuickCaptureKind::task);
    auto *notes = sheet->taskEditor()->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s);
    auto *notice = sheet->taskEditor()->findChild<QLabel *>(u"taskEditorSharedNotesNotice"_s);
    QCOMPARE(notes->toPlainText(), u"議題"_s);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QuickCreationSheet::formattedNotesNotice);

    // One typed character drops the markup and the notice ...
    notes->moveCursor(QTextCursor::End);
    QTest::keyClick(notes, Qt::Key_A);
    QCOMPARE(sheet->eventNotes(), u"議題a"_s);
    QVERIFY(!notice->isVisible());
    // ... and typing it back brings both back.
    QTest::keyClick(notes, Qt::Key_Backspace);
    QCOMPARE(sheet->eventNotes(), markup);
    QVERIFY(notice->isVisible());

    // Plain notes never give the notice.
    sheet->setKind(QuickCaptureKind::event);
    sheet->eventEditor()->setNotes(u"ただのメモ"_s);
    sheet->setKind(QuickCaptureKind::task);
    QVERIFY(!notice->isVisible());
}

void tst_QuickCreationSheet::hiddenTabTakesNoRoom()
{
    QuickCreationSheet *sheet = makeSheet({calendar(u"C"_s, u"owner"_s, true)});
    const int eventHeight = sheet->sizeHint().height();
    QCOMPARE(eventHeight, sheet->eventLayer()->sizeHint().height());
    QVERIFY(sheet->taskLayer()->isHidden());
    sheet->setKind(QuickCaptureKind::task);
    QVERIFY(sheet->eventLayer()->isHidden());
    QCOMPARE(sheet->sizeHint().height(), sheet->taskLayer()->sizeHint().height());
    QVERIFY(sheet->sizeHint().height() != eventHeight);
}

QTEST_MAIN(tst_QuickCreationSheet)
#include "tst_QuickCreationSheet.moc"
