/*
 * Checks how keys of deleted Google tasks are kept in a settings file. The tests add and remove
 * keys through free functions that work on a Settings object, then read them back as a set, or as
 * the raw string list where the set would hide a difference. A stored value of the wrong shape
 * must read as the empty set.
 */
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/tasks/DeletedGoogleTaskKeys.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_DeletedGoogleTaskKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void keysSurviveTheSettingsFileAsASet();
    void localTasksAreNeverRemembered();
    void removeRewritesEvenWhenAbsent();
    void unreadableValueIsTheEmptySet_data();
    void unreadableValueIsTheEmptySet();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

void tst_DeletedGoogleTaskKeys::init()
{
    // Runs before each test and each data row; replacing the directory drops the previous file, so
    // no key carries over.
    m_folder = std::make_unique<QTemporaryDir>();
    m_path = m_folder->filePath(u"settings.ini"_s);
}

void tst_DeletedGoogleTaskKeys::keysSurviveTheSettingsFileAsASet()
{
    {
        Settings settings(m_path);
        QVERIFY(loadDeletedGoogleTaskKeys(settings).isEmpty());
        // The arguments are task then list, while the stored key is list, bar, task: "L|t1".
        addDeletedGoogleTaskKey(settings, u"t1"_s, u"L"_s);
        // One entry is stored as a plain text by the INI backend; it must still read as a set.
        QCOMPARE(loadDeletedGoogleTaskKeys(Settings(m_path)), QSet<QString>{u"L|t1"_s});
        addDeletedGoogleTaskKey(settings, u"t1"_s, u"L"_s);
        // The INI backend separates list items with commas, so the comma in "L,2" must not split
        // this key in two.
        addDeletedGoogleTaskKey(settings, u"t2"_s, u"L,2"_s);
    }
    const Settings reread(m_path);
    QCOMPARE(loadDeletedGoogleTaskKeys(reread), (QSet<QString>{u"L|t1"_s, u"L,2|t2"_s}));
    // Three adds but two entries; the raw list is counted because a set would hide a stored
    // duplicate.
    QCOMPARE(reread.stringList(SettingsKeys::deletedGoogleTaskKeys)->size(), 2);
}

void tst_DeletedGoogleTaskKeys::localTasksAreNeverRemembered()
{
    Settings settings(m_path);
    // The entry must stay absent altogether, not become an empty list.
    addDeletedGoogleTaskKey(settings, u"local-ABC"_s, u"L"_s);
    QVERIFY(!settings.contains(SettingsKeys::deletedGoogleTaskKeys));
}

void tst_DeletedGoogleTaskKeys::removeRewritesEvenWhenAbsent()
{
    Settings settings(m_path);
    addDeletedGoogleTaskKey(settings, u"t1"_s, u"L"_s);
    addDeletedGoogleTaskKey(settings, u"t2"_s, u"L"_s);
    removeDeletedGoogleTaskKey(settings, u"t1"_s, u"L"_s);
    QCOMPARE(loadDeletedGoogleTaskKeys(settings), QSet<QString>{u"L|t2"_s});
    // A stored duplicate shows the rewrite: the set goes back as one entry.
    settings.setValue(SettingsKeys::deletedGoogleTaskKeys, QStringList{u"L|t2"_s, u"L|t2"_s});
    removeDeletedGoogleTaskKey(settings, u"t9"_s, u"L"_s);
    QCOMPARE(loadDeletedGoogleTaskKeys(settings), QSet<QString>{u"L|t2"_s});
    QCOMPARE(settings.stringList(SettingsKeys::deletedGoogleTaskKeys), QStringList{u"L|t2"_s});
    // No "local-" test on removal: such a key, however it got there, can be taken out.
    settings.setValue(SettingsKeys::deletedGoogleTaskKeys, QStringList{u"L|local-1"_s, u"L|t2"_s});
    removeDeletedGoogleTaskKey(settings, u"local-1"_s, u"L"_s);
    QCOMPARE(loadDeletedGoogleTaskKeys(settings), QSet<QString>{u"L|t2"_s});
}

void tst_DeletedGoogleTaskKeys::unreadableValueIsTheEmptySet_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("number") << QVariant(7);
    // One bad item spoils the whole value: the readable "L|t1" is not salvaged.
    QTest::newRow("list with a number") << QVariant(QVariantList{u"L|t1"_s, 3});
    QTest::newRow("map") << QVariant(QVariantMap{{u"L"_s, u"t1"_s}});
}

void tst_DeletedGoogleTaskKeys::unreadableValueIsTheEmptySet()
{
    QFETCH(QVariant, stored);
    Settings settings(m_path);
    settings.setValue(SettingsKeys::deletedGoogleTaskKeys, stored);
    QVERIFY(loadDeletedGoogleTaskKeys(settings).isEmpty());
    // The add starts from the empty set, so a stored 7 ends up as just "L|t1".
    addDeletedGoogleTaskKey(settings, u"t1"_s, u"L"_s);
    QCOMPARE(loadDeletedGoogleTaskKeys(settings), QSet<QString>{u"L|t1"_s});
}

QTEST_GUILESS_MAIN(tst_DeletedGoogleTaskKeys)
#include "tst_DeletedGoogleTaskKeys.moc"
