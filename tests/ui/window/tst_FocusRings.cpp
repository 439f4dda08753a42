// Every control that Tab reaches in the window shows where the focus is, in
// light and in dark: its grabbed pixels with the focus differ clearly from
// its pixels once Tab has moved on.

#include "CalendarEditFixture.h"

#include "ui/base/DorvikTheme.h"

#include <QApplication>
#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;
using Scheme = DorvikTheme::ColorScheme;

namespace {

double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double contrast(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The pixels that the focus changed to a colour a reader can tell from the
// one beneath: three to one, as a focus indicator needs.
int ringPixels(const QImage &focused, const QImage &unfocused)
{
    if (focused.size() != unfocused.size())
        return 0;
    int count = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (contrast(focused.pixelColor(x, y), unfocused.pixelColor(x, y)) >= 3)
                ++count;
    return count;
}

QString describe(const QWidget &widget)
{
    const QString name =
        widget.objectName().isEmpty() ? widget.accessibleName() : widget.objectName();
    return u"%1 \"%2\""_s.arg(QString::fromLatin1(widget.metaObject()->className()), name);
}

// The control and a few pixels round it, as its window shows them: a ring
// may lie just outside the control, above its neighbours.
QImage grabbed(QWidget &widget)
{
    constexpr int around = 4;
    QWidget *window = widget.window();
    const QRect area(widget.mapTo(window, QPoint(-around, -around)),
                     widget.size() + QSize(2 * around, 2 * around));
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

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
    DorvikTheme::applyColorScheme(scheme);
    m_f->view->setSelectedSection(section);
    QCoreApplication::processEvents();

    QStringList unringed;
    QList<QWidget *> visited;
    for (int tab = 0; tab < 80; ++tab) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget *>(m_f->view.get()),
                        Qt::Key_Tab);
        QCoreApplication::processEvents();
        QPointer<QWidget> stop = QApplication::focusWidget();
        if (!stop || visited.contains(stop.data()))
            break;
        visited.append(stop);
        const QImage focused = grabbed(*stop);
        QTest::keyClick(stop, Qt::Key_Tab);
        QCoreApplication::processEvents();
        if (!stop || stop->hasFocus())
            continue;
        const QImage unfocused = grabbed(*stop);
        // At least half an outline round the control, or a ring round one
        // of its items.
        const int least = std::min(stop->width() + stop->height(), 100);
        if (const int ring = ringPixels(focused, unfocused); ring < least)
            unringed.append(u"%1: %2 of %3"_s.arg(describe(*stop)).arg(ring).arg(least));
        // Back to the stop, so that the next Tab leaves from it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCoreApplication::processEvents();
    }
    QVERIFY(visited.size() > 2);
    QVERIFY2(unringed.isEmpty(), qPrintable(unringed.join(u"; "_s)));
}

QTEST_MAIN(tst_FocusRings)
#include "tst_FocusRings.moc"
