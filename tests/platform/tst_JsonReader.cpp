#include "platform/JsonReader.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_JsonReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsPresentValuesOfTheRightType();
    void nullAndAbsentMeanNoValue();
    void nullArraysAndObjectsCanBeRefused_data();
    void nullArraysAndObjectsCanBeRefused();
    void wrongTypesAreErrors_data();
    void wrongTypesAreErrors();
    void integers_data();
    void integers();
    void textsHaveSortedKeys();
    void errorsNameTheirCase_data();
    void errorsNameTheirCase();
};

static const QByteArray sample = R"({
    "title": "会議", "done": true, "count": 42, "ratio": 0.5,
    "nested": {"a": 1}, "list": ["x", "y"], "nothing": null
})";

void tst_JsonReader::readsPresentValuesOfTheRightType()
{
    const JsonReader reader = JsonReader::parse(sample);
    QCOMPARE(reader.string(u"title"_s), u"会議"_s);
    QCOMPARE(reader.boolean(u"done"_s), true);
    QCOMPARE(reader.integer(u"count"_s), 42);
    QCOMPARE(reader.optionalNumber(u"ratio"_s), 0.5);
    QCOMPARE(JsonReader(reader.objectMember(u"nested"_s)).integer(u"a"_s), 1);
    QCOMPARE(JsonReader::toString(reader.array(u"list"_s).at(1), u"list"_s), u"y"_s);
}

void tst_JsonReader::nullAndAbsentMeanNoValue()
{
    const JsonReader reader = JsonReader::parse(sample);
    QVERIFY(!reader.optionalString(u"nothing"_s));
    QVERIFY(!reader.optionalInteger(u"missing"_s));
    QVERIFY(!reader.has(u"nothing"_s));
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, reader.string(u"nothing"_s));
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, reader.boolean(u"missing"_s));
}

void tst_JsonReader::nullArraysAndObjectsCanBeRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("asArray");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("hasValue");
    QTest::newRow("null array refused") << u"nothing"_s << true << true << false;
    QTest::newRow("null object refused") << u"nothing"_s << false << true << false;
    QTest::newRow("absent array is no value") << u"missing"_s << true << false << false;
    QTest::newRow("absent object is no value") << u"missing"_s << false << false << false;
    QTest::newRow("present array") << u"list"_s << true << false << true;
    QTest::newRow("present object") << u"nested"_s << false << false << true;
}

// Only a null is refused: an absent member still reads as no value.
void tst_JsonReader::nullArraysAndObjectsCanBeRefused()
{
    QFETCH(QString, key);
    QFETCH(bool, asArray);
    QFETCH(bool, refused);
    QFETCH(bool, hasValue);
    const JsonReader reader = JsonReader::parse(sample);
    const auto read = [&] {
        return asArray ? reader.optionalArray(key, JsonReader::Null::refused).has_value()
                       : reader.optionalObject(key, JsonReader::Null::refused).has_value();
    };
    if (!refused) {
        QCOMPARE(read(), hasValue);
        return;
    }
    try {
        read();
        QFAIL("a null was read");
    } catch (const JsonDecodeError &error) {
        QCOMPARE(error.errorCase(), JsonDecodeError::Case::wrongType);
        QVERIFY(error.message().startsWith(key));
    }
    // Other readers of the same member keep taking null as absent.
    QVERIFY(!(asArray ? reader.optionalArray(key).has_value()
                      : reader.optionalObject(key).has_value()));
}

void tst_JsonReader::wrongTypesAreErrors_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("asType");
    QTest::newRow("number as text") << u"count"_s << u"string"_s;
    QTest::newRow("text as Boolean") << u"title"_s << u"bool"_s;
    QTest::newRow("Boolean as integer") << u"done"_s << u"integer"_s;
    QTest::newRow("array as object") << u"list"_s << u"object"_s;
    QTest::newRow("object as array") << u"nested"_s << u"array"_s;
    QTest::newRow("text as number") << u"title"_s << u"number"_s;
}

void tst_JsonReader::wrongTypesAreErrors()
{
    QFETCH(QString, key);
    QFETCH(QString, asType);
    const JsonReader reader = JsonReader::parse(sample);
    const auto read = [&] {
        if (asType == u"string"_s)
            reader.optionalString(key);
        else if (asType == u"bool"_s)
            reader.optionalBool(key);
        else if (asType == u"integer"_s)
            reader.optionalInteger(key);
        else if (asType == u"object"_s)
            reader.optionalObject(key);
        else if (asType == u"array"_s)
            reader.optionalArray(key);
        else
            reader.optionalNumber(key);
    };
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, read());
}

void tst_JsonReader::integers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << QByteArray(R"({"n": 7})") << true << qint64(7);
    QTest::newRow("negative") << QByteArray(R"({"n": -40320})") << true << qint64(-40320);
    QTest::newRow("exponent that is integral")
        << QByteArray(R"({"n": 1e3})") << true << qint64(1000);
    QTest::newRow("beyond 2^53 kept exact")
        << QByteArray(R"({"n": 9007199254740993})") << true << qint64(9007199254740993);
    QTest::newRow("fraction") << QByteArray(R"({"n": 1.5})") << false << qint64(0);
    QTest::newRow("beyond 64 bits") << QByteArray(R"({"n": 1e30})") << false << qint64(0);
}

void tst_JsonReader::integers()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    QFETCH(qint64, value);
    const JsonReader reader = JsonReader::parse(json);
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, reader.integer(u"n"_s));
        return;
    }
    QCOMPARE(reader.integer(u"n"_s), value);
}

void tst_JsonReader::textsHaveSortedKeys()
{
    const QJsonObject object{{u"zeta"_s, 1}, {u"alpha"_s, u"あ"_s}, {u"mid"_s, QJsonArray{true}}};
    QCOMPARE(toJsonText(object), uR"({"alpha":"あ","mid":[true],"zeta":1})"_s);
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, JsonReader::parse("[1]"));
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, JsonReader::parse("{"));
}

void tst_JsonReader::errorsNameTheirCase_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<JsonDecodeError::Case>("errorCase");
    QTest::addColumn<QString>("text");
    using Case = JsonDecodeError::Case;
    QTest::newRow("not JSON") << "{"_ba << Case::invalidJSON << QString();
    QTest::newRow("an array") << "[1]"_ba << Case::notAnObject << u"JSON text is not an object"_s;
    QTest::newRow("member missing") << "{}"_ba << Case::missingMember << u"title is missing"_s;
    QTest::newRow("member null") << R"({"title": null})"_ba << Case::missingMember
                                 << u"title is missing"_s;
    QTest::newRow("member of another type")
        << R"({"title": 3})"_ba << Case::wrongType << u"title is not a text"_s;
}

void tst_JsonReader::errorsNameTheirCase()
{
    QFETCH(QByteArray, json);
    QFETCH(JsonDecodeError::Case, errorCase);
    QFETCH(QString, text);
    try {
        JsonReader::parse(json).string(u"title"_s);
        QFAIL("no error");
    } catch (const JsonDecodeError &error) {
        QCOMPARE(error.errorCase(), errorCase);
        if (!text.isEmpty())
            QCOMPARE(error.message(), text);
        // The user reads a Japanese sentence; the reader's English detail
        // follows as the message's detail.
        const QString described = QString::fromUtf8(error.what());
        const QString sentence = mainMessage(described);
        QVERIFY(!sentence.isEmpty() && !sentence.contains(u'\n'));
        QVERIFY2(!sentence.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(sentence));
        QCOMPARE(messageDetail(described), error.message());
    }
}

QTEST_GUILESS_MAIN(tst_JsonReader)
#include "tst_JsonReader.moc"
