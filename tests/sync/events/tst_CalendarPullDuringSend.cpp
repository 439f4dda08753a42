#include "CalendarQueueFixture.h"

#include "sync/calendar/CalendarSyncController.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// A calendar pull and the event queue interleaved: the pull has read an
// event from Google, the queue then writes it and Google confirms, and only
// then is the pull applied. What Google confirmed must stay.
class tst_CalendarPullDuringSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void confirmedUpdateOutlivesAnEarlierPull();
    void editOfAnEventDeletedElsewhereShowsItGone();
    void googlesChangeShowsOnceTheUsersChangeEnds_data();
    void googlesChangeShowsOnceTheUsersChangeEnds();
    void updatesAnswerShowsAnotherDevicesEdit();

private:
    void forgetFullSync();
    [[nodiscard]] QCoro::Task<> startPullHeldAtItsSecondPage();
    [[nodiscard]] bool pullToTheEnd();

    std::unique_ptr<CalendarQueueFixture> m_f;
    std::unique_ptr<CalendarSyncController> m_sync;
};

void tst_CalendarPullDuringSend::init()
{
    m_f = std::make_unique<CalendarQueueFixture>();
    m_sync = std::make_unique<CalendarSyncController>(*m_f->settings, *m_f->clock, m_f->root());
}

void tst_CalendarPullDuringSend::cleanup()
{
    m_sync.reset();
    m_f.reset();
}

// The next pull reads the calendar in full rather than from its sync token.
void tst_CalendarPullDuringSend::forgetFullSync()
{
    const auto calendar = m_f->context->fetchByKey<CalendarRecord>(CalendarQueueFixture::account);
    QVERIFY(calendar);
    calendar->setLastFullSyncAt(std::nullopt);
    m_f->context->save();
}

// A full pull, one event a page, held before its second page: it has read
// the first event from Google and applies it only once released.
QCoro::Task<> tst_CalendarPullDuringSend::startPullHeldAtItsSecondPage()
{
    forgetFullSync();
    m_f->fake->setPageSizeCap(u"calendar.events.list"_s, 1);
    m_f->fake->injectFault(u"calendar.events.list"_s, FakeFault::hold(), 2);
    m_f->clock->advance(1s);
    QCoro::Task<> pass = m_sync->syncNow(m_f->signIn.get(), m_f->context.get());
    if (!QTest::qWaitFor([&] { return m_f->fake->heldCount() == 1; }, 20'000))
        qWarning("the pull never reached its second page");
    return pass;
}

bool tst_CalendarPullDuringSend::pullToTheEnd()
{
    QCoro::Task<> pass = m_sync->syncNow(m_f->signIn.get(), m_f->context.get());
    return QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000);
}

// The edit is made while Google cannot be reached, so that the pull begins
// after it; Google confirms it while the pull runs.
void tst_CalendarPullDuringSend::confirmedUpdateOutlivesAnEarlierPull()
{
    const auto event = m_f->seedSingle(u"電話会議"_s, 10);
    m_f->seedSingle(u"昼食"_s, 12);
    const QDateTime from = *event->startAt();
    m_f->fake->injectFault(u"calendar.events.patch"_s, FakeFault::dropBeforeApply());
    QVERIFY(m_f->controller->updateEvent(event, u"電話会議（延期）"_s, from.addSecs(3600),
                                         from.addSecs(7200), false, *m_f->signIn, *m_f->context,
                                         u"議題"_s, u"会議室"_s));
    QVERIFY(m_f->waitUntilIdle());
    QCOMPARE(m_f->queuedKinds(), QStringList{PendingCalendarKind::update});

    QCoro::Task<> pass = startPullHeldAtItsSecondPage();
    QCOMPARE(m_f->fake->heldCount(), 1);

    QVERIFY(m_f->advance(5min));
    QVERIFY(m_f->queue().isEmpty());
    const QJsonObject onGoogle =
        m_f->store().event(CalendarQueueFixture::account, event->remoteID());
    QCOMPARE(onGoogle.value(u"summary"_s).toString(), u"電話会議（延期）"_s);

    m_f->fake->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    QVERIFY(!m_sync->errorMessage());
    const auto after = m_f->record(event->remoteID());
    QVERIFY(after);
    QCOMPARE(after->title(), u"電話会議（延期）"_s);
    QCOMPARE(after->startAt(), std::optional(from.addSecs(3600)));
    QCOMPARE(after->endAt(), std::optional(from.addSecs(7200)));
    QCOMPARE(after->notes(), std::optional(u"議題"_s));
    QCOMPARE(after->location(), std::optional(u"会議室"_s));
    QVERIFY(!after->isDeleted());
    QVERIFY(!m_f->context->hasChanges());
}

// Another device deletes the event; the user, whose window has not synced
// since, edits it. Google takes the edit on the deleted event, and its answer
// says the event is gone: the window shows it gone at once, not only after
// the next sync.
void tst_CalendarPullDuringSend::editOfAnEventDeletedElsewhereShowsItGone()
{
    const auto event = m_f->seedSingle(u"電話会議"_s, 10);
    const QDateTime from = *event->startAt();
    m_f->store().deleteEvent(CalendarQueueFixture::account, event->remoteID());
    QVERIFY(m_f->controller->updateEvent(event, u"電話会議（延期）"_s, from, from.addSecs(3600),
                                         false, *m_f->signIn, *m_f->context, u"議題"_s,
                                         u"会議室"_s));
    QVERIFY(m_f->advance(5min));
    QVERIFY(m_f->queue().isEmpty());
    QCOMPARE(m_f->fake->requests(u"calendar.events.patch"_s).size(), 1);

    const auto after = m_f->record(event->remoteID());
    QVERIFY(after);
    QVERIFY(after->isDeleted());
    QVERIFY(!m_f->context->hasChanges());
}

void tst_CalendarPullDuringSend::googlesChangeShowsOnceTheUsersChangeEnds_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("delete refused") << u"delete"_s;
    QTest::newRow("edit refused, then discarded") << u"edit"_s;
}

// Another device moves the meeting to another room; the user, whose window
// has not pulled since, deletes or renames it, and the write waits for a
// retry. A pull meanwhile keeps the event as the window has it. Google then
// refuses the write, which changes nothing there: once it has ended, a later
// pull must still show the other device's room, however long after it came.
void tst_CalendarPullDuringSend::googlesChangeShowsOnceTheUsersChangeEnds()
{
    QFETCH(QString, change);
    const auto event = m_f->seedSingle(u"電話会議"_s, 10);
    forgetFullSync();
    QVERIFY(pullToTheEnd());
    QVERIFY(!m_sync->errorMessage());
    m_f->clock->advance(30s);
    m_f->store().patchEvent(CalendarQueueFixture::account, event->remoteID(),
                            {{u"location"_s, u"第二会議室"_s}});
    m_f->clock->advance(5min);

    const QString route =
        change == u"delete"_s ? u"calendar.events.delete"_s : u"calendar.events.patch"_s;
    m_f->fake->injectFault(route, FakeFault::googleError(503));
    if (change == u"delete"_s) {
        m_f->controller->deleteEvent(event, *m_f->signIn, *m_f->context);
        QVERIFY(m_f->waitUntilIdle());
        QVERIFY(m_f->advance(8s));
    } else {
        const QDateTime from = *event->startAt();
        QVERIFY(m_f->controller->updateEvent(event, u"電話会議（延期）"_s, from, from.addSecs(3600),
                                             false, *m_f->signIn, *m_f->context));
        QVERIFY(m_f->waitUntilIdle());
    }
    QCOMPARE(m_f->queue().size(), 1);
    m_f->clock->advance(1s);
    QVERIFY(pullToTheEnd());
    QCOMPARE(m_f->record(event->remoteID())->location(), std::nullopt);

    m_f->fake->injectFault(route, FakeFault::googleError(400, u"invalid"_s));
    QVERIFY(m_f->advance(10s));
    if (change == u"edit"_s)
        QVERIFY(
            m_f->controller->discardStoppedEdits(m_f->record(event->remoteID()), *m_f->context));
    QVERIFY(m_f->queue().isEmpty());
    m_f->clock->advance(30s);
    QVERIFY(pullToTheEnd());
    QVERIFY(!m_sync->errorMessage());
    const auto after = m_f->record(event->remoteID());
    QVERIFY(after);
    QVERIFY(!after->isDeleted());
    QCOMPARE(after->title(), u"電話会議"_s);
    QCOMPARE(after->location(), std::optional(u"第二会議室"_s));
    QVERIFY(!m_f->context->hasChanges());
}

// Another device moves the meeting to another room after the user renamed
// it, while the rename waits for a retry; a pull reads the calendar before
// Google confirms the rename and is applied after. Google's answer holds the
// room: the window shows it with the rename, not only after a later pull.
void tst_CalendarPullDuringSend::updatesAnswerShowsAnotherDevicesEdit()
{
    const auto event = m_f->seedSingle(u"電話会議"_s, 10);
    m_f->seedSingle(u"昼食"_s, 12);
    const QDateTime from = *event->startAt();
    m_f->fake->injectFault(u"calendar.events.patch"_s, FakeFault::dropBeforeApply());
    QVERIFY(m_f->controller->updateEvent(event, u"電話会議（延期）"_s, from, from.addSecs(3600),
                                         false, *m_f->signIn, *m_f->context));
    QVERIFY(m_f->waitUntilIdle());
    m_f->store().patchEvent(CalendarQueueFixture::account, event->remoteID(),
                            {{u"location"_s, u"第二会議室"_s}});

    QCoro::Task<> pass = startPullHeldAtItsSecondPage();
    QCOMPARE(m_f->fake->heldCount(), 1);
    QVERIFY(m_f->advance(5min));
    QVERIFY(m_f->queue().isEmpty());

    m_f->fake->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return !m_sync->isSynchronizing(); }, 20'000));
    QVERIFY(!m_sync->errorMessage());
    const auto after = m_f->record(event->remoteID());
    QVERIFY(after);
    QCOMPARE(after->title(), u"電話会議（延期）"_s);
    QCOMPARE(after->location(), std::optional(u"第二会議室"_s));
    QVERIFY(!m_f->context->hasChanges());
}

QTEST_GUILESS_MAIN(tst_CalendarPullDuringSend)
#include "tst_CalendarPullDuringSend.moc"
