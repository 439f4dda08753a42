// Every control that Tab reaches in the window shows where the focus is, in
// light and in dark.

#include "CalendarEditFixture.h"
#include "TabStopRings.h"

#include "ui/base/DorvikTheme.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/calendar/WeekCalendarView.h"

#include <QAbstractButton>
#include <QAccessible>

using namespace Qt::StringLiterals;
using Scheme = DorvikTheme::ColorScheme;

// Opens a signed-in window over prepared settings and data, then moves keyboard focus through it
// and judges what is painted and what a screen reader would be told. Rows from the _data slots
// pick the section, view mode, colour scheme and accent; the test slot builds a fresh fixture,
// sets those up and lets the event loop run before it looks. The window lives in the shared
// fixture, while scheme and accent belong to the whole application, so cleanup puts both back
// between rows.
Q_DECLARE_METATYPE(CalendarDisplayMode)

class tst_FocusRings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first window exists; cleanup leaves this look in place, so the later
    // rows share it.
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void cleanup();

    void everyTabStopShowsItsRing_data();
    void everyTabStopShowsItsRing();
    void ringStaysOnAChosenSegment_data();
    void ringStaysOnAChosenSegment();
    void ringStandsApartFromAChosenSegment_data();
    void ringStandsApartFromAChosenSegment();
    void everyTabStopHasAName_data();
    void everyTabStopHasAName();
    void tabReachesTheHeadersButtons();

private:
    void openSignedInWindow(AppSection section, const QString &taskViewMode);

    // Owns the window under test. A test replaces it at its start and cleanup drops it, so widget
    // pointers taken from the view must not outlive the row.
    std::unique_ptr<CalendarEditFixture> m_f;
};

// Qt Test calls this after each data row, also after a failed one. The window goes first, so the
// theme is reset with no window of this row left to restyle. Without the two resets a dark or red
// row would colour the rows after it.
void tst_FocusRings::cleanup()
{
    m_f.reset();
    DorvikTheme::applyThemeAccent(DorvikThemeAccent::standard());
    DorvikTheme::applyColorScheme(std::nullopt);
}

void tst_FocusRings::everyTabStopShowsItsRing_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<AppSection>("section");
    QTest::addColumn<QString>("taskViewMode");
    // No accent is the standard one; a deep red is one the colour dialog offers.
    QTest::addColumn<QString>("accent");
    // Two accents by two schemes by three screens make twelve rows, with names such as "dark red
    // task list" or, for the standard accent, "dark task list".
    for (const QString &accent : {QString(), u"#AA0000"_s}) {
        const QByteArray accentName = accent.isEmpty() ? "" : " red";
        for (const auto &[scheme, schemeName] :
             {std::pair{Scheme::light, "light"}, std::pair{Scheme::dark, "dark"}}) {
            QTest::addRow("%s%s calendar", schemeName, accentName.constData())
                << scheme << AppSection::calendar << u"list"_s << accent;
            QTest::addRow("%s%s task list", schemeName, accentName.constData())
                << scheme << AppSection::tasks << u"list"_s << accent;
            QTest::addRow("%s%s task matrix", schemeName, accentName.constData())
                << scheme << AppSection::tasks << u"matrix"_s << accent;
        }
    }
}

void tst_FocusRings::everyTabStopShowsItsRing()
{
    QFETCH(Scheme, scheme);
    QFETCH(AppSection, section);
    QFETCH(QString, taskViewMode);
    QFETCH(QString, accent);
    openSignedInWindow(section, taskViewMode);
    if (!accent.isEmpty()) {
        // As the settings' colour swatch stores a single accent.
        m_f->settings->setValue(SettingsKeys::themeAccentHex, accent);
        m_f->settings->setValue(SettingsKeys::usesStandardThemeAccent, false);
        m_f->settings->setValue(SettingsKeys::themeAccentMode, u"single"_s);
        // Proves that the stored accent reached the palette; otherwise a row named red could pass
        // while showing the standard colour.
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(accent));
    }
    // After the window is up, as the settings switch it.
    DorvikTheme::applyColorScheme(scheme);
    QCoreApplication::processEvents();

    const TabStopRings walk(*m_f->view);
    // An empty walk would also leave no unringed stops, so a minimum count keeps the next check
    // from passing on nothing.
    QVERIFY(walk.stops > 2);
    QVERIFY2(walk.unringed.isEmpty(), qPrintable(walk.unringed.join(u"; "_s)));
}

void tst_FocusRings::ringStaysOnAChosenSegment_data()
{
    QTest::addColumn<AppSection>("section");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("list to matrix")
        << AppSection::tasks << u"viewModeList"_s << u"viewModeMatrix"_s << Qt::Key_Right;
    QTest::newRow("matrix to list")
        << AppSection::tasks << u"viewModeMatrix"_s << u"viewModeList"_s << Qt::Key_Left;
    QTest::newRow("month to week")
        << AppSection::calendar << u"displayModeMonth"_s << u"displayModeWeek"_s << Qt::Key_Left;
}

// Choosing a segment by keyboard restyles it and may rebuild the bar around
// it; the ring must come along to where the focus is.
void tst_FocusRings::ringStaysOnAChosenSegment()
{
    QFETCH(AppSection, section);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(Qt::Key, key);
    m_f = std::make_unique<CalendarEditFixture>();
    // Stored before the window opens, so that it starts with the segment named in "from" already
    // chosen. The calendar row falls to "list", which its own segments do not depend on.
    m_f->settings->setValue(SettingsKeys::taskBoardViewMode,
                            from == u"viewModeMatrix" ? u"matrix"_s : u"list"_s);
    m_f->signedInWindow();
    m_f->view->setSelectedSection(section);
    QCoreApplication::processEvents();
    auto *start = m_f->view->findChild<QWidget *>(from);
    QVERIFY(start);
    start->setFocus(Qt::TabFocusReason);
    if (key == Qt::Key_Space) {
        // The week segment, then Space on it.
        QTest::keyClick(start, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), to);
    }
    QTest::keyClick(QApplication::focusWidget(), key);
    QCoreApplication::processEvents();
    // A second turn lets work queued during the first one run before the focus is read.
    QCoreApplication::processEvents();

    // Guarded, because a rebuilt bar may delete the segment: the pointer then turns null instead
    // of dangling.
    QPointer<QWidget> chosen = QApplication::focusWidget();
    QVERIFY(chosen);
    QCOMPARE(chosen->objectName(), to);
    // The cast is unchecked and rests on the name compared just above, so a new row's "to" must
    // name a button.
    QVERIFY(static_cast<QAbstractButton *>(chosen.data())->isChecked());
    const int ring = TabStopRings::ringPixelsOf(chosen);
    // Tested again after the measurement, since the next line dereferences the pointer.
    QVERIFY(chosen);
    QVERIFY2(ring >= TabStopRings::leastRingPixels(*chosen), qPrintable(QString::number(ring)));
}

void tst_FocusRings::ringStandsApartFromAChosenSegment_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::newRow("light") << Scheme::light;
    QTest::newRow("dark") << Scheme::dark;
}

// A chosen segment is filled with the accent, the ring's own colour: a gap
// of the window's colour keeps the ring from melting into it.
void tst_FocusRings::ringStandsApartFromAChosenSegment()
{
    QFETCH(Scheme, scheme);
    openSignedInWindow(AppSection::calendar, u"list"_s);
    DorvikTheme::applyColorScheme(scheme);
    QCoreApplication::processEvents();
    auto *segment = m_f->view->findChild<QAbstractButton *>(u"dayPanelDaySegment"_s);
    // The case needs a segment that is chosen from the start; an unchosen one would not show the
    // accent fill compared below.
    QVERIFY(segment && segment->isChecked());
    segment->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QWidget *window = segment->window();
    const QPoint left = segment->mapTo(window, QPoint(0, segment->height() / 2));
    // A strip one pixel high at the segment's mid height, from 6 pixels left of its edge to 8
    // inside: x 0 to 5 lie outside, x 6 is the segment's first column.
    const QImage around = window->grab(QRect(left - QPoint(6, 0), QSize(14, 1)))
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const qreal scale = around.devicePixelRatio();
    // Takes x in logical pixels, while the image holds device pixels: at a scale of 2, x 3 reads
    // column 6.
    const auto at = [&](int x) { return around.pixelColor(QPoint(int(x * scale), 0)); };
    QStringList seen;
    for (int x = 0; x < 14; ++x)
        seen.append(at(x).name());
    // Outside to inside: the ring, a gap, the segment's fill.
    const QColor ring = at(3);
    const QColor gap = at(5);
    const QColor fill = at(12);
    // Ring and fill are each compared with the gap, not with each other, as they may share one
    // colour. A failure prints all 14 colours from left to right.
    QVERIFY2(TabStopRings::contrast(ring, gap) >= 1.5 && TabStopRings::contrast(fill, gap) >= 1.5,
             qPrintable(seen.join(u' ')));
}

void tst_FocusRings::everyTabStopHasAName_data()
{
    QTest::addColumn<AppSection>("section");
    QTest::addColumn<CalendarDisplayMode>("calendarMode");
    QTest::addColumn<QString>("taskViewMode");
    using Mode = CalendarDisplayMode;
    QTest::newRow("month") << AppSection::calendar << Mode::month << u"list"_s;
    QTest::newRow("week") << AppSection::calendar << Mode::week << u"list"_s;
    // The task rows still carry a calendar mode, because the test sets one whatever the section.
    QTest::newRow("task list") << AppSection::tasks << Mode::month << u"list"_s;
    QTest::newRow("task matrix") << AppSection::tasks << Mode::month << u"matrix"_s;
}

// A screen reader says what a stop is as Tab reaches it; a field known only
// by its grey placeholder, or an icon-only button, would be read as nothing.
void tst_FocusRings::everyTabStopHasAName()
{
    QFETCH(AppSection, section);
    QFETCH(CalendarDisplayMode, calendarMode);
    QFETCH(QString, taskViewMode);
    openSignedInWindow(section, taskViewMode);
    m_f->view->findChild<WeekCalendarView *>()->setDisplayMode(calendarMode);
    QCoreApplication::processEvents();

    QStringList unnamed;
    const QList<QWidget *> visited = tabChain(*m_f->view);
    for (QWidget *stop : visited) {
        QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(stop);
        // A stop without an accessible interface counts as unnamed, and so does a name made only
        // of spaces.
        if (!readable || readable->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(QString::fromLatin1(stop->metaObject()->className()) + u' ' +
                           stop->objectName());
    }
    // Keeps an empty tab chain from passing as fully named.
    QVERIFY(visited.size() > 2);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u"; "_s)));
}

// The week and month steps have shortcuts, but a keyboard user finds a
// control by Tab before learning its keys.
void tst_FocusRings::tabReachesTheHeadersButtons()
{
    openSignedInWindow(AppSection::calendar, u"list"_s);
    QStringList reached;
    for (const QWidget *stop : tabChain(*m_f->view))
        reached.append(stop->objectName());
    for (const QString &name : {u"previousButton"_s, u"todayButton"_s, u"nextButton"_s})
        QVERIFY2(reached.contains(name), qPrintable(name));
}

// The order matters: the time zone is pinned before the event's times are made, and the view mode,
// event and task are in place before the window opens. The section is switched only afterwards,
// because that needs the view.
void tst_FocusRings::openSignedInWindow(AppSection section, const QString &taskViewMode)
{
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->settings->setValue(SettingsKeys::taskBoardViewMode, taskViewMode);
    m_f->addCalendar();
    m_f->addEvent(CalendarEditFixture::local(2025, 3, 1, 10, 0),
                  CalendarEditFixture::local(2025, 3, 1, 11, 0));
    m_f->addTask(u"2025-03-01"_s);
    m_f->signedInWindow();
    m_f->view->setSelectedSection(section);
    QCoreApplication::processEvents();
}

// Supplies main with a QApplication, which the widgets need. The moc include below it is there
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_FocusRings)
#include "tst_FocusRings.moc"
