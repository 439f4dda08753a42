#include "FixedTokenSignInClient.h"
#include "GatedTokenSignInClient.h"
#include "GoogleSignInTesting.h"
#include "platform/FailureDescription.h"

#include "fakegoogle/FakeFault.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"
#include "model/ModelContext.h"
#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/PendingTaskStop.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/GoogleClientConfiguration.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"
#include "sync/tasks/TaskFullPullRequests.h"
#include "sync/tasks/TaskSyncController.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString alice = u"alice@example.com"_s;
const QDateTime start({2025, 3, 1}, {9, 0}, Qt::UTC);
const QString failurePrefix = u"Google Tasksの同期に失敗しました: "_s;
// Google's server error in plain words; the API's status text waits behind
// the detail marker.
const QString serverFailure = failurePrefix + u"Googleのサーバーで一時的な問題が起きています。"_s +
                              detailMarker + u"Google Tasks API エラー (HTTP 503)"_s;

GoogleClientConfiguration testConfiguration()
{
    return {QJsonValue(u"test.apps.googleusercontent.com"_s), u"secret"_s};
}

// An open task row as the cache holds it before a pull fills its Google metadata.
std::shared_ptr<TaskRecord> cachedTask(const QString &id, const QString &listID,
                                       const QString &title)
{
    return std::make_shared<TaskRecord>(id, listID, title, std::nullopt,
                                        TaskRecord::statusNeedsAction, std::nullopt, std::nullopt,
                                        false, std::nullopt, std::nullopt);
}

} // namespace

class tst_TaskSyncController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pollingDelayDoublesUpToFiveMinutes();
    void firstPassPullsEveryListInFull();
    void sinceMapDecidesWhatIsPulledInFull_data();
    void sinceMapDecidesWhatIsPulledInFull();
    void impossiblePullTimeVoidsTheMap_data();
    void impossiblePullTimeVoidsTheMap();
    void editOnGoogleArrivesIncrementally();
    void pullTimesFollowGooglesClock();
    void withoutGooglesTimeTheLatestChangeCounts();
    void localStateSurvivesThePass();
    void waitingCreateHoldsBackOnlyItsCopy_data();
    void waitingCreateHoldsBackOnlyItsCopy();
    void keptTasksAreListedAgainFromTheEarliest();
    void unauthorizedSignsOutWithoutCountingAFailure();
    void failuresBackOffUpToFiveMinutes();
    void unreachableGoogleKeepsTheUsualInterval();
    void lostConnectionIsToldAsItWas_data();
    void lostConnectionIsToldAsItWas();
    void stopDuringAPassAppliesNothing();
    void stopWhileAPassWaitsLeavesEverything_data();
    void stopWhileAPassWaitsLeavesEverything();
    void pullTheStoreCannotKeepIsTakenBack();
    void requestSyncSkipsRightAfterSuccess();
    void waitingRequestEndsWithItsController_data();
    void waitingRequestEndsWithItsController();
    void unreadableCacheFailsThePass();
    void fullPullRequestLastsUntilAPullAnswersIt();
    void oddListingsLeaveTicksAsTheyWere_data();
    void oddListingsLeaveTicksAsTheyWere();
    void brokenTaskTimeFailsThePass_data();
    void brokenTaskTimeFailsThePass();
    void fullReadMendsWhatAWrongAnswerLeft_data();
    void fullReadMendsWhatAWrongAnswerLeft();
    void onlyTheFirstStartOfARunReadsEverything();

private:
    void sync();
    void waitForLoopToSleep();
    // Google on a clock of its own, which starts where the local one is.
    void useOwnGoogleClock();
    QString lastUpdatedMin(const QString &listID) const;
    std::optional<QVariantMap> storedSinceMap() const;
    std::shared_ptr<TaskRecord> task(const QString &id) const;
    FakeTaskStore &store() { return m_fake->tasks(alice); }
    QString defaultList() { return store().taskList(FakeTaskStore::defaultListAlias).id; }
    QString seed(const QString &listID, const QString &title);
    QJsonObject listingWithout(const QString &listID);
    QMap<QString, bool> ticks() const;
    // The tasks of `listID` as Google lists them, each under the ID of the
    // next one (the last under the first's), and one under an ID Google
    // never gave: what a relay that mixed up its answers sent.
    QJsonObject listingUnderShiftedIDs(const QString &listID);
    void verifyCacheIsGoogles(const QString &listID, const QString &heldID);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ManualClock> m_clock;
    // Google's clock, when a test lets it differ from the local one.
    std::unique_ptr<ManualClock> m_googleClock;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<FixedTokenSignInClient> m_client;
    std::unique_ptr<GoogleSignInService> m_signIn;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<ModelContext> m_context;
    std::unique_ptr<TaskSyncController> m_controller;
};

void tst_TaskSyncController::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_clock = std::make_unique<ManualClock>(start);
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_clock.get()});
    m_fake->addAccount(alice);
    m_client = std::make_unique<FixedTokenSignInClient>(alice, m_fake->issueAccessToken(alice));
    m_signIn = std::make_unique<GoogleSignInService>(*m_client, testConfiguration());
    m_settings = std::make_unique<Settings>(m_folder->filePath(u"settings.ini"_s));
    m_context = ModelContext::openInMemory();
    m_controller = std::make_unique<TaskSyncController>(*m_settings, *m_clock,
                                                        *ApiRoot::loopback(m_fake->baseUrl()));
}

void tst_TaskSyncController::cleanup()
{
    m_controller.reset();
    m_context.reset();
    m_signIn.reset();
    m_client.reset();
    m_fake.reset();
    m_googleClock.reset();
    m_clock.reset();
}

void tst_TaskSyncController::useOwnGoogleClock()
{
    m_controller.reset();
    m_signIn.reset();
    m_client.reset();
    m_fake.reset();
    m_googleClock = std::make_unique<ManualClock>(m_clock->now());
    m_fake = std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_googleClock.get()});
    m_fake->addAccount(alice);
    m_client = std::make_unique<FixedTokenSignInClient>(alice, m_fake->issueAccessToken(alice));
    m_signIn = std::make_unique<GoogleSignInService>(*m_client, testConfiguration());
    m_controller = std::make_unique<TaskSyncController>(*m_settings, *m_clock,
                                                        *ApiRoot::loopback(m_fake->baseUrl()));
}

// "(full)" for a listing without "updatedMin", "(not pulled)" without a listing.
QString tst_TaskSyncController::lastUpdatedMin(const QString &listID) const
{
    const auto listings = m_fake->requests(u"tasks.tasks.list"_s);
    for (auto listing = listings.crbegin(); listing != listings.crend(); ++listing) {
        if (listing->rawPath().contains(QByteArray("/lists/" + listID.toUtf8() + "/")))
            return listing->request.queryValue(u"updatedMin"_s).value_or(u"(full)"_s);
    }
    return u"(not pulled)"_s;
}

void tst_TaskSyncController::sync()
{
    settle([](TaskSyncController *controller, GoogleSignInService *signIn,
              ModelContext *context) -> QCoro::Task<bool> {
        co_await controller->requestSync(signIn, context);
        co_return true;
    }(m_controller.get(), m_signIn.get(), m_context.get()));
}

void tst_TaskSyncController::waitForLoopToSleep()
{
    QVERIFY(QTest::qWaitFor([&] { return m_clock->sleeperCount() == 1; }, 20'000));
}

std::optional<QVariantMap> tst_TaskSyncController::storedSinceMap() const
{
    return m_settings->map(SettingsKeys::tasksUpdatedSinceByList);
}

std::shared_ptr<TaskRecord> tst_TaskSyncController::task(const QString &id) const
{
    return m_context->fetchByKey<TaskRecord>(id);
}

QString tst_TaskSyncController::seed(const QString &listID, const QString &title)
{
    return store().seedTask(listID, {{u"title"_s, title}}).id;
}

// The task-list listing as Google would send it, but without one list.
QJsonObject tst_TaskSyncController::listingWithout(const QString &listID)
{
    QJsonArray items;
    for (const FakeTaskList &list : store().taskLists()) {
        if (list.id != listID)
            items.append(list.toJson(m_fake->baseUrl().toString()));
    }
    return {{u"kind"_s, u"tasks#taskLists"_s}, {u"items"_s, items}};
}

QMap<QString, bool> tst_TaskSyncController::ticks() const
{
    QMap<QString, bool> ticks;
    for (const auto &list : m_context->fetch<TaskListRecord>())
        ticks.insert(list->remoteID(), list->isVisible());
    return ticks;
}

void tst_TaskSyncController::pollingDelayDoublesUpToFiveMinutes()
{
    const QList<int> seconds{15, 30, 60, 120, 240, 300, 300};
    for (int failures = 0; failures < seconds.size(); ++failures)
        QCOMPARE(TaskSyncController::pollingDelay(failures),
                 std::chrono::seconds(seconds.at(failures)));
}

void tst_TaskSyncController::firstPassPullsEveryListInFull()
{
    const QString work = store().insertList(u"仕事"_s).id;
    seed(work, u"企画書"_s);
    seed(defaultList(), u"牛乳"_s);
    m_settings->setValue(SettingsKeys::tasksUpdatedSinceByList, QVariantMap{{work, 1.0}});

    sync();
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(m_controller->lastSyncedAt(), start);
    for (const FakeRecordedRequest &listing : m_fake->requests(u"tasks.tasks.list"_s))
        QVERIFY(!listing.request.queryValue(u"updatedMin"_s));
    QCOMPARE(m_context->count<TaskListRecord>(), 2);
    QCOMPARE(m_context->count<TaskRecord>(), 2);

    const double pulledAt = double(start.toMSecsSinceEpoch()) / 1000.0;
    QCOMPARE(*storedSinceMap(), (QVariantMap{{work, pulledAt}, {defaultList(), pulledAt}}));
    QCOMPARE(m_settings->integer(SettingsKeys::taskMetadataVersion), 4);
}

void tst_TaskSyncController::sinceMapDecidesWhatIsPulledInFull_data()
{
    QTest::addColumn<QVariant>("storedMap");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("listPulledBefore");
    QTest::addColumn<bool>("staleTask");
    QTest::addColumn<QString>("expectedUpdatedMin"); // empty: pulled in full

    const QDateTime mapTime = start.addSecs(-3600);
    const QVariant map = QVariantMap{{u"L"_s, double(mapTime.toSecsSinceEpoch())}};
    QTest::newRow("map entry") << map << 4 << false << false << u"2025-03-01T07:58:00Z"_s;
    QTest::newRow("map entry wins over the record")
        << map << 4 << true << false << u"2025-03-01T07:58:00Z"_s;
    QTest::newRow("old metadata version") << map << 3 << true << false << QString();
    QTest::newRow("no entry: the record's time")
        << QVariant() << 4 << true << false << u"2025-03-01T06:58:00Z"_s;
    QTest::newRow("one unusable value voids the map")
        << QVariant(QVariantMap{{u"L"_s, 5.0}, {u"other"_s, u"soon"_s}}) << 4 << true << false
        << u"2025-03-01T06:58:00Z"_s;
    QTest::newRow("stale task pulls its list in full") << map << 4 << true << true << QString();
}

void tst_TaskSyncController::sinceMapDecidesWhatIsPulledInFull()
{
    QFETCH(QVariant, storedMap);
    QFETCH(int, version);
    QFETCH(bool, listPulledBefore);
    QFETCH(bool, staleTask);
    QFETCH(QString, expectedUpdatedMin);

    store().insertList(u"仕事"_s, u"L"_s);
    if (storedMap.isValid())
        m_settings->setValue(SettingsKeys::tasksUpdatedSinceByList, storedMap);
    m_settings->setValue(SettingsKeys::taskMetadataVersion, version);
    const std::optional<QDateTime> recordTime =
        listPulledBefore ? std::optional(start.addSecs(-7200)) : std::nullopt;
    m_context->insert(
        std::make_shared<TaskListRecord>(u"L"_s, u"仕事"_s, true, std::nullopt, recordTime));
    if (staleTask)
        m_context->insert(cachedTask(u"t-old"_s, u"L"_s, u"古い"_s));
    m_context->save();

    sync();
    QVERIFY(!m_controller->errorMessage());
    const auto listings = m_fake->requests(u"tasks.tasks.list"_s);
    const auto forL =
        std::find_if(listings.cbegin(), listings.cend(), [](const FakeRecordedRequest &r) {
            return r.rawPath().contains("/lists/L/");
        });
    QVERIFY(forL != listings.cend());
    QCOMPARE(forL->request.queryValue(u"updatedMin"_s).value_or(QString()), expectedUpdatedMin);
}

void tst_TaskSyncController::impossiblePullTimeVoidsTheMap_data()
{
    QTest::addColumn<double>("stored");              // seconds since 1970 for list L
    QTest::addColumn<QString>("expectedUpdatedMin"); // empty: L is pulled in full
    QTest::addColumn<bool>("wholeMapDropped");

    const double now = double(start.toSecsSinceEpoch());
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QString() << true;
    QTest::newRow("infinity") << infinity << QString() << true;
    QTest::newRow("minus infinity") << -infinity << QString() << true;
    QTest::newRow("1e300") << 1e300 << QString() << true;
    QTest::newRow("-1e300") << -1e300 << QString() << true;
    QTest::newRow("1e15, in year 31690708") << 1e15 << QString() << true;
    QTest::newRow("just before 2000") << 946684799.0 << QString() << true;
    QTest::newRow("2000 exactly") << 946684800.0 << u"1999-12-31T23:58:00Z"_s << false;
    QTest::newRow("an hour ago") << now - 3600 << u"2025-03-01T07:58:00Z"_s << false;
    QTest::newRow("Google's time exactly") << now << u"2025-03-01T08:58:00Z"_s << false;
    // Left by a clock that ran ahead: nothing Google changes would come
    // until Google's clock caught up with it.
    QTest::newRow("within the second Google's time names")
        << now + 0.999 << u"2025-03-01T08:58:00Z"_s << false;
    QTest::newRow("a second past Google's time") << now + 1 << QString() << false;
    QTest::newRow("a day ahead") << now + 86400 << QString() << false;
    QTest::newRow("two days ahead") << now + 2 * 86400 << QString() << false;
}

void tst_TaskSyncController::impossiblePullTimeVoidsTheMap()
{
    QFETCH(double, stored);
    QFETCH(QString, expectedUpdatedMin);
    QFETCH(bool, wholeMapDropped);
    store().insertList(u"仕事"_s, u"L"_s);
    store().insertList(u"私用"_s, u"K"_s);
    const double hourAgo = double(start.toSecsSinceEpoch() - 3600);
    m_settings->setValue(SettingsKeys::tasksUpdatedSinceByList,
                         QVariantMap{{u"L"_s, stored}, {u"K"_s, hourAgo}});
    m_settings->setValue(SettingsKeys::taskMetadataVersion, 4);

    sync();
    QVERIFY(!m_controller->errorMessage());
    const auto updatedMinOf = [&](const QByteArray &listPath) {
        for (const FakeRecordedRequest &listing : m_fake->requests(u"tasks.tasks.list"_s)) {
            if (listing.rawPath().contains(listPath))
                return listing.request.queryValue(u"updatedMin"_s).value_or(QString());
        }
        return u"(not pulled)"_s;
    };
    QCOMPARE(updatedMinOf("/lists/L/"), expectedUpdatedMin);
    // The map is used whole or not at all.
    QCOMPARE(updatedMinOf("/lists/K/"), wholeMapDropped ? QString() : u"2025-03-01T07:58:00Z"_s);
    // The list pulled in full is pulled from Google's time from now on.
    QCOMPARE(storedSinceMap()->value(u"L"_s).toDouble(), double(start.toSecsSinceEpoch()));
}

void tst_TaskSyncController::editOnGoogleArrivesIncrementally()
{
    const QString list = defaultList();
    const QString changed = seed(list, u"牛乳"_s);
    seed(list, u"卵"_s);
    sync();
    const QDateTime firstPull = m_clock->now();

    m_clock->advance(90s);
    store().patchTask(list, changed, {{u"title"_s, u"豆乳"_s}}); // another client
    m_clock->advance(90s);
    m_fake->clearRequests();
    sync();

    QCOMPARE(task(changed)->title(), u"豆乳"_s);
    const FakeRecordedRequest listing = m_fake->requests(u"tasks.tasks.list"_s).first();
    QStringList names;
    for (const auto &[name, value] : listing.query())
        names.append(name);
    QCOMPARE(names, (QStringList{u"showCompleted"_s, u"showHidden"_s, u"showAssigned"_s,
                                 u"showDeleted"_s, u"maxResults"_s, u"updatedMin"_s}));
    QCOMPARE(listing.request.queryValue(u"updatedMin"_s), u"2025-03-01T08:58:00Z"_s);
    QCOMPARE(firstPull, start);
    QCOMPARE(storedSinceMap()->value(list).toDouble(), double(m_clock->now().toSecsSinceEpoch()));
}

// A local clock that runs ahead, and is later put back, never decides from
// when Google is asked for changes: Google's clock does.
void tst_TaskSyncController::pullTimesFollowGooglesClock()
{
    useOwnGoogleClock();
    const QString list = defaultList();
    const QString id = seed(list, u"切手を買う"_s);
    sync();
    QCOMPARE(task(id)->title(), u"切手を買う"_s);

    m_clock->advance(48h); // the local clock runs two days ahead
    m_googleClock->advance(60s);
    store().patchTask(list, id, {{u"title"_s, u"切手と封筒を買う"_s}}); // another client
    m_googleClock->advance(30s);
    sync();
    QCOMPARE(lastUpdatedMin(list), u"2025-03-01T08:58:00Z"_s);
    QCOMPARE(task(id)->title(), u"切手と封筒を買う"_s);
    QCOMPARE(storedSinceMap()->value(list).toDouble(),
             double(m_googleClock->now().toSecsSinceEpoch()));

    m_googleClock->advance(60s);
    store().patchTask(list, id, {{u"title"_s, u"封筒を買う"_s}});
    m_googleClock->advance(30s);
    m_clock->advance(90s);
    sync();
    QCOMPARE(lastUpdatedMin(list), u"2025-03-01T08:59:30Z"_s);
    QCOMPARE(task(id)->title(), u"封筒を買う"_s);

    // The clock is put back to Google's time; requests run again at once.
    m_clock->setNow(m_googleClock->now().addSecs(5));
    m_googleClock->advance(60s);
    store().patchTask(list, id, {{u"title"_s, u"はがきを買う"_s}});
    m_googleClock->advance(30s);
    m_clock->advance(90s);
    sync();
    QCOMPARE(lastUpdatedMin(list), u"2025-03-01T09:01:00Z"_s);
    QCOMPARE(task(id)->title(), u"はがきを買う"_s);
    QVERIFY(!m_controller->errorMessage());
}

// Without a "Date" from Google, a list is pulled from the latest change its
// pull showed, and a list that showed none keeps the time it had.
void tst_TaskSyncController::withoutGooglesTimeTheLatestChangeCounts()
{
    const QString list = defaultList();
    const QString quiet = store().insertList(u"静か"_s).id;
    const QString id = seed(list, u"牛乳"_s);
    const QDateTime changedAt = store().task(list, id).updated;
    m_clock->advance(60s);
    const double quietSince = double(m_clock->now().addSecs(-3600).toSecsSinceEpoch());
    // Ahead of the local clock, but by less than a day: Google's own answer
    // would have been needed to tell it was wrong.
    const double aheadSince = double(m_clock->now().addSecs(3600).toSecsSinceEpoch());
    m_settings->setValue(SettingsKeys::tasksUpdatedSinceByList,
                         QVariantMap{{quiet, quietSince}, {list, aheadSince}});
    m_settings->setValue(SettingsKeys::taskMetadataVersion, 4);
    // The same listing, as a server that sends no "Date" would.
    QJsonArray items;
    for (const FakeTaskList &taskList : store().taskLists())
        items.append(taskList.toJson(m_fake->baseUrl().toString()));
    m_fake->injectFault(
        u"tasks.tasklists.list"_s,
        FakeFault::jsonBody(200, {{u"kind"_s, u"tasks#taskLists"_s}, {u"items"_s, items}}));

    sync();
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(lastUpdatedMin(list), u"2025-03-01T09:59:00Z"_s);
    QCOMPARE(storedSinceMap()->value(quiet).toDouble(), quietSince);
    QCOMPARE(storedSinceMap()->value(list).toDouble(), aheadSince);

    // More than a day ahead of the local clock: pulled in full, and from
    // then on from its latest change.
    const double farAhead = double(m_clock->now().addDays(2).toSecsSinceEpoch());
    m_settings->setValue(SettingsKeys::tasksUpdatedSinceByList,
                         QVariantMap{{quiet, quietSince}, {list, farAhead}});
    m_fake->injectFault(
        u"tasks.tasklists.list"_s,
        FakeFault::jsonBody(200, {{u"kind"_s, u"tasks#taskLists"_s}, {u"items"_s, items}}));
    m_clock->advance(10s);
    sync();
    QCOMPARE(lastUpdatedMin(list), u"(full)"_s);
    QCOMPARE(task(id)->title(), u"牛乳"_s);
    QCOMPARE(storedSinceMap()->value(list).toDouble(),
             double(changedAt.toMSecsSinceEpoch()) / 1000.0);
    QCOMPARE(storedSinceMap()->value(quiet).toDouble(), quietSince);
}

void tst_TaskSyncController::localStateSurvivesThePass()
{
    const QString list = defaultList();
    const QString other = store().insertList(u"別"_s).id;
    const QString edited = seed(list, u"編集前"_s);
    const QString removed = seed(list, u"削除対象"_s);
    const QString moved = seed(list, u"移動対象"_s);
    sync();

    // Local edits not yet sent to Google.
    m_clock->advance(60s);
    task(edited)->setTitle(u"ローカル編集"_s);
    m_context->insert(std::make_shared<PendingTaskMutation>(
        PendingTaskKind::patch, edited, list, u"ローカル編集"_s, std::nullopt, std::nullopt, false,
        std::nullopt, std::nullopt, m_clock->now()));
    task(removed)->setDeleted(true);
    task(removed)->setLocalDeletedAt(m_clock->now());
    addDeletedGoogleTaskKey(*m_settings, removed, list);
    task(moved)->setTaskListID(other);
    task(moved)->setLastLocalMoveAt(m_clock->now()); // the very moment the next pull begins
    m_context->save();
    // The pending rows of the removal and the move were sent and are gone;
    // only the key and the move time protect those two now.

    for (const QString &id : {edited, removed, moved})
        store().patchTask(list, id, {{u"title"_s, u"Google側"_s}});
    sync();
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(task(edited)->title(), u"ローカル編集"_s);
    QVERIFY(task(removed)->isDeleted());
    QCOMPARE(task(removed)->title(), u"削除対象"_s);
    QCOMPARE(task(moved)->taskListID(), other);
    QCOMPARE(task(moved)->title(), u"移動対象"_s);
}

void tst_TaskSyncController::waitingCreateHoldsBackOnlyItsCopy_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("mayBeItsCopy");
    QTest::newRow("sent, answer unknown") << u"sent"_s << true;
    QTest::newRow("stopped for the user") << u"stopped"_s << true;
    // Google's like task is another device's, whatever it looks like.
    QTest::newRow("never sent") << u"unsent"_s << false;
}

// While a create waits to learn whether Google made it, every other change
// in its list arrives and the sync time moves on; only the task that can be
// its copy stays out, and comes in once the create has ended.
void tst_TaskSyncController::waitingCreateHoldsBackOnlyItsCopy()
{
    QFETCH(QString, state);
    QFETCH(bool, mayBeItsCopy);
    const QString list = defaultList();
    const QString bread = seed(list, u"食パン"_s);
    sync();

    m_clock->advance(60s);
    m_context->insert(cachedTask(u"local-new"_s, list, u"牛乳"_s));
    auto create = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::create, u"local-new"_s, list, u"牛乳"_s, std::nullopt, std::nullopt, false,
        std::nullopt, std::nullopt, m_clock->now());
    if (state != u"unsent"_s) {
        create->setFirstSentAt(m_clock->now());
        create->setLastSentAt(m_clock->now());
        create->setNotBefore(m_clock->now().addSecs(60));
    }
    if (state == u"stopped"_s)
        create->setStopReason(PendingTaskStop::outcomeUnknown);
    m_context->insert(create);
    m_context->save();
    const QString milk = seed(list, u"牛乳"_s);

    m_clock->advance(60s);
    store().patchTask(list, bread, {{u"title"_s, u"全粒粉パン"_s}});
    sync();
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(task(bread)->title(), u"全粒粉パン"_s);
    QCOMPARE(m_controller->lastSyncedAt(), m_clock->now());
    QCOMPARE(task(milk) != nullptr, !mayBeItsCopy);
    QVERIFY(task(u"local-new"_s));

    // Later passes list the held task again, and still leave it out.
    m_clock->advance(5min);
    sync();
    QCOMPARE(m_controller->lastSyncedAt(), m_clock->now());
    QCOMPARE(task(milk) != nullptr, !mayBeItsCopy);

    // Once the create has ended (here thrown away), Google's task comes in.
    m_context->remove(create);
    m_context->remove(task(u"local-new"_s));
    m_context->save();
    m_clock->advance(60s);
    sync();
    QVERIFY(task(milk));
    QCOMPARE(task(milk)->title(), u"牛乳"_s);
}

// Tasks kept as they were for the user's queued changes while another
// device changed them at different times: once the changes have ended, a
// later pass lists every one of them again, the earliest included.
void tst_TaskSyncController::keptTasksAreListedAgainFromTheEarliest()
{
    const QString list = defaultList();
    const QString first = seed(list, u"一"_s);
    const QString second = seed(list, u"二"_s);
    sync();
    QList<std::shared_ptr<PendingTaskMutation>> rows;
    for (const QString &id : {second, first}) {
        rows.append(std::make_shared<PendingTaskMutation>(
            PendingTaskKind::patch, id, list, u"ここで"_s, std::nullopt, std::nullopt, false,
            std::nullopt, std::nullopt, m_clock->now()));
        m_context->insert(rows.last());
    }
    m_context->save();

    m_clock->advance(60s);
    store().patchTask(list, first, {{u"title"_s, u"一（別の端末）"_s}});
    m_clock->advance(10min);
    store().patchTask(list, second, {{u"title"_s, u"二（別の端末）"_s}});
    m_clock->advance(10min);
    sync();
    QCOMPARE(task(first)->title(), u"一"_s);
    QCOMPARE(task(second)->title(), u"二"_s);

    for (const auto &row : std::as_const(rows))
        m_context->remove(row);
    m_context->save();
    m_clock->advance(60s);
    sync();
    QCOMPARE(task(first)->title(), u"一（別の端末）"_s);
    QCOMPARE(task(second)->title(), u"二（別の端末）"_s);
}

void tst_TaskSyncController::unauthorizedSignsOutWithoutCountingAFailure()
{
    m_fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::googleError(503));
    sync();
    QCOMPARE(m_controller->consecutiveFailureCount(), 1);
    QCOMPARE(m_controller->errorMessage(), serverFailure);

    // The pass is repeated with a refreshed token and, after a pause, once
    // more; Google refuses every try.
    m_clock->advance(60s);
    m_fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::googleError(401), 1, 3);
    settleAdvancing(
        [](TaskSyncController *controller, GoogleSignInService *signIn,
           ModelContext *context) -> QCoro::Task<bool> {
            co_await controller->requestSync(signIn, context);
            co_return true;
        }(m_controller.get(), m_signIn.get(), m_context.get()),
        *m_clock);
    QCOMPARE(m_fake->requestCount(u"tasks.tasklists.list"_s), 4);
    QCOMPARE(m_signIn->state(),
             GoogleSignInService::State::failed(GoogleSignInService::refusedAccessText));
    QCOMPARE(m_controller->consecutiveFailureCount(), 1);
    QCOMPARE(m_controller->errorMessage(), serverFailure);
    QVERIFY(!storedSinceMap());

    // Signed out, the next pass fails for want of an account.
    m_clock->advance(60s);
    sync();
    QCOMPARE(m_controller->errorMessage(),
             failurePrefix + u"Googleアカウントに接続されていません。"_s);
    QCOMPARE(m_controller->consecutiveFailureCount(), 2);
}

void tst_TaskSyncController::failuresBackOffUpToFiveMinutes()
{
    m_fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::googleError(503), 1, 0);
    m_controller->start(m_signIn.get(), m_context.get());
    QVERIFY(m_controller->isStarted());

    // 15 s after a success, doubled by each failure in a row: the count after
    // the pass decides, and it stops at five.
    const QList<int> expectedSeconds{30, 60, 120, 240, 300, 300};
    for (int pass = 0; pass < expectedSeconds.size(); ++pass) {
        waitForLoopToSleep();
        QCOMPARE(m_controller->consecutiveFailureCount(), std::min(pass + 1, 5));
        const qint64 delay = m_clock->now().secsTo(*m_clock->nextDeadline());
        QCOMPARE(delay, expectedSeconds.at(pass));
        m_clock->advance(std::chrono::seconds(delay));
    }
    waitForLoopToSleep();
    QCOMPARE(m_fake->requestCount(u"tasks.tasklists.list"_s), expectedSeconds.size() + 1);

    // One success brings the delay back to 15 s.
    m_fake->clearFaults();
    m_clock->advance(300s);
    waitForLoopToSleep();
    QCOMPARE(m_controller->consecutiveFailureCount(), 0);
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(m_clock->now().secsTo(*m_clock->nextDeadline()), 15);
    m_controller->stop();
}

// A pass that got no answer says nothing of Google's load: the loop keeps
// polling every 15 s, so its first pass after the network returns comes
// when the window said it would.
void tst_TaskSyncController::unreachableGoogleKeepsTheUsualInterval()
{
    m_fake->injectFault(u"*"_s, FakeFault::dropBeforeApply(), 1, 0);
    m_controller->start(m_signIn.get(), m_context.get());
    for (int pass = 1; pass <= 6; ++pass) {
        if (pass > 1)
            m_clock->advance(15s);
        waitForLoopToSleep();
        QCOMPARE(m_controller->consecutiveFailureCount(), std::min(pass, 5));
        QVERIFY(m_controller->errorMessage().value_or(QString()).startsWith(failurePrefix));
        QCOMPARE(m_clock->now().secsTo(*m_clock->nextDeadline()), 15);
    }
    QCOMPARE(m_controller->lastSyncedAt(), std::nullopt);

    m_fake->clearFaults();
    m_clock->advance(15s);
    waitForLoopToSleep();
    QCOMPARE(m_controller->lastSyncedAt(), m_clock->now());
    QCOMPARE(m_controller->consecutiveFailureCount(), 0);
    m_controller->stop();
}

void tst_TaskSyncController::lostConnectionIsToldAsItWas_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("message");
    QTest::newRow("connection refused: offline")
        << true
        << failurePrefix +
               u"サーバーに接続できませんでした。ネットワーク接続を確認してください。"_s;
    QTest::newRow("connection dropped after the request: no answer")
        << false
        << failurePrefix +
               u"サーバーから応答がありませんでした。ネットワーク接続を確認してください。"_s;
}

// A server that refuses the connection was not reached at all; only one that
// took the request and went silent failed to answer.
void tst_TaskSyncController::lostConnectionIsToldAsItWas()
{
    QFETCH(bool, refused);
    QFETCH(QString, message);
    if (refused) {
        // The port Google listened on, with nobody there now.
        const QUrl gone = m_fake->baseUrl();
        m_fake.reset();
        m_controller =
            std::make_unique<TaskSyncController>(*m_settings, *m_clock, *ApiRoot::loopback(gone));
    } else {
        m_fake->injectFault(u"*"_s, FakeFault::dropBeforeApply(), 1, 0);
    }
    sync();
    QCOMPARE(m_controller->errorMessage(), std::optional(message));
    QCOMPARE(m_controller->consecutiveFailureCount(), 1);
}

void tst_TaskSyncController::stopDuringAPassAppliesNothing()
{
    seed(defaultList(), u"牛乳"_s);
    m_fake->injectFault(u"tasks.tasks.list"_s, FakeFault::hold());
    m_controller->start(m_signIn.get(), m_context.get());
    QVERIFY(QTest::qWaitFor([&] { return m_fake->heldCount() == 1; }, 20'000));
    QVERIFY(m_controller->isSynchronizing());

    m_controller->stop();
    QVERIFY(!m_controller->isSynchronizing());
    QVERIFY(!m_controller->isStarted());
    QCOMPARE(m_controller->generation(), 1);
    m_fake->releaseHeld();
    QCOMPARE(m_context->count<TaskListRecord>(), 0);
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(m_controller->consecutiveFailureCount(), 0);
    QVERIFY(!m_controller->lastSyncedAt());
    QVERIFY(!storedSinceMap());

    // A new start runs its first pass at once.
    m_controller->start(m_signIn.get(), m_context.get());
    QVERIFY(m_controller->isSynchronizing());
    waitForLoopToSleep();
    QCOMPARE(m_context->count<TaskRecord>(), 1);
    m_controller->stop();
}

void tst_TaskSyncController::stopWhileAPassWaitsLeavesEverything_data()
{
    QTest::addColumn<bool>("waitsForToken"); // else for a page of tasks
    QTest::addColumn<bool>("tokenFails");
    QTest::newRow("for its token") << true << false;
    QTest::newRow("for its token, which then fails") << true << true;
    QTest::newRow("for a page") << false << false;
}

void tst_TaskSyncController::stopWhileAPassWaitsLeavesEverything()
{
    QFETCH(bool, waitsForToken);
    QFETCH(bool, tokenFails);
    seed(defaultList(), u"牛乳"_s);
    // An earlier failure leaves a message and a count that a stopped pass must keep.
    m_fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::googleError(503));
    sync();
    const std::optional<QString> message = m_controller->errorMessage();
    QVERIFY(message);
    QCOMPARE(m_controller->consecutiveFailureCount(), 1);
    m_fake->clearRequests();

    GatedTokenSignInClient gatedClient({alice, m_fake->issueAccessToken(alice)});
    GoogleSignInService gatedSignIn(gatedClient, testConfiguration());
    if (!waitsForToken)
        m_fake->injectFault(u"tasks.tasks.list"_s, FakeFault::hold());
    m_controller->start(waitsForToken ? &gatedSignIn : m_signIn.get(), m_context.get());
    if (waitsForToken)
        QCOMPARE(gatedClient.refreshes.size(), 1);
    else
        QVERIFY(QTest::qWaitFor([&] { return m_fake->heldCount() == 1; }, 20'000));
    QVERIFY(m_controller->isSynchronizing());

    m_controller->stop();
    if (waitsForToken) {
        gatedClient.endRefreshes(tokenFails);
        // A stale pass would have asked for the lists by now.
        QVERIFY(!QTest::qWaitFor([&] { return !m_fake->requests().isEmpty(); }, 500));
    } else {
        // The page request was given up: its connection closed before any answer.
        QVERIFY(QTest::qWaitFor([&] { return m_fake->abandonedHeldCount() == 1; }, 20'000));
        m_fake->releaseHeld();
    }

    QVERIFY(!m_controller->isSynchronizing());
    QCOMPARE(m_context->count<TaskListRecord>(), 0);
    QCOMPARE(m_context->count<TaskRecord>(), 0);
    QVERIFY(!m_context->hasChanges());
    QVERIFY(!storedSinceMap());
    QVERIFY(!m_settings->integer(SettingsKeys::taskMetadataVersion));
    QVERIFY(!m_controller->lastSyncedAt());
    QCOMPARE(m_controller->errorMessage(), message);
    QCOMPARE(m_controller->consecutiveFailureCount(), 1);
    // The loop ended instead of sleeping until its next pass.
    QCOMPARE(m_clock->sleeperCount(), 0);
}

void tst_TaskSyncController::pullTheStoreCannotKeepIsTakenBack()
{
    const QString path = m_folder->filePath(u"cache.sqlite"_s);
    m_context = ModelContext::openFile(path);
    const QString milk = seed(defaultList(), u"牛乳"_s);

    // The store cannot keep the pull: the cache takes it back, so that it
    // shows what the file holds, and the pull times stay for the next pass.
    m_context->failNextSaveForTesting(u"disk full"_s);
    sync();
    QVERIFY(m_controller->errorMessage());
    QVERIFY(!m_context->hasChanges());
    QVERIFY(!task(milk));
    QVERIFY(!storedSinceMap());

    m_clock->advance(60s);
    m_context->failNextSaveForTesting(u"disk full"_s);
    sync();
    QCOMPARE(m_controller->consecutiveFailureCount(), 2);
    QVERIFY(!m_context->hasChanges());
    QVERIFY(!task(milk));
    QVERIFY(!storedSinceMap());
    QVERIFY(!m_settings->integer(SettingsKeys::taskMetadataVersion));

    m_clock->advance(60s);
    sync();
    QVERIFY(!m_controller->errorMessage());
    QVERIFY(!m_context->hasChanges());
    const double pulledAt = double(m_clock->now().toMSecsSinceEpoch()) / 1000.0;
    QCOMPARE(*storedSinceMap(), (QVariantMap{{defaultList(), pulledAt}}));
    QCOMPARE(m_settings->integer(SettingsKeys::taskMetadataVersion), 4);

    m_context.reset();
    m_context = ModelContext::openFile(path);
    QCOMPARE(m_context->count<TaskListRecord>(), 1);
    QVERIFY(task(milk));
    QCOMPARE(task(milk)->title(), u"牛乳"_s);
}

void tst_TaskSyncController::requestSyncSkipsRightAfterSuccess()
{
    // A request made while a pass runs waits for it, then skips its own.
    m_fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::hold());
    m_controller->start(m_signIn.get(), m_context.get());
    QVERIFY(QTest::qWaitFor([&] { return m_fake->heldCount() == 1; }, 20'000));
    bool requestDone = false;
    [](TaskSyncController *c, GoogleSignInService *s, ModelContext *m,
       bool *done) -> QCoro::Task<> {
        co_await c->requestSync(s, m);
        *done = true;
    }(m_controller.get(), m_signIn.get(), m_context.get(), &requestDone);
    m_fake->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return !m_controller->isSynchronizing(); }, 20'000));
    m_clock->advance(100ms);
    QVERIFY(QTest::qWaitFor([&] { return requestDone; }, 20'000));
    QCOMPARE(m_fake->requestCount(u"tasks.tasklists.list"_s), 1);
    m_controller->stop();

    m_clock->advance(1s);
    sync();
    QCOMPARE(m_fake->requestCount(u"tasks.tasklists.list"_s), 1);
    m_clock->advance(1s);
    sync();
    QCOMPARE(m_fake->requestCount(u"tasks.tasklists.list"_s), 2);

    // After a failure, a request runs at once.
    m_clock->advance(3s);
    m_fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::googleError(500));
    sync();
    QVERIFY(m_controller->errorMessage());
    sync();
    QCOMPARE(m_fake->requestCount(u"tasks.tasklists.list"_s), 4);
    QVERIFY(!m_controller->errorMessage());
}

void tst_TaskSyncController::waitingRequestEndsWithItsController_data()
{
    QTest::addColumn<bool>("destroyed"); // else stopped
    QTest::newRow("stopped") << false;
    QTest::newRow("destroyed") << true;
}

void tst_TaskSyncController::waitingRequestEndsWithItsController()
{
    QFETCH(bool, destroyed);
    m_fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::hold());
    m_controller->start(m_signIn.get(), m_context.get());
    QVERIFY(QTest::qWaitFor([&] { return m_fake->heldCount() == 1; }, 20'000));
    bool requestDone = false;
    [](TaskSyncController *c, GoogleSignInService *s, ModelContext *m,
       bool *done) -> QCoro::Task<> {
        co_await c->requestSync(s, m);
        *done = true;
    }(m_controller.get(), m_signIn.get(), m_context.get(), &requestDone);
    QVERIFY(!requestDone);

    if (destroyed)
        m_controller.reset();
    else
        m_controller->stop();
    m_clock->advance(100ms);
    QVERIFY(QTest::qWaitFor([&] { return requestDone; }, 20'000));
    m_fake->releaseHeld();
    QCOMPARE(m_fake->requestCount(u"tasks.tasklists.list"_s), 1);
    QCOMPARE(m_context->count<TaskListRecord>(), 0);
}

void tst_TaskSyncController::unreadableCacheFailsThePass()
{
    const QString list = defaultList();
    const QString changed = seed(list, u"元"_s);
    sync();
    const QVariantMap firstMap = *storedSinceMap();

    m_clock->advance(60s);
    store().patchTask(list, changed, {{u"title"_s, u"変更"_s}});
    m_context->setFetchFailureForTesting(u"disk I/O error"_s);
    sync();
    m_context->setFetchFailureForTesting(std::nullopt);

    QCOMPARE(m_controller->errorMessage(), failurePrefix + u"disk I/O error"_s);
    QCOMPARE(m_controller->consecutiveFailureCount(), 1);
    QCOMPARE(m_controller->lastSyncedAt(), start);
    QCOMPARE(task(changed)->title(), u"元"_s);
    QVERIFY(!m_context->hasChanges());
    QCOMPARE(*storedSinceMap(), firstMap);
}

// A request to pull a list in full stays until a pass that began with it has
// written its tasks, not the pass during which it was made. A create waiting
// in the list does not keep it: it holds back only its own copy.
void tst_TaskSyncController::fullPullRequestLastsUntilAPullAnswersIt()
{
    store().insertList(u"仕事"_s, u"L"_s);
    sync();
    const auto pulledInFull = [&] {
        const auto listings = m_fake->requests(u"tasks.tasks.list"_s);
        const auto forL =
            std::find_if(listings.crbegin(), listings.crend(), [](const FakeRecordedRequest &r) {
                return r.rawPath().contains("/lists/L/");
            });
        return forL != listings.crend() && !forL->request.queryValue(u"updatedMin"_s);
    };
    const auto passAfterAMinute = [&] {
        m_clock->advance(60s);
        sync();
        return !m_controller->errorMessage();
    };

    requestFullTaskPull(*m_settings, u"L"_s);
    auto create = std::make_shared<PendingTaskMutation>(
        PendingTaskKind::create, u"local-new"_s, u"L"_s, u"新規"_s, std::nullopt, std::nullopt,
        false, std::nullopt, std::nullopt, m_clock->now());
    m_context->insert(create);
    m_context->save();
    QVERIFY(passAfterAMinute());
    QVERIFY(pulledInFull());
    QVERIFY(loadFullTaskPullRequests(*m_settings).isEmpty());

    requestFullTaskPull(*m_settings, u"L"_s);
    m_fake->injectFault(u"tasks.tasks.list"_s, FakeFault::hold(), 1, 0);
    m_clock->advance(60s);
    bool ended = false;
    [](TaskSyncController *controller, GoogleSignInService *signIn, ModelContext *context,
       bool *done) -> QCoro::Task<> {
        co_await controller->requestSync(signIn, context);
        *done = true;
    }(m_controller.get(), m_signIn.get(), m_context.get(), &ended);
    QTRY_VERIFY(m_fake->heldCount() > 0);
    requestFullTaskPull(*m_settings, u"K"_s);
    m_fake->clearFaults();
    m_fake->releaseHeld();
    QTRY_VERIFY(ended);
    QVERIFY(!m_controller->errorMessage());
    QVERIFY(pulledInFull());
    QCOMPARE(loadFullTaskPullRequests(*m_settings), QSet<QString>{u"K"_s});

    QVERIFY(passAfterAMinute());
    QVERIFY(!pulledInFull());
}

void tst_TaskSyncController::oddListingsLeaveTicksAsTheyWere_data()
{
    QTest::addColumn<QString>("leftOut"); // "default", "work" or "hobby"
    QTest::newRow("the default list left out") << u"default"_s;
    QTest::newRow("a ticked list left out") << u"work"_s;
    QTest::newRow("a list the user unticked left out") << u"hobby"_s;
}

// One answer that leaves a list out and one whose "items" is null must not
// change what the user sees ticked once Google answers normally again.
void tst_TaskSyncController::oddListingsLeaveTicksAsTheyWere()
{
    QFETCH(QString, leftOut);
    const QString work = store().insertList(u"仕事"_s).id;
    const QString hobby = store().insertList(u"趣味"_s).id;
    const QHash<QString, QString> ids{
        {u"default"_s, defaultList()}, {u"work"_s, work}, {u"hobby"_s, hobby}};
    const QString missing = ids.value(leftOut);
    sync();
    QVERIFY(!m_controller->errorMessage());
    m_context->fetchByKey<TaskListRecord>(hobby)->setVisible(false); // the user unticks it
    m_context->save();
    const QMap<QString, bool> chosen = ticks();
    QCOMPARE(chosen, (QMap<QString, bool>{{defaultList(), true}, {work, true}, {hobby, false}}));

    m_clock->advance(60s);
    m_fake->injectFault(u"tasks.tasklists.list"_s,
                        FakeFault::jsonBody(200, listingWithout(missing)));
    sync();
    QVERIFY(!m_controller->errorMessage());
    QVERIFY(!m_context->fetchByKey<TaskListRecord>(missing)->isVisible());
    const QMap<QString, bool> afterLeftOut = ticks();

    m_clock->advance(60s);
    m_fake->injectFault(u"tasks.tasklists.list"_s,
                        FakeFault::jsonBody(200, {{u"items"_s, QJsonValue::Null}}));
    sync();
    QVERIFY(m_controller->errorMessage().value_or(QString()).startsWith(failurePrefix));
    QCOMPARE(ticks(), afterLeftOut);

    m_clock->advance(60s);
    const QString meanwhile = seed(missing, u"その間のタスク"_s);
    sync();
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(ticks(), chosen);
    QVERIFY(task(meanwhile));
    QCOMPARE(task(meanwhile)->taskListID(), missing);

    // The next listing leaves every tick alone.
    m_clock->advance(60s);
    sync();
    QCOMPARE(ticks(), chosen);
    QVERIFY(!m_context->hasChanges());
}

void tst_TaskSyncController::brokenTaskTimeFailsThePass_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("broken");
    QTest::newRow("updated") << u"updated"_s << QString(300'000, u'9');
    QTest::newRow("due") << u"due"_s << u"<a href=\"j"_s;
}

// A task whose "updated" or "due" is not a time fails its page: nothing of
// it reaches the cache, and the next clean answer brings the task.
void tst_TaskSyncController::brokenTaskTimeFailsThePass()
{
    QFETCH(QString, member);
    QFETCH(QString, broken);
    const QString list = defaultList();
    const QString kept =
        store()
            .seedTask(list, {{u"title"_s, u"牛乳"_s}, {u"due"_s, u"2026-12-21T00:00:00.000Z"_s}})
            .id;
    sync();
    const std::optional<QString> cachedUpdated = task(kept)->updatedAtRaw();
    QVERIFY(cachedUpdated);
    QCOMPARE(task(kept)->dueDateKey(), u"2026-12-21"_s);

    m_clock->advance(60s);
    store().patchTask(list, kept, {{u"title"_s, u"豆乳"_s}});
    const QString baseUrl = m_fake->baseUrl().toString();
    QJsonObject brokenTask = store().task(list, kept).toJson(list, baseUrl);
    brokenTask.insert(member, broken);
    m_fake->injectFault(u"tasks.tasks.list"_s,
                        FakeFault::jsonBody(200, {{u"items"_s, QJsonArray{brokenTask}}}));
    sync();
    QVERIFY(m_controller->errorMessage().value_or(QString()).startsWith(failurePrefix));
    QCOMPARE(task(kept)->title(), u"牛乳"_s);
    QCOMPARE(task(kept)->updatedAtRaw(), cachedUpdated);
    QCOMPARE(task(kept)->dueDateKey(), u"2026-12-21"_s);

    m_clock->advance(60s);
    sync();
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(task(kept)->title(), u"豆乳"_s);
    QCOMPARE(task(kept)->dueDateKey(), u"2026-12-21"_s);
    const QJsonObject patched = store().task(list, kept).toJson(list, baseUrl);
    QCOMPARE(task(kept)->updatedAtRaw(), patched.value(u"updated"_s).toString());
}

QJsonObject tst_TaskSyncController::listingUnderShiftedIDs(const QString &listID)
{
    const QString baseUrl = m_fake->baseUrl().toString();
    const QList<FakeTask> tasks = store().tasks(listID);
    QJsonArray items;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        QJsonObject item = tasks.at((i + 1) % tasks.size()).toJson(listID, baseUrl);
        item.insert(u"id"_s, tasks.at(i).id);
        items.append(item);
    }
    QJsonObject stray = tasks.first().toJson(listID, baseUrl);
    stray.insert(u"id"_s, u"stray-id"_s);
    items.append(stray);
    return {{u"kind"_s, u"tasks#tasks"_s}, {u"items"_s, items}};
}

// Item by item: every task Google lists has Google's values in the cache,
// but `heldID`, which an unsent edit holds, and any other row is deleted.
void tst_TaskSyncController::verifyCacheIsGoogles(const QString &listID, const QString &heldID)
{
    QSet<QString> listed;
    for (const FakeTask &onGoogle : store().tasks(listID)) {
        listed.insert(onGoogle.id);
        if (onGoogle.id == heldID)
            continue;
        const auto row = task(onGoogle.id);
        QVERIFY(row);
        const QJsonObject json = onGoogle.toJson(listID, QString());
        QCOMPARE(row->title(), onGoogle.title.value_or(QString()));
        QCOMPARE(row->notes(), onGoogle.notes);
        QCOMPARE(row->dueDateKey(),
                 onGoogle.due ? std::optional(onGoogle.due->toString(Qt::ISODate)) : std::nullopt);
        QCOMPARE(row->status(), onGoogle.status);
        QCOMPARE(row->isDeleted(), onGoogle.deleted);
        QCOMPARE(row->remotePosition(), std::optional(json.value(u"position"_s).toString()));
        QCOMPARE(row->updatedAtRaw(), std::optional(json.value(u"updated"_s).toString()));
    }
    for (const auto &row : m_context->fetch<TaskRecord>()) {
        if (!listed.contains(row->remoteID()))
            QVERIFY2(row->isDeleted(), qPrintable(row->remoteID()));
    }
}

void tst_TaskSyncController::fullReadMendsWhatAWrongAnswerLeft_data()
{
    QTest::addColumn<bool>("atStartUp"); // else the user's sync
    QTest::addColumn<bool>("withDeletedTask");
    QTest::newRow("start-up") << true << false;
    QTest::newRow("the user's sync") << false << false;
    QTest::newRow("start-up, a live task given a deleted one's values") << true << true;
    QTest::newRow("the user's sync, a live task given a deleted one's values") << false << true;
}

// One answer gives tasks each other's values; the newer of them stick, as
// Google's time in them is later than the cache's. Pulls of what changed
// never list those tasks again. The next start-up or the user's sync reads
// every task and makes the cache Google's again, where an edit not yet sent
// keeps the user's values.
void tst_TaskSyncController::fullReadMendsWhatAWrongAnswerLeft()
{
    QFETCH(bool, atStartUp);
    QFETCH(bool, withDeletedTask);
    m_context = ModelContext::openFile(m_folder->filePath(u"cache.sqlite"_s));
    const QString list = defaultList();
    const QString stamps = store()
                               .seedTask(list, {{u"title"_s, u"切手を買う"_s},
                                                {u"notes"_s, u"郵便局"_s},
                                                {u"due"_s, u"2025-03-04T00:00:00.000Z"_s}})
                               .id;
    m_clock->advance(60s);
    const QString envelopes = store()
                                  .seedTask(list, {{u"title"_s, u"封筒を買う"_s},
                                                   {u"notes"_s, u"文具店"_s},
                                                   {u"due"_s, u"2025-03-05T00:00:00.000Z"_s}})
                                  .id;
    m_clock->advance(60s);
    const QString cards = seed(list, u"はがきを書く"_s);
    if (withDeletedTask) {
        m_clock->advance(60s);
        const QString old = seed(list, u"古い予定"_s);
        store().deleteTask(list, old);
    }
    sync();
    verifyCacheIsGoogles(list, QString());

    m_clock->advance(60s);
    m_fake->injectFault(u"tasks.tasks.list"_s,
                        FakeFault::jsonBody(200, listingUnderShiftedIDs(list)));
    sync();
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(task(stamps)->title(), u"封筒を買う"_s);
    QCOMPARE(task(envelopes)->title(), u"はがきを書く"_s);
    QCOMPARE(task(cards)->isDeleted(), withDeletedTask);

    // The user renames one of them before the mended values arrive.
    task(envelopes)->setTitle(u"封筒を十枚買う"_s);
    m_context->insert(std::make_shared<PendingTaskMutation>(
        PendingTaskKind::patch, envelopes, list, u"封筒を十枚買う"_s, std::nullopt, std::nullopt,
        false, std::nullopt, std::nullopt, m_clock->now()));
    m_context->save();

    for (int pass = 0; pass < 3; ++pass) {
        m_clock->advance(3min);
        sync();
    }
    QVERIFY(!m_controller->errorMessage());
    QCOMPARE(task(stamps)->title(), u"封筒を買う"_s);
    QVERIFY(task(u"stray-id"_s) && !task(u"stray-id"_s)->isDeleted());
    QVERIFY(lastUpdatedMin(list) != u"(full)"_s);

    m_clock->advance(3min);
    m_fake->clearRequests();
    if (atStartUp) {
        m_controller = std::make_unique<TaskSyncController>(*m_settings, *m_clock,
                                                            *ApiRoot::loopback(m_fake->baseUrl()));
        m_controller->start(m_signIn.get(), m_context.get());
        waitForLoopToSleep();
        m_controller->stop();
    } else {
        settle([](TaskSyncController *controller, GoogleSignInService *signIn,
                  ModelContext *context) -> QCoro::Task<bool> {
            co_await controller->requestFullSync(signIn, context);
            co_return true;
        }(m_controller.get(), m_signIn.get(), m_context.get()));
    }
    QVERIFY(!m_controller->errorMessage());
    verifyCacheIsGoogles(list, envelopes);
    QCOMPARE(lastUpdatedMin(list), u"(full)"_s);
    QCOMPARE(task(envelopes)->title(), u"封筒を十枚買う"_s);
    QVERIFY(!m_context->hasChanges());
}

// A run reads every task once; stopping and starting again, as the window
// does when it goes to the background and back, and the polling that
// follows read only what changed.
void tst_TaskSyncController::onlyTheFirstStartOfARunReadsEverything()
{
    const QString list = defaultList();
    seed(list, u"牛乳"_s);
    const double hourAgo = double(start.addSecs(-3600).toSecsSinceEpoch());
    m_settings->setValue(SettingsKeys::tasksUpdatedSinceByList, QVariantMap{{list, hourAgo}});
    m_settings->setValue(SettingsKeys::taskMetadataVersion, 4);

    m_controller->start(m_signIn.get(), m_context.get());
    waitForLoopToSleep();
    QCOMPARE(lastUpdatedMin(list), u"(full)"_s);
    m_clock->advance(15s);
    QVERIFY(
        QTest::qWaitFor([&] { return m_fake->requestCount(u"tasks.tasks.list"_s) == 2; }, 20'000));
    waitForLoopToSleep();
    QCOMPARE(lastUpdatedMin(list), u"2025-03-01T08:58:00Z"_s);
    m_controller->stop();

    m_clock->advance(60s);
    m_controller->start(m_signIn.get(), m_context.get());
    QVERIFY(
        QTest::qWaitFor([&] { return m_fake->requestCount(u"tasks.tasks.list"_s) == 3; }, 20'000));
    waitForLoopToSleep();
    QCOMPARE(lastUpdatedMin(list), u"2025-03-01T08:58:15Z"_s);
    QVERIFY(!m_controller->errorMessage());
}

QTEST_GUILESS_MAIN(tst_TaskSyncController)
#include "tst_TaskSyncController.moc"
