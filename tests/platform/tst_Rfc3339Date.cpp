#include "platform/Rfc3339Date.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using OptionalText = std::optional<QString>;
Q_DECLARE_METATYPE(OptionalText)

class tst_Rfc3339Date : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void laterIsDecidedByTheInstant_data();
    void laterIsDecidedByTheInstant();
};

void tst_Rfc3339Date::laterIsDecidedByTheInstant_data()
{
    QTest::addColumn<OptionalText>("candidate");
    QTest::addColumn<OptionalText>("reference");
    QTest::addColumn<bool>("later");

    const OptionalText none;
    QTest::newRow("a millisecond on") << OptionalText(u"2025-03-01T09:00:00.001Z"_s)
                                      << OptionalText(u"2025-03-01T09:00:00.000Z"_s) << true;
    QTest::newRow("the same instant") << OptionalText(u"2025-03-01T09:00:00.000Z"_s)
                                      << OptionalText(u"2025-03-01T09:00:00.000Z"_s) << false;
    // As text, "Z" sorts after "." and "+09:00" after "Z".
    QTest::newRow("without a fraction, the same instant")
        << OptionalText(u"2025-03-01T09:00:00Z"_s) << OptionalText(u"2025-03-01T09:00:00.000Z"_s)
        << false;
    QTest::newRow("an offset, eight hours earlier")
        << OptionalText(u"2025-03-01T10:00:00+09:00"_s)
        << OptionalText(u"2025-03-01T09:00:00.000Z"_s) << false;
    QTest::newRow("an offset, an hour later") << OptionalText(u"2025-03-01T09:00:00-01:00"_s)
                                              << OptionalText(u"2025-03-01T09:00:00Z"_s) << true;
    QTest::newRow("against none") << OptionalText(u"2025-03-01T09:00:00Z"_s) << none << true;
    QTest::newRow("none against a time")
        << none << OptionalText(u"2025-03-01T09:00:00Z"_s) << false;
    QTest::newRow("none against none") << none << none << false;
    QTest::newRow("unreadable against a time")
        << OptionalText(u"9999"_s) << OptionalText(u"2025-03-01T09:00:00Z"_s) << false;
    QTest::newRow("a time against an unreadable one")
        << OptionalText(u"2025-03-01T09:00:00Z"_s) << OptionalText(u"zzz"_s) << true;
}

void tst_Rfc3339Date::laterIsDecidedByTheInstant()
{
    QFETCH(OptionalText, candidate);
    QFETCH(OptionalText, reference);
    QFETCH(bool, later);
    QCOMPARE(isLaterRFC3339(candidate, reference), later);
}

QTEST_GUILESS_MAIN(tst_Rfc3339Date)
#include "tst_Rfc3339Date.moc"
