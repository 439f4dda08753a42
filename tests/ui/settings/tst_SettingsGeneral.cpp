// The calendar, task and category sections: the time zone's third choice,
// category lists that are not four long, and names stored exactly as typed.

#include "SettingsFixture.h"

#include "platform/SettingsKeys.h"
#include "ui/settings/ColorSwatchButton.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList builtInNames{u"すぐやる"_s, u"1週間以内"_s, u"依頼中"_s, u"長期"_s};
const QStringList builtInColors{u"#1685FF"_s, u"#FF7A2F"_s, u"#C13BE3"_s, u"#2FC66D"_s};

// Japanese text arrives as an input method's commit, as it does from a person.
void typeText(QWidget &field, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&field, &event);
}

QStringList zoneChoices(const QComboBox &zone)
{
    QStringList values;
    for (int index = 0; index < zone.count(); ++index)
        values.append(zone.itemData(index).toString());
    return values;
}

void choose(QComboBox &combo, const QString &value)
{
    const int index = combo.findData(value);
    QVERIFY(index >= 0);
    combo.setCurrentIndex(index);
    Q_EMIT combo.activated(index);
}

QString storedText(const SettingsFixture &f, const QString &key)
{
    return Settings(f.iniPath()).string(key).value_or(u"<absent>"_s);
}

} // namespace

class tst_SettingsGeneral : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void zoneThirdChoiceComesAndGoes();
    void zoneThirdChoiceFollowsAChangeElsewhere();
    void categoryListsNotFourLongShowTheBuiltInList_data();
    void categoryListsNotFourLongShowTheBuiltInList();
    void firstColourEditWritesFour();
    void emptyNameIsStoredEmpty();
};

void tst_SettingsGeneral::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    DorvikTheme::installApplicationLook();
}

void tst_SettingsGeneral::zoneThirdChoiceComesAndGoes()
{
    SettingsFixture f;
    f.settings->setValue(SettingsKeys::defaultEventTimeZoneID, u"Europe/Paris"_s);
    f.open();
    auto *zone = f.find<QComboBox>(u"timeZonePicker"_s);
    QCOMPARE(zoneChoices(*zone), (QStringList{u""_s, u"Asia/Tokyo"_s, u"Europe/Paris"_s}));
    QCOMPARE(zone->currentIndex(), 2);
    QCOMPARE(zone->currentText(), u"Europe/Paris"_s);
    choose(*zone, u"Asia/Tokyo"_s);
    QCOMPARE(storedText(f, SettingsKeys::defaultEventTimeZoneID), u"Asia/Tokyo"_s);
    QCOMPARE(zoneChoices(*zone), (QStringList{u""_s, u"Asia/Tokyo"_s}));
    choose(*zone, u""_s);
    QCOMPARE(storedText(f, SettingsKeys::defaultEventTimeZoneID), u""_s);
    QCOMPARE(zone->currentText(), u"システムの設定に合わせる"_s);
}

// An identifier that names no zone is shown as it is, as plain text.
void tst_SettingsGeneral::zoneThirdChoiceFollowsAChangeElsewhere()
{
    SettingsFixture f;
    f.open();
    auto *zone = f.find<QComboBox>(u"timeZonePicker"_s);
    QCOMPARE(zone->count(), 2);
    f.settings->setValue(SettingsKeys::defaultEventTimeZoneID, u"<b>Mars/Olympus</b>"_s);
    QCOMPARE(zone->count(), 3);
    QCOMPARE(zone->currentText(), u"<b>Mars/Olympus</b>"_s);
    f.settings->setValue(SettingsKeys::defaultEventTimeZoneID, u"Asia/Tokyo"_s);
    QCOMPARE(zone->count(), 2);
    QCOMPARE(zone->currentIndex(), 1);
}

void tst_SettingsGeneral::categoryListsNotFourLongShowTheBuiltInList_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two entries, second field") << u"[\"仕事\",\"家\"]"_s << u"来週"_s << 1
                                               << u"[\"すぐやる\",\"来週\",\"依頼中\",\"長期\"]"_s;
    QTest::newRow("nothing stored, first field")
        << QString() << u"今日"_s << 0 << u"[\"今日\",\"1週間以内\",\"依頼中\",\"長期\"]"_s;
    QTest::newRow("five entries") << u"[\"1\",\"2\",\"3\",\"4\",\"5\"]"_s << u"X"_s << 3
                                  << u"[\"すぐやる\",\"1週間以内\",\"依頼中\",\"X\"]"_s;
    QTest::newRow("numbers, not texts")
        << u"[1,2,3,4]"_s << u"X"_s << 2 << u"[\"すぐやる\",\"1週間以内\",\"X\",\"長期\"]"_s;
    QTest::newRow("not JSON") << u"すぐやる,依頼中"_s << u"X"_s << 0
                              << u"[\"X\",\"1週間以内\",\"依頼中\",\"長期\"]"_s;
    QTest::newRow("four stored are kept")
        << u"[\"a\",\"b\",\"c\",\"d\"]"_s << u"X"_s << 1 << u"[\"a\",\"X\",\"c\",\"d\"]"_s;
}

void tst_SettingsGeneral::categoryListsNotFourLongShowTheBuiltInList()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, field);
    QFETCH(QString, expected);
    SettingsFixture f;
    if (!stored.isNull())
        f.settings->setValue(SettingsKeys::taskBoardCategories, stored);
    f.open();
    const bool keptFour = stored.startsWith(u"[\"a\""_s);
    for (int index = 0; index < 4; ++index)
        QCOMPARE(f.find<QLineEdit>(u"categoryName%1"_s.arg(index))->text(),
                 keptFour ? QString(QChar(u'a' + index)) : builtInNames[index]);
    auto *name = f.find<QLineEdit>(u"categoryName%1"_s.arg(field));
    name->selectAll();
    typeText(*name, typed);
    QCOMPARE(storedText(f, SettingsKeys::taskBoardCategories), expected);
}

void tst_SettingsGeneral::firstColourEditWritesFour()
{
    SettingsFixture f;
    f.settings->setValue(SettingsKeys::taskBoardCategoryColors, u"[\"#000000\"]"_s);
    f.open();
    for (int index = 0; index < 4; ++index)
        QCOMPARE(f.find<ColorSwatchButton>(u"categorySwatch%1"_s.arg(index))->color(),
                 QColor(builtInColors[index]));
    auto *swatch = f.find<ColorSwatchButton>(u"categorySwatch2"_s);
    swatch->click();
    QVERIFY(swatch->dialog());
    swatch->dialog()->setCurrentColor(QColor(u"#102030"_s));
    swatch->dialog()->accept();
    QCOMPARE(storedText(f, SettingsKeys::taskBoardCategoryColors),
             u"[\"#1685FF\",\"#FF7A2F\",\"#102030\",\"#2FC66D\"]"_s);
}

// Nothing is trimmed or filled in: a cleared field is an empty name, and a
// name of spaces stays spaces.
void tst_SettingsGeneral::emptyNameIsStoredEmpty()
{
    SettingsFixture f;
    f.open();
    auto *name = f.find<QLineEdit>(u"categoryName2"_s);
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(storedText(f, SettingsKeys::taskBoardCategories),
             u"[\"すぐやる\",\"1週間以内\",\"\",\"長期\"]"_s);
    QCOMPARE(name->text(), u""_s);
    QCOMPARE(name->placeholderText(), u"分類名"_s);
    auto *first = f.find<QLineEdit>(u"categoryName0"_s);
    first->selectAll();
    QTest::keyClicks(first, u"  "_s);
    QCOMPARE(storedText(f, SettingsKeys::taskBoardCategories),
             u"[\"  \",\"1週間以内\",\"\",\"長期\"]"_s);
}

QTEST_MAIN(tst_SettingsGeneral)
#include "tst_SettingsGeneral.moc"
