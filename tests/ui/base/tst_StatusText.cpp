// Words in a status colour (a warning, an error, a success) read on the
// window they are shown on, in light and in dark, and keep reading when the
// window changes scheme while they show.

#include "PixelInk.h"

#include "ui/base/DorvikTheme.h"
#include "ui/base/StatusText.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Scheme = DorvikTheme::ColorScheme;
using Tone = StatusText::Tone;

namespace {

double shownContrast(QWidget &widget)
{
    QCoreApplication::processEvents();
    QWidget *window = widget.window();
    const QImage drawn = window->grab(QRect(widget.mapTo(window, QPoint()), widget.size()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    return inkContrast(drawn);
}

} // namespace

class tst_StatusText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void cleanup() { DorvikTheme::applyColorScheme(std::nullopt); }
    void readsInEitherScheme_data();
    void readsInEitherScheme();
    void noToneLeavesTheColourToItsOwner();
};

void tst_StatusText::readsInEitherScheme_data()
{
    QTest::addColumn<Tone>("tone");
    QTest::addColumn<Scheme>("opened");
    QTest::addColumn<Scheme>("shown");
    const std::pair<Tone, const char *> tones[] = {
        {Tone::warning, "warning"}, {Tone::error, "error"}, {Tone::success, "success"}};
    for (const auto &[tone, name] : tones) {
        QTest::addRow("%s light", name) << tone << Scheme::light << Scheme::light;
        QTest::addRow("%s dark", name) << tone << Scheme::dark << Scheme::dark;
        QTest::addRow("%s light, then dark", name) << tone << Scheme::light << Scheme::dark;
        QTest::addRow("%s dark, then light", name) << tone << Scheme::dark << Scheme::light;
    }
}

// A label as the banners and warnings show it, and a button's text as the
// delete buttons show theirs.
void tst_StatusText::readsInEitherScheme()
{
    QFETCH(Tone, tone);
    QFETCH(Scheme, opened);
    QFETCH(Scheme, shown);
    DorvikTheme::applyColorScheme(opened);
    QWidget window;
    window.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&window);
    auto *label = new QLabel(u"オフラインです。接続が戻ると送信します"_s, &window);
    StatusText::apply(*label, tone);
    column->addWidget(label);
    auto *button = new QPushButton(u"削除"_s, &window);
    button->setFlat(true);
    StatusText::apply(*button, tone, QPalette::ButtonText);
    column->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DorvikTheme::applyColorScheme(shown);
    const double labelContrast = shownContrast(*label);
    QVERIFY2(labelContrast >= 4.5, qPrintable(u"label %1 to 1"_s.arg(labelContrast)));
    const double buttonContrast = shownContrast(*button);
    QVERIFY2(buttonContrast >= 4.5, qPrintable(u"button %1 to 1"_s.arg(buttonContrast)));
}

// A line that turns from an error to a note takes back its own colour and
// keeps it through a change of scheme.
void tst_StatusText::noToneLeavesTheColourToItsOwner()
{
    DorvikTheme::applyColorScheme(Scheme::light);
    QLabel label(u"保存できませんでした"_s);
    StatusText::apply(label, Tone::error);
    StatusText::apply(label, std::nullopt);
    QPalette palette = label.palette();
    const QColor own = QColor::fromRgb(0x44, 0x55, 0x66);
    palette.setColor(QPalette::WindowText, own);
    label.setPalette(palette);
    DorvikTheme::applyColorScheme(Scheme::dark);
    QCOMPARE(label.palette().color(QPalette::WindowText), own);
}

QTEST_MAIN(tst_StatusText)
#include "tst_StatusText.moc"
