#include "platform/TextOrder.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Orders and equality of texts by Unicode scalar values of their canonical
// forms; ASCII takes a shortcut that must agree with the general rule.
class tst_TextOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compares_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<bool>("less");

        QTest::newRow("day keys") << u"2026-03-08"_s << u"2026-03-09"_s << false << true;
        QTest::newRow("same key") << u"2026-03-08"_s << u"2026-03-08"_s << true << false;
        QTest::newRow("empty before a key") << QString() << u"2026-03-08"_s << false << true;
        QTest::newRow("ASCII before Japanese") << u"z"_s << u"あ"_s << false << true;
        // "é" composed and as "e" with a combining accent are one text.
        QTest::newRow("canonically equal") << u"caf\u00E9"_s << u"cafe\u0301"_s << true << false;
        // UTF-16 puts a surrogate pair (U+1F600) before U+FF61; scalar values do not.
        QTest::newRow("beyond the basic plane")
            << u"\uFF61"_s << QString::fromUcs4(U"\U0001F600") << false << true;
    }

    void compares()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QFETCH(bool, less);
        QCOMPARE(canonicallyEqual(a, b), equal);
        QCOMPARE(canonicallyEqual(b, a), equal);
        QCOMPARE(scalarOrderLess(a, b), less);
        QCOMPARE(scalarOrderLess(b, a), !less && !equal);
    }
};

QTEST_GUILESS_MAIN(tst_TextOrder)
#include "tst_TextOrder.moc"
