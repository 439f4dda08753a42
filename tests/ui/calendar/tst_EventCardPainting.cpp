#include "ui/calendar/EventCardPainting.h"
#include "ui/window/base/DorvikPalette.h"
#include "ui/window/base/DorvikTheme.h"
#include "ui/window/base/HexColor.h"

#include <QImage>
#include <QPainter>
#include <QTest>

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

// The colour painted at a point of a card drawn on white.
QColor paintedAt(const EventCardPainting &card, QPointF point)
{
    QImage image(160, 70, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    card.paint(painter);
    painter.end();
    return image.pixelColor(point.toPoint());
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
    Shape shape{0, 0, fromPrevious, toNext, false};
    if (!fromPrevious)
        shape.leadingRadius = 5;
    if (!toNext)
        shape.trailingRadius = 5;
    const QPainterPath border = EventCardPainting::borderPath(cardRect, shape);

    const auto drawnNear = [&](QPointF point) {
        QPainterPathStroker stroker;
        stroker.setWidth(1);
        return stroker.createStroke(border).contains(point);
    };
    const double middle = cardRect.center().y();
    QTEST(drawnNear({cardRect.left(), middle}), "leadingEdgeDrawn");
    QTEST(drawnNear({cardRect.right(), middle}), "trailingEdgeDrawn");
    QVERIFY(drawnNear({cardRect.center().x(), cardRect.top()}));
    QVERIFY(drawnNear({cardRect.center().x(), cardRect.bottom()}));
    // On an open side the top and bottom lines run through to the card's end.
    if (fromPrevious)
        QVERIFY(drawnNear({cardRect.left() + 0.5, cardRect.bottom()}));
    if (toNext)
        QVERIFY(drawnNear({cardRect.right() - 0.5, cardRect.top()}));

    const EventCardPainting card(cardRect, Style::minimal, u"#3366CC"_s, shape, lightPalette());
    // Continuing segments are tinted; only a first segment carries the bar.
    QCOMPARE(card.fillColor() == DorvikPalette::canvas(lightPalette()), !fromPrevious && !toNext);
    QCOMPARE(card.hasAccentBar(), !fromPrevious);
    QCOMPARE(card.contentLeadingInset(), fromPrevious ? 0.0 : 4.0);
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
