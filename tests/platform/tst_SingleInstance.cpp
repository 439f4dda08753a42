/*
 * Sends each message of one table through SingleInstance::handOver() to a live listener and
 * compares both ends of the exchange. The sender's end gives the outcome and the reason text; the
 * listener's end is seen through two signal spies, whose expected counts follow from the row's
 * message and outcome. The instance has to be moved to its thread and listening before the
 * hand-over, and that thread has to be finished before the spies are read.
 */
#include "platform/SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fixed start counts towards the size: it takes 24 bytes, so 64 * 1024 gives 65512 letters
// after it. A size below 24 cannot be met.
QByteArray linkOfSize(qsizetype size)
{
    QByteArray link = "dorvik://add-task?title=";
    link.append(size - link.size(), 'a');
    return link;
}

} // namespace

// A later start hands its message over and waits for the answer; the
// running instance serves on a thread of its own here, as it would in its
// own process.
class tst_SingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
};

void tst_SingleInstance::answers_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<SingleInstance::HandOver>("outcome");
    QTest::addColumn<QString>("reason");

    using H = SingleInstance::HandOver;
    QTest::newRow("link") << u"dorvik://add-task?title=牛乳"_s.toUtf8() << H::delivered
                          << QString();
    QTest::newRow("activation") << QByteArray() << H::delivered << QString();
    QTest::newRow("exactly 64 KiB") << linkOfSize(64 * 1024) << H::delivered << QString();
    // One byte past the row above, so the two rows together pin the limit as inclusive.
    QTest::newRow("over 64 KiB") << linkOfSize(64 * 1024 + 1) << H::refused
                                 << SingleInstance::overLimitText;
    QTest::newRow("far over 64 KiB")
        << linkOfSize(1024 * 1024) << H::refused << SingleInstance::overLimitText;
    // The byte 0xFF occurs nowhere in valid UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("dorvik://add-task?title=\xff") << H::refused
                               << SingleInstance::notUtf8Text;
    QTest::newRow("web address") << QByteArray("https://example.com/") << H::refused
                                 << SingleInstance::notAppLinkText;
    // Passes the checks on form, so the refusal comes from the handler set in answers(); the
    // reason must match the text returned there.
    QTest::newRow("link its handler refuses")
        << QByteArray("dorvik://add-event?start=2025-03-14") << H::refused << u"開始日時が不正"_s;
}

void tst_SingleInstance::answers()
{
    QFETCH(QByteArray, message);
    QFETCH(SingleInstance::HandOver, outcome);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    QThread serving;
    // Made without a parent, since moveToThread() refuses an object that has one.
    auto *instance = new SingleInstance(folder.filePath(u"dorvik.socket"_s), u"dorvik"_s);
    QSignalSpy urls(instance, &SingleInstance::urlReceived);
    QSignalSpy refusals(instance, &SingleInstance::messageRefused);
    // The application's answer to a well-formed link.
    instance->setUrlHandler([](const QUrl &url) -> std::optional<QString> {
        if (url.host() == u"add-event")
            return u"開始日時が不正"_s;
        return std::nullopt;
    });
    instance->moveToThread(&serving);
    // Deletes the instance on its own thread as that thread ends, so it must not be used after
    // serving.wait().
    connect(&serving, &QThread::finished, instance, &QObject::deleteLater);
    serving.start();
    SingleInstance::Listen listening = SingleInstance::Listen::failed;
    // Blocks until listen() has returned, which keeps the captured reference valid and has the
    // listener ready before the hand-over.
    QMetaObject::invokeMethod(
        instance, [&] { listening = instance->listen(); }, Qt::BlockingQueuedConnection);
    QCOMPARE(listening, SingleInstance::Listen::listening);

    QString answeredReason;
    const SingleInstance::HandOver handedOver = SingleInstance::handOver(
        instance->name(), message, std::chrono::milliseconds(5000), &answeredReason);
    serving.quit();
    serving.wait();

    QCOMPARE(handedOver, outcome);
    QCOMPARE(answeredReason, reason);
    // The bool stands for one or zero signals: "link" expects 1, while "activation" is delivered
    // too but carries no URL and expects 0.
    QCOMPARE(urls.size(), outcome == SingleInstance::HandOver::delivered && !message.isEmpty());
    // The running process learns each refusal of its own checks, to say it
    // in its window; the handler's refusal the handler says itself.
    const bool refusedHere =
        outcome == SingleInstance::HandOver::refused && !message.startsWith("dorvik://add-event");
    QCOMPARE(refusals.size(), refusedHere ? 1 : 0);
    if (refusedHere)
        QCOMPARE(refusals.first().first().toString(), reason);
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
