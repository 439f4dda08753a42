// Light, dark and the accent change while the window is open: what is
// already on screen follows at once, read back from grabbed pixels.

#include "ui/base/DetailFooterButtons.h"
#include "ui/base/DetailPopoverFrame.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EmptyContentView.h"

#include "PixelInk.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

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

// Colour distance, 0 for equal colours, about 1.7 for black and white.
double distance(const QColor &a, const QColor &b)
{
    return std::hypot(a.redF() - b.redF(), a.greenF() - b.greenF(), a.blueF() - b.blueF());
}

// How far, on average, a widget's pixels lie from its window colour: what
// a person sees of it.
double presence(QWidget &widget, const QColor &window)
{
    const QImage image = widget.grab().toImage();
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += distance(image.pixelColor(x, y), window);
    return sum / double(image.width() * image.height());
}

QRect indicatorOf(QCheckBox &box)
{
    QStyleOptionButton option;
    option.initFrom(&box);
    return box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
}

Scheme other(Scheme scheme)
{
    return scheme == Scheme::dark ? Scheme::light : Scheme::dark;
}

// As the settings do: the change reaches the widgets through the event loop.
void switchTo(std::optional<Scheme> scheme)
{
    DorvikTheme::applyColorScheme(scheme);
    QCoreApplication::processEvents();
}

void switchTo(const QColor &accent)
{
    DorvikTheme::applyThemeAccent({accent, {accent, accent}});
    QCoreApplication::processEvents();
}

QColor windowColor()
{
    return QApplication::palette().color(QPalette::Window);
}

} // namespace

class tst_LiveAppearance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void symbolsFollowTheScheme_data();
    void symbolsFollowTheScheme();
    void checkBoxesShowTheirState_data();
    void checkBoxesShowTheirState();
    void accentReachesWhatExists();
    void disabledControlsFade_data();
    void disabledControlsFade();
    void popoverHasAnEdge_data();
    void popoverHasAnEdge();
    void disabledMenuItemsFade_data();
    void disabledMenuItemsFade();
    void menuHasThePopoversEdge_data();
    void menuHasThePopoversEdge();
};

void tst_LiveAppearance::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_LiveAppearance::cleanup()
{
    DorvikTheme::applyThemeAccent(DorvikThemeAccent::standard());
    DorvikTheme::applyColorScheme(std::nullopt);
}

void tst_LiveAppearance::symbolsFollowTheScheme_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("size");
    // The unassigned tray, an empty category, the sign-in screen.
    QTest::newRow("dark tray") << Scheme::dark << u"tray"_s << 16;
    QTest::newRow("dark checklist") << Scheme::dark << u"checklist"_s << 19;
    QTest::newRow("dark sign-in") << Scheme::dark << u"person.crop.circle.badge.plus"_s << 40;
    QTest::newRow("light tray") << Scheme::light << u"tray"_s << 16;
    QTest::newRow("light sign-in") << Scheme::light << u"person.crop.circle.badge.plus"_s << 40;
}

void tst_LiveAppearance::symbolsFollowTheScheme()
{
    QFETCH(Scheme, scheme);
    QFETCH(QString, symbol);
    QFETCH(int, size);
    switchTo(other(scheme));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(&window);
    DorvikTheme::setSymbol(*label, symbol, size);
    auto *empty = new EmptyContentView(symbol, u"タスクはありません"_s, &window);
    layout->addWidget(label);
    layout->addWidget(empty);
    window.show();

    switchTo(scheme);

    const auto *emptyIcon = empty->findChild<QLabel *>(u"emptyContentIcon"_s);
    QVERIFY(emptyIcon);
    for (const QLabel *shown : {static_cast<const QLabel *>(label), emptyIcon}) {
        const QColor ink = inkOf(shown->pixmap());
        QVERIFY(ink.isValid());
        QVERIFY2(contrast(ink, windowColor()) >= 3,
                 qPrintable(ink.name() + u" on "_s + windowColor().name()));
    }
}

void tst_LiveAppearance::checkBoxesShowTheirState_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::newRow("light") << Scheme::light;
    QTest::newRow("dark") << Scheme::dark;
}

void tst_LiveAppearance::checkBoxesShowTheirState()
{
    QFETCH(Scheme, scheme);
    // From the other scheme: the boxes that exist follow the switch.
    switchTo(other(scheme));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *unticked = new QCheckBox(u"終日"_s, &window);
    auto *ticked = new QCheckBox(u"完了済み"_s, &window);
    ticked->setChecked(true);
    layout->addWidget(unticked);
    layout->addWidget(ticked);
    window.show();
    switchTo(scheme);
    const QColor accent = QColor::fromRgb(0xE0, 0x40, 0x90);
    switchTo(accent);

    const auto boxCentre = [](QCheckBox &box) {
        return box.grab().toImage().pixelColor(indicatorOf(box).center());
    };
    // The pixel of the box's middle row, left half, that stands out most.
    const auto boxEdge = [](QCheckBox &box) {
        const QRect indicator = indicatorOf(box);
        const QImage image = box.grab().toImage();
        QColor edge = windowColor();
        for (int x = indicator.left(); x <= indicator.center().x(); ++x) {
            const QColor pixel = image.pixelColor(x, indicator.center().y());
            if (contrast(pixel, windowColor()) > contrast(edge, windowColor()))
                edge = pixel;
        }
        return edge;
    };

    // Unticked: an open box, outlined so that it stands out on the window,
    // filled like a text field rather than a grey square.
    const QColor open = boxCentre(*unticked);
    QCOMPARE(open, QApplication::palette().color(QPalette::Base));
    QVERIFY2(contrast(boxEdge(*unticked), windowColor()) >= 2,
             qPrintable(boxEdge(*unticked).name()));
    // Ticked: filled with the accent as a mark, kept clear of the window in
    // either scheme, with a tick that shows on it.
    const QColor fill = DorvikPalette::accentMark(QApplication::palette());
    QVERIFY2(contrast(fill, windowColor()) >= 3, qPrintable(fill.name()));
    QVERIFY2(std::abs(fill.hslHue() - accent.hslHue()) <= 2, qPrintable(fill.name()));
    const QRect tickedBox = indicatorOf(*ticked);
    QCOMPARE(ticked->grab().toImage().pixelColor(tickedBox.topLeft() + QPoint(3, 3)), fill);
    QVERIFY(distance(boxCentre(*ticked), open) > 0.5);
    // The labels read as any other text on the window.
    QCOMPARE(unticked->palette().color(QPalette::WindowText),
             window.palette().color(QPalette::WindowText));
}

void tst_LiveAppearance::accentReachesWhatExists()
{
    switchTo(Scheme::light);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *progress = new QProgressBar(&window);
    progress->setRange(0, 100);
    progress->setValue(100);
    progress->setTextVisible(false);
    layout->addWidget(progress);
    window.show();
    // A popover's footer, whose screen gives its button no accent of its own.
    DetailPopoverFrame popover(&window);
    auto *edit = DetailFooterButtons::makeEditButton(&popover);
    (new QVBoxLayout(&popover))->addWidget(edit);

    // A red that white reads on: a highlight and a plate keep it as it is.
    const QColor red = QColor::fromRgb(0xCC, 0x00, 0x00);
    switchTo(red);

    QCOMPARE(edit->themeAccent().color, red);
    const QImage button = edit->grab().toImage();
    QCOMPARE(button.pixelColor(button.width() / 2, 4), red);
    const QImage bar = progress->grab().toImage();
    QVERIFY2(distance(bar.pixelColor(bar.width() / 2, bar.height() / 2), red) < 0.25,
             qPrintable(bar.pixelColor(bar.width() / 2, bar.height() / 2).name()));
    // Selections and everything else drawn in the highlight.
    QCOMPARE(window.palette().color(QPalette::Highlight), red);
}

void tst_LiveAppearance::disabledControlsFade_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<QString>("kind");
    for (const Scheme scheme : {Scheme::light, Scheme::dark}) {
        const char *name = scheme == Scheme::dark ? "dark" : "light";
        // A destructive button keeps its red in every state.
        QTest::addRow("%s red button", name) << scheme << u"red button"_s;
        QTest::addRow("%s button", name) << scheme << u"button"_s;
        QTest::addRow("%s check box", name) << scheme << u"check box"_s;
        QTest::addRow("%s tool button", name) << scheme << u"tool button"_s;
    }
}

void tst_LiveAppearance::disabledControlsFade()
{
    QFETCH(Scheme, scheme);
    QFETCH(QString, kind);
    switchTo(scheme);
    const auto make = [&kind](QWidget *parent) -> QWidget * {
        if (kind == u"check box") {
            auto *box = new QCheckBox(u"今回以降を削除する"_s, parent);
            box->setChecked(true);
            return box;
        }
        if (kind == u"tool button") {
            auto *tool = new QToolButton(parent);
            tool->setText(u"今日"_s);
            tool->setIcon(DorvikTheme::icon(u"calendar"_s));
            tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            return tool;
        }
        auto *button = new QPushButton(u"今回以降を削除"_s, parent);
        if (kind == u"red button") {
            QPalette red = button->palette();
            red.setColor(QPalette::ButtonText, DorvikPalette::errorRed());
            button->setPalette(red);
        }
        return button;
    };
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QWidget *enabled = make(&window);
    QWidget *disabled = make(&window);
    disabled->setEnabled(false);
    layout->addWidget(enabled);
    layout->addWidget(disabled);
    window.show();

    // The disabled control shows as the enabled one at 40% opacity.
    const double shown = presence(*enabled, windowColor());
    const double faded = presence(*disabled, windowColor());
    QVERIFY2(std::abs(faded / shown - 0.4) < 0.08, qPrintable(u"%1 of %2"_s.arg(faded).arg(shown)));
}

void tst_LiveAppearance::popoverHasAnEdge_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::newRow("light") << Scheme::light;
    QTest::newRow("dark") << Scheme::dark;
}

void tst_LiveAppearance::popoverHasAnEdge()
{
    QFETCH(Scheme, scheme);
    switchTo(other(scheme));
    QWidget owner;
    DetailPopoverFrame popover(&owner);
    popover.setFixedSize(200, 120);
    // Content that fills its own background up to the popover's border.
    auto *content = new QWidget(&popover);
    content->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    popover.showBeside(QRect(10, 10, 40, 20));
    QVERIFY(QTest::qWaitForWindowExposed(&popover));
    switchTo(scheme);

    const QImage image = popover.grab().toImage();
    const QColor window = windowColor();
    // The popover is of the window's colour...
    QCOMPARE(image.pixelColor(100, 60), DorvikPalette::windowBackground(popover.palette()));
    // ...inside an edge that sets it apart from the window under it.
    for (const QPoint edge : {QPoint(0, 60), QPoint(199, 60), QPoint(100, 0), QPoint(100, 119)})
        QVERIFY2(contrast(image.pixelColor(edge), window) >= 1.4,
                 qPrintable(image.pixelColor(edge).name() + u" on "_s + window.name()));
}

void tst_LiveAppearance::disabledMenuItemsFade_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::newRow("light") << Scheme::light;
    QTest::newRow("dark") << Scheme::dark;
}

// 「やり直す」 with nothing to redo must read as unavailable: the style's
// etched shadow must not draw it back bright on a dark menu.
void tst_LiveAppearance::disabledMenuItemsFade()
{
    QFETCH(Scheme, scheme);
    switchTo(scheme);
    const auto inkOfMenu = [](bool enabled) {
        QMenu menu;
        menu.addAction(u"やり直す タスクの削除"_s)->setEnabled(enabled);
        menu.show();
        const QImage image = menu.grab().toImage();
        // The empty strip at the right end of the item is the menu's own colour.
        const QColor background = image.pixelColor(image.width() - 4, image.height() / 2);
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += distance(image.pixelColor(x, y), background);
        return sum;
    };
    const double shown = inkOfMenu(true);
    const double faded = inkOfMenu(false);
    QVERIFY2(faded < 0.6 * shown, qPrintable(u"%1 of %2"_s.arg(faded).arg(shown)));
}

void tst_LiveAppearance::menuHasThePopoversEdge_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::newRow("light") << Scheme::light;
    QTest::newRow("dark") << Scheme::dark;
}

// A menu over the window, a context menu over the grid: in dark its fill
// alone hardly sets it apart, so it is rimmed as a popover is.
void tst_LiveAppearance::menuHasThePopoversEdge()
{
    QFETCH(Scheme, scheme);
    switchTo(other(scheme));
    QMenu menu;
    menu.addAction(u"編集"_s);
    menu.addAction(u"削除"_s);
    menu.popup(QPoint(40, 40));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QWidget owner;
    DetailPopoverFrame popover(&owner);
    popover.setFixedSize(200, 120);
    popover.showBeside(QRect(10, 10, 40, 20));
    QVERIFY(QTest::qWaitForWindowExposed(&popover));
    switchTo(scheme);

    const QImage image = menu.grab().toImage();
    const QColor popoverEdge = popover.grab().toImage().pixelColor(0, 60);
    const QColor window = windowColor();
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    for (const QPoint edge : {QPoint(0, bottom / 2), QPoint(right, bottom / 2),
                              QPoint(right / 2, 0), QPoint(right / 2, bottom)}) {
        const QColor shown = image.pixelColor(edge);
        QVERIFY2(contrast(shown, window) >= 1.4,
                 qPrintable(shown.name() + u" on "_s + window.name()));
        QCOMPARE(shown, popoverEdge);
    }
}

QTEST_MAIN(tst_LiveAppearance)
#include "tst_LiveAppearance.moc"
