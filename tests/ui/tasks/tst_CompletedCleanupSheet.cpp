#include "TaskListsFakeGoogle.h"

#include "fakegoogle/FakeFault.h"
#include "model/ModelContext.h"
#include "sync/tasklists/CompletedCleanupController.h"
#include "ui/base/DorvikTheme.h"
#include "ui/tasks/CompletedCleanupSheet.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The clean-up sheet of one list, over a cache and FakeGoogle.
class tst_CompletedCleanupSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void runHidesTheCompletedTasksOnce();
    void nothingCompletedOffersNoRun();
    void reopenedTaskStopsTheRun();
    void busySheetCannotBeClosed();
    void screenshots();

private:
    CompletedCleanupSheet &open(const QString &listID, const QString &title);
    QString shownText(const QString &name) const;
    void waitUntilIdle() const;
    template<typename W> W *find(const QString &name) const
    {
        return m_sheet->findChild<W *>(name);
    }

    std::unique_ptr<TaskListsFakeGoogle> f;
    std::unique_ptr<CompletedCleanupSheet> m_sheet;
    QString m_work;
    QString m_done1;
    QString m_done2;
};

void tst_CompletedCleanupSheet::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_CompletedCleanupSheet::init()
{
    f = std::make_unique<TaskListsFakeGoogle>();
    m_work = f->addList(u"仕事"_s);
    m_done1 = f->addTask(m_work, u"報告書"_s, {TaskListsFakeGoogle::completed});
    m_done2 = f->addTask(m_work, u"会議"_s, {TaskListsFakeGoogle::completed});
    f->addTask(m_work, u"見積"_s);
    f->context->fetchByKey<TaskListRecord>(m_work)->setLastTasksSyncAt(f->clock->now());
    f->context->save();
}

void tst_CompletedCleanupSheet::cleanup()
{
    m_sheet.reset();
    f.reset();
}

CompletedCleanupSheet &tst_CompletedCleanupSheet::open(const QString &listID, const QString &title)
{
    m_sheet = std::make_unique<CompletedCleanupSheet>(CompletedCleanupSheet::Services{
        listID, title, *f->signIn, *f->context, *f->clock, f->root()});
    m_sheet->show();
    return *m_sheet;
}

QString tst_CompletedCleanupSheet::shownText(const QString &name) const
{
    const auto *label = find<QLabel>(name);
    return label->isVisibleTo(m_sheet.get()) ? label->text() : QString();
}

void tst_CompletedCleanupSheet::waitUntilIdle() const
{
    QTRY_VERIFY(!m_sheet->controller().isBusy());
}

void tst_CompletedCleanupSheet::runHidesTheCompletedTasksOnce()
{
    open(m_work, u"仕事"_s);
    waitUntilIdle();
    QCOMPARE(shownText(u"cleanupCount"_s), u"整理対象：2件"_s);
    auto *acknowledged = find<QCheckBox>(u"cleanupAcknowledgement"_s);
    auto *run = find<QPushButton>(u"runCleanupButton"_s);
    QVERIFY(acknowledged->isVisibleTo(m_sheet.get()));
    QVERIFY(!run->isEnabled());
    acknowledged->setChecked(true);
    QVERIFY(run->isEnabled());
    f->fake->clearRequests();

    run->click();
    waitUntilIdle();
    QCOMPARE(f->fake->requestCount(u"tasks.tasks.clear"_s), 1);
    QCOMPARE(f->writeCount(), 1);
    QCOMPARE(shownText(u"cleanupResult"_s),
             u"完了済み2件を整理しました。タスクは削除されていません。"_s);
    QCOMPARE(shownText(u"cleanupCount"_s), QString());
    QVERIFY(!acknowledged->isVisibleTo(m_sheet.get()));
    QVERIFY(!run->isEnabled());
    QVERIFY(m_sheet->isVisible());
    for (const QString &id : {m_done1, m_done2})
        QVERIFY(f->context->fetchByKey<TaskRecord>(id)->isHidden());
    QVERIFY(!f->context->fetchByKey<TaskListRecord>(m_work)->lastTasksSyncAt());

    // A re-check clears the tick and the result, and finds nothing left.
    find<QPushButton>(u"reloadCleanupButton"_s)->click();
    waitUntilIdle();
    QVERIFY(!acknowledged->isChecked());
    QCOMPARE(shownText(u"cleanupResult"_s), QString());
    QCOMPARE(shownText(u"cleanupCount"_s), u"整理対象：0件"_s);
}

void tst_CompletedCleanupSheet::nothingCompletedOffersNoRun()
{
    open(f->defaultListID, u"マイタスク"_s);
    waitUntilIdle();
    QCOMPARE(shownText(u"cleanupCount"_s), u"整理対象：0件"_s);
    QVERIFY(!find<QCheckBox>(u"cleanupAcknowledgement"_s)->isVisibleTo(m_sheet.get()));
    QVERIFY(!find<QPushButton>(u"runCleanupButton"_s)->isEnabled());
}

void tst_CompletedCleanupSheet::reopenedTaskStopsTheRun()
{
    open(m_work, u"仕事"_s);
    waitUntilIdle();
    f->store().patchTask(m_work, m_done1, {{u"status"_s, u"needsAction"_s}});
    find<QCheckBox>(u"cleanupAcknowledgement"_s)->setChecked(true);
    find<QPushButton>(u"runCleanupButton"_s)->click();
    waitUntilIdle();
    QCOMPARE(
        shownText(u"cleanupError"_s),
        u"整理結果を確認できません。自動再送はしません。「整理を確認」から再取得してください。\n"
        u"確認後にリストが変更されています。内容を再確認してから操作してください。"_s);
    QCOMPARE(f->fake->requestCount(u"tasks.tasks.clear"_s), 0);
    QVERIFY(!find<QPushButton>(u"runCleanupButton"_s)->isEnabled());
}

void tst_CompletedCleanupSheet::busySheetCannotBeClosed()
{
    f->fake->injectFault(u"tasks.tasks.list"_s, FakeFault::hold());
    open(m_work, u"仕事"_s);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    QVERIFY(find<QWidget>(u"cleanupProgress"_s)->isVisibleTo(m_sheet.get()));
    QVERIFY(!find<QPushButton>(u"closeCleanupButton"_s)->isEnabled());
    QVERIFY(!find<QPushButton>(u"reloadCleanupButton"_s)->isEnabled());
    QTest::keyClick(m_sheet.get(), Qt::Key_Escape);
    QVERIFY(!m_sheet->close());
    QVERIFY(m_sheet->isVisible());

    f->fake->releaseHeld();
    waitUntilIdle();
    find<QPushButton>(u"closeCleanupButton"_s)->click();
    QVERIFY(!m_sheet->isVisible());
}

// Pictures for a person to look at, under the test's build folder.
void tst_CompletedCleanupSheet::screenshots()
{
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
    QVERIFY(QDir().mkpath(folder));
    for (const auto scheme : {DorvikTheme::ColorScheme::light, DorvikTheme::ColorScheme::dark}) {
        DorvikTheme::applyColorScheme(scheme);
        const QString suffix = scheme == DorvikTheme::ColorScheme::light ? u"light"_s : u"dark"_s;
        open(m_work, QString(200, u'長'));
        waitUntilIdle();
        find<QCheckBox>(u"cleanupAcknowledgement"_s)->setChecked(true);
        QCoreApplication::processEvents();
        QVERIFY(m_sheet->grab().save(folder + u"/cleanup-before-"_s + suffix + u".png"_s));
        find<QPushButton>(u"runCleanupButton"_s)->click();
        waitUntilIdle();
        QCoreApplication::processEvents();
        QVERIFY(m_sheet->grab().save(folder + u"/cleanup-after-"_s + suffix + u".png"_s));
        f->store().seedTask(m_work, {{u"title"_s, u"もう一件"_s}, {u"status"_s, u"completed"_s}});
    }
    DorvikTheme::applyColorScheme(std::nullopt);
}

QTEST_MAIN(tst_CompletedCleanupSheet)
#include "tst_CompletedCleanupSheet.moc"
