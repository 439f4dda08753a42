// The dialog that asks where a task whose list was deleted on Google goes,
// as a keyboard and a screen reader meet it.

#include "HeardEvents.h"

#include "ui/base/DorvikTheme.h"
#include "ui/tasks/DeletedListTaskDialog.h"

#include <QAccessible>
#include <QComboBox>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_DeletedListTaskDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void listChoiceIsHeardAsItChanges_data();
    void listChoiceIsHeardAsItChanges();
};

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

QTEST_MAIN(tst_DeletedListTaskDialog)
#include "tst_DeletedListTaskDialog.moc"
