// The shortcuts tab: what a typed or pasted key stores, the shown shortcut,
// and the warnings for equal shortcuts and for keys the window keeps.

#include "SettingsFixture.h"

#include "platform/SettingsKeys.h"
#include "ui/settings/ShortcutsTab.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Pasted text and input-method text both arrive as one commit.
void commitText(QWidget &field, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&field, &event);
}

void choose(QComboBox &combo, const QString &value)
{
    const int index = combo.findData(value);
    QVERIFY(index >= 0);
    combo.setCurrentIndex(index);
    Q_EMIT combo.activated(index);
}

} // namespace

class tst_SettingsShortcuts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keyNormalisation_data();
    void keyNormalisation();
    void aSecondLetterKeepsTheFirst();
    void labels_data();
    void labels();
    void aLongStoredKeyIsShownButNotRewritten();
    void conflictWarning_data();
    void conflictWarning();
    void conflictFollowsTheEdits();
    void reservedKeyWarning_data();
    void reservedKeyWarning();
};

void tst_SettingsShortcuts::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_SettingsShortcuts::keyNormalisation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("capital A typed") << u"A"_s << true << u"a"_s;
    QTest::newRow("Ab1 pasted") << u"Ab1"_s << false << u"a"_s;
    QTest::newRow("exclamation mark typed") << u"!"_s << true << u""_s;
    QTest::newRow("space and digit pasted") << u" 7"_s << false << u"7"_s;
    QTest::newRow("kana committed") << u"あ"_s << false << u"あ"_s;
    QTest::newRow("full-width digit committed") << u"１"_s << false << u"１"_s;
    QTest::newRow("full-width capital committed") << u"Ｂ"_s << false << u"ｂ"_s;
}

void tst_SettingsShortcuts::keyNormalisation()
{
    QFETCH(QString, text);
    QFETCH(bool, typed);
    QFETCH(QString, stored);
    SettingsFixture f;
    CalendarSettingsView &view = f.open();
    view.tabs()->setCurrentIndex(1);
    auto *field = f.find<QLineEdit>(u"taskKeyField"_s);
    field->selectAll();
    if (typed)
        QTest::keyClicks(field, text);
    else
        commitText(*field, text);
    QCOMPARE(Settings(f.iniPath()).string(SettingsKeys::shortcutTaskKey), stored);
    QCOMPARE(field->text(), stored);
    QCOMPARE(f.settings->string(SettingsKeys::shortcutEventKey), std::nullopt);
}

void tst_SettingsShortcuts::aSecondLetterKeepsTheFirst()
{
    SettingsFixture f;
    f.open();
    auto *field = f.find<QLineEdit>(u"eventKeyField"_s);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(f.settings->string(SettingsKeys::shortcutEventKey), u""_s);
    QTest::keyClick(field, Qt::Key_A);
    QCOMPARE(f.settings->string(SettingsKeys::shortcutEventKey), u"a"_s);
    QTest::keyClick(field, Qt::Key_B);
    QCOMPARE(f.settings->string(SettingsKeys::shortcutEventKey), u"a"_s);
    QCOMPARE(field->text(), u"a"_s);
}

// The menu's own form of a shortcut, not the other platform's symbols.
void tst_SettingsShortcuts::labels_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("eventLabel");
    QTest::addColumn<QString>("taskLabel");
    QTest::newRow("defaults") << QVariantMap() << u"Ctrl+N"_s << u"Ctrl+Shift+N"_s;
    QTest::newRow("option") << QVariantMap{{SettingsKeys::shortcutEventModifiers,
                                            u"commandOption"_s},
                                           {SettingsKeys::shortcutEventKey, u"e"_s}}
                            << u"Ctrl+Alt+E"_s << u"Ctrl+Shift+N"_s;
    QTest::newRow("control and a digit")
        << QVariantMap{{SettingsKeys::shortcutTaskModifiers, u"commandControl"_s},
                       {SettingsKeys::shortcutTaskKey, u"1"_s}}
        << u"Ctrl+N"_s << u"Meta+Ctrl+1"_s;
    QTest::newRow("empty event key shows only the modifiers")
        << QVariantMap{{SettingsKeys::shortcutEventKey, u""_s}} << u"Ctrl"_s << u"Ctrl+Shift+N"_s;
    QTest::newRow("unknown modifier name is Ctrl")
        << QVariantMap{{SettingsKeys::shortcutTaskModifiers, u"hyper"_s}} << u"Ctrl+N"_s
        << u"Ctrl+N"_s;
}

void tst_SettingsShortcuts::labels()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QString, eventLabel);
    QFETCH(QString, taskLabel);
    SettingsFixture f;
    for (auto entry = stored.cbegin(); entry != stored.cend(); ++entry)
        f.settings->setValue(entry.key(), entry.value());
    f.open();
    QCOMPARE(f.find<QLabel>(u"eventShortcutLabel"_s)->text(), eventLabel);
    QCOMPARE(f.find<QLabel>(u"taskShortcutLabel"_s)->text(), taskLabel);
    auto *modifiers = f.find<QComboBox>(u"eventModifiersPicker"_s);
    QStringList choices;
    for (int index = 0; index < modifiers->count(); ++index)
        choices.append(modifiers->itemText(index));
    QCOMPARE(choices, (QStringList{u"Ctrl"_s, u"Ctrl+Shift"_s, u"Ctrl+Alt"_s, u"Meta+Ctrl"_s}));
}

void tst_SettingsShortcuts::aLongStoredKeyIsShownButNotRewritten()
{
    SettingsFixture f;
    f.settings->setValue(SettingsKeys::shortcutEventKey, u"xyz"_s);
    f.open();
    QCOMPARE(f.find<QLabel>(u"eventShortcutLabel"_s)->text(), u"Ctrl+X"_s);
    QCOMPARE(Settings(f.iniPath()).string(SettingsKeys::shortcutEventKey), u"xyz"_s);
}

void tst_SettingsShortcuts::conflictWarning_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("warned");
    const QString eventKey = SettingsKeys::shortcutEventKey;
    const QString eventModifiers = SettingsKeys::shortcutEventModifiers;
    const QString taskKey = SettingsKeys::shortcutTaskKey;
    QTest::newRow("defaults") << QVariantMap() << false;
    QTest::newRow("equal modifiers") << QVariantMap{{eventModifiers, u"commandShift"_s}} << true;
    QTest::newRow("equal modifiers, keys differ in case")
        << QVariantMap{{eventModifiers, u"commandShift"_s}, {taskKey, u"N"_s}} << true;
    QTest::newRow("equal modifiers, keys differ")
        << QVariantMap{{eventModifiers, u"commandShift"_s}, {taskKey, u"t"_s}} << false;
    QTest::newRow("both keys empty")
        << QVariantMap{{eventModifiers, u"commandShift"_s}, {eventKey, u""_s}, {taskKey, u""_s}}
        << false;
}

void tst_SettingsShortcuts::conflictWarning()
{
    QFETCH(QVariantMap, stored);
    QFETCH(bool, warned);
    SettingsFixture f;
    for (auto entry = stored.cbegin(); entry != stored.cend(); ++entry)
        f.settings->setValue(entry.key(), entry.value());
    CalendarSettingsView &view = f.open();
    view.tabs()->setCurrentIndex(1);
    auto *warning = f.find<QWidget>(u"shortcutConflictWarning"_s);
    QCOMPARE(warning->isVisible(), warned);
    QCOMPARE(f.find<QLabel>(u"shortcutConflictWarningText"_s)->text(), ShortcutsTab::conflictText);
}

void tst_SettingsShortcuts::conflictFollowsTheEdits()
{
    SettingsFixture f;
    CalendarSettingsView &view = f.open();
    view.tabs()->setCurrentIndex(1);
    auto *warning = f.find<QWidget>(u"shortcutConflictWarning"_s);
    QVERIFY(!warning->isVisible());
    choose(*f.find<QComboBox>(u"eventModifiersPicker"_s), u"commandShift"_s);
    QVERIFY(warning->isVisible());
    QCOMPARE(f.settings->string(SettingsKeys::shortcutEventModifiers), u"commandShift"_s);
    auto *taskKey = f.find<QLineEdit>(u"taskKeyField"_s);
    taskKey->selectAll();
    QTest::keyClick(taskKey, Qt::Key_T);
    QVERIFY(!warning->isVisible());
    taskKey->selectAll();
    QTest::keyClick(taskKey, Qt::Key_N, Qt::ShiftModifier);
    QCOMPARE(f.settings->string(SettingsKeys::shortcutTaskKey), u"n"_s);
    QVERIFY(warning->isVisible());
    auto *eventKey = f.find<QLineEdit>(u"eventKeyField"_s);
    eventKey->selectAll();
    QTest::keyClick(eventKey, Qt::Key_Backspace);
    QVERIFY(!warning->isVisible());
    QCOMPARE(f.find<QLabel>(u"eventShortcutLabel"_s)->text(), u"Ctrl+Shift"_s);
}

// Undo, redo, search, Ctrl+T and the standard edit keys stay with their owners.
// The warning sits right under the row whose shortcut is taken.
void tst_SettingsShortcuts::reservedKeyWarning_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("modifiers");
    QTest::addColumn<bool>("warned");
    struct Case
    {
        const char *name;
        QString key;
        QString modifiers;
        bool warned;
    };
    const Case cases[] = {
        {"Ctrl+Z", u"z"_s, u"command"_s, true}, {"Ctrl+Shift+Z", u"z"_s, u"commandShift"_s, true},
        {"Ctrl+F", u"f"_s, u"command"_s, true}, {"Ctrl+T", u"t"_s, u"command"_s, true},
        {"Ctrl+C", u"c"_s, u"command"_s, true}, {"Ctrl+Alt+Z", u"z"_s, u"commandOption"_s, false},
        {"Ctrl+E", u"e"_s, u"command"_s, false}};
    for (const char *row : {"task", "event"}) {
        for (const Case &c : cases)
            QTest::addRow("%s %s", row, c.name)
                << QString::fromLatin1(row) << c.key << c.modifiers << c.warned;
    }
}

void tst_SettingsShortcuts::reservedKeyWarning()
{
    QFETCH(QString, row);
    QFETCH(QString, key);
    QFETCH(QString, modifiers);
    QFETCH(bool, warned);
    SettingsFixture f;
    CalendarSettingsView &view = f.open();
    view.tabs()->setCurrentIndex(1);
    const QString other = row == u"task" ? u"event"_s : u"task"_s;
    auto *warning = f.find<QWidget>(row + u"ShortcutReservedWarning"_s);
    auto *otherWarning = f.find<QWidget>(other + u"ShortcutReservedWarning"_s);
    QVERIFY(warning && otherWarning);
    QVERIFY(!warning->isVisible());
    choose(*f.find<QComboBox>(row + u"ModifiersPicker"_s), modifiers);
    auto *field = f.find<QLineEdit>(row + u"KeyField"_s);
    field->selectAll();
    QTest::keyClicks(field, key);
    QCOMPARE(warning->isVisible(), warned);
    QVERIFY(!otherWarning->isVisible());
    QCOMPARE(f.find<QLabel>(row + u"ShortcutReservedWarningText"_s)->text(),
             ShortcutsTab::reservedText);
    QVERIFY(!f.find<QWidget>(u"shortcutConflictWarning"_s)->isVisible());
    if (!warned)
        return;
    // Below its own row, above the next one.
    QCoreApplication::processEvents();
    QVERIFY(warning->geometry().top() >= field->geometry().bottom());
    if (row == u"event")
        QVERIFY(warning->geometry().bottom() < f.find<QWidget>(u"taskKeyField"_s)->y());
}

QTEST_MAIN(tst_SettingsShortcuts)
#include "tst_SettingsShortcuts.moc"
