#include "platform/PendingResult.h"

#include <QCoroTask>
#include <QTest>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// Waits for `result` and writes down what it got, then lets go of `owner`,
// which may be the last reference to `result`. Only the awaiter keeps
// `result` alive after the wait.
QCoro::Task<> waitFor(PendingResult<int> &result, QString name, QStringList *log,
                      std::shared_ptr<PendingResult<int>> *owner)
{
    try {
        const int value = co_await result;
        log->append(name + u": "_s + QString::number(value));
    } catch (const std::runtime_error &error) {
        log->append(name + u": "_s + QString::fromUtf8(error.what()));
    }
    owner->reset();
}

void addResumptionRows()
{
    QTest::addColumn<WaiterResumption>("resumption");
    QTest::newRow("immediate") << WaiterResumption::immediate;
    QTest::newRow("queued") << WaiterResumption::queued;
}

} // namespace

class tst_PendingResult : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitersResumeInOrder_data();
    void waitersResumeInOrder();
    void ownerMayLetGoBeforeTheWaitersResume_data();
    void ownerMayLetGoBeforeTheWaitersResume();
    void settlesOnce();
};

void tst_PendingResult::waitersResumeInOrder_data()
{
    QTest::addColumn<WaiterResumption>("resumption");
    QTest::addColumn<bool>("fails");
    for (const auto &[name, resumption] : {std::pair{"immediate", WaiterResumption::immediate},
                                           std::pair{"queued", WaiterResumption::queued}}) {
        QTest::addRow("%s, value", name) << resumption << false;
        QTest::addRow("%s, error", name) << resumption << true;
    }
}

void tst_PendingResult::waitersResumeInOrder()
{
    QFETCH(WaiterResumption, resumption);
    QFETCH(bool, fails);
    auto result = std::make_shared<PendingResult<int>>(resumption);
    std::shared_ptr<PendingResult<int>> first = result, second = result;
    QStringList log;
    QCoro::Task<> a = waitFor(*result, u"a"_s, &log, &first);
    QCoro::Task<> b = waitFor(*result, u"b"_s, &log, &second);
    QVERIFY(!result->isSettled());

    if (fails)
        result->reject(std::runtime_error("refused"));
    else
        result->resolve(7);

    QVERIFY(result->isSettled());
    const QString outcome = fails ? u"refused"_s : u"7"_s;
    const QStringList expected{u"a: "_s + outcome, u"b: "_s + outcome};
    if (resumption == WaiterResumption::queued) {
        QVERIFY(log.isEmpty());
        QTRY_COMPARE(log, expected);
    } else {
        QCOMPARE(log, expected);
    }
    QVERIFY(a.isReady() && b.isReady());
}

void tst_PendingResult::ownerMayLetGoBeforeTheWaitersResume_data()
{
    addResumptionRows();
}

// The first waiter to resume drops the last reference the owners hold, while
// the second has yet to read the outcome; when queued, the owner lets go
// before either resumes.
void tst_PendingResult::ownerMayLetGoBeforeTheWaitersResume()
{
    QFETCH(WaiterResumption, resumption);
    auto owner = std::make_shared<PendingResult<int>>(resumption);
    QStringList log;
    QCoro::Task<> a = waitFor(*owner, u"a"_s, &log, &owner);
    QCoro::Task<> b = waitFor(*owner, u"b"_s, &log, &owner);

    owner->resolve(3);
    if (resumption == WaiterResumption::queued) {
        owner.reset();
        QVERIFY(log.isEmpty());
    }

    QTRY_COMPARE(log, (QStringList{u"a: 3"_s, u"b: 3"_s}));
    QVERIFY(!owner);
}

void tst_PendingResult::settlesOnce()
{
    auto result = std::make_shared<PendingResult<int>>();
    result->resolve(1);
    result->resolve(2);
    result->reject(std::runtime_error("late"));

    // A waiter that comes after the outcome gets it without suspending.
    std::shared_ptr<PendingResult<int>> owner = result;
    QStringList log;
    QCoro::Task<> late = waitFor(*result, u"late"_s, &log, &owner);
    QVERIFY(late.isReady());
    QCOMPARE(log, QStringList{u"late: 1"_s});
}

QTEST_GUILESS_MAIN(tst_PendingResult)
#include "tst_PendingResult.moc"
