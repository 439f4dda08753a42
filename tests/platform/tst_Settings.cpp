#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QFile>
#include <QFileInfo>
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
    void damagedFileIsCopiedBeforeAnyWrite_data();
    void damagedFileIsCopiedBeforeAnyWrite();
    void soundFileMakesNoCopy();
    void damagedFileKeepsOnlyWhatReadsWell_data();
    void damagedFileKeepsOnlyWhatReadsWell();
    void unwritableFileKeepsChangesInMemory();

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

// The same value under an integer key and under a Boolean key.
void tst_Settings::handWrittenIniValues_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QVariant>("asInteger");
    QTest::addColumn<QVariant>("asBoolean");
    QTest::newRow("integer") << QByteArray("7") << QVariant(7) << QVariant();
    QTest::newRow("negative") << QByteArray("-3") << QVariant(-3) << QVariant();
    QTest::newRow("plus sign") << QByteArray("+7") << QVariant() << QVariant();
    QTest::newRow("hexadecimal") << QByteArray("0x10") << QVariant() << QVariant();
    QTest::newRow("true") << QByteArray("true") << QVariant() << QVariant(true);
    QTest::newRow("capitalised") << QByteArray("True") << QVariant() << QVariant();
    QTest::newRow("empty") << QByteArray("") << QVariant() << QVariant();
}

void tst_Settings::handWrittenIniValues()
{
    QFETCH(QByteArray, value);
    QFETCH(QVariant, asInteger);
    QFETCH(QVariant, asBoolean);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\n" + SettingsKeys::firstWeekday.toUtf8() + "=" + value + "\n" +
               SettingsKeys::showTasksInCalendar.toUtf8() + "=" + value + "\n");
    file.close();

    const Settings settings(m_path);
    const auto integer = settings.integer(SettingsKeys::firstWeekday);
    QCOMPARE(integer.has_value(), asInteger.isValid());
    if (integer)
        QCOMPARE(*integer, asInteger.toLongLong());
    const auto boolean = settings.boolean(SettingsKeys::showTasksInCalendar);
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

void tst_Settings::damagedFileIsCopiedBeforeAnyWrite_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage line") << QByteArray("[General]\nNimbrel.appearance=dark\n"
                                                "this line has no equals sign\n"
                                                "Nimbrel.firstWeekday=2\n");
    QTest::newRow("broken section header")
        << QByteArray("[General\nNimbrel.appearance=dark\n[Other]\nkey=1\n");
}

// The next write rewrites the whole file from what QSettings could read; the
// copy keeps what it could not.
void tst_Settings::damagedFileIsCopiedBeforeAnyWrite()
{
    QFETCH(QByteArray, bytes);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    Settings settings(m_path);
    QVERIFY(settings.wasDamagedAtOpen());
    settings.setValue(SettingsKeys::appearance, u"light"_s);
    QFile copy(m_path + u".damaged"_s);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);
    QVERIFY(!settings.hasUnsavedChanges());
}

// Every kind of value as the app writes it reads back as sound.
void tst_Settings::soundFileMakesNoCopy()
{
    {
        Settings settings(m_path);
        settings.setValue(SettingsKeys::appearance, u"dark"_s);
        settings.setValue(SettingsKeys::defaultEventTimeZoneID, QString());
        settings.setValue(SettingsKeys::firstWeekday, 2);
        settings.setValue(SettingsKeys::showOverdueTasks, false);
        settings.setValue(SettingsKeys::calendarColorOverrides,
                          u"{\"a\":\"#123456\",\"b\":\"#654321\"}"_s);
        settings.setValue(SettingsKeys::taskBoardCategories, u"[\"すぐやる\",\"長期\"]"_s);
        settings.setValue(SettingsKeys::deletedGoogleTaskKeys, QStringList());
        settings.setValue(SettingsKeys::taskListsToPullInFull, QStringList{u"a"_s, u"b, c"_s});
        settings.setValue(SettingsKeys::tasksUpdatedSinceByList, QVariantMap());
    }
    const Settings settings(m_path);
    QVERIFY(!settings.wasDamagedAtOpen());
    QVERIFY(!QFile::exists(settings.damagedCopyPath()));
    QCOMPARE(settings.stringList(SettingsKeys::taskListsToPullInFull),
             (QStringList{u"a"_s, u"b, c"_s}));
}

void tst_Settings::damagedFileKeepsOnlyWhatReadsWell_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("kept");
    const QString appearance = SettingsKeys::appearance;
    const QString firstWeekday = SettingsKeys::firstWeekday;
    QTest::newRow("cut inside the last value")
        << QByteArray("[General]\nNimbrel.firstWeekday=2\nNimbrel.appearance=da")
        << QStringList{firstWeekday};
    QTest::newRow("cut after the equals sign")
        << QByteArray("[General]\nNimbrel.appearance=dark\nNimbrel.firstWeekday=")
        << QStringList{appearance};
    QTest::newRow("cut inside a key")
        << QByteArray("[General]\nNimbrel.appearance=dark\nNimbrel.fir") << QStringList{appearance};
    QTest::newRow("JSON cut short")
        << QByteArray("[General]\nNimbrel.appearance=dark\nNimbrel.eventColorPalette={\"1\":\n")
        << QStringList{appearance};
    QTest::newRow("value of another kind")
        << QByteArray("[General]\nNimbrel.showTasksInCalendar=maybe\nNimbrel.firstWeekday=2\n")
        << QStringList{firstWeekday};
    QTest::newRow("garbage lines and foreign keys")
        << QByteArray("[General]\nNimbrel.appearance=dark\nanother = = line\n%%%% no equals\n"
                      "[Other]\nkey=1\n")
        << QStringList{appearance};
    QTest::newRow("nothing readable") << QByteArray("[Gene") << QStringList{};
}

// The copy keeps the file as it was; the file itself is written back at once
// with only what read well, and opens as sound from then on.
void tst_Settings::damagedFileKeepsOnlyWhatReadsWell()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, kept);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    {
        const Settings settings(m_path);
        QVERIFY(settings.wasDamagedAtOpen());
        QVERIFY(!settings.hasUnsavedChanges());
        QFile copy(settings.damagedCopyPath());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);
    }
    const QSettings written(m_path, QSettings::IniFormat);
    QCOMPARE(written.allKeys(), kept);
    const Settings reopened(m_path);
    QVERIFY(!reopened.wasDamagedAtOpen());
}

void tst_Settings::unwritableFileKeepsChangesInMemory()
{
    {
        Settings settings(m_path);
        settings.setValue(SettingsKeys::appearance, u"dark"_s);
    }
    QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner));
    // Permissions do not stop root, and nothing can be created under /proc.
    const bool permissionsHold = !QFileInfo(m_path).isWritable();
    const QString path = permissionsHold ? m_path : u"/proc/self/dorvik-settings.ini"_s;

    Settings settings(path);
    QSignalSpy failures(&settings, &Settings::writeFailed);
    settings.setValue(SettingsKeys::appearance, u"light"_s);
    QCOMPARE(failures.size(), 1);
    QVERIFY(settings.hasUnsavedChanges());
    QCOMPARE(settings.string(SettingsKeys::appearance), u"light"_s);
    settings.setValue(SettingsKeys::firstWeekday, 2);
    QCOMPARE(failures.size(), 1);
    if (permissionsHold)
        QCOMPARE(Settings(path).string(SettingsKeys::appearance), u"dark"_s);
}

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_Settings.moc"
