#include "platform/ApplicationLocale.h"
#include "platform/TextOrder.h"

#include <QCollator>
#include <QDate>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The process starts in whatever locale LANG names; C is the common case on
// servers and in scripts, and the one where numbers in titles sort as text.
class tst_ApplicationLocale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale::c());
        ApplicationLocale::install();
    }

    void formatsInJapanese()
    {
        const QLocale locale;
        QCOMPARE(locale.toString(QDate(2026, 3, 16), QLocale::ShortFormat), u"2026/03/16"_s);
        QCOMPARE(locale.toString(QTime(22, 0), QLocale::ShortFormat), u"22:00"_s);
        QCOMPARE(locale.firstDayOfWeek(), Qt::Sunday);
    }

    void numbersInTitlesOrderByValue_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("ASCII") << u"a2"_s << u"a10"_s;
        QTest::newRow("Japanese") << u"タスク9"_s << u"タスク10"_s;
    }

    void numbersInTitlesOrderByValue()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QVERIFY(localizedStandardCompare(first, second) < 0);
        QCollator collator;
        collator.setNumericMode(true);
        QVERIFY(collator.compare(first, second) < 0);
    }
};

QTEST_GUILESS_MAIN(tst_ApplicationLocale)
#include "tst_ApplicationLocale.moc"
