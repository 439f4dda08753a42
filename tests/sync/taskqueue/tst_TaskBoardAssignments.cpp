/*
 * Checks how TaskBoardAssignments reads and changes the board's categories, which live in one
 * settings value as a JSON object from account|list|task to an integer. Several cases let two
 * instances, one for the board and one for the queue, work on the same Settings in turn, so each
 * change must start from the text stored at that moment. Text that is not an object of integers
 * reads as no entries, and a move leaves it untouched.
 */
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/taskqueue/TaskBoardAssignments.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The one writer of the board's categories.
class tst_TaskBoardAssignments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void moveCopiesTheCategoryAndKeepsEveryOtherEntry();
    void moveWritesNothingWithoutWhatItNeeds_data();
    void moveWritesNothingWithoutWhatItNeeds();
    void entriesReadOnlyAnObjectOfIntegers_data();
    void entriesReadOnlyAnObjectOfIntegers();
    void boardChangesKeepTheQueuesNewKeys_data();
    void boardChangesKeepTheQueuesNewKeys();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Settings> m_settings;
};

void tst_TaskBoardAssignments::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<Settings>(m_folder->filePath(u"settings.ini"_s));
    m_settings->setValue(SettingsKeys::cachedGoogleAccountEmail, u"a@example.com"_s);
}

// A category set by the board and a move re-keyed by the queue, one after the
// other, both survive: nothing keeps an old copy of the text to write back.
void tst_TaskBoardAssignments::moveCopiesTheCategoryAndKeepsEveryOtherEntry()
{
    TaskBoardAssignments board(*m_settings);
    TaskBoardAssignments queue(*m_settings);
    board.setCategory(u"L1"_s, u"t1"_s, 3);
    // The arguments run task, list, new task, new list, whereas setCategory takes the list first.
    // The entry L1|t1 is copied to L2|t9 with its 3, and the old one stays.
    queue.moveBoardAssignment(u"t1"_s, u"L1"_s, u"t9"_s, u"L2"_s);
    board.setCategory(u"L1"_s, u"t2"_s, 1);
    queue.moveBoardAssignment(u"t2"_s, u"L1"_s, u"t2"_s, u"L3"_s);

    QCOMPARE(board.category(u"L1"_s, u"t1"_s), 3);
    QCOMPARE(board.category(u"L2"_s, u"t9"_s), 3);
    QCOMPARE(board.category(u"L1"_s, u"t2"_s), 1);
    QCOMPARE(board.category(u"L3"_s, u"t2"_s), 1);
    // The whole text is compared, so the key order counts: the keys come out sorted, not in the
    // order they were added.
    QCOMPARE(
        *m_settings->string(SettingsKeys::taskBoardAssignments),
        uR"({"a@example.com|L1|t1":3,"a@example.com|L1|t2":1,"a@example.com|L2|t9":3,"a@example.com|L3|t2":1})"_s);
}

void tst_TaskBoardAssignments::moveWritesNothingWithoutWhatItNeeds_data()
{
    // An invalid QVariant stands for a setting that is absent, which is not the same as an empty
    // text.
    QTest::addColumn<QVariant>("account");
    QTest::addColumn<QVariant>("stored");

    const QVariant account = u"a@example.com"_s;
    QTest::newRow("no account") << QVariant() << QVariant(uR"({"a@example.com|L1|t1":2})"_s);
    QTest::newRow("no text") << account << QVariant();
    QTest::newRow("not JSON") << account << QVariant(u"{oops"_s);
    QTest::newRow("not integers") << account << QVariant(uR"({"a@example.com|L1|t1":"2"})"_s);
    QTest::newRow("no entry for the task")
        << account << QVariant(uR"({"a@example.com|L1|t7":2})"_s);
}

void tst_TaskBoardAssignments::moveWritesNothingWithoutWhatItNeeds()
{
    QFETCH(QVariant, account);
    QFETCH(QVariant, stored);
    // init() has stored an account, so it has to go before the row without one can be tried.
    m_settings->remove(SettingsKeys::cachedGoogleAccountEmail);
    if (account.isValid())
        m_settings->setValue(SettingsKeys::cachedGoogleAccountEmail, account);
    if (stored.isValid())
        m_settings->setValue(SettingsKeys::taskBoardAssignments, stored);

    TaskBoardAssignments(*m_settings).moveBoardAssignment(u"t1"_s, u"L1"_s, u"t9"_s, u"L2"_s);
    // For the row without text both sides are invalid, which proves that the move did not create
    // the setting.
    QCOMPARE(m_settings->value(SettingsKeys::taskBoardAssignments), stored);
}

void tst_TaskBoardAssignments::entriesReadOnlyAnObjectOfIntegers_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("count");

    QTest::newRow("no text") << QVariant() << 0;
    QTest::newRow("empty object") << QVariant(u"{}"_s) << 0;
    QTest::newRow("not JSON") << QVariant(u"{oops"_s) << 0;
    QTest::newRow("an array") << QVariant(u"[1]"_s) << 0;
    // One wrong value voids the whole object: the count is 0, not 1 for the good k1.
    QTest::newRow("one text among integers") << QVariant(uR"({"k1":1,"k2":"2"})"_s) << 0;
    QTest::newRow("a fraction") << QVariant(uR"({"k1":1.5})"_s) << 0;
    QTest::newRow("out of range kept") << QVariant(uR"({"k1":7,"k2":-1,"k3":0})"_s) << 3;
}

void tst_TaskBoardAssignments::entriesReadOnlyAnObjectOfIntegers()
{
    QFETCH(QVariant, stored);
    QFETCH(int, count);
    if (stored.isValid())
        m_settings->setValue(SettingsKeys::taskBoardAssignments, stored);

    const QHash<QString, int> entries = TaskBoardAssignments(*m_settings).entries();
    QCOMPARE(entries.size(), count);
    // value() gives 0 for a missing key too, so k3 is proven present by the size check above, not
    // by its own comparison.
    if (count == 3) {
        QCOMPARE(entries.value(u"k1"_s), 7);
        QCOMPARE(entries.value(u"k2"_s), -1);
        QCOMPARE(entries.value(u"k3"_s), 0);
    }
}

void tst_TaskBoardAssignments::boardChangesKeepTheQueuesNewKeys_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");

    // The queue has re-keyed t1 to t9 between the board's reads and its change.
    QTest::newRow("set another key")
        << u"set"_s
        << uR"({"a@example.com|L1|t1":2,"a@example.com|L1|t2":0,"a@example.com|L1|t9":2,"b@example.com|L1|t5":2})"_s;
    QTest::newRow("remove the old key")
        << u"remove"_s << uR"({"a@example.com|L1|t9":2,"b@example.com|L1|t5":2})"_s;
    QTest::newRow("empty another category")
        << u"empty 0"_s
        << uR"({"a@example.com|L1|t1":2,"a@example.com|L1|t9":2,"b@example.com|L1|t5":2})"_s;
    // Entries of tasks not shown, another account's included, go too.
    QTest::newRow("empty the category") << u"empty 2"_s << u"{}"_s;
}

void tst_TaskBoardAssignments::boardChangesKeepTheQueuesNewKeys()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    m_settings->setValue(SettingsKeys::taskBoardAssignments,
                         uR"({"a@example.com|L1|t1":2,"b@example.com|L1|t5":2})"_s);
    TaskBoardAssignments board(*m_settings);
    TaskBoardAssignments queue(*m_settings);
    // A copy taken before the queue's move. It stays at two entries while the stored text grows to
    // three, and the change made next must work from the stored text, or t9 would be lost.
    const QHash<QString, int> shown = board.entries();
    queue.moveBoardAssignment(u"t1"_s, u"L1"_s, u"t9"_s, u"L1"_s);

    // The set and remove calls take a full key, account included. In the last branch the digit
    // that ends the text is the category: "empty 0" finds no entry to drop, while "empty 2" drops
    // all three.
    if (change == u"set")
        board.setCategory(u"a@example.com|L1|t2"_s, 0);
    else if (change == u"remove")
        board.removeEntry(u"a@example.com|L1|t1"_s);
    else
        board.emptyCategory(change.back().digitValue());

    QCOMPARE(shown.size(), 2);
    QCOMPARE(*m_settings->string(SettingsKeys::taskBoardAssignments), expected);
}

QTEST_GUILESS_MAIN(tst_TaskBoardAssignments)
#include "tst_TaskBoardAssignments.moc"
