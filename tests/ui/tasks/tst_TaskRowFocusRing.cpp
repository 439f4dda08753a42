// The ring round the focused task row shows whatever accent the settings
// give, in light and in dark: three to one against what it is drawn on, as a
// focus indicator needs.

#include "TabStopRings.h"

#include "model/TaskRecord.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/tasks/TaskListPanel.h"

#include <QColorDialog>
#include <QDir>
#include <QHash>
#include <QListView>
#include <QTest>

using namespace Qt::StringLiterals;
using Scheme = DorvikTheme::ColorScheme;

namespace {

std::shared_ptr<TaskRecord> task(const QString &id, const QString &title)
{
    return std::make_shared<TaskRecord>(
        id, u"list-1"_s, title, std::nullopt, TaskRecord::statusNeedsAction, u"2025-03-01"_s,
        u"2025-03-01T00:00:00.000Z"_s, false, std::nullopt, std::nullopt);
}

// The rows as their panel shows them: the list has no background of its own.
QImage looks(QWidget &rows)
{
    QCoreApplication::processEvents();
    QWidget *window = rows.window();
    return window->grab(QRect(rows.mapTo(window, QPoint()), rows.size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The colour most of the changed pixels share: the ring's, where it covers
// a whole pixel.
QRgb commonestChange(const QImage &focused, const QImage &unfocused)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y))
                ++counts[focused.pixel(x, y)];
    QRgb commonest = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    return commonest;
}

} // namespace

class tst_TaskRowFocusRing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void cleanup()
    {
        DorvikTheme::applyThemeAccent(DorvikThemeAccent::standard());
        DorvikTheme::applyColorScheme(std::nullopt);
    }

    void ringStandsOutOnTheRow_data();
    void ringStandsOutOnTheRow();
};

void tst_TaskRowFocusRing::ringStandsOutOnTheRow_data()
{
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<Scheme>("scheme");
    // The standard accent, the settings' own defaults and every basic colour
    // of the colour dialog the settings open.
    QList<QColor> accents{DorvikThemeAccent::standard().color, QColor(u"#1685FF"_s),
                          QColor(u"#5856D6"_s)};
    for (int index = 0; index < 48; ++index)
        accents.append(QColorDialog::standardColor(index));
    for (const QColor &accent : accents) {
        for (const auto &[scheme, name] :
             {std::pair{Scheme::light, "light"}, std::pair{Scheme::dark, "dark"}})
            QTest::addRow("%s %s", qPrintable(accent.name()), name) << accent << scheme;
    }
}

void tst_TaskRowFocusRing::ringStandsOutOnTheRow()
{
    QFETCH(QColor, accent);
    QFETCH(Scheme, scheme);
    DorvikTheme::applyColorScheme(scheme);
    DorvikTheme::applyThemeAccent({accent, {accent, accent}});
    TaskListPanel panel;
    panel.resize(480, 320);
    panel.setContents({u"個人"_s, {task(u"t1"_s, u"請求書を送る"_s), task(u"t2"_s, u"買い物"_s)}});
    panel.show();
    QApplication::setActiveWindow(&panel);
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QListView *rows = panel.rowsView();
    const QImage unfocused = looks(*rows);
    rows->setFocus(Qt::TabFocusReason);
    QVERIFY(rows->hasFocus());
    const QImage focused = looks(*rows);

    const QRgb ring = commonestChange(focused, unfocused);
    int ringPixels = 0;
    double weakest = 21;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) != ring || unfocused.pixel(x, y) == ring)
                continue;
            ++ringPixels;
            weakest =
                std::min(weakest, TabStopRings::contrast(QColor(ring), unfocused.pixelColor(x, y)));
        }
    }
    // At least a button's ring of 14 × 14 in two-pixel lines.
    QVERIFY2(ringPixels >= 4 * 14, qPrintable(QString::number(ringPixels)));
    QVERIFY2(
        weakest >= 3,
        qPrintable(
            u"%1 ring on the row: %2 to 1"_s.arg(QColor(ring).name()).arg(weakest, 0, 'f', 2)));
    if (QLatin1StringView(QTest::currentDataTag()) == "#aa0000 dark"_L1) {
        const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots/"_s;
        QDir().mkpath(folder);
        QVERIFY(panel.grab().save(folder + u"task-row-ring-dark-red.png"_s));
    }
}

QTEST_MAIN(tst_TaskRowFocusRing)
#include "tst_TaskRowFocusRing.moc"
