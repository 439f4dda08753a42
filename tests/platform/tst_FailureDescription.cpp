#include "platform/CaseError.h"
#include "platform/FailureDescription.h"
#include "platform/HttpStatusError.h"
#include "platform/HttpTransportError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class ClientErrorCase { http, refused };

// Shaped like the Google clients' errors: a case, and a status for `http`.
class ClientError : public CaseError<ClientError, ClientErrorCase>, public HttpStatusError
{
public:
    ClientError(Case errorCase, int status, bool rateLimited = false)
        : CaseError(errorCase, sentence(errorCase) + u' ' + QString::number(status)),
          m_status(status), m_rateLimited(rateLimited)
    {}
    static QString sentence(Case errorCase)
    {
        return errorCase == Case::http ? u"HTTPエラー"_s : u"送信しませんでした。"_s;
    }
    int httpStatus() const override { return m_status; }
    bool isRateLimited() const override { return m_rateLimited; }

private:
    int m_status;
    bool m_rateLimited;
};

std::exception_ptr answered(int status, bool rateLimited = false)
{
    return std::make_exception_ptr(ClientError(ClientError::Case::http, status, rateLimited));
}

} // namespace

class tst_FailureDescription : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindAndText_data();
    void kindAndText();
    void plainTextByKind_data();
    void plainTextByKind();
    void joinedMessagesKeepEveryDetailBehindTheMarker();
};

void tst_FailureDescription::kindAndText_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<FailureKind>("kind");
    QTest::addColumn<QString>("text");

    using Transport = HttpTransportError::Case;
    QTest::newRow("our cancellation")
        << std::make_exception_ptr(HttpTransportError(Transport::cancelled))
        << FailureKind::cancelled << HttpTransportError::sentence(Transport::cancelled);
    QTest::newRow("timeout is a failure, not a cancellation")
        << std::make_exception_ptr(HttpTransportError(Transport::timedOut)) << FailureKind::other
        << HttpTransportError::sentence(Transport::timedOut);
    QTest::newRow("401 from a client")
        << std::make_exception_ptr(ClientError(ClientError::Case::http, 401))
        << FailureKind::unauthorized << u"HTTPエラー 401"_s;
    QTest::newRow("403 from a client")
        << std::make_exception_ptr(ClientError(ClientError::Case::http, 403)) << FailureKind::other
        << u"HTTPエラー 403"_s;
    QTest::newRow("a refusal carries no status")
        << std::make_exception_ptr(ClientError(ClientError::Case::refused, 0)) << FailureKind::other
        << u"送信しませんでした。 0"_s;
    QTest::newRow("a foreign exception")
        << std::make_exception_ptr(42) << FailureKind::other << u"詳細を取得できませんでした。"_s;
}

void tst_FailureDescription::kindAndText()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(FailureKind, kind);
    QFETCH(QString, text);

    QCOMPARE(failureKind(failure), kind);
    QCOMPARE(describeFailure(failure), text);
}

void tst_FailureDescription::plainTextByKind_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("main");

    const QString limited = u"Googleへのアクセスが一時的に制限されています。"_s;
    const QString server = u"Googleのサーバーで一時的な問題が起きています。"_s;
    const QString refused = u"Googleが要求を受け付けませんでした。"_s;
    QTest::newRow("403 naming a rate limit") << answered(403, true) << limited;
    QTest::newRow("429") << answered(429) << limited;
    QTest::newRow("403 for another reason") << answered(403) << refused;
    QTest::newRow("500") << answered(500) << server;
    QTest::newRow("503") << answered(503) << server;
    QTest::newRow("499") << answered(499) << refused;
    // Never sent, so Google said nothing: the failure's own sentence stands.
    QTest::newRow("a request never sent")
        << std::make_exception_ptr(ClientError(ClientError::Case::refused, 0))
        << u"送信しませんでした。 0"_s;
    QTest::newRow("no connection")
        << std::make_exception_ptr(HttpTransportError(HttpTransportError::Case::timedOut))
        << HttpTransportError::sentence(HttpTransportError::Case::timedOut);
}

// Each kind of failure reads as its own plain sentence; what Google said
// waits behind the detail marker, whole, and never in the sentence.
void tst_FailureDescription::plainTextByKind()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, main);

    const QString plain = describeFailurePlainly(failure);
    QCOMPARE(mainMessage(plain), main);
    const QString googleWords = describeFailure(failure);
    QCOMPARE(messageDetail(plain), googleWords == main ? QString() : googleWords);
    QVERIFY(!mainMessage(plain).contains(u"HTTP"_s));
}

void tst_FailureDescription::joinedMessagesKeepEveryDetailBehindTheMarker()
{
    const QString limited = describeFailurePlainly(answered(403, true));
    const QString server = describeFailurePlainly(answered(500));
    const QString joined = joinMessages(limited, server);

    QCOMPARE(mainMessage(joined), mainMessage(limited) + u"\n\n"_s + mainMessage(server));
    QCOMPARE(messageDetail(joined), u"HTTPエラー 403\nHTTPエラー 500"_s);
    // Joined again with a message of no detail, nothing moves out from behind the marker.
    const QString again = joinMessages(joined, u"予定の送信に失敗しました。"_s);
    QVERIFY(!mainMessage(again).contains(u"HTTP"_s));
    QCOMPARE(messageDetail(again), messageDetail(joined));
}

QTEST_GUILESS_MAIN(tst_FailureDescription)
#include "tst_FailureDescription.moc"
