#include "CalendarQueueFixture.h"

#include "storefaults/StoreWriteFaults.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// The store refuses every write, as on a full disk: an event edit that cannot
// be stored must not look stored, must not reach Google, and the queue must
// carry on by itself once the disk takes writes again.
class tst_CalendarQueueOnAFullDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Tokyo");
        StoreWriteFaults::install();
    }
    void init() { f = std::make_unique<CalendarQueueFixture>(); }
    void cleanup()
    {
        StoreWriteFaults::setFailing(false);
        f.reset();
    }

    void unstoredEditIsTakenBackAndNeverSent_data();
    void unstoredEditIsTakenBackAndNeverSent();
    void queueSendsNothingUntilItsStateIsStored();
    void writeLeavesOnlyOnceTheStoreNotesIt_data();
    void writeLeavesOnlyOnceTheStoreNotesIt();

private:
    // What the user and the queue see of the cache.
    QString describe() const;
    // What Google holds of one event: its title, start and status.
    QString describeGoogle(const QString &eventID);
    void restart();

    std::unique_ptr<CalendarQueueFixture> f;
};

QString tst_CalendarQueueOnAFullDisk::describe() const
{
    QStringList lines;
    for (const auto &event : f->context->fetch<CalendarEventRecord>()) {
        lines.append(QStringList{event->remoteKey(), event->title(),
                                 event->startAt().value_or(QDateTime()).toString(Qt::ISODate),
                                 event->localDeletedAt() ? u"deleted"_s : u"live"_s}
                         .join(u'|'));
    }
    lines.sort();
    lines.append(f->queuedKinds().join(u','));
    return lines.join(u'\n');
}

QString tst_CalendarQueueOnAFullDisk::describeGoogle(const QString &eventID)
{
    const QJsonObject event = f->store().event(f->account, eventID);
    const QString start = event.value(u"start"_s).toObject().value(u"dateTime"_s).toString();
    return QStringList{event.value(u"summary"_s).toString(),
                       QDateTime::fromString(start, Qt::ISODate).toUTC().toString(Qt::ISODate),
                       event.value(u"status"_s).toString()}
        .join(u'|');
}

// As a kill leaves it: what the store holds, and nothing else.
void tst_CalendarQueueOnAFullDisk::restart()
{
    f->controller.reset();
    f->context.reset();
    f->context = ModelContext::openFile(f->folder->filePath(u"store.sqlite"_s));
    f->controller =
        std::make_unique<CalendarMutationController>(*f->settings, *f->clock, f->root());
}

void tst_CalendarQueueOnAFullDisk::unstoredEditIsTakenBackAndNeverSent_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("message");
    // Whether Google gets the delete that was queued before the disk filled,
    // once the disk takes writes again.
    QTest::addColumn<int>("deletesSent");

    QTest::newRow("create") << u"create"_s
                            << u"作成内容を保存できませんでした。Googleには送信していません。"_s
                            << 0;
    QTest::newRow("update")
        << u"update"_s << u"予定の変更を端末に保存できませんでした。Googleには送信していません。"_s
        << 0;
    QTest::newRow("delete") << u"delete"_s << u"予定の削除情報を端末へ保存できませんでした: "_s
                            << 0;
    QTest::newRow("undo of a delete")
        << u"undoDelete"_s
        << u"削除の取り消しを端末に保存できませんでした。予定は削除されたままです。"_s << 1;
}

void tst_CalendarQueueOnAFullDisk::unstoredEditIsTakenBackAndNeverSent()
{
    QFETCH(QString, edit);
    QFETCH(QString, message);
    QFETCH(int, deletesSent);
    const auto event = f->seedSingle(u"会議"_s);
    const QDateTime later = *event->startAt() + std::chrono::hours(2);
    if (edit == u"undoDelete"_s)
        f->controller->deleteEvent(event, *f->signIn, *f->context);
    QVERIFY(f->waitUntilIdle());
    const QString before = describe();

    {
        StoreWriteFaults::Scope fullDisk;
        auto &queue = *f->controller;
        if (edit == u"create"_s) {
            const auto created =
                queue.createEvent(u"新しい予定"_s, later, later.addSecs(3600), false, f->account,
                                  std::nullopt, *f->signIn, *f->context);
            QVERIFY(!created->isInContext());
        } else if (edit == u"update"_s) {
            QVERIFY(!queue.updateEvent(event, u"変えた"_s, later, later.addSecs(3600), false,
                                       *f->signIn, *f->context));
        } else if (edit == u"delete"_s) {
            queue.deleteEvent(event, *f->signIn, *f->context);
        } else {
            QVERIFY(queue.undoDelete(event, *f->context));
        }
        QVERIFY2(queue.errorMessage().value_or(QString()).startsWith(message),
                 qPrintable(queue.errorMessage().value_or(u"none"_s)));
        QCOMPARE(describe(), before);
        QVERIFY(!f->context->hasChanges());
        QVERIFY(f->waitUntilIdle());
        QVERIFY(f->advance(10s));
        QCOMPARE(f->writes(), 0);
    }

    QVERIFY(f->advance(10s));
    QVERIFY(f->advance(10s));
    QCOMPARE(f->writes(), deletesSent);
    QVERIFY(f->queue().isEmpty());
    QCOMPARE(f->liveEvents().size(), 1 - deletesSent);
}

// A row is sent only from a state that the store holds: the settling of an
// earlier row that could not be stored keeps every later row back, and the
// queue goes on by itself once the store takes writes again.
void tst_CalendarQueueOnAFullDisk::queueSendsNothingUntilItsStateIsStored()
{
    const auto first = f->seedSingle(u"一"_s, 10);
    const auto second = f->seedSingle(u"二"_s, 12);
    const auto move = [&](const std::shared_ptr<CalendarEventRecord> &event) {
        const QDateTime start = *event->startAt() + std::chrono::hours(1);
        return f->controller->updateEvent(event, event->title(), start, start.addSecs(3600), false,
                                          *f->signIn, *f->context);
    };
    QVERIFY(move(first));
    QVERIFY(move(second));

    {
        StoreWriteFaults::Scope fullDisk;
        QVERIFY(f->waitUntilIdle());
        QCOMPARE(f->writes(), 0);
        QCOMPARE(
            f->controller->errorMessage(),
            u"端末に保存できないため、予定の送信を止めています。保存できるようになると自動で再開します。"_s);
        for (int i = 0; i < 3; ++i)
            QVERIFY(f->advance(5s));
        QCOMPARE(f->writes(), 0);
        QVERIFY(f->controller->hasRetryTask());
    }

    QVERIFY(f->advance(5s));
    QCOMPARE(f->writes(), 2);
    QVERIFY(f->queue().isEmpty());
    QVERIFY(!f->context->hasChanges());
    QVERIFY(!f->controller->errorMessage());
    const auto reopened =
        ModelContext::openFile(f->folder->filePath(QStringLiteral("store.sqlite")));
    QVERIFY(reopened->fetch<PendingCalendarMutation>().isEmpty());
}

void tst_CalendarQueueOnAFullDisk::writeLeavesOnlyOnceTheStoreNotesIt_data()
{
    QTest::addColumn<QString>("edit");
    // What Google holds of the event at the end.
    QTest::addColumn<QString>("onGoogle");

    QTest::newRow("title") << u"title"_s << u"変えた|2025-03-03T10:00:00Z|confirmed"_s;
    QTest::newRow("time") << u"time"_s << u"会議|2025-03-03T12:00:00Z|confirmed"_s;
    QTest::newRow("delete") << u"delete"_s << u"会議|2025-03-03T10:00:00Z|cancelled"_s;
    QTest::newRow("restore of an occurrence")
        << u"restore"_s << u"朝会|2025-03-04T08:00:00Z|confirmed"_s;
}

// The user's edit was stored, then the disk filled before the queue sent it.
// Had it gone, Google could have taken it while the store could note neither
// its going nor its end; after a kill the next run would send it again, over
// whatever another device wrote in between. It waits until the store takes
// writes, and then goes once.
void tst_CalendarQueueOnAFullDisk::writeLeavesOnlyOnceTheStoreNotesIt()
{
    QFETCH(QString, edit);
    QFETCH(QString, onGoogle);
    std::shared_ptr<CalendarEventRecord> event;
    if (edit == u"restore"_s) {
        const QString occurrenceID =
            CalendarQueueFixture::occurrenceID(f->seedSeries(u"朝会"_s), 4);
        f->store().deleteEvent(f->account, occurrenceID);
        event = f->cache(f->store().event(f->account, occurrenceID));
    } else {
        event = f->seedSingle(u"会議"_s);
    }
    const QString eventID = event->remoteID();
    const QString before = describeGoogle(eventID);
    auto &queue = *f->controller;

    if (edit == u"title"_s) {
        QVERIFY(queue.updateEvent(event, u"変えた"_s, *event->startAt(), *event->endAt(), false,
                                  *f->signIn, *f->context));
    } else if (edit == u"time"_s) {
        const QDateTime later = *event->startAt() + std::chrono::hours(2);
        QVERIFY(queue.updateEvent(event, event->title(), later, later.addSecs(3600), false,
                                  *f->signIn, *f->context));
    } else if (edit == u"delete"_s) {
        queue.deleteEvent(event, *f->signIn, *f->context);
    } else {
        QVERIFY(queue.restoreInstance(event, *f->signIn, *f->context));
    }
    QVERIFY(!f->context->hasChanges());
    StoreWriteFaults::setFailing(true);
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(10s));
    QVERIFY(f->advance(10s));
    QCOMPARE(f->writes(), 0);
    QCOMPARE(describeGoogle(eventID), before);
    StoreWriteFaults::setFailing(false);

    restart();
    f->startProcessing();
    QVERIFY(f->waitUntilIdle());
    QVERIFY(f->advance(10s));
    QCOMPARE(describeGoogle(eventID), onGoogle);
    QCOMPARE(f->writes(), 1);
    QVERIFY(f->queue().isEmpty());
}

QTEST_MAIN(tst_CalendarQueueOnAFullDisk)
#include "tst_CalendarQueueOnAFullDisk.moc"
