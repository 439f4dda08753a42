#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_Settings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void typedValuesSurviveTheIniFile();
    void handWrittenIniValues_data();
    void handWrittenIniValues();
    void changedOnlyOnRealChange();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

void tst_Settings::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_path = m_folder->filePath(u"settings.ini"_s);
}

void tst_Settings::typedValuesSurviveTheIniFile()
{
    {
        Settings settings(m_path);
        settings.setValue(SettingsKeys::firstWeekday, 2);
        settings.setValue(SettingsKeys::showTasksInCalendar, false);
        settings.setValue(SettingsKeys::deletedGoogleTaskKeys, QStringList{u"list|task"_s});
        settings.setValue(SettingsKeys::appearance, u"dark"_s);
        settings.setValue(SettingsKeys::tasksUpdatedSinceByList,
                          QVariantMap{{u"list"_s, 1765000000.5}});
    }
    const Settings settings(m_path);
    QCOMPARE(settings.integer(SettingsKeys::firstWeekday), 2);
    QCOMPARE(settings.boolean(SettingsKeys::showTasksInCalendar), false);
    QCOMPARE(settings.stringList(SettingsKeys::deletedGoogleTaskKeys), QStringList{u"list|task"_s});
    QCOMPARE(settings.string(SettingsKeys::appearance), u"dark"_s);
    QCOMPARE(settings.map(SettingsKeys::tasksUpdatedSinceByList)->value(u"list"_s).toDouble(),
             1765000000.5);
    QVERIFY(!settings.integer(SettingsKeys::rightPanelMode));
}

void tst_Settings::handWrittenIniValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QVariant>("asInteger");
    QTest::addColumn<QVariant>("asBoolean");
    QTest::newRow("integer") << QByteArray("value=7") << QVariant(7) << QVariant();
    QTest::newRow("negative") << QByteArray("value=-3") << QVariant(-3) << QVariant();
    QTest::newRow("plus sign") << QByteArray("value=+7") << QVariant() << QVariant();
    QTest::newRow("hexadecimal") << QByteArray("value=0x10") << QVariant() << QVariant();
    QTest::newRow("true") << QByteArray("value=true") << QVariant() << QVariant(true);
    QTest::newRow("capitalised") << QByteArray("value=True") << QVariant() << QVariant();
    QTest::newRow("empty") << QByteArray("value=") << QVariant() << QVariant();
}

void tst_Settings::handWrittenIniValues()
{
    QFETCH(QByteArray, line);
    QFETCH(QVariant, asInteger);
    QFETCH(QVariant, asBoolean);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\n" + line + "\n");
    file.close();

    const Settings settings(m_path);
    const auto integer = settings.integer(u"value"_s);
    QCOMPARE(integer.has_value(), asInteger.isValid());
    if (integer)
        QCOMPARE(*integer, asInteger.toLongLong());
    const auto boolean = settings.boolean(u"value"_s);
    QCOMPARE(boolean.has_value(), asBoolean.isValid());
    if (boolean)
        QCOMPARE(*boolean, asBoolean.toBool());
}

void tst_Settings::changedOnlyOnRealChange()
{
    Settings settings(m_path);
    QSignalSpy spy(&settings, &Settings::changed);
    settings.setValue(SettingsKeys::appearance, u"light"_s);
    settings.setValue(SettingsKeys::appearance, u"light"_s);
    settings.remove(SettingsKeys::firstWeekday);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].toString(), SettingsKeys::appearance);
    settings.remove(SettingsKeys::appearance);
    QCOMPARE(spy.size(), 2);
}

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_Settings.moc"
