// The dialog that asks where a task whose list was deleted on Google goes,
// as a keyboard and a screen reader meet it.

#include "HeardEvents.h"

#include "platform/FailureDescription.h"
#include "ui/base/DetailDisclosure.h"
#include "ui/base/DorvikTheme.h"
#include "ui/tasks/DeletedListTaskDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

class tst_DeletedListTaskDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void keysStartOnTheFirstChoiceWithTheMessage_data();
    void keysStartOnTheFirstChoiceWithTheMessage();
    void listChoiceIsHeardAsItChanges_data();
    void listChoiceIsHeardAsItChanges();
    void detailWaitsBehindADisclosure_data();
    void detailWaitsBehindADisclosure();
};

void tst_DeletedListTaskDialog::keysStartOnTheFirstChoiceWithTheMessage_data()
{
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QString>("firstChoice");
    QTest::newRow("lists to keep it in")
        << QStringList{u"個人"_s, u"仕事"_s} << u"deletedListTaskTarget"_s;
    QTest::newRow("no list left") << QStringList{} << u"deletedListTaskDiscard"_s;
}

// The dialog opens with the keys on its first choice, not on 「詳細」, and
// the focus event a reader hears then carries the question: heard once,
// from the one event the opening sends, and not again when the keys come
// back to that choice.
void tst_DeletedListTaskDialog::keysStartOnTheFirstChoiceWithTheMessage()
{
    QFETCH(QStringList, lists);
    QFETCH(QString, firstChoice);
    const QString sentence =
        u"リスト「旅行」はGoogleで削除されていたため、タスク「切符」を作成できませんでした。"_s;
    DeletedListTaskDialog::Inputs inputs;
    inputs.message = withDetail(sentence, u"Google Tasks API エラー (HTTP 404)"_s);
    for (const QString &title : std::as_const(lists))
        inputs.lists.append({u"id-"_s + title, title});
    DeletedListTaskDialog dialog(inputs);
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    auto *choice = dialog.findChild<QWidget *>(firstChoice);
    QVERIFY(choice);
    QTRY_COMPARE(QApplication::focusWidget(), choice);
    QList<HeardEvents::Event> focus = reader.about(&dialog, QAccessible::Focus);
    QVERIFY(!focus.isEmpty());
    QCOMPARE(focus.constFirst().owner, choice);
    QCOMPARE(focus.constFirst().description, sentence);

    reader.clear();
    QTest::keyClick(choice, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != choice);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), choice);
    focus = reader.about(&dialog, QAccessible::Focus);
    QCOMPARE(focus.size(), 2);
    QCOMPARE(focus.constLast().owner, choice);
    QCOMPARE(focus.constLast().description, QString());
}

void tst_DeletedListTaskDialog::listChoiceIsHeardAsItChanges_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("heard");
    QTest::newRow("down") << QList<int>{Qt::Key_Down} << QStringList{u"仕事"_s};
    QTest::newRow("down, down, up") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
                                    << QStringList{u"仕事"_s, u"家族"_s, u"仕事"_s};
    QTest::newRow("up at the first list") << QList<int>{Qt::Key_Up} << QStringList{};
}

// The list to keep the task in is a drop-down; ↓ and ↑ change it in place.
// A reader reads a drop-down by the value it shows and keeps that name until
// told: each change is told once, with the list now shown, and nothing else.
void tst_DeletedListTaskDialog::listChoiceIsHeardAsItChanges()
{
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, heard);
    DeletedListTaskDialog::Inputs inputs;
    inputs.message = u"リスト「旅行」はGoogleで削除されました。"_s;
    inputs.lists = {{u"list-1"_s, u"個人"_s}, {u"list-2"_s, u"仕事"_s}, {u"list-3"_s, u"家族"_s}};
    inputs.keepIn = [](const QString &) { return true; };
    inputs.discard = [] { return true; };
    DeletedListTaskDialog dialog(inputs);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *lists = dialog.findChild<QComboBox *>(u"deletedListTaskTarget"_s);
    QVERIFY(lists);
    lists->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(lists->hasFocus());

    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    for (const int key : std::as_const(keys))
        QTest::keyClick(lists, Qt::Key(key));
    QCOMPARE(reader.namesTold(lists), heard);
    QCOMPARE(QAccessible::queryAccessibleInterface(lists)->text(QAccessible::Name),
             heard.value(heard.size() - 1, u"個人"_s));
}

void tst_DeletedListTaskDialog::detailWaitsBehindADisclosure_data()
{
    QTest::addColumn<QString>("detail");
    QTest::newRow("with the queue's reason") << u"作成先のリストはGoogleで削除されています。"_s;
    QTest::newRow("with Google's status") << u"Google Tasks API エラー (HTTP 404)"_s;
    QTest::newRow("without detail") << QString();
}

// The question is in sentences; what the queue or Google said technically
// waits under a collapsed 「詳細」, as in the banner that offered the dialog.
void tst_DeletedListTaskDialog::detailWaitsBehindADisclosure()
{
    QFETCH(QString, detail);
    const QString sentence =
        u"リスト「旅行」はGoogleで削除されていたため、タスク「切符」を作成できませんでした。"_s;
    DeletedListTaskDialog::Inputs inputs;
    inputs.message = withDetail(sentence, detail);
    inputs.lists = {{u"list-1"_s, u"個人"_s}};
    DeletedListTaskDialog dialog(inputs);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const auto *message = dialog.findChild<QLabel *>(u"deletedListTaskMessage"_s);
    QVERIFY(message);
    QCOMPARE(message->text(), sentence);
    const auto *details = dialog.findChild<DetailDisclosure *>(u"deletedListTaskDetails"_s);
    QVERIFY(details);
    QCOMPARE(details->isVisible(), !detail.isEmpty());
    QVERIFY(!details->isExpanded());
    QCOMPARE(details->detail(), detail);
    if (detail.isEmpty())
        return;

    // Opened, the detail adds to the dialog and takes nothing from the question.
    const int heightBefore = dialog.height();
    QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
    QVERIFY(details->isExpanded());
    QTRY_VERIFY(dialog.height() > heightBefore);
    QCOMPARE(message->height(), message->heightForWidth(message->width()));
}

QTEST_MAIN(tst_DeletedListTaskDialog)
#include "tst_DeletedListTaskDialog.moc"
