// Every control that Tab reaches in the window shows where the focus is, in
// light and in dark.

#include "CalendarEditFixture.h"
#include "TabStopRings.h"

#include "ui/base/DorvikTheme.h"

using namespace Qt::StringLiterals;
using Scheme = DorvikTheme::ColorScheme;

class tst_FocusRings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void cleanup();

    void everyTabStopShowsItsRing_data();
    void everyTabStopShowsItsRing();

private:
    std::unique_ptr<CalendarEditFixture> m_f;
};

void tst_FocusRings::cleanup()
{
    m_f.reset();
    DorvikTheme::applyColorScheme(std::nullopt);
}

void tst_FocusRings::everyTabStopShowsItsRing_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<AppSection>("section");
    QTest::addColumn<QString>("taskViewMode");
    for (const auto &[scheme, schemeName] :
         {std::pair{Scheme::light, "light"}, std::pair{Scheme::dark, "dark"}}) {
        QTest::addRow("%s calendar", schemeName) << scheme << AppSection::calendar << u"list"_s;
        QTest::addRow("%s task list", schemeName) << scheme << AppSection::tasks << u"list"_s;
        QTest::addRow("%s task matrix", schemeName) << scheme << AppSection::tasks << u"matrix"_s;
    }
}

void tst_FocusRings::everyTabStopShowsItsRing()
{
    QFETCH(Scheme, scheme);
    QFETCH(AppSection, section);
    QFETCH(QString, taskViewMode);
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->settings->setValue(SettingsKeys::taskBoardViewMode, taskViewMode);
    m_f->addCalendar();
    m_f->addEvent(CalendarEditFixture::local(2025, 3, 1, 10, 0),
                  CalendarEditFixture::local(2025, 3, 1, 11, 0));
    m_f->addTask(u"2025-03-01"_s);
    m_f->signedInWindow();
    // After the window is up, as the settings switch it.
    DorvikTheme::applyColorScheme(scheme);
    m_f->view->setSelectedSection(section);
    QCoreApplication::processEvents();

    const TabStopRings walk(*m_f->view);
    QVERIFY(walk.stops > 2);
    QVERIFY2(walk.unringed.isEmpty(), qPrintable(walk.unringed.join(u"; "_s)));
}

QTEST_MAIN(tst_FocusRings)
#include "tst_FocusRings.moc"
