/*
 * Checks where the OAuth client's ID and secret come from, and which root URLs may stand in for
 * Google's endpoints. Each row of sources() lays out a credentials file and a hand-built
 * environment, then compares what GoogleClientConfiguration::load() makes of the two. The other
 * test gives root URLs to GoogleOAuthEndpoints::loopback() and expects either a token address or
 * no value. QTest runs init() before each data row, so a file written for one row is gone before
 * the next.
 */
#include "platform/GoogleClientConfiguration.h"
#include "platform/GoogleOAuthEndpoints.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_GoogleClientConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void sources_data();
    void sources();
    void onlyGoogleOrALoopbackRoot_data();
    void onlyGoogleOrALoopbackRoot();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_GoogleClientConfiguration::init()
{
    // Assigning a new folder destroys the old one, and QTemporaryDir then deletes its contents
    // from disk.
    m_folder = std::make_unique<QTemporaryDir>();
}

void tst_GoogleClientConfiguration::sources_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QString>("environmentID");
    QTest::addColumn<QString>("environmentSecret");
    // Held as a JSON value so that a missing ID (Undefined) and an ID of the wrong type (42) stay
    // apart from text.
    QTest::addColumn<QJsonValue>("clientID");
    QTest::addColumn<QString>("clientSecret");

    const QByteArray downloaded =
        R"({"installed": {"client_id": "file.apps.googleusercontent.com", "client_secret": "file-secret",
                          "token_uri": "http://evil.example.com/token"}})";
    QTest::newRow("nothing provided")
        << QByteArray() << QString() << QString() << QJsonValue(QJsonValue::Undefined) << QString();
    QTest::newRow("file from Google")
        << downloaded << QString() << QString() << QJsonValue(u"file.apps.googleusercontent.com"_s)
        << u"file-secret"_s;
    QTest::newRow("environment wins")
        << downloaded << u"env.apps.googleusercontent.com"_s << u"env-secret"_s
        << QJsonValue(u"env.apps.googleusercontent.com"_s) << u"env-secret"_s;
    // The two values are looked up separately: with only the ID in the environment, the secret
    // still comes from the file.
    QTest::newRow("environment ID, file secret")
        << downloaded << u"env.apps.googleusercontent.com"_s << QString()
        << QJsonValue(u"env.apps.googleusercontent.com"_s) << u"file-secret"_s;
    // The number comes back as it stands, neither turned into the text "42" nor dropped as
    // missing.
    QTest::newRow("ID that is not text") << QByteArray(R"({"installed": {"client_id": 42}})")
                                         << QString() << QString() << QJsonValue(42) << QString();
    // Only the "installed" object is read, so a well-formed ID under "web" counts as no ID.
    QTest::newRow("web client, not installed")
        << QByteArray(R"({"web": {"client_id": "w.apps.googleusercontent.com"}})") << QString()
        << QString() << QJsonValue(QJsonValue::Undefined) << QString();
    // Content that does not parse ends like a missing file, with an Undefined ID and an empty
    // secret.
    QTest::newRow("not JSON") << QByteArray("client_id=x") << QString() << QString()
                              << QJsonValue(QJsonValue::Undefined) << QString();
}

void tst_GoogleClientConfiguration::sources()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, environmentID);
    QFETCH(QString, environmentSecret);
    QFETCH(QJsonValue, clientID);
    QFETCH(QString, clientSecret);

    const QString path = m_folder->filePath(u"google-client.json"_s);
    if (!file.isEmpty()) {
        // The file object ends with this block, which closes it and flushes its data before load()
        // reads the path.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    // A default-constructed QProcessEnvironment is empty, so variables set on the machine running
    // the test have no effect.
    QProcessEnvironment environment;
    if (!environmentID.isEmpty())
        environment.insert(u"DORVIK_GOOGLE_CLIENT_ID"_s, environmentID);
    if (!environmentSecret.isEmpty())
        environment.insert(u"DORVIK_GOOGLE_CLIENT_SECRET"_s, environmentSecret);

    const auto configuration = GoogleClientConfiguration::load(path, environment);
    QCOMPARE(configuration.clientID, clientID);
    QCOMPARE(configuration.clientSecret, clientSecret);
}

void tst_GoogleClientConfiguration::onlyGoogleOrALoopbackRoot_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("tokenEndpoint"); // empty: refused

    QTest::newRow("emulator") << u"http://127.0.0.1:8765"_s << u"http://127.0.0.1:8765/token"_s;
    // Both spellings of the root must give one endpoint, without a doubled slash before "token".
    QTest::newRow("emulator, trailing slash")
        << u"http://127.0.0.1:8765/"_s << u"http://127.0.0.1:8765/token"_s;
    QTest::newRow("no port") << u"http://127.0.0.1"_s << QString();
    QTest::newRow("other host") << u"http://evil.example.com:8765"_s << QString();
    // The host must be the numeric address; the name is refused even though it usually resolves to
    // it.
    QTest::newRow("localhost name") << u"http://localhost:8765"_s << QString();
    QTest::newRow("https") << u"https://127.0.0.1:8765"_s << QString();
    QTest::newRow("with a path") << u"http://127.0.0.1:8765/x"_s << QString();
    QTest::newRow("with user info") << u"http://a@127.0.0.1:8765"_s << QString();
    QTest::newRow("with a query") << u"http://127.0.0.1:8765/?a=b"_s << QString();
}

void tst_GoogleClientConfiguration::onlyGoogleOrALoopbackRoot()
{
    QFETCH(QString, root);
    QFETCH(QString, tokenEndpoint);

    const auto endpoints = GoogleOAuthEndpoints::loopback(QUrl(root));
    QCOMPARE(endpoints.has_value(), !tokenEndpoint.isEmpty());
    // A refused root ends its check with the comparison above, as there is no endpoint to read.
    if (endpoints)
        QCOMPARE(endpoints->token(), QUrl(tokenEndpoint));
    QCOMPARE(GoogleOAuthEndpoints::google().token().scheme(), u"https"_s);
}

QTEST_GUILESS_MAIN(tst_GoogleClientConfiguration)
#include "tst_GoogleClientConfiguration.moc"
