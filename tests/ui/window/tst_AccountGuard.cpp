// Binding the cache to one Google account: the three roads of a sign-in, the
// question before unsent changes are deleted, and failures that take back
// only their own changes.

#include "WindowFixture.h"

#include "fakegoogle/FakeTaskStore.h"
#include "model/CalendarBoundSplitIntent.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/StoreError.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/SettingsKeys.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/TaskSyncController.h"
#include "ui/window/AccountGuard.h"
#include "ui/window/SyncScheduler.h"
#include "ui/window/WriteErrorAlert.h"

#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;
using Case = GoogleSignInService::State::Case;

namespace {

const QString listA = u"listA"_s;
const QString unsentTitle = u"Aの未送信タスク"_s;
const QString seriesID = u"series1"_s;
const QDateTime created{QDate(2025, 2, 1), QTime(9, 0), Qt::UTC};

QString splitIntent(const QString &account)
{
    CalendarBoundSplitIntent intent;
    intent.account = account;
    intent.plan.sourceTrim.preview = {account,   seriesID,   seriesID + u"_x"_s,
                                      u"週次"_s, u"\"1\""_s, {}};
    intent.plan.sourceTrim.operationID = u"trim"_s;
    intent.plan.sourceTrim.recurrence = {u"RRULE:FREQ=DAILY;UNTIL=20250310T000000Z"_s};
    intent.plan.sourceTrim.originalRecurrence = {u"RRULE:FREQ=DAILY"_s};
    intent.plan.operationID = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    intent.plan.futureID = u"ca0f8fad5bd9cb469fa16570867728950e"_s;
    intent.plan.precedingCount = 2;
    intent.plan.futureRecurrence = {u"RRULE:FREQ=DAILY"_s};
    intent.plan.futureEventJSON = u"{}"_s;
    return intent.toJsonText();
}

// What the store holds, to compare before and after.
struct StoreSnapshot
{
    QStringList taskLists;
    QStringList tasks;
    int pendingTasks = 0;
    QStringList calendars;
    QStringList calendarRowKinds;
    friend bool operator==(const StoreSnapshot &, const StoreSnapshot &) = default;
};

StoreSnapshot snapshot(const ModelContext &context)
{
    StoreSnapshot s;
    for (const auto &list : context.fetch<TaskListRecord>())
        s.taskLists.append(list->remoteID());
    for (const auto &task : context.fetch<TaskRecord>())
        s.tasks.append(task->remoteID());
    s.pendingTasks = int(context.count<PendingTaskMutation>());
    for (const auto &calendar : context.fetch<CalendarRecord>())
        s.calendars.append(calendar->remoteID());
    for (const auto &row : context.fetch<PendingCalendarMutation>())
        s.calendarRowKinds.append(row->kind());
    s.calendarRowKinds.sort();
    return s;
}

} // namespace

class tst_AccountGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void roads_data();
    void roads();
    void failureRollsBackAndSignsOut_data();
    void failureRollsBackAndSignsOut();
    void unreadableSplitStillConnects_data();
    void unreadableSplitStillConnects();
    void failureKeepsEditsAnEarlierSaveLeft_data();
    void failureKeepsEditsAnEarlierSaveLeft();
    void anotherAccountNeverReceivesTheRows();
    void signOutKeepsTheBinding();

private:
    // A's cache: a list, a calendar, a split recovery row and, when asked,
    // an unsent task create and an unsent event delete.
    void seedCacheOfA(bool unsent, const QString &splitPayload);
    QMessageBox *visibleBox(const QString &name) const;

    std::unique_ptr<WindowFixture> m_f;
};

void tst_AccountGuard::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_AccountGuard::init()
{
    m_f = std::make_unique<WindowFixture>();
}

void tst_AccountGuard::cleanup()
{
    m_f.reset();
}

void tst_AccountGuard::seedCacheOfA(bool unsent, const QString &splitPayload)
{
    ModelContext &context = *m_f->context;
    context.insert(
        std::make_shared<TaskListRecord>(listA, u"Aのリスト"_s, true, std::nullopt, std::nullopt));
    context.insert(std::make_shared<CalendarRecord>(WindowFixture::accountA, u"Aのカレンダー"_s,
                                                    u"#4986e7"_s, true, true, u"owner"_s, false,
                                                    true, std::nullopt, std::nullopt));
    const QString calendar = WindowFixture::accountA;
    auto split = std::make_shared<PendingCalendarMutation>(
        u"seriesSplit"_s, calendar, CalendarEventRecord::remoteKeyFor(calendar, seriesID), seriesID,
        u"週次"_s, created, created, false, std::nullopt, created);
    split->setSeriesOperationJSON(splitPayload);
    context.insert(split);
    if (unsent) {
        context.insert(std::make_shared<TaskRecord>(u"local-1"_s, listA, unsentTitle, std::nullopt,
                                                    u"needsAction"_s, std::nullopt, std::nullopt,
                                                    false, std::nullopt, std::nullopt));
        context.insert(std::make_shared<PendingTaskMutation>(
            u"create"_s, u"local-1"_s, listA, unsentTitle, std::nullopt, std::nullopt, false,
            std::nullopt, std::nullopt, created));
        context.insert(std::make_shared<PendingCalendarMutation>(
            u"delete"_s, calendar, CalendarEventRecord::remoteKeyFor(calendar, u"ev1"_s), u"ev1"_s,
            u"Aの予定"_s, created, created.addSecs(3600), false, std::nullopt, created));
    }
    context.save();
}

QMessageBox *tst_AccountGuard::visibleBox(const QString &name) const
{
    auto *box = m_f->view->findChild<QMessageBox *>(name);
    return box && box->isVisible() ? box : nullptr;
}

void tst_AccountGuard::roads_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("unsent");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<bool>("cacheKept");
    QTest::addColumn<QString>("splitKind");
    QTest::addColumn<bool>("signedIn");

    const QString a = WindowFixture::accountA;
    const QString b = WindowFixture::accountB;
    const QString none;
    QTest::newRow("A, first sign-in keeps the cache")
        << none << a << true << none << a << true << u"seriesSplit"_s << true;
    QTest::newRow("A, first sign-in archives another's split")
        << none << b << false << none << b << true << u"archivedSeriesSplit"_s << true;
    QTest::newRow("B, same account changes nothing")
        << a << a << true << none << a << true << u"seriesSplit"_s << true;
    QTest::newRow("C, nothing unsent empties the cache")
        << a << b << false << none << b << false << u"archivedSeriesSplit"_s << true;
    QTest::newRow("C, unsent deleted after the answer")
        << a << b << true << u"削除して切り替える"_s << b << false << u"archivedSeriesSplit"_s
        << true;
    QTest::newRow("C, cancel keeps everything and signs out")
        << a << b << true << u"キャンセル"_s << a << true << u"seriesSplit"_s << false;
}

void tst_AccountGuard::roads()
{
    QFETCH(QString, stored);
    QFETCH(QString, account);
    QFETCH(bool, unsent);
    QFETCH(QString, answer);
    QFETCH(QString, storedAfter);
    QFETCH(bool, cacheKept);
    QFETCH(QString, splitKind);
    QFETCH(bool, signedIn);

    seedCacheOfA(unsent, splitIntent(WindowFixture::accountA));
    if (!stored.isNull())
        m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, stored);
    m_f->settings->setValue(SettingsKeys::tasksUpdatedSinceByList, QVariantMap{{listA, u"x"_s}});
    // A task deleted here whose delete may go with the unsent changes: once
    // the cache is A's no more, nothing may keep that task from coming back.
    addDeletedGoogleTaskKey(*m_f->settings, u"taskA"_s, listA);
    ContentView &view = m_f->show();
    m_f->restore(account);
    QVERIFY(m_f->waitForState(Case::signedIn));

    if (!answer.isNull()) {
        QMessageBox *box = visibleBox(u"accountSwitchQuestion"_s);
        QVERIFY(box);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->windowTitle(), u"未送信の変更があります"_s);
        QCOMPARE(box->text(),
                 u"前のアカウント（alice@example.com）の未送信の変更が2件あります。切り替"
                 "えると削除され、Googleには送信されません。"_s);
        // Nothing starts, and nothing is deleted, before the answer.
        QTest::qWait(50);
        QVERIFY(m_f->fake->requests().isEmpty());
        QVERIFY(!view.syncScheduler().taskSync().isStarted());
        QCOMPARE(m_f->context->count<PendingTaskMutation>(), 1);
        QPushButton *button = nullptr;
        for (QAbstractButton *candidate : box->buttons()) {
            if (candidate->text() == answer)
                button = qobject_cast<QPushButton *>(candidate);
        }
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        QVERIFY(!visibleBox(u"accountSwitchQuestion"_s));
    }

    QTRY_COMPARE(m_f->signIn->state().kind() == Case::signedIn, signedIn);
    QCOMPARE(m_f->settings->string(SettingsKeys::cachedGoogleAccountEmail), storedAfter);
    QCOMPARE(bool(m_f->context->fetchByKey<TaskListRecord>(listA)), cacheKept);
    QCOMPARE(m_f->settings->contains(SettingsKeys::tasksUpdatedSinceByList),
             cacheKept || signedIn == false);
    QCOMPARE(loadDeletedGoogleTaskKeys(*m_f->settings).isEmpty(), !cacheKept);
    m_f->view.reset();
    m_f->context.reset();
    m_f->openStore(); // what the file holds, not only the context
    const StoreSnapshot stored_ = snapshot(*m_f->context);
    QVERIFY(stored_.calendarRowKinds.contains(splitKind));
    QCOMPARE(stored_.taskLists.contains(listA), cacheKept);
    if (!cacheKept) {
        QVERIFY(stored_.tasks.isEmpty());
        QCOMPARE(stored_.pendingTasks, 0);
        QCOMPARE(stored_.calendarRowKinds, QStringList{splitKind});
    }
}

void tst_AccountGuard::failureRollsBackAndSignsOut_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("readableSplit");
    QTest::addColumn<bool>("failSave");

    QTest::newRow("A, failed save") << QString() << true << true;
    QTest::newRow("C, failed save") << WindowFixture::accountA << true << true;
}

void tst_AccountGuard::unreadableSplitStillConnects_data()
{
    QTest::addColumn<QString>("stored");

    QTest::newRow("first account") << QString();
    QTest::newRow("same account") << WindowFixture::accountA;
}

void tst_AccountGuard::unreadableSplitStillConnects()
{
    QFETCH(QString, stored);

    seedCacheOfA(false, u"{"_s);
    if (!stored.isNull())
        m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, stored);
    ContentView &view = m_f->show();
    m_f->restore(WindowFixture::accountA);
    QVERIFY(m_f->waitForState(Case::signedIn));

    QVERIFY(!visibleBox(u"calendarWriteErrorAlert"_s));
    QVERIFY(!view.calendarWriteError());
    QVERIFY(view.syncScheduler().taskSync().isStarted());
    // The row stays exactly as stored, for the split sheet to discard.
    m_f->view.reset();
    m_f->context.reset();
    m_f->openStore();
    const auto rows = m_f->context->fetch<PendingCalendarMutation>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.constFirst()->kind(), u"seriesSplit"_s);
    QCOMPARE(rows.constFirst()->seriesOperationJSON(), std::optional<QString>(u"{"_s));
}

void tst_AccountGuard::failureRollsBackAndSignsOut()
{
    QFETCH(QString, stored);
    QFETCH(bool, readableSplit);
    QFETCH(bool, failSave);

    seedCacheOfA(false, readableSplit ? splitIntent(WindowFixture::accountA) : u"{"_s);
    if (!stored.isNull())
        m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, stored);
    m_f->settings->setValue(SettingsKeys::tasksUpdatedSinceByList, QVariantMap{{listA, u"x"_s}});
    const StoreSnapshot before = snapshot(*m_f->context);
    if (failSave)
        m_f->context->failNextSaveForTesting(u"disk full"_s);

    ContentView &view = m_f->show();
    m_f->restore(WindowFixture::accountB);
    QVERIFY(m_f->waitForState(Case::signedOut));

    QMessageBox *alert = visibleBox(u"calendarWriteErrorAlert"_s);
    QVERIFY(alert);
    QCOMPARE(alert->windowTitle(), WriteErrorAlert::title);
    QCOMPARE(alert->text(), u"分割の復旧情報を保護できないため接続を停止しました。"_s);
    QCOMPARE(view.calendarWriteError(), AccountGuard::failureText);
    QCOMPARE(m_f->settings->string(SettingsKeys::cachedGoogleAccountEmail),
             stored.isNull() ? std::nullopt : std::optional<QString>(stored));
    QVERIFY(m_f->settings->contains(SettingsKeys::tasksUpdatedSinceByList));
    QCOMPARE(snapshot(*m_f->context), before);
    QVERIFY(!m_f->context->hasChanges());
    QVERIFY(!view.syncScheduler().taskSync().isStarted());

    QTest::mouseClick(alert->buttons().constFirst(), Qt::LeftButton);
    QTRY_VERIFY(!view.calendarWriteError());

    m_f->view.reset();
    m_f->context.reset();
    m_f->openStore();
    QCOMPARE(snapshot(*m_f->context), before);
}

void tst_AccountGuard::failureKeepsEditsAnEarlierSaveLeft_data()
{
    QTest::addColumn<QString>("stored");

    QTest::newRow("first account") << QString();
    QTest::newRow("account switch") << WindowFixture::accountA;
}

void tst_AccountGuard::failureKeepsEditsAnEarlierSaveLeft()
{
    QFETCH(QString, stored);

    seedCacheOfA(false, splitIntent(WindowFixture::accountA));
    if (!stored.isNull())
        m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, stored);
    const QString renamed = u"保存待ちの名前"_s;
    m_f->context->fetch<TaskListRecord>().constFirst()->setTitle(renamed);
    m_f->context->setSaveFailureForTesting(u"disk full"_s);
    QVERIFY_THROWS_EXCEPTION(StoreError, m_f->context->save());

    m_f->show();
    m_f->restore(WindowFixture::accountB);
    QVERIFY(m_f->waitForState(Case::signedOut));
    QVERIFY(visibleBox(u"calendarWriteErrorAlert"_s));

    m_f->context->setSaveFailureForTesting(std::nullopt);
    m_f->context->save();
    m_f->view.reset();
    m_f->context.reset();
    m_f->openStore();
    QCOMPARE(m_f->context->fetch<TaskListRecord>().constFirst()->title(), renamed);
    QVERIFY(snapshot(*m_f->context).taskLists.contains(listA));
}

void tst_AccountGuard::anotherAccountNeverReceivesTheRows()
{
    seedCacheOfA(true, splitIntent(WindowFixture::accountA));
    m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    ContentView &view = m_f->show();
    m_f->restore(WindowFixture::accountB);
    QVERIFY(m_f->waitForState(Case::signedIn));
    QMessageBox *box = visibleBox(u"accountSwitchQuestion"_s);
    QVERIFY(box);
    box->findChild<QPushButton *>(u"accountSwitchConfirm"_s)->click();

    QTRY_VERIFY(view.syncScheduler().taskSync().lastSyncedAt());
    m_f->clock->advance(std::chrono::seconds(30)); // past any queue wait
    QTest::qWait(100);
    QCOMPARE(m_f->requests(u"tasks.tasks.insert"_s), 0);
    QCOMPARE(m_f->requests(u"calendar.events.delete"_s), 0);
    for (const auto &list : m_f->fake->tasks(WindowFixture::accountB).taskLists()) {
        for (const auto &task : m_f->fake->tasks(WindowFixture::accountB).tasks(list.id))
            QVERIFY(task.title != unsentTitle);
    }
    QVERIFY(!m_f->context->fetchByKey<TaskListRecord>(listA));
}

void tst_AccountGuard::signOutKeepsTheBinding()
{
    seedCacheOfA(false, splitIntent(WindowFixture::accountA));
    m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    ContentView &view = m_f->show();
    m_f->restore(WindowFixture::accountA);
    QVERIFY(m_f->waitForState(Case::signedIn));
    QTRY_VERIFY(view.syncScheduler().taskSync().isStarted());
    view.signOut();
    QCOMPARE(m_f->signIn->state().kind(), Case::signedOut);
    QVERIFY(!view.syncScheduler().taskSync().isStarted());
    QCOMPARE(m_f->settings->string(SettingsKeys::cachedGoogleAccountEmail),
             WindowFixture::accountA);
    QVERIFY(m_f->context->fetchByKey<TaskListRecord>(listA));
}

QTEST_MAIN(tst_AccountGuard)
#include "tst_AccountGuard.moc"
