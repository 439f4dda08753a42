#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/HexColor.h"
#include "ui/calendar/EventCardPainting.h"
#include "ui/calendar/EventCardTiles.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using Style = CalendarEventDisplayStyle;
using Shape = EventCardPainting::Shape;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QRectF cardRect(10, 10, 120, 40);

QPalette lightPalette()
{
    return DorvikTheme::palette(DorvikTheme::ColorScheme::light);
}

QImage paintedOnWhite(const std::function<void(QPainter &)> &paint)
{
    QImage image(160, 70, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

// The colour painted at a point of a card drawn on white.
QColor paintedAt(const EventCardPainting &card, QPointF point)
{
    return paintedOnWhite([&](QPainter &painter) { card.paint(painter); })
        .pixelColor(point.toPoint());
}

} // namespace

class tst_EventCardPainting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void styles_data();
    void styles();
    void openSidesKeepOnlyTheirTopAndBottomLines_data();
    void openSidesKeepOnlyTheirTopAndBottomLines();
    void tilesMatchTheRoundedOutline_data();
    void tilesMatchTheRoundedOutline();
    void paintsTheFillInsideTheCardOnly();
};

void tst_EventCardPainting::styles_data()
{
    QTest::addColumn<Style>("style");
    QTest::addColumn<std::optional<QString>>("hex");
    QTest::addColumn<bool>("monthTimedRow");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("border");
    QTest::addColumn<bool>("accentBar");
    QTest::addColumn<bool>("dot");
    QTest::addColumn<double>("inset");

    const std::optional<QString> green = u"#33AA55"_s;
    QTest::newRow("minimal") << Style::minimal << green << false << "primary" << true << true
                             << false << 4.0;
    QTest::newRow("soft") << Style::soft << green << false << "primary" << false << true << false
                          << 0.0;
    QTest::newRow("dot") << Style::dot << green << false << "primary" << false << false << true
                         << 0.0;
    QTest::newRow("color, dark fill")
        << Style::color << green << false << "white" << false << false << false << 0.0;
    QTest::newRow("color, very light fill") << Style::color << std::optional<QString>(u"FFFFFF"_s)
                                            << false << "black" << false << false << false << 0.0;
    QTest::newRow("color, yellow stays white")
        << Style::color << std::optional<QString>(u"#FFFF00"_s) << false << "white" << false
        << false << false << 0.0;
    QTest::newRow("color, unusable colour") << Style::color << std::optional<QString>(u"#12"_s)
                                            << false << "white" << false << false << false << 0.0;
    QTest::newRow("color, timed event in a month cell")
        << Style::color << green << true << "primary" << false << false << false << 0.0;
}

void tst_EventCardPainting::styles()
{
    QFETCH(Style, style);
    QFETCH(std::optional<QString>, hex);
    QFETCH(bool, monthTimedRow);
    QFETCH(QString, text);
    const QPalette palette = lightPalette();
    Shape shape;
    shape.isMonthTimedRow = monthTimedRow;
    const EventCardPainting card(cardRect, style, hex, shape, palette);

    const QColor expectedText = text == u"primary"_s ? palette.color(QPalette::WindowText)
                                : text == u"white"_s ? QColor(Qt::white)
                                                     : QColor(Qt::black);
    QCOMPARE(card.textColor(), expectedText);
    QCOMPARE(card.eventColor(), HexColor::color(hex));
    QTEST(card.hasBorder(), "border");
    QTEST(card.hasAccentBar(), "accentBar");
    QTEST(card.showsDot(), "dot");
    QTEST(card.contentLeadingInset(), "inset");
}

void tst_EventCardPainting::openSidesKeepOnlyTheirTopAndBottomLines_data()
{
    QTest::addColumn<bool>("fromPrevious");
    QTest::addColumn<bool>("toNext");
    QTest::addColumn<bool>("leadingEdgeDrawn");
    QTest::addColumn<bool>("trailingEdgeDrawn");

    QTest::newRow("single segment") << false << false << true << true;
    QTest::newRow("first of three") << false << true << true << false;
    QTest::newRow("middle") << true << true << false << false;
    QTest::newRow("last") << true << false << false << true;
}

void tst_EventCardPainting::openSidesKeepOnlyTheirTopAndBottomLines()
{
    QFETCH(bool, fromPrevious);
    QFETCH(bool, toNext);
    const QColor fill(0xF6, 0xF7, 0xF9);
    const EventCardTiles tiles(cardRect, {fill, QColor(0, 0, 0, 60), 5, 5, fromPrevious, toNext});
    const QImage image = paintedOnWhite([&](QPainter &painter) { tiles.paint(painter); });

    const QRect card = tiles.pixelRect();
    const int middle = card.center().y();
    const QColor interior = image.pixelColor(card.center());
    QCOMPARE(interior, fill);
    const auto drawnAt = [&](int x, int y) { return image.pixelColor(x, y) != interior; };
    QTEST(drawnAt(card.left(), middle), "leadingEdgeDrawn");
    QTEST(drawnAt(card.right(), middle), "trailingEdgeDrawn");
    QVERIFY(drawnAt(card.center().x(), card.top()));
    QVERIFY(drawnAt(card.center().x(), card.bottom()));
    // On an open side the top and bottom lines run through to the card's end.
    if (fromPrevious)
        QVERIFY(drawnAt(card.left(), card.bottom()));
    if (toNext)
        QVERIFY(drawnAt(card.right(), card.top()));

    Shape shape{5, 5, fromPrevious, toNext, false};
    const EventCardPainting cardLook(cardRect, Style::minimal, u"#3366CC"_s, shape, lightPalette());
    // Continuing segments are tinted; only a first segment carries the bar.
    QCOMPARE(cardLook.fillColor() == DorvikPalette::canvas(lightPalette()),
             !fromPrevious && !toNext);
    QCOMPARE(cardLook.hasAccentBar(), !fromPrevious);
    QCOMPARE(cardLook.contentLeadingInset(), fromPrevious ? 0.0 : 4.0);
}

// Painting in tiles looks as filling and stroking the rounded outline does.
void tst_EventCardPainting::tilesMatchTheRoundedOutline_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("radius");
    QTest::newRow("block") << QRectF(10, 10, 120, 40) << 4;
    QTest::newRow("all-day card") << QRectF(20, 5, 60, 22) << 6;
    QTest::newRow("tiny") << QRectF(3, 3, 9, 7) << 5;
}

void tst_EventCardPainting::tilesMatchTheRoundedOutline()
{
    QFETCH(QRectF, rect);
    QFETCH(int, radius);
    const QColor fill(0x33, 0x66, 0xCC, 200);
    const QColor border(0, 0, 0, 80);
    const EventCardTiles tiles(rect, {fill, border, double(radius), double(radius), false, false});
    const QImage cut = paintedOnWhite([&](QPainter &painter) { tiles.paint(painter); });
    const QImage whole = paintedOnWhite([&](QPainter &painter) {
        const QRectF onPixels(tiles.pixelRect().topLeft(), QSizeF(tiles.pixelRect().size()));
        const double r =
            std::min<double>(radius, std::min(onPixels.width(), onPixels.height()) / 2);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(EventCardPainting::cardPath(onPixels, r, r), fill);
        const QRectF inner = onPixels.adjusted(0.25, 0.25, -0.25, -0.25);
        painter.strokePath(EventCardPainting::cardPath(inner, r - 0.25, r - 0.25),
                           QPen(border, 0.5));
    });
    int worst = 0;
    for (int y = 0; y < cut.height(); ++y) {
        for (int x = 0; x < cut.width(); ++x) {
            const QColor a = cut.pixelColor(x, y);
            const QColor b = whole.pixelColor(x, y);
            worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
        }
    }
    // Arcs antialiased in a corner image differ by a few levels from the same
    // arcs on the card; a missing or misplaced piece differs by far more.
    QVERIFY2(worst <= 48, qPrintable(u"largest difference %1"_s.arg(worst)));
}

void tst_EventCardPainting::paintsTheFillInsideTheCardOnly()
{
    Shape shape;
    const EventCardPainting card(cardRect, Style::color, u"#3366CC"_s, shape, lightPalette());
    QCOMPARE(paintedAt(card, cardRect.center()), QColor(0x33, 0x66, 0xCC));
    QCOMPARE(paintedAt(card, {cardRect.right() + 5, cardRect.center().y()}), QColor(Qt::white));
    // The rounded corner leaves the rectangle's very corner unpainted.
    QCOMPARE(paintedAt(card, cardRect.topLeft() + QPointF(0.2, 0.2)), QColor(Qt::white));
}

QTEST_MAIN(tst_EventCardPainting)
#include "tst_EventCardPainting.moc"
