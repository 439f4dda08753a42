/*
 * Checks the three ways of making a GoogleSignInClientError: from a case, from a domain with a
 * code, and from a token endpoint's answer. The first must yield a fixed code and sentence, the
 * second must work the case out from the pair, and the third must quote the server's error only
 * when it is a plain code. The expected values sit in data rows, so a changed code or sentence
 * fails under the name of its case.
 */
#include "platform/FailureDescription.h"
#include "platform/GoogleSignInClientError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Error = GoogleSignInClientError;

class tst_GoogleSignInClientError : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ownCasesKeepTheirCodeAndSentence_data();
    void ownCasesKeepTheirCodeAndSentence();
    void caseFollowsDomainAndCode_data();
    void caseFollowsDomainAndCode();
    void tokenEndpointRefusalEchoesOnlyAPlainCode();
};

void tst_GoogleSignInClientError::ownCasesKeepTheirCodeAndSentence_data()
{
    QTest::addColumn<Error::Case>("errorCase");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("notConfigured")
        << Error::Case::notConfigured << -1 << u"Google OAuth Client IDが設定されていません。"_s;
    QTest::newRow("network") << Error::Case::network << -7
                             << u"Googleの認証サーバーに接続できませんでした。"_s;
    QTest::newRow("authorizationLost") << Error::Case::authorizationLost << -11
                                       << u"Googleアカウントへの接続の許可が失われました。"_s;
    QTest::newRow("cancelled") << Error::Case::cancelled << -12
                               << u"Googleへのログインが中止されました。"_s;
}

void tst_GoogleSignInClientError::ownCasesKeepTheirCodeAndSentence()
{
    QFETCH(Error::Case, errorCase);
    QFETCH(int, code);
    QFETCH(QString, sentence);

    const Error error(errorCase);

    QCOMPARE(error.errorCase(), errorCase);
    QCOMPARE(error.domain(), Error::signInDomain);
    QCOMPARE(error.code(), code);
    QCOMPARE(error.description(), sentence);
    // describeFailure() gets only an exception pointer, so it has to recover the sentence from the
    // error held inside.
    QCOMPARE(describeFailure(std::make_exception_ptr(error)), sentence);
}

void tst_GoogleSignInClientError::caseFollowsDomainAndCode_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<Error::Case>("errorCase");
    // The same -11 is authorizationLost here but other in the "Elsewhere" row below: a code has
    // meaning only within its domain.
    QTest::newRow("own code") << Error::signInDomain << -11 << Error::Case::authorizationLost;
    QTest::newRow("own domain, unknown code") << Error::signInDomain << -13 << Error::Case::other;
    // The sign counts. The type's own codes are negative, so 1 must not be taken for
    // notConfigured, which is -1.
    QTest::newRow("own domain, positive code") << Error::signInDomain << 1 << Error::Case::other;
    QTest::newRow("token endpoint")
        << Error::tokenErrorDomain << 400 << Error::Case::tokenEndpointRefusal;
    QTest::newRow("another domain") << u"Elsewhere"_s << -11 << Error::Case::other;
}

void tst_GoogleSignInClientError::caseFollowsDomainAndCode()
{
    QFETCH(QString, domain);
    QFETCH(int, code);
    QFETCH(Error::Case, errorCase);

    // No case is passed in, and the description is kept as given: -11 in the own domain still says
    // "x", not the fixed sentence for authorizationLost.
    const Error error(domain, code, {}, u"x"_s);

    QCOMPARE(error.errorCase(), errorCase);
    QCOMPARE(error.domain(), domain);
    QCOMPARE(error.code(), code);
    QCOMPARE(error.description(), u"x"_s);
}

void tst_GoogleSignInClientError::tokenEndpointRefusalEchoesOnlyAPlainCode()
{
    const QVariantMap plain{{u"error"_s, u"invalid_grant"_s}};
    const Error refusal = Error::fromTokenEndpoint(400, plain);
    QCOMPARE(refusal.errorCase(), Error::Case::tokenEndpointRefusal);
    QCOMPARE(refusal.code(), 400);
    // The server's whole answer stays readable under this key, apart from the part quoted in the
    // sentence.
    QCOMPARE(refusal.userInfo().value(Error::errorResponseKey).toMap(), plain);
    QCOMPARE(refusal.description(),
             u"Googleの認証サーバーが要求を拒否しました（invalid_grant）。"_s);

    // Free text in the error field is left out along with its brackets, so words such as "abc123"
    // do not reach the sentence shown to the user.
    const Error prose = Error::fromTokenEndpoint(400, {{u"error"_s, u"Token abc123 is bad"_s}});
    QCOMPARE(prose.description(), u"Googleの認証サーバーが要求を拒否しました。"_s);
}

QTEST_GUILESS_MAIN(tst_GoogleSignInClientError)
#include "tst_GoogleSignInClientError.moc"
