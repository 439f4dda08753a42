/*
 * Checks how task links and assignment details are read from JSON text, written back, labelled and
 * filtered as URLs. Qt Test runs each slot once per row of the slot with the same name plus
 * "_data", so a check and its table meet only through column names and types. The two JSON tests
 * decode a text, compare the result with the expected value and, when decoding succeeded, encode
 * it again. The link test feeds one text to two URL checks, the second stricter than the first. No
 * state is shared between slots.
 */
#include "model/TaskAssignmentDetails.h"
#include "model/TaskRelatedLink.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Text = std::optional<QString>;
using Details = TaskAssignmentDetails;

class tst_TaskLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void relatedLinksJson_data();
    void relatedLinksJson();
    void relatedLinkEquality();
    void assignmentJson_data();
    void assignmentJson();
    void sourceLabel_data();
    void sourceLabel();
    void linkChecks_data();
    void linkChecks();
};

void tst_TaskLinks::relatedLinksJson_data()
{
    QTest::addColumn<Text>("text");
    QTest::addColumn<std::optional<QList<TaskRelatedLink>>>("expected");

    using Links = std::optional<QList<TaskRelatedLink>>;
    // The initializer order is type, description, link, while the JSON keys are written as
    // description, link, type. Swapping the first two would still compile, since both are optional
    // texts.
    QTest::newRow("only link") << Text(uR"([{"link":"https://a"}])"_s)
                               << Links({TaskRelatedLink{std::nullopt, std::nullopt,
                                                         u"https://a"_s}});
    QTest::newRow("all fields")
        << Text(uR"([{"description":"議事録","link":"https://a","type":"email"}])"_s)
        << Links({TaskRelatedLink{u"email"_s, u"議事録"_s, u"https://a"_s}});
    // An empty array gives a list with no entries, which differs from the nullopt expected for
    // absent or malformed text in the rows below.
    QTest::newRow("empty array") << Text(u"[]"_s) << Links(QList<TaskRelatedLink>());
    // The link is the one required key: an element without it makes the whole decode return
    // nullopt instead of being skipped.
    QTest::newRow("missing link") << Text(uR"([{"type":"email"}])"_s) << Links();
    QTest::newRow("link not a text") << Text(uR"([{"link":5}])"_s) << Links();
    QTest::newRow("object instead of array") << Text(uR"({"link":"https://a"})"_s) << Links();
    QTest::newRow("absent") << Text() << Links();
}

void tst_TaskLinks::relatedLinksJson()
{
    QFETCH(Text, text);
    QFETCH(std::optional<QList<TaskRelatedLink>>, expected);

    const auto links = TaskRelatedLink::decode(text);
    QCOMPARE(links, expected);
    // The round trip compares values, not text, so it holds whatever the key order of the input
    // was.
    if (links)
        QCOMPARE(TaskRelatedLink::decode(TaskRelatedLink::jsonString(*links)), links);
}

void tst_TaskLinks::relatedLinkEquality()
{
    const TaskRelatedLink absent{u"email"_s, std::nullopt, u"https://a"_s};
    // QString() is a present but empty description. A plain QString comparison would treat null
    // and empty alike, so the difference from the other value rests on the optional alone.
    const TaskRelatedLink empty{u"email"_s, QString(), u"https://a"_s};
    QVERIFY(absent != empty);
    const QString withoutDescription = uR"([{"link":"https://a","type":"email"}])"_s;
    const QString withEmptyDescription =
        uR"([{"description":"","link":"https://a","type":"email"}])"_s;
    // An absent description leaves its key out, while an empty one is written as "". Merging the
    // two cases would change the JSON on a round trip.
    QCOMPARE(TaskRelatedLink::jsonString({absent}), withoutDescription);
    QCOMPARE(TaskRelatedLink::jsonString({empty}), withEmptyDescription);
}

void tst_TaskLinks::assignmentJson_data()
{
    QTest::addColumn<Text>("text");
    QTest::addColumn<std::optional<Details>>("expected");
    QTest::addColumn<Text>("written"); // the text written back

    using Value = std::optional<Details>;
    const Text none;
    QTest::newRow("only surface type")
        << Text(uR"({"surfaceType":"DOCUMENT"})"_s)
        << Value(Details{none, u"DOCUMENT"_s, std::nullopt, std::nullopt})
        << Text(uR"({"surfaceType":"DOCUMENT"})"_s);
    // The input has surfaceType first and resourceKey before driveFileId; the output is
    // alphabetical at both levels. The expected text is compared exactly, so key order matters
    // here.
    QTest::newRow("nested keys sorted")
        << Text(
               uR"({"surfaceType":"DOCUMENT","driveResourceInfo":{"resourceKey":"k","driveFileId":"f"},"linkToTask":"https://t"})"_s)
        << Value(Details{u"https://t"_s, u"DOCUMENT"_s, Details::DriveResource{u"f"_s, u"k"_s},
                         std::nullopt})
        << Text(
               uR"({"driveResourceInfo":{"driveFileId":"f","resourceKey":"k"},"linkToTask":"https://t","surfaceType":"DOCUMENT"})"_s);
    QTest::newRow("chat space")
        << Text(uR"({"spaceInfo":{"space":"spaces/AAA"},"surfaceType":"SPACE"})"_s)
        << Value(Details{none, u"SPACE"_s, std::nullopt, Details::ChatSpace{u"spaces/AAA"_s}})
        << Text(uR"({"spaceInfo":{"space":"spaces/AAA"},"surfaceType":"SPACE"})"_s);
    // A present ChatSpace without a space value is written as {}, whereas a nullopt one leaves out
    // the spaceInfo key.
    QTest::newRow("empty nested object kept")
        << Text(uR"({"spaceInfo":{}})"_s)
        << Value(Details{none, none, std::nullopt, Details::ChatSpace{}})
        << Text(uR"({"spaceInfo":{}})"_s);
    QTest::newRow("empty object") << Text(u"{}"_s) << Value(Details{}) << Text(u"{}"_s);
    // Decoding drops etag, so the written text is shorter than the input.
    QTest::newRow("unknown keys ignored")
        << Text(uR"({"etag":"x","surfaceType":"SPACE"})"_s)
        << Value(Details{none, u"SPACE"_s, std::nullopt, std::nullopt})
        << Text(uR"({"surfaceType":"SPACE"})"_s);
    // In the rows expecting no value, the third column is only a filler, because the test encodes
    // nothing when decoding fails.
    QTest::newRow("absent") << Text() << Value() << Text();
    QTest::newRow("not JSON") << Text(u"DOCUMENT"_s) << Value() << Text();
    QTest::newRow("array") << Text(u"[]"_s) << Value() << Text();
    // A text where an object belongs fails the whole decode; the field is not just treated as
    // absent.
    QTest::newRow("nested value of the wrong type")
        << Text(uR"({"driveResourceInfo":"f"})"_s) << Value() << Text();
}

void tst_TaskLinks::assignmentJson()
{
    QFETCH(Text, text);
    QFETCH(std::optional<Details>, expected);
    QFETCH(Text, written);

    const auto details = Details::decode(text);
    QCOMPARE(details, expected);
    if (details)
        QCOMPARE(details->jsonString(), written);
}

void tst_TaskLinks::sourceLabel_data()
{
    QTest::addColumn<Text>("surfaceType");
    QTest::addColumn<QString>("label");

    QTest::newRow("document") << Text(u"DOCUMENT"_s) << u"Google Docs"_s;
    QTest::newRow("space") << Text(u"SPACE"_s) << u"Google Chat"_s;
    // Matching is case-sensitive, so "document" gets the same fallback label as an unknown or
    // absent type.
    QTest::newRow("lower case") << Text(u"document"_s) << u"Googleの割り当て元"_s;
    QTest::newRow("other") << Text(u"GMAIL"_s) << u"Googleの割り当て元"_s;
    QTest::newRow("absent") << Text() << u"Googleの割り当て元"_s;
}

void tst_TaskLinks::sourceLabel()
{
    QFETCH(Text, surfaceType);
    QFETCH(QString, label);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas in the initializer would otherwise split the macro arguments.
    QCOMPARE((Details{std::nullopt, surfaceType, std::nullopt, std::nullopt}.sourceLabel()), label);
}

void tst_TaskLinks::linkChecks_data()
{
    QTest::addColumn<Text>("link");
    QTest::addColumn<bool>("opens");   // taskLinkHTTPSURL
    // No row has this true with "opens" false: what the second check accepts, the first accepts
    // too.
    QTest::addColumn<bool>("trusted"); // TaskAssignmentDetails::trustedSourceURL

    QTest::newRow("document") << Text(u"https://docs.google.com/document/d/abc/edit"_s) << true
                              << true;
    QTest::newRow("drive") << Text(u"https://drive.google.com/file/d/abc"_s) << true << true;
    QTest::newRow("chat") << Text(u"https://chat.google.com/room/AAA"_s) << true << true;
    QTest::newRow("capitals") << Text(u"HTTPS://DOCS.GOOGLE.COM/document/d/abc"_s) << true << true;
    QTest::newRow("explicit port 443") << Text(u"https://docs.google.com:443/d"_s) << true << true;
    QTest::newRow("other host") << Text(u"https://example.com/d"_s) << true << false;
    QTest::newRow("port 8443") << Text(u"https://docs.google.com:8443/d"_s) << true << false;
    // The host must match as a whole. This row rules out a suffix match, and
    // docs.google.com.example.com below rules out a prefix match.
    QTest::newRow("subdomain") << Text(u"https://a.docs.google.com/d"_s) << true << false;
    QTest::newRow("other Google host") << Text(u"https://mail.google.com/d"_s) << true << false;
    QTest::newRow("trusted name as prefix")
        << Text(u"https://docs.google.com.example.com/d"_s) << true << false;
    QTest::newRow("trailing dot") << Text(u"https://docs.google.com./d"_s) << true << false;
    QTest::newRow("Cyrillic look-alike")
        << Text(u"https://d\u043Ecs.google.com/d"_s) << true << false;
    QTest::newRow("unencrypted") << Text(u"http://docs.google.com/d"_s) << false << false;
    QTest::newRow("no scheme") << Text(u"//docs.google.com/d"_s) << false << false;
    QTest::newRow("no host") << Text(u"https:///d"_s) << false << false;
    // Without the two slashes, docs.google.com is parsed as a path, so the URL has no host.
    QTest::newRow("opaque") << Text(u"https:docs.google.com"_s) << false << false;
    // Everything before the @ is user information, so the real host here is example.com. Such
    // links fail even the looser check, also when the host itself is accepted.
    QTest::newRow("user name") << Text(u"https://docs.google.com@example.com/d"_s) << false
                               << false;
    QTest::newRow("user name on the trusted host")
        << Text(u"https://me@docs.google.com/d"_s) << false << false;
    QTest::newRow("password") << Text(u"https://me:pw@docs.google.com/d"_s) << false << false;
    // The @ alone is enough for rejection, so testing for a non-empty user name would not cover
    // this row.
    QTest::newRow("empty user information")
        << Text(u"https://@docs.google.com/d"_s) << false << false;
    // The literal holds a single backslash. A parser that reads it as a slash sees the host
    // example.com, another may take docs.google.com after the @.
    QTest::newRow("backslash trick")
        << Text(u"https://example.com\\@docs.google.com/"_s) << false << false;
    QTest::newRow("leading space") << Text(u" https://docs.google.com/d"_s) << false << false;
    QTest::newRow("javascript") << Text(u"javascript:alert(1)"_s) << false << false;
    QTest::newRow("absent") << Text() << false << false;
}

void tst_TaskLinks::linkChecks()
{
    QFETCH(Text, link);
    QFETCH(bool, opens);
    QFETCH(bool, trusted);

    const auto url = taskLinkHTTPSURL(link);
    QCOMPARE(url.has_value(), opens);
    // Together with the "capitals" row this shows that HTTPS comes back as lower-case https.
    if (url)
        QCOMPARE(url->scheme(), u"https"_s);
    QCOMPARE(TaskAssignmentDetails::trustedSourceURL(link).has_value(), trusted);
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc include must stay
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_TaskLinks)
#include "tst_TaskLinks.moc"
