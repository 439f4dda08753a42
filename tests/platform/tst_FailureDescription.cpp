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
    ClientError(Case errorCase, int status)
        : CaseError(errorCase, sentence(errorCase) + u' ' + QString::number(status)),
          m_status(status)
    {}
    static QString sentence(Case errorCase)
    {
        return errorCase == Case::http ? u"HTTPエラー"_s : u"送信しませんでした。"_s;
    }
    int httpStatus() const override { return m_status; }

private:
    int m_status;
};

} // namespace

class tst_FailureDescription : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindAndText_data();
    void kindAndText();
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

QTEST_GUILESS_MAIN(tst_FailureDescription)
#include "tst_FailureDescription.moc"
