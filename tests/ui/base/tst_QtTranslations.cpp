#include "platform/QtTranslations.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator())
            texts.append(action->text().section(u'\t', 0, 0));
    }
    return texts;
}

template<typename Widget> QStringList texts(const QWidget &parent)
{
    QStringList found;
    for (const Widget *widget : parent.findChildren<Widget *>())
        found.append(widget->text());
    return found;
}

} // namespace

// Qt's own menus and dialogs speak Japanese in the C locale too, in the words
// desktop menus use.
class tst_QtTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY2(QtTranslations::install(*qApp),
                 qPrintable(QtTranslations::folder() + u" lacks qtbase_ja.qm"_s));
    }

    void textFieldMenusAreJapanese_data()
    {
        QTest::addColumn<bool>("isPlain");
        QTest::newRow("line") << false;
        QTest::newRow("multi-line") << true;
    }

    void textFieldMenusAreJapanese()
    {
        QFETCH(bool, isPlain);
        std::unique_ptr<QWidget> field;
        std::unique_ptr<QMenu> menu;
        if (isPlain) {
            auto *edit = new QPlainTextEdit(u"買い物"_s);
            field.reset(edit);
            menu.reset(edit->createStandardContextMenu());
        } else {
            auto *edit = new QLineEdit(u"買い物"_s);
            field.reset(edit);
            menu.reset(edit->createStandardContextMenu());
        }
        QCOMPARE(actionTexts(*menu),
                 (QStringList{u"元に戻す(&U)"_s, u"やり直す(&R)"_s, u"切り取り(&T)"_s,
                              u"コピー(&C)"_s, u"貼り付け(&P)"_s, u"削除"_s, u"すべて選択"_s}));
    }

    void colorDialogIsJapanese()
    {
        QColorDialog dialog;
        QCOMPARE(dialog.windowTitle(), u"色を選択"_s);
        const QStringList labels = texts<QLabel>(dialog);
        QVERIFY2(labels.contains(u"基本カラー(&B)"_s), qPrintable(labels.join(u'|')));
        const QStringList buttons = texts<QPushButton>(dialog);
        for (const QString &button : {u"スクリーンの色を取得(&P)"_s, u"カスタムカラーに追加(&A)"_s,
                                      u"OK"_s, u"キャンセル"_s})
            QVERIFY2(buttons.contains(button), qPrintable(buttons.join(u'|')));
    }
};

QTEST_MAIN(tst_QtTranslations)
#include "tst_QtTranslations.moc"
