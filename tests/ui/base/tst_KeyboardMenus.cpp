// Menus from the keyboard: Shift+F10 opens a text field's menu, and a menu
// opened from the keyboard starts on its first item, which is what a screen
// reader says as the menu opens; a menu opened by the mouse does not. A menu
// button says the item chosen before the keys come back to it.

#include "ui/base/KeyboardMenus.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Opens its menu on any key or press, as a view opens its context menu.
class MenuOpener : public QWidget
{
public:
    explicit MenuOpener(QWidget *parent) : QWidget(parent), m_menu(new QMenu(this))
    {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(80, 30);
        m_menu->addSection(u"見出し"_s);
        m_menu->addAction(u"使えない"_s)->setEnabled(false);
        m_menu->addAction(u"編集"_s);
        m_menu->addAction(u"削除"_s);
    }

protected:
    void keyPressEvent(QKeyEvent *) override { open(); }
    void mousePressEvent(QMouseEvent *) override { open(); }

private:
    void open() { m_menu->popup(mapToGlobal(rect().center())); }

    QMenu *m_menu;
};

} // namespace

class tst_KeyboardMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KeyboardMenus::install(*qApp); }
    void init();
    void cleanup();

    void shiftF10OpensATextFieldsMenu_data();
    void shiftF10OpensATextFieldsMenu();
    void menuFromTheKeysStartsOnItsFirstItem_data();
    void menuFromTheKeysStartsOnItsFirstItem();
    void menuButtonShowsTheChoiceBeforeItCloses_data();
    void menuButtonShowsTheChoiceBeforeItCloses();

private:
    static QMenu *openMenu();
    static void closeMenu();

    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_plain = nullptr;
    MenuOpener *m_opener = nullptr;
};

void tst_KeyboardMenus::init()
{
    m_window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(m_window.get());
    m_line = new QLineEdit(u"牛乳を買う"_s, m_window.get());
    m_plain = new QPlainTextEdit(u"一行目\n二行目"_s, m_window.get());
    m_opener = new MenuOpener(m_window.get());
    for (QWidget *widget : {static_cast<QWidget *>(m_line), static_cast<QWidget *>(m_plain),
                            static_cast<QWidget *>(m_opener)})
        column->addWidget(widget);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void tst_KeyboardMenus::cleanup()
{
    closeMenu();
    m_window.reset();
}

QMenu *tst_KeyboardMenus::openMenu()
{
    QMenu *menu = nullptr;
    [&] { QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))); }();
    return menu;
}

void tst_KeyboardMenus::closeMenu()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

void tst_KeyboardMenus::shiftF10OpensATextFieldsMenu_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("one line") << u"line"_s;
    QTest::newRow("several lines") << u"plain"_s;
}

// The field's own menu, with what it offers there: Shift+F10 is the other
// key that opens a menu, and a field otherwise ignores it.
void tst_KeyboardMenus::shiftF10OpensATextFieldsMenu()
{
    QFETCH(QString, field);
    QWidget *widget = field == u"line" ? static_cast<QWidget *>(m_line) : m_plain;
    widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = openMenu();
    QVERIFY(menu);
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    QVERIFY2(texts.filter(u"Select All"_s).size() + texts.filter(u"すべてを選択"_s).size() > 0,
             qPrintable(texts.join(u'|')));
    QVERIFY(menu->geometry().intersects(
        QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).adjusted(-40, -40, 40, 40)));
    // The field's text stays as it was: F10 typed nothing.
    QCOMPARE(m_line->text(), u"牛乳を買う"_s);
    QCOMPARE(m_plain->toPlainText(), u"一行目\n二行目"_s);
}

void tst_KeyboardMenus::menuFromTheKeysStartsOnItsFirstItem_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("firstItem");
    QTest::newRow("Shift+F10 in a field") << u"field"_s << u"?"_s;
    QTest::newRow("a key") << u"key"_s << u"編集"_s;
    QTest::newRow("the mouse") << u"mouse"_s << QString();
}

// From the keys the menu starts on its first item a user can choose, past
// headings and disabled items; from the mouse it starts on none.
void tst_KeyboardMenus::menuFromTheKeysStartsOnItsFirstItem()
{
    QFETCH(QString, opener);
    QFETCH(QString, firstItem);
    if (opener == u"field") {
        m_line->setFocus(Qt::TabFocusReason);
        QTest::keyClick(m_line, Qt::Key_F10, Qt::ShiftModifier);
    } else if (opener == u"key") {
        m_opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(m_opener, Qt::Key_Menu);
    } else {
        QTest::mousePress(m_opener, Qt::RightButton);
    }
    QMenu *menu = openMenu();
    QVERIFY(menu);
    QAction *first = nullptr;
    for (QAction *action : menu->actions()) {
        if (!first && action->isEnabled() && !action->isSeparator())
            first = action;
    }
    QVERIFY(first);
    if (!firstItem.isEmpty() && firstItem != u"?")
        QCOMPARE(first->text(), firstItem);
    if (firstItem.isEmpty()) {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(menu->activeAction(), nullptr);
    } else {
        QTRY_COMPARE(menu->activeAction(), first);
    }
}

void tst_KeyboardMenus::menuButtonShowsTheChoiceBeforeItCloses_data()
{
    QTest::addColumn<QString>("chooser");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("shownAtClose");
    QTest::newRow("Return") << u"Return"_s << u"仕事"_s << u"仕事"_s;
    QTest::newRow("keypad Enter") << u"Enter"_s << u"仕事"_s << u"仕事"_s;
    QTest::newRow("a click") << u"click"_s << u"仕事"_s << u"仕事"_s;
    QTest::newRow("an item that names nothing") << u"Return"_s << u"並べ替え"_s << u"すべて"_s;
}

// The button says the item chosen as its menu closes, which is when it gets
// the keys back; an item given no text for it leaves it as it was, whatever
// data the item holds.
void tst_KeyboardMenus::menuButtonShowsTheChoiceBeforeItCloses()
{
    QFETCH(QString, chooser);
    QFETCH(QString, item);
    QFETCH(QString, shownAtClose);
    auto *button = new QToolButton(m_window.get());
    button->setText(u"すべて"_s);
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(button);
    button->setMenu(menu);
    KeyboardMenus::nameButtonOnChoice(*menu->addAction(u"仕事"_s), u"仕事"_s);
    menu->addAction(u"並べ替え"_s)->setData(u"title"_s);
    m_window->layout()->addWidget(button);
    button->show();
    QString atClose;
    connect(menu, &QMenu::aboutToHide, button, [button, &atClose] { atClose = button->text(); });

    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    QTRY_VERIFY(menu->isVisible());
    QAction *chosen = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == item)
            chosen = action;
    }
    QVERIFY(chosen);
    if (chooser == u"click") {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    } else {
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, chooser == u"Return" ? Qt::Key_Return : Qt::Key_Enter,
                        chooser == u"Return" ? Qt::NoModifier : Qt::KeypadModifier);
    }
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(atClose, shownAtClose);
}

QTEST_MAIN(tst_KeyboardMenus)
#include "tst_KeyboardMenus.moc"
