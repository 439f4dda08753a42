#include "PixelInk.h"

#include "ui/base/DorvikTheme.h"
#include "ui/calendar/CalendarHeaderBar.h"

#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_CalendarHeaderBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void addButtonFollowsAppearance_data();
    void addButtonFollowsAppearance();
};

void tst_CalendarHeaderBar::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_CalendarHeaderBar::addButtonFollowsAppearance_data()
{
    QTest::addColumn<DorvikTheme::ColorScheme>("opened");
    QTest::addColumn<DorvikTheme::ColorScheme>("shown");

    QTest::newRow("light") << DorvikTheme::ColorScheme::dark << DorvikTheme::ColorScheme::light;
    QTest::newRow("dark") << DorvikTheme::ColorScheme::light << DorvikTheme::ColorScheme::dark;
}

// Switched to the other appearance while the window is open, the 追加 button
// pressed by Space is drawn in the new colours: no pale plate on a dark
// window, nor a dark one on a light window.
void tst_CalendarHeaderBar::addButtonFollowsAppearance()
{
    QFETCH(DorvikTheme::ColorScheme, opened);
    QFETCH(DorvikTheme::ColorScheme, shown);
    const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });
    DorvikTheme::applyColorScheme(opened);
    CalendarHeaderBar header;
    header.resize(1000, 60);
    header.show();
    QApplication::setActiveWindow(&header);
    QVERIFY(QTest::qWaitForWindowActive(&header));
    DorvikTheme::applyColorScheme(shown);
    QCoreApplication::processEvents();

    auto *button = header.findChild<QToolButton *>(u"addMenuButton"_s);
    QVERIFY(button && button->menu());
    const bool dark = shown == DorvikTheme::ColorScheme::dark;
    QImage whileOpen;
    // The button's menu runs its own loop.
    QTimer::singleShot(0, button, [&] {
        whileOpen = button->grab().toImage();
        button->menu()->close();
    });
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_VERIFY(!button->menu()->isVisible());
    QVERIFY(!whileOpen.isNull());
    QVERIFY(liesMostlyOnSide(whileOpen, dark));
    QVERIFY(!button->isDown());
}

QTEST_MAIN(tst_CalendarHeaderBar)
#include "tst_CalendarHeaderBar.moc"
