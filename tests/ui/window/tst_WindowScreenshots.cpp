// Grabs the main window in its main states to PNG files under the build
// folder ("screenshots"), for a person to look at, and checks that no label
// is cut off.

#include "WindowFixture.h"

#include "fakegoogle/FakeCalendar.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeTaskStore.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarSyncController.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using Case = GoogleSignInService::State::Case;

// Brings the window into a few states, waits until the content has arrived, checks the layout and
// writes a picture. Each test prepares the fake account or its faults first and shows the window
// afterwards, because the sync that follows sign-in reads what is there. verifyNothingClipped()
// runs before save(), so a layout that stays cut fails the test before its picture is written. The
// pictures themselves are compared with nothing.
class tst_WindowScreenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void signInScreen();
    void signedInWithSidePanel_data();
    void signedInWithSidePanel();
    void syncErrorInSidePanel();

private:
    void save(const QString &name);
    QString firstClipped() const;
    void verifyNothingClipped() const;

    std::unique_ptr<WindowFixture> m_f;
};

void tst_WindowScreenshots::initTestCase()
{
    DorvikTheme::installApplicationLook();
    // The folder lies beside the test program. mkpath() also succeeds when it exists already, so a
    // later run overwrites the earlier pictures.
    QVERIFY(QDir().mkpath(QCoreApplication::applicationDirPath() + u"/screenshots"_s));
}

void tst_WindowScreenshots::init()
{
    m_f = std::make_unique<WindowFixture>();
}

void tst_WindowScreenshots::cleanup()
{
    m_f.reset();
    // The colour scheme outlives the window, so the dark row would otherwise colour the tests
    // after it.
    DorvikTheme::applyColorScheme(std::nullopt);
}

void tst_WindowScreenshots::save(const QString &name)
{
    QTest::qWait(250); // the panel's slide
    const QString path =
        QCoreApplication::applicationDirPath() + u"/screenshots/"_s + name + u".png"_s;
    QVERIFY(m_f->view->grab().save(path));
}

// The first widget whose text or edge is cut, or an empty string.
QString tst_WindowScreenshots::firstClipped() const
{
    // Nothing reaches past the side panel's right edge.
    if (const QWidget *panel = m_f->view->findChild<QWidget *>(u"sidePanel"_s);
        panel && panel->isVisible()) {
        // Looks at children at every depth. Scroll bars are left out, and so are hidden widgets,
        // whose geometry may be stale.
        for (const QWidget *child : panel->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(panel) || qobject_cast<const QScrollBar *>(child))
                continue;
            // mapTo() adds up the offsets of all parents in between. In a panel 280 wide, a child
            // starting at 200 with a width of 90 ends at 290 and is reported.
            if (child->mapTo(panel, QPoint(child->width(), 0)).x() > panel->width())
                return u"past the panel: "_s + child->objectName();
        }
    }
    for (const QLabel *label : m_f->view->findChildren<QLabel *>()) {
        // A label with word wrap breaks its text over lines, so the width of the whole text says
        // nothing about it.
        if (!label->isVisibleTo(m_f->view.get()) || label->wordWrap() || label->text().isEmpty())
            continue;
        // Measures the text that the label holds: 120 pixels of text in a label 100 wide count as
        // cut. A shortened name passes only if the label holds the shortened text.
        if (label->width() < label->fontMetrics().horizontalAdvance(label->text()))
            return u"cut: "_s + label->text();
    }
    return {};
}

// A label whose text just changed is laid out a turn later, so a cut that
// lasts fails, not one caught between the change and the layout.
void tst_WindowScreenshots::verifyNothingClipped() const
{
    // Calls firstClipped() again until it returns an empty string. On a timeout the comparison
    // prints the first offender.
    QTRY_COMPARE(firstClipped(), QString());
}

void tst_WindowScreenshots::signInScreen()
{
    // No account was prepared, so the restore has to end signed out.
    m_f->signIn->restorePreviousSignIn();
    QVERIFY(m_f->waitForState(Case::signedOut));
    m_f->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_f->view.get()));
    verifyNothingClipped();
    save(u"sign-in"_s);
}

void tst_WindowScreenshots::signedInWithSidePanel_data()
{
    QTest::addColumn<QString>("appearance");
    QTest::newRow("light") << u"light"_s;
    QTest::newRow("dark") << u"dark"_s;
}

void tst_WindowScreenshots::signedInWithSidePanel()
{
    QFETCH(QString, appearance);
    m_f->settings->setValue(SettingsKeys::appearance, appearance);
    auto &tasks = m_f->fake->tasks(WindowFixture::accountA);
    tasks.insertList(u"買い物リスト"_s);
    // Far wider than the panel, as is the calendar's name below, so that the shortening is put to
    // the test.
    tasks.insertList(u"とても長い名前のタスクリストはパネルの幅に収まらずに省略されます"_s);
    FakeCalendar work;
    work.id = u"work@group.calendar.google.com"_s;
    work.summary = u"仕事の予定と打ち合わせ、出張、締め切りを全部まとめたカレンダー"_s;
    work.backgroundColor = u"#f83a22"_s;
    m_f->fake->calendar(WindowFixture::accountA).addCalendar(work);
    m_f->restore(WindowFixture::accountA);
    ContentView &view = m_f->show();
    QVERIFY(m_f->waitForState(Case::signedIn));
    view.setShowingVisibilityPanel(true);
    // One toggle is for the calendar added here and one for a calendar the account already has.
    // Waiting for both keeps a half-filled panel from being checked.
    QTRY_VERIFY(view.findChildren<QCheckBox *>(u"calendarToggle"_s).size() == 2);
    QTRY_VERIFY(view.findChild<QWidget *>(u"sidePanelTaskLists"_s));
    verifyNothingClipped();
    save(u"signed-in-side-panel-"_s + appearance);
}

void tst_WindowScreenshots::syncErrorInSidePanel()
{
    // Both faults must be in place before the restore, since the sync after sign-in makes these
    // requests.
    m_f->fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::googleError(500));
    m_f->fake->injectFault(u"calendar.calendarList.list"_s, FakeFault::googleError(500));
    m_f->restore(WindowFixture::accountA);
    ContentView &view = m_f->show();
    QVERIFY(m_f->waitForState(Case::signedIn));
    view.setShowingVisibilityPanel(true);
    QTRY_VERIFY(view.findChild<QWidget *>(u"sidePanelSyncError"_s));
    verifyNothingClipped();
    save(u"side-panel-sync-error"_s);
}

QTEST_MAIN(tst_WindowScreenshots)
#include "tst_WindowScreenshots.moc"
