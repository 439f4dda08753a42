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

private:
    // What the user and the queue see of the cache.
    QString describe() const;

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

void tst_CalendarQueueOnAFullDisk::unstoredEditIsTakenBackAndNeverSent_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("message");
    // Whether Google still gets the delete that was queued before the disk filled.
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
        QCOMPARE(f->writes(), deletesSent);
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
        QCOMPARE(f->writes(), 1);
        QCOMPARE(
            f->controller->errorMessage(),
            u"端末に保存できないため、予定の送信を止めています。保存できるようになると自動で再開します。"_s);
        for (int i = 0; i < 3; ++i)
            QVERIFY(f->advance(5s));
        QCOMPARE(f->writes(), 1);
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

QTEST_MAIN(tst_CalendarQueueOnAFullDisk)
#include "tst_CalendarQueueOnAFullDisk.moc"
