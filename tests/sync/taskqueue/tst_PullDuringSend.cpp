#include "TaskQueueFixture.h"

#include "fakegoogle/FakeFault.h"
#include "model/TaskListRecord.h"
#include "sync/tasks/TaskSyncController.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// A task pull and the task queue interleaved: the pull has read a task from
// Google, the queue then writes it and Google confirms, and only then is the
// pull applied. What Google confirmed must stay.
class tst_PullDuringSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void confirmedWriteOutlivesAnEarlierPull_data();
    void confirmedWriteOutlivesAnEarlierPull();
    void completionAfterCreateOutlivesAnEarlierPull();
    void anotherDevicesEarlierEditShowsAfterASave_data();
    void anotherDevicesEarlierEditShowsAfterASave();
    void googlesChangeShowsOnceARefusedChangeEnds_data();
    void googlesChangeShowsOnceARefusedChangeEnds();
    void editOfATaskDeletedElsewhereShowsItGone_data();
    void editOfATaskDeletedElsewhereShowsItGone();

private:
    // A pass that runs until Google holds the listing of the second list;
    // the first list's tasks have been read by then.
    // `readsEverything`: the user's sync, which reads every task.
    void startPassHeldAtSecondList(bool readsEverything = false);
    void finishPass();
    std::shared_ptr<TaskRecord> cached(const QString &id) const
    {
        return m_f->context->fetchByKey<TaskRecord>(id);
    }

    std::unique_ptr<TaskQueueFixture> m_f;
    std::unique_ptr<TaskSyncController> m_sync;
    std::optional<QCoro::Task<>> m_pass;
};

void tst_PullDuringSend::init()
{
    m_f = std::make_unique<TaskQueueFixture>();
    m_sync = std::make_unique<TaskSyncController>(*m_f->settings, *m_f->clock, m_f->root());
}

void tst_PullDuringSend::cleanup()
{
    m_pass.reset();
    m_sync.reset();
    m_f.reset();
}

void tst_PullDuringSend::startPassHeldAtSecondList(bool readsEverything)
{
    m_f->fake->injectFault(u"tasks.tasks.list"_s, FakeFault::hold(), 2);
    m_pass.emplace(readsEverything ? m_sync->requestFullSync(m_f->signIn.get(), m_f->context.get())
                                   : m_sync->requestSync(m_f->signIn.get(), m_f->context.get()));
    QVERIFY(QTest::qWaitFor([&] { return m_f->fake->heldCount() == 1; }, 20'000));
}

void tst_PullDuringSend::finishPass()
{
    m_f->fake->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    QVERIFY(!m_sync->errorMessage());
}

void tst_PullDuringSend::confirmedWriteOutlivesAnEarlierPull_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("readsEverything");
    QTest::newRow("title") << u"title"_s << false;
    QTest::newRow("notes") << u"notes"_s << false;
    QTest::newRow("due day set") << u"due"_s << false;
    QTest::newRow("due day cleared") << u"no due"_s << false;
    QTest::newRow("completion") << u"status"_s << false;
    // A read of every task yields to a write answered while it ran.
    QTest::newRow("title, the user's sync") << u"title"_s << true;
    QTest::newRow("completion, the user's sync") << u"status"_s << true;
}

void tst_PullDuringSend::confirmedWriteOutlivesAnEarlierPull()
{
    QFETCH(QString, field);
    QFETCH(bool, readsEverything);
    const QString list = m_f->defaultList();
    const QString work = m_f->store().insertList(u"仕事"_s).id;
    const QString id = m_f->store()
                           .seedTask(list, {{u"title"_s, u"切手を買う"_s},
                                            {u"notes"_s, u"郵便局"_s},
                                            {u"due"_s, u"2025-03-04T00:00:00.000Z"_s}})
                           .id;
    // The cache learns the task, with Google's time, from a first pull.
    QCoro::Task<> first = m_sync->requestSync(m_f->signIn.get(), m_f->context.get());
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    const auto task = cached(id);
    QVERIFY(task && task->updatedAtRaw());
    m_f->clock->advance(30s);

    startPassHeldAtSecondList(readsEverything);
    std::optional<QString> title, due, notes, status;
    bool clearDue = false;
    if (field == u"title")
        title = u"切手と封筒を買う"_s;
    else if (field == u"notes")
        notes = u"郵便局で"_s;
    else if (field == u"due")
        due = u"2025-03-06"_s;
    else if (field == u"no due")
        clearDue = true;
    else
        status = TaskRecord::statusCompleted;
    m_f->controller->updateTask(task, title, due, clearDue, notes, status, *m_f->signIn,
                                *m_f->context);
    QVERIFY(m_f->waitUntilIdle());
    QVERIFY(m_f->queue().isEmpty());
    const FakeTask onGoogle = m_f->store().task(list, id);
    finishPass();
    // Only the pull reads the second list; the write reads its own.
    const auto listings = m_f->fake->requests(u"tasks.tasks.list"_s);
    const auto pulled = std::find_if(listings.crbegin(), listings.crend(), [&](const auto &r) {
        return r.rawPath().contains(QByteArray("/lists/" + work.toUtf8() + "/"));
    });
    QVERIFY(pulled != listings.crend());
    QCOMPARE(!pulled->request.queryValue(u"updatedMin"_s), readsEverything);

    const auto after = cached(id);
    QCOMPARE(after->title(), onGoogle.title.value_or(QString()));
    QCOMPARE(after->notes(), onGoogle.notes);
    QCOMPARE(after->dueDateKey(),
             onGoogle.due ? std::optional(onGoogle.due->toString(Qt::ISODate)) : std::nullopt);
    QCOMPARE(after->status(), onGoogle.status);
    QCOMPARE(after->title(), title.value_or(u"切手を買う"_s));
    QCOMPARE(after->status(), status.value_or(TaskRecord::statusNeedsAction));
    // On disk too, not only in the context.
    QVERIFY(!m_f->context->hasChanges());
}

// Google creates every task open, so a completion given before the create was
// sent follows it at once. A pull that listed the task between the two holds
// it open, with the create's time; applied after the completion was
// confirmed, it must not reopen the task.
void tst_PullDuringSend::completionAfterCreateOutlivesAnEarlierPull()
{
    const QString list = m_f->defaultList();
    m_f->store().insertList(u"仕事"_s);
    QCoro::Task<> first = m_sync->requestSync(m_f->signIn.get(), m_f->context.get());
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    m_f->clock->advance(30s);

    m_f->fake->injectFault(u"tasks.tasks.patch"_s, FakeFault::hold());
    const auto task = m_f->controller->createTask(u"請求書"_s, list, std::nullopt, std::nullopt,
                                                  *m_f->signIn, *m_f->context);
    m_f->controller->updateTask(task, std::nullopt, std::nullopt, false, std::nullopt,
                                TaskRecord::statusCompleted, *m_f->signIn, *m_f->context);
    QVERIFY(QTest::qWaitFor([&] { return m_f->fake->heldCount() == 1; }, 20'000));
    QCOMPARE(m_f->liveRemoteTasks(list).size(), 1);
    const QString id = m_f->liveRemoteTasks(list).at(0).id;
    QCOMPARE(m_f->store().task(list, id).status, TaskRecord::statusNeedsAction);

    // The pull lists the open task, then waits at the second list.
    m_f->fake->injectFault(u"tasks.tasks.list"_s, FakeFault::hold(), 2);
    m_pass.emplace(m_sync->requestSync(m_f->signIn.get(), m_f->context.get()));
    QVERIFY(QTest::qWaitFor([&] { return m_f->fake->heldCount() == 2; }, 20'000));
    m_f->fake->releaseHeld();
    QVERIFY(QTest::qWaitFor(
        [&] { return !m_sync->isSynchronizing() && !m_f->controller->isProcessing(); }, 20'000));
    QVERIFY(!m_sync->errorMessage());
    QVERIFY(m_f->queue().isEmpty());

    const FakeTask onGoogle = m_f->store().task(list, id);
    QVERIFY(onGoogle.isCompleted());
    const auto after = cached(id);
    QVERIFY(after);
    QCOMPARE(after->status(), TaskRecord::statusCompleted);
    // The completion's time, not the create's: any pull answered before it is older.
    const QString googleUpdated = onGoogle.toJson(list, QString()).value(u"updated"_s).toString();
    QCOMPARE(after->updatedAtRaw(), std::optional(googleUpdated));
    QVERIFY(!m_f->context->hasChanges());
}

QTEST_GUILESS_MAIN(tst_PullDuringSend)
void tst_PullDuringSend::anotherDevicesEarlierEditShowsAfterASave_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("rename, completed") << u"rename"_s << u"status"_s << TaskRecord::statusCompleted;
    QTest::newRow("rename, notes") << u"rename"_s << u"notes"_s << u"郵便局で"_s;
    QTest::newRow("rename, due day") << u"rename"_s << u"due"_s << u"2025-03-06T00:00:00.000Z"_s;
    QTest::newRow("nest, title") << u"nest"_s << u"title"_s << u"切手を十枚買う"_s;
    QTest::newRow("nest, notes") << u"nest"_s << u"notes"_s << u"郵便局で"_s;
    QTest::newRow("reorder, title") << u"reorder"_s << u"title"_s << u"切手を十枚買う"_s;
    QTest::newRow("reorder, due day") << u"reorder"_s << u"due"_s << u"2025-03-06T00:00:00.000Z"_s;
}

// Another device changes the task after the window's last pull; the user then
// renames it, nests it or moves it down. Google's answer holds the other
// device's value: the window shows it at once, not only after the next pull
// (one begun at the same moment keeps the task as the window has it), and
// that pull, reading nothing newer than the answer, keeps it.
void tst_PullDuringSend::anotherDevicesEarlierEditShowsAfterASave()
{
    QFETCH(QString, write);
    QFETCH(QString, field);
    QFETCH(QString, value);
    const QString list = m_f->defaultList();
    const QString id = m_f->store()
                           .seedTask(list, {{u"title"_s, u"切手を買う"_s},
                                            {u"due"_s, u"2025-03-04T00:00:00.000Z"_s}})
                           .id;
    const QString otherID = m_f->store().seedTask(list, {{u"title"_s, u"封筒を買う"_s}}).id;
    QCoro::Task<> first = m_sync->requestSync(m_f->signIn.get(), m_f->context.get());
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    m_f->clock->advance(30s);
    m_f->store().patchTask(list, id, {{field, value}});
    m_f->clock->advance(30s);

    if (write == u"rename"_s)
        QVERIFY(m_f->controller->updateTask(cached(id), u"切手と封筒を買う"_s, std::nullopt, false,
                                            std::nullopt, std::nullopt, *m_f->signIn,
                                            *m_f->context));
    else if (write == u"nest"_s)
        QVERIFY(m_f->controller->setParent(cached(id), otherID, std::nullopt, *m_f->signIn,
                                           *m_f->context));
    else
        QVERIFY(m_f->controller->reorderTask(cached(id), otherID, *m_f->signIn, *m_f->context));
    QVERIFY(m_f->waitUntilIdle());
    QVERIFY(m_f->queue().isEmpty());
    const FakeTask onGoogle = m_f->store().task(list, id);
    if (write == u"rename"_s)
        QCOMPARE(onGoogle.title, std::optional(u"切手と封筒を買う"_s));
    else if (write == u"nest"_s)
        QCOMPARE(onGoogle.parent, otherID);
    const auto showsGoogle = [&] {
        const auto task = cached(id);
        QCOMPARE(task->title(), onGoogle.title.value_or(QString()));
        QCOMPARE(task->status(), onGoogle.status);
        QCOMPARE(task->notes(), onGoogle.notes);
        QCOMPARE(task->dueDateKey(),
                 onGoogle.due ? std::optional(onGoogle.due->toString(Qt::ISODate)) : std::nullopt);
        QVERIFY(!m_f->context->hasChanges());
    };
    showsGoogle();
    if (QTest::currentTestFailed())
        return;

    m_f->clock->advance(30s);
    m_pass.emplace(m_sync->requestSync(m_f->signIn.get(), m_f->context.get()));
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    showsGoogle();
}

void tst_PullDuringSend::googlesChangeShowsOnceARefusedChangeEnds_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("firstRoute");
    QTest::addColumn<bool>("refusedUnread");
    QTest::newRow("nest") << u"nest"_s << u"tasks.tasks.get"_s << false;
    QTest::newRow("reorder") << u"reorder"_s << u"tasks.tasks.list"_s << false;
    QTest::newRow("nest refused before any read") << u"nest"_s << u"tasks.tasks.get"_s << true;
    QTest::newRow("reorder refused before any read")
        << u"reorder"_s << u"tasks.tasks.list"_s << true;
}

// Another device completes and renames the task; the user, whose window has
// not pulled since, nests it or moves it down, which waits for a retry. A
// pull meanwhile keeps the task as the window has it. Google then refuses
// the change. When the refusal came from Google's copy of the task, that copy
// is shown at once; when Google refused before anything was read, a later
// pull must still show the other device's change, however long after it came.
void tst_PullDuringSend::googlesChangeShowsOnceARefusedChangeEnds()
{
    QFETCH(QString, write);
    QFETCH(QString, firstRoute);
    QFETCH(bool, refusedUnread);
    const QString list = m_f->defaultList();
    const QString id = m_f->store().seedTask(list, {{u"title"_s, u"切手を買う"_s}}).id;
    const QString otherID = m_f->store().seedTask(list, {{u"title"_s, u"封筒を買う"_s}}).id;
    QCoro::Task<> first = m_sync->requestSync(m_f->signIn.get(), m_f->context.get());
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    m_f->clock->advance(30s);
    m_f->store().patchTask(
        list, id, {{u"status"_s, TaskRecord::statusCompleted}, {u"title"_s, u"切手を買った"_s}});
    m_f->clock->advance(5min);

    m_f->fake->injectFault(firstRoute, FakeFault::googleError(503));
    if (write == u"nest"_s)
        QVERIFY(m_f->controller->setParent(cached(id), otherID, std::nullopt, *m_f->signIn,
                                           *m_f->context));
    else
        QVERIFY(m_f->controller->reorderTask(cached(id), otherID, *m_f->signIn, *m_f->context));
    QVERIFY(m_f->waitUntilIdle());
    QCOMPARE(m_f->queue().size(), 1);
    m_f->clock->advance(1s);
    m_pass.emplace(m_sync->requestSync(m_f->signIn.get(), m_f->context.get()));
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    QCOMPARE(cached(id)->status(), TaskRecord::statusNeedsAction);

    if (refusedUnread)
        m_f->fake->injectFault(firstRoute, FakeFault::googleError(400, u"invalid"_s));
    QVERIFY(m_f->advance(10s));
    QVERIFY(m_f->queue().isEmpty());
    QVERIFY(m_f->store().task(list, id).parent.isEmpty());
    if (!refusedUnread) {
        QCOMPARE(cached(id)->status(), TaskRecord::statusCompleted);
        QCOMPARE(cached(id)->title(), u"切手を買った"_s);
        QVERIFY(cached(id)->parentTaskID() != std::optional(otherID));
    }
    m_f->clock->advance(30s);
    m_pass.emplace(m_sync->requestSync(m_f->signIn.get(), m_f->context.get()));
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    QVERIFY(!m_sync->errorMessage());
    QCOMPARE(cached(id)->status(), TaskRecord::statusCompleted);
    QCOMPARE(cached(id)->title(), u"切手を買った"_s);
    QVERIFY(!m_f->context->hasChanges());
}

// Another device deletes the task; the user, whose window has not pulled
// since, renames it, which waits for a retry, and a pull meanwhile keeps the
// task as the window has it. Google takes the rename on its deleted copy, and
// its answer says the task is gone: the window shows it gone at once, not
// only after a later pull.
void tst_PullDuringSend::editOfATaskDeletedElsewhereShowsItGone_data()
{
    QTest::addColumn<bool>("nestedToo");
    QTest::newRow("renamed") << false;
    // The nesting queued behind the rename has nothing left to move: it ends
    // with the task, and does not stop for a task the window no longer shows.
    QTest::newRow("renamed, then nested") << true;
}

void tst_PullDuringSend::editOfATaskDeletedElsewhereShowsItGone()
{
    QFETCH(bool, nestedToo);
    const QString list = m_f->defaultList();
    const QString id = m_f->store().seedTask(list, {{u"title"_s, u"切手を買う"_s}}).id;
    const QString parentID = m_f->store().seedTask(list, {{u"title"_s, u"郵便局"_s}}).id;
    QCoro::Task<> first = m_sync->requestSync(m_f->signIn.get(), m_f->context.get());
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    m_f->clock->advance(30s);
    m_f->store().deleteTask(list, id);
    m_f->clock->advance(5min);

    m_f->fake->injectFault(u"tasks.tasks.patch"_s, FakeFault::googleError(503));
    QVERIFY(m_f->controller->updateTask(cached(id), u"切手と封筒を買う"_s, std::nullopt, false,
                                        std::nullopt, std::nullopt, *m_f->signIn, *m_f->context));
    if (nestedToo)
        QVERIFY(m_f->controller->setParent(cached(id), parentID, std::nullopt, *m_f->signIn,
                                           *m_f->context));
    QVERIFY(m_f->waitUntilIdle());
    QCOMPARE(m_f->queue().size(), nestedToo ? 2 : 1);
    m_f->clock->advance(1s);
    m_pass.emplace(m_sync->requestSync(m_f->signIn.get(), m_f->context.get()));
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    QVERIFY(!cached(id)->isDeleted());

    QVERIFY(m_f->advance(10s));
    QVERIFY(m_f->queue().isEmpty());
    QCOMPARE(m_f->fake->requests(u"tasks.tasks.patch"_s).size(), 2);
    QVERIFY(m_f->store().task(list, id).deleted);
    QVERIFY(cached(id)->isDeleted());
    QVERIFY(!m_f->controller->errorMessage());
    QVERIFY(!m_f->context->hasChanges());
}

#include "tst_PullDuringSend.moc"
