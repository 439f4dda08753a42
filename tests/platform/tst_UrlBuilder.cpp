/*
 * Compares built request URLs byte for byte and checks which origins are accepted as a loopback
 * root. Text is first run through the two percent-encoders, then whole URLs are built on the
 * Google Tasks root, and last ApiRoot::loopback() is given one good origin and many near misses.
 * Paths reach UrlBuilder::url() already encoded and are refused when malformed, whereas query
 * values arrive raw and are encoded there; the expected URLs rest on that difference.
 */
#include "platform/UrlBuilder.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_UrlBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesToTheUnreservedSet_data();
    void encodesToTheUnreservedSet();
    void buildsUrls_data();
    void buildsUrls();
    void acceptsOnlyGoogleAndLoopbackRoots_data();
    void acceptsOnlyGoogleAndLoopbackRoots();
};

// Letters, digits and "-._~" stay; other characters become one %XX with capital hex digits for
// each byte of their UTF-8 form, so "あ" gives three escapes.
void tst_UrlBuilder::encodesToTheUnreservedSet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("unreserved kept") << u"AZaz09-._~"_s << u"AZaz09-._~"_s;
    QTest::newRow("space") << u"a b"_s << u"a%20b"_s;
    QTest::newRow("slash") << u"a/b"_s << u"a%2Fb"_s;
    QTest::newRow("at") << u"@default"_s << u"%40default"_s;
    // Must not stay raw: many servers read "+" in a query as a space.
    QTest::newRow("plus") << u"a+b"_s << u"a%2Bb"_s;
    QTest::newRow("query delimiters") << u"?&=#"_s << u"%3F%26%3D%23"_s;
    // The percent sign is escaped as well, so encoding is not repeatable: a second pass would turn
    // "100%25" into "100%2525".
    QTest::newRow("percent") << u"100%"_s << u"100%25"_s;
    QTest::newRow("page token") << u"CgT+/x=="_s << u"CgT%2B%2Fx%3D%3D"_s;
    QTest::newRow("Japanese") << u"あ"_s << u"%E3%81%82"_s;
    // Two UTF-16 units but one character: the pair has to be encoded together into four bytes.
    QTest::newRow("outside the BMP") << u"😀"_s << u"%F0%9F%98%80"_s;
    QTest::newRow("Latin-1 letter") << u"é"_s << u"%C3%A9"_s;
    QTest::newRow("empty") << QString() << QString();
}

// One table serves both encoders, so a path component and a query value must come out alike.
void tst_UrlBuilder::encodesToTheUnreservedSet()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(UrlBuilder::percentEncodedPathComponent(text), encoded);
    QCOMPARE(UrlBuilder::percentEncodedQueryValue(text), encoded);
}

void tst_UrlBuilder::buildsUrls_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<UrlBuilder::QueryItems>("query");
    QTest::addColumn<QByteArray>("expected"); // empty: no URL

    const QString list = UrlBuilder::percentEncodedPathComponent(u"a/b?c"_s);
    // "@" stays as it is here, though the component encoder would make it "%40": url() does not
    // encode the path again.
    QTest::newRow("path only") << u"/tasks/v1/users/@me/lists"_s << UrlBuilder::QueryItems()
                               << "https://tasks.googleapis.com/tasks/v1/users/@me/lists"_ba;
    // The ID "a/b?c" went through the encoder as "a%2Fb%3Fc" and must stay so; decoded, it would
    // add a segment and start a query.
    QTest::newRow("encoded ID cannot split the path")
        << u"/tasks/v1/lists/"_s + list + u"/tasks"_s << UrlBuilder::QueryItems()
        << "https://tasks.googleapis.com/tasks/v1/lists/a%2Fb%3Fc/tasks"_ba;
    // The items keep their order, and the token's "&" and "=" become "%26" and "%3D", so they
    // cannot begin another item.
    QTest::newRow("query in the given order")
        << u"/tasks/v1/lists/L/tasks"_s
        << UrlBuilder::QueryItems{{u"showDeleted"_s, u"true"_s},
                                  {u"maxResults"_s, u"100"_s},
                                  {u"pageToken"_s, u"a+b/c=&d e"_s}}
        << "https://tasks.googleapis.com/tasks/v1/lists/L/tasks"
           "?showDeleted=true&maxResults=100&pageToken=a%2Bb%2Fc%3D%26d%20e"_ba;
    // The offset's "+" must arrive as "%2B", or it could be read as a space and spoil the time.
    QTest::newRow("time with offset")
        << u"/tasks/v1/lists/L/tasks"_s
        << UrlBuilder::QueryItems{{u"updatedMin"_s, u"2026-03-01T09:00:00.000+09:00"_s}}
        << "https://tasks.googleapis.com/tasks/v1/lists/L/tasks"
           "?updatedMin=2026-03-01T09%3A00%3A00.000%2B09%3A00"_ba;
    // An empty value keeps its name and "=".
    QTest::newRow("empty value") << u"/p"_s << UrlBuilder::QueryItems{{u"q"_s, QString()}}
                                 << "https://tasks.googleapis.com/p?q="_ba;
    QTest::newRow("no leading slash") << u"tasks/v1"_s << UrlBuilder::QueryItems() << QByteArray();
    QTest::newRow("empty path") << QString() << UrlBuilder::QueryItems() << QByteArray();
    // A raw "?" or "#" would end the path early, so the path is refused instead of being split or
    // repaired.
    QTest::newRow("raw query in the path")
        << u"/p?x=1"_s << UrlBuilder::QueryItems() << QByteArray();
    QTest::newRow("raw fragment in the path")
        << u"/p#x"_s << UrlBuilder::QueryItems() << QByteArray();
    QTest::newRow("raw space in the path") << u"/a b"_s << UrlBuilder::QueryItems() << QByteArray();
    // "%" must be followed by two hex digits; "zz" are none.
    QTest::newRow("broken escape in the path")
        << u"/a%zz"_s << UrlBuilder::QueryItems() << QByteArray();
    // Qt would resolve these before sending, and the request would reach the
    // resource above: a DELETE of task ".." would go to its list.
    for (const QString &segment :
         {u""_s, u"."_s, u".."_s, u"%2E"_s, u"%2e"_s, u"%2E%2E"_s, u"%2e."_s, u".%2E"_s}) {
        // With the empty segment this is a path ending in a slash, which is refused too.
        QTest::addRow("segment \"%s\" at the end", qPrintable(segment))
            << u"/tasks/v1/lists/L/tasks/"_s + segment << UrlBuilder::QueryItems() << QByteArray();
        // Here the empty segment makes "lists//tasks", and ".." would turn the path into
        // "/tasks/v1/tasks".
        QTest::addRow("segment \"%s\" inside", qPrintable(segment))
            << u"/tasks/v1/lists/"_s + segment + u"/tasks"_s << UrlBuilder::QueryItems()
            << QByteArray();
    }
    // The leading slash is followed by an empty segment, so this falls under the same refusal.
    QTest::newRow("root path alone") << u"/"_s << UrlBuilder::QueryItems() << QByteArray();
    // Just one or two dots have a special meaning as a segment; longer runs and dots within a name
    // pass unchanged.
    QTest::newRow("three dots are a name")
        << u"/tasks/v1/lists/L/tasks/..."_s << UrlBuilder::QueryItems()
        << "https://tasks.googleapis.com/tasks/v1/lists/L/tasks/..."_ba;
    QTest::newRow("dot inside a name")
        << u"/tasks/v1/lists/a.b/tasks/.x"_s << UrlBuilder::QueryItems()
        << "https://tasks.googleapis.com/tasks/v1/lists/a.b/tasks/.x"_ba;
}

void tst_UrlBuilder::buildsUrls()
{
    QFETCH(QString, path);
    QFETCH(UrlBuilder::QueryItems, query);
    QFETCH(QByteArray, expected);

    const std::optional<QUrl> url = UrlBuilder::url(ApiRoot::googleTasks(), path, query);

    QCOMPARE(url.has_value(), !expected.isEmpty());
    if (url) {
        // Compares the encoded bytes, because QUrl's readable form may show some escapes decoded
        // and hide a difference.
        QCOMPARE(url->toEncoded(), expected);
        QCOMPARE(url->host(), u"tasks.googleapis.com"_s);
    }
}

void tst_UrlBuilder::acceptsOnlyGoogleAndLoopbackRoots_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("emulator") << u"http://127.0.0.1:18080"_s << true;
    QTest::newRow("https loopback") << u"https://127.0.0.1:18080"_s << false;
    QTest::newRow("no port") << u"http://127.0.0.1"_s << false;
    QTest::newRow("localhost") << u"http://localhost:18080"_s << false;
    QTest::newRow("other loopback address") << u"http://127.0.0.2:18080"_s << false;
    QTest::newRow("IPv6 loopback") << u"http://[::1]:18080"_s << false;
    QTest::newRow("private address") << u"http://192.168.1.10:18080"_s << false;
    QTest::newRow("remote host") << u"http://example.org:18080"_s << false;
    // What precedes "@" is user name and password, so the host here is example.org.
    QTest::newRow("loopback as user name") << u"http://127.0.0.1:80@example.org:18080"_s << false;
    QTest::newRow("user info") << u"http://user@127.0.0.1:18080"_s << false;
    // Even a lone slash counts as a path.
    QTest::newRow("trailing slash") << u"http://127.0.0.1:18080/"_s << false;
    QTest::newRow("path") << u"http://127.0.0.1:18080/tasks"_s << false;
    QTest::newRow("query") << u"http://127.0.0.1:18080?x=1"_s << false;
    QTest::newRow("fragment") << u"http://127.0.0.1:18080#x"_s << false;
    QTest::newRow("Google over http") << u"http://tasks.googleapis.com"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_UrlBuilder::acceptsOnlyGoogleAndLoopbackRoots()
{
    QFETCH(QString, origin);
    QFETCH(bool, accepted);

    // Strict parsing keeps QUrl from correcting a malformed origin before loopback() judges it.
    const std::optional<ApiRoot> root = ApiRoot::loopback(QUrl(origin, QUrl::StrictMode));

    QCOMPARE(root.has_value(), accepted);
    // An accepted origin comes back exactly as given, with no slash added and the port kept.
    if (root)
        QCOMPARE(root->origin().toString(), origin);
}

QTEST_GUILESS_MAIN(tst_UrlBuilder)
#include "tst_UrlBuilder.moc"
