/*
 * Checks how calendar event cards look by painting them into small off-screen images and reading
 * the pixels back, and by asking a card for its colours, border, bar, dot and inset. Expected
 * pictures are built beside the painted ones from plain QPainter calls, so a test compares two
 * renderings rather than a stored image. Qt Test fills a table from a slot ending in `_data` and
 * then runs the matching slot once per row, where QFETCH and QTEST read the columns by name. The
 * tests share only constants and helper functions, so they do not depend on their order.
 */
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/HexColor.h"
#include "ui/calendar/BandedFill.h"
#include "ui/calendar/EventCardPainting.h"
#include "ui/calendar/EventCardTiles.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using Style = CalendarEventDisplayStyle;
using Shape = EventCardPainting::Shape;

// Test columns travel through Qt's metatype system, so the optional colour text and the tile look
// are declared here for addColumn and QFETCH to carry them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(EventCardTiles::Look)

namespace {

// Lies on whole pixels, covering x 10 to 129 and y 10 to 49. It must leave a margin inside the 160
// by 70 image, because tests also look at the white beside the card.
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
    // Painting ends before the image is handed out, so no painter is still active on it when the
    // caller reads pixels.
    painter.end();
    return image;
}

// The colour painted at a point of a card drawn on white.
QColor paintedAt(const EventCardPainting &card, QPointF point)
{
    // toPoint rounds to the nearest whole coordinate, so (10.2, 10.2) reads pixel (10, 10) while
    // (10.6, 10.6) would read pixel (11, 11).
    return paintedOnWhite([&](QPainter &painter) { card.paint(painter); })
        .pixelColor(point.toPoint());
}

using Look = EventCardTiles::Look;

// The card as plain fills and one-pixel blends: the fill over its pixel
// rectangle, then every pixel of the straight hairline blended with half the
// border's opacity, once for each line through it. `lead` and `trail` are the
// corner radii on whole pixels; the corners are left to the caller.
QImage plainCard(const QRect &card, const Look &look, int lead, int trail,
                 const QTransform &transform)
{
    // Size and format must equal those of the image in straightPartsAreExactWhateverTheHostsHints,
    // which compares raw pixel values position by position. The largest card, doubled, ends at x
    // 260 and y 100, so it fits.
    QImage image(280, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setTransform(transform);
    painter.fillRect(card, look.fill);
    QColor line = look.border;
    // The hairline is half a unit wide and so covers half of each pixel it runs through. A border
    // alpha of 31 out of 255, about 0.122, becomes about 0.061 here.
    line.setAlphaF(line.alphaF() / 2);
    for (int y = card.top(); y <= card.bottom(); ++y) {
        for (int x = card.left(); x <= card.right(); ++x) {
            // QRect's right and bottom are the last pixels inside the card, hence the inclusive
            // comparisons. With x from 10 to 129 and radii of 4, the line covers x 14 to 125. Top
            // and bottom are one condition, so a card one pixel high gets this line once, not
            // twice.
            const bool acrossTopOrBottom = (y == card.top() || y == card.bottom()) &&
                                           x >= card.left() + lead && x <= card.right() - trail;
            // An open side has no vertical line. On a closed one the line keeps clear of both
            // corners: for y 10 to 49 and a radius of 4 it covers y 14 to 45.
            const bool downLeading = x == card.left() && !look.leadingOpen &&
                                     y >= card.top() + lead && y <= card.bottom() - lead;
            // On a card one pixel wide the left and right columns are the same, and the width test
            // keeps the trailing line from being blended over the leading one.
            const bool downTrailing = x == card.right() && !look.trailingOpen && card.width() > 1 &&
                                      y >= card.top() + trail && y <= card.bottom() - trail;
            // With square corners a corner pixel lies on a horizontal and a vertical line, so it
            // is blended twice. Adding the alphas in a single blend would give a slightly
            // different colour and break the exact comparison.
            const int lines = int(acrossTopOrBottom) + int(downLeading) + int(downTrailing);
            for (int time = 0; time < lines; ++time)
                painter.fillRect(QRect(x, y, 1, 1), line);
        }
    }
    return image;
}

// A card filled with its event's colour: its ink is white or a near-black,
// `side` ("white", "dark" or "better": whichever reads better), and reads
// on the fill by 4.5 to 1. The fill stays the event's colour wherever that
// ink reads on it already.
void checkInkOnColour(const EventCardPainting &card, const QString &side)
{
    // The QVERIFY and QCOMPARE macros return only from this helper when they fail. A caller with
    // more to do afterwards must ask QTest::currentTestFailed() itself.
    const QColor ink = card.textColor();
    const bool white = ink == QColor(Qt::white);
    // The limit leaves room for a near-black such as #1C1C1E, whose lightness is about 0.11, and
    // rejects mid greys.
    QVERIFY2(white || ink.lightnessF() < 0.15f, qPrintable(ink.name()));
    if (side != u"better"_s)
        QCOMPARE(white ? u"white"_s : u"dark"_s, side);
    const double reads = DorvikPalette::contrast(ink, card.fillColor());
    QVERIFY2(
        reads >= DorvikPalette::minimumTextContrast,
        qPrintable(
            u"%1 on %2: %3 to 1"_s.arg(ink.name(), card.fillColor().name()).arg(reads, 0, 'f', 2)));
    if (DorvikPalette::contrast(ink, card.eventColor()) >= DorvikPalette::minimumTextContrast)
        QCOMPARE(card.fillColor(), card.eventColor());
    // The other ink would read worse on the event's own colour.
    const QColor other = white ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white);
    // The allowance of 0.05 lets either ink pass where the two contrasts are practically equal.
    QVERIFY(DorvikPalette::contrast(ink, card.eventColor()) >=
            DorvikPalette::contrast(other, card.eventColor()) - 0.05);
}

} // namespace

// Each slot with a `_data` partner runs once per table row, and the two slots without one run a
// single time. A new table needs exactly the test's name plus `_data`, or Qt Test will not pair
// them.
class tst_EventCardPainting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void styles_data();
    void styles();
    void colourCardsTakeTheInkThatReads_data();
    void colourCardsTakeTheInkThatReads();
    void openSidesKeepOnlyTheirTopAndBottomLines_data();
    void openSidesKeepOnlyTheirTopAndBottomLines();
    void tilesMatchTheRoundedOutline_data();
    void tilesMatchTheRoundedOutline();
    void paintsTheFillInsideTheCardOnly();
    void straightPartsAreExactWhateverTheHostsHints_data();
    void straightPartsAreExactWhateverTheHostsHints();
    void softEdgesStayAtAFractionalScale();
    void bandsPaintAsOneFill_data();
    void bandsPaintAsOneFill();
};

void tst_EventCardPainting::styles_data()
{
    QTest::addColumn<Style>("style");
    QTest::addColumn<std::optional<QString>>("hex");
    QTest::addColumn<bool>("monthTimedRow");
    // Either "primary", meaning the palette's window text colour, or a side that is passed on to
    // checkInkOnColour.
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
    QTest::newRow("color, mid green")
        << Style::color << green << false << "dark" << false << false << false << 0.0;
    QTest::newRow("color, deep green") << Style::color << std::optional<QString>(u"#0B8043"_s)
                                       << false << "white" << false << false << false << 0.0;
    QTest::newRow("color, very light fill") << Style::color << std::optional<QString>(u"FFFFFF"_s)
                                            << false << "dark" << false << false << false << 0.0;
    QTest::newRow("color, yellow takes the dark ink")
        << Style::color << std::optional<QString>(u"#FFFF00"_s) << false << "dark" << false << false
        << false << 0.0;
    // With no usable colour in the text, the row asks only for a readable ink, not for a
    // particular side.
    QTest::newRow("color, unusable colour") << Style::color << std::optional<QString>(u"#12"_s)
                                            << false << "better" << false << false << false << 0.0;
    // Same style and colour as the mid green row. Only isMonthTimedRow differs, and it moves the
    // expected text from the dark ink to the primary colour.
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

    if (text == u"primary"_s)
        QCOMPARE(card.textColor(), palette.color(QPalette::WindowText));
    else
        checkInkOnColour(card, text);
    // Holds for every row, the unusable text included: the card must resolve a colour exactly as
    // HexColor does, whatever its style then paints.
    QCOMPARE(card.eventColor(), HexColor::color(hex));
    // QTEST compares the value with the column of that name in the current row, which is why these
    // four columns are not fetched above.
    QTEST(card.hasBorder(), "border");
    QTEST(card.hasAccentBar(), "accentBar");
    QTEST(card.showsDot(), "dot");
    QTEST(card.contentLeadingInset(), "inset");
}

void tst_EventCardPainting::colourCardsTakeTheInkThatReads_data()
{
    QTest::addColumn<std::optional<QString>>("hex");
    QTest::addColumn<QString>("ink");
    const auto hex = [](const char16_t *text) {
        return std::optional<QString>(QString::fromUtf16(text));
    };
    QTest::newRow("white") << hex(u"#FFFFFF") << u"dark"_s;
    QTest::newRow("light grey") << hex(u"EBEBEB") << u"dark"_s;
    // This row also varies the spelling: lowercase digits with hash signs at both ends must still
    // lead to the ink expected on a light grey.
    QTest::newRow("grey") << hex(u"##e0e0e0#") << u"dark"_s;
    QTest::newRow("yellow") << hex(u"FFFF00") << u"dark"_s;
    QTest::newRow("Google's yellow") << hex(u"#FBD75B") << u"dark"_s;
    QTest::newRow("Google's tomato") << hex(u"#D50000") << u"white"_s;
    QTest::newRow("Google's graphite") << hex(u"#616161") << u"white"_s;
    QTest::newRow("navy") << hex(u"#000080") << u"white"_s;
    // Unusable text is the system purple, on which both inks read alike.
    QTest::newRow("absent") << std::optional<QString>() << u"better"_s;
    QTest::newRow("leading blank") << hex(u" FFFFFF") << u"better"_s;
    QTest::newRow("with alpha") << hex(u"FFFFFFFF") << u"better"_s;
}

// The colour style writes on the event's colour with the ink the whole
// window uses on a plate, in light and in dark.
void tst_EventCardPainting::colourCardsTakeTheInkThatReads()
{
    QFETCH(std::optional<QString>, hex);
    QFETCH(QString, ink);
    // Both schemes are held to the same expected ink, since the text sits on the event's colour
    // and not on the window's background.
    for (const auto scheme : {DorvikTheme::ColorScheme::light, DorvikTheme::ColorScheme::dark}) {
        const EventCardPainting card(cardRect, Style::color, hex, Shape(),
                                     DorvikTheme::palette(scheme));
        checkInkOnColour(card, ink);
        // A failure inside the helper only left the helper, so without this test the loop would go
        // on and pile further failures onto the same row.
        if (QTest::currentTestFailed())
            return;
        // As drawn: the fill under the text is the one the ink was chosen for.
        QCOMPARE(paintedAt(card, cardRect.center()), card.fillColor());
    }
}

void tst_EventCardPainting::openSidesKeepOnlyTheirTopAndBottomLines_data()
{
    QTest::addColumn<bool>("fromPrevious");
    QTest::addColumn<bool>("toNext");
    // The expected edges are the inverse of the two flags: a side that continues into another
    // segment loses its vertical line.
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
    // Previous and next map to the leading and trailing side here, so `fromPrevious` opens the
    // leading side and `toNext` the trailing one.
    const EventCardTiles tiles(cardRect, {fill, QColor(0, 0, 0, 60), 5, 5, fromPrevious, toNext});
    const QImage image = paintedOnWhite([&](QPainter &painter) { tiles.paint(painter); });

    const QRect card = tiles.pixelRect();
    // The middle row is far from the 5 pixel corners of a card 40 high, so a difference at either
    // end can come only from that side's line.
    const int middle = card.center().y();
    const QColor interior = image.pixelColor(card.center());
    QCOMPARE(interior, fill);
    // Anything unlike the interior counts as drawn. The white outside the card would count too, so
    // the points must be taken from the card's own pixel rectangle.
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
    // In this style the inset goes with the bar: a segment running on from before has neither.
    QCOMPARE(cardLook.contentLeadingInset(), fromPrevious ? 0.0 : 4.0);
}

// Painting in tiles looks as filling and stroking the rounded outline does.
void tst_EventCardPainting::tilesMatchTheRoundedOutline_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("radius");
    QTest::newRow("block") << QRectF(10, 10, 120, 40) << 4;
    QTest::newRow("all-day card") << QRectF(20, 5, 60, 22) << 6;
    // The radius of 5 is more than half the height of 7, so this row exercises the clamp, which
    // brings it down to 3.5.
    QTest::newRow("tiny") << QRectF(3, 3, 9, 7) << 5;
}

void tst_EventCardPainting::tilesMatchTheRoundedOutline()
{
    QFETCH(QRectF, rect);
    QFETCH(int, radius);
    // The fill is translucent on purpose: tiles that overlapped would blend twice and come out
    // darker, and a gap would let the white through.
    const QColor fill(0x33, 0x66, 0xCC, 200);
    const QColor border(0, 0, 0, 80);
    const EventCardTiles tiles(rect, {fill, border, double(radius), double(radius), false, false});
    const QImage cut = paintedOnWhite([&](QPainter &painter) { tiles.paint(painter); });
    const QImage whole = paintedOnWhite([&](QPainter &painter) {
        const QRectF onPixels(tiles.pixelRect().topLeft(), QSizeF(tiles.pixelRect().size()));
        // Uses the tiles' own pixel rectangle and limits the radius to half the shorter side,
        // beyond which opposite arcs would run into each other.
        const double r =
            std::min<double>(radius, std::min(onPixels.width(), onPixels.height()) / 2);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(EventCardPainting::cardPath(onPixels, r, r), fill);
        // A pen 0.5 wide reaches 0.25 to each side of its path, so this inset puts the stroke
        // between 0 and 0.5 inside the edge. Taking 0.25 off the radius as well keeps the arcs
        // concentric with the fill's corners.
        const QRectF inner = onPixels.adjusted(0.25, 0.25, -0.25, -0.25);
        painter.strokePath(EventCardPainting::cardPath(inner, r - 0.25, r - 0.25),
                           QPen(border, 0.5));
    });
    int worst = 0;
    for (int y = 0; y < cut.height(); ++y) {
        for (int x = 0; x < cut.width(); ++x) {
            const QColor a = cut.pixelColor(x, y);
            const QColor b = whole.pixelColor(x, y);
            // Keeps the largest difference of any single channel over the whole image, so one
            // stray pixel is enough to fail and is not averaged away.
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
    // The card ends at x 130, so this point at x 135 must still show the untouched white.
    QCOMPARE(paintedAt(card, {cardRect.right() + 5, cardRect.center().y()}), QColor(Qt::white));
    // The rounded corner leaves the rectangle's very corner unpainted.
    QCOMPARE(paintedAt(card, cardRect.topLeft() + QPointF(0.2, 0.2)), QColor(Qt::white));
}

// Cards are painted on hosts that leave antialiasing on, under a plain,
// moved or doubled scale: their fills and straight lines come out as plain
// fills and single blends would make them, pixel for pixel, and the host's
// hint is as it left it.
void tst_EventCardPainting::straightPartsAreExactWhateverTheHostsHints_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<Look>("look");
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<bool>("antialiased");

    const QColor canvas(0xF6, 0xF7, 0xF9);
    const QColor hairline(0, 0, 0, 31);
    const QColor darkCanvas(0x1C, 0x1C, 0x1E);
    const QColor darkHairline(255, 255, 255, 31);
    const QColor tint(0x33, 0x66, 0xCC, 19);
    // Besides ordinary blocks, the cards cover shapes where lines and corners meet: lanes three
    // pixels and one pixel wide, a single row, square corners, open sides, and a rectangle with
    // fractional coordinates.
    const struct
    {
        const char *name;
        QRectF rect;
        Look look;
    } cards[] = {
        {"block", {10, 10, 120, 40}, {canvas, hairline, 4, 4, false, false}},
        {"dark block", {10, 10, 120, 40}, {darkCanvas, darkHairline, 4, 4, false, false}},
        {"narrow lane", {10, 10, 3, 40}, {canvas, hairline, 4, 4, false, false}},
        {"one pixel lane", {10, 10, 1, 30}, {canvas, hairline, 4, 4, false, false}},
        {"one row", {10, 10, 30, 1}, {canvas, hairline, 4, 4, false, false}},
        {"square corners", {10, 10, 20, 20}, {canvas, hairline, 0, 0, false, false}},
        {"runs on from before", {10, 10, 60, 20}, {canvas, hairline, 6, 6, true, false}},
        {"tinted, runs on", {10, 10, 60, 20}, {tint, hairline, 6, 6, true, true}},
        {"tinted, closed", {10, 10, 60, 20}, {tint, hairline, 6, 6, false, false}},
        {"no hairline", {10, 10, 60, 20}, {QColor(0x33, 0x66, 0xCC), Qt::transparent, 6, 6}},
        {"off the pixel grid", {10.4, 9.6, 50.3, 20.5}, {canvas, hairline, 4, 4, false, false}},
    };
    const struct
    {
        const char *name;
        QTransform transform;
    } hosts[] = {{"plain", {}},
                 {"moved", QTransform::fromTranslate(7, 3)},
                 {"doubled", QTransform::fromScale(2, 2)}};
    for (const auto &card : cards) {
        for (const auto &host : hosts) {
            // Eleven cards on three hosts with the hint on and off make 66 rows, each named after
            // its parts, such as "block, moved, aliased".
            for (const bool antialiased : {true, false}) {
                QTest::addRow("%s, %s, %s", card.name, host.name,
                              antialiased ? "antialiased" : "aliased")
                    << card.rect << card.look << host.transform << antialiased;
            }
        }
    }
}

void tst_EventCardPainting::straightPartsAreExactWhateverTheHostsHints()
{
    QFETCH(QRectF, rect);
    QFETCH(Look, look);
    QFETCH(QTransform, transform);
    QFETCH(bool, antialiased);
    const EventCardTiles tiles(rect, look);

    QImage painted(280, 160, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::white);
    QPainter painter(&painted);
    painter.setTransform(transform);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    tiles.paint(painter);
    // Must be read before end(), while the painter still holds the state that tiles.paint left
    // behind.
    QCOMPARE(painter.testRenderHint(QPainter::Antialiasing), antialiased);
    painter.end();

    // The expected picture starts from the rectangle the tiles settled on, so for a card off the
    // pixel grid the test checks the painting and not the rounding.
    const QRect card = tiles.pixelRect();
    // Whole-number division: a lane 3 by 40 allows a radius of 1, and one 1 by 30 allows none,
    // which leaves its corners square.
    const int limit = std::min(card.width(), card.height()) / 2;
    // An open side has no rounding, so its corner areas are empty and the lines running through to
    // its end are compared as well.
    const int lead = look.leadingOpen ? 0 : std::min(int(look.leadingRadius), limit);
    const int trail = look.trailingOpen ? 0 : std::min(int(look.trailingRadius), limit);
    const QImage plain = plainCard(card, look, lead, trail, transform);
    // Adding 1 turns the last pixel into the edge: for a bottom of 49 and a radius of 4 the lower
    // corner covers y 46 to 49. A radius of 0 gives an empty rectangle, which contains no point.
    const QList<QRect> corners = {
        QRect(card.left(), card.top(), lead, lead),
        QRect(card.left(), card.bottom() + 1 - lead, lead, lead),
        QRect(card.right() + 1 - trail, card.top(), trail, trail),
        QRect(card.right() + 1 - trail, card.bottom() + 1 - trail, trail, trail)};
    // Corners are in card coordinates and pixels in device ones, so the pixel's centre is mapped
    // back. At double scale device pixel 27 maps to 13.75, inside a corner from 10 to 14, and
    // pixel 28 to 14.25, outside it. Using centres keeps points off the corner's boundary.
    const auto inCorner = [&](QPoint pixel) {
        const QPointF logical = transform.inverted().map(QPointF(pixel) + QPointF(0.5, 0.5));
        return std::any_of(corners.begin(), corners.end(),
                           [&](const QRect &corner) { return QRectF(corner).contains(logical); });
    };
    // Both loops stop once this is set, so the failure message names the first differing pixel in
    // row order.
    std::optional<QPoint> firstDifference;
    for (int y = 0; y < painted.height() && !firstDifference; ++y) {
        for (int x = 0; x < painted.width() && !firstDifference; ++x) {
            if (painted.pixel(x, y) != plain.pixel(x, y) && !inCorner({x, y}))
                firstDifference = QPoint(x, y);
        }
    }
    if (firstDifference) {
        const QPoint at = *firstDifference;
        QFAIL(qPrintable(u"(%1, %2): %3 instead of %4"_s.arg(at.x())
                             .arg(at.y())
                             .arg(painted.pixel(at), 8, 16)
                             .arg(plain.pixel(at), 8, 16)));
    }
}

// At a fractional scale a card's edges fall inside device pixels, which an
// antialiasing host shades in part, as it would any other shape's.
void tst_EventCardPainting::softEdgesStayAtAFractionalScale()
{
    const QColor fill(0x33, 0x66, 0xCC);
    // Scaled by 1.5 the card runs from 16.5 to 108 across and from 16.5 to 63 down, so its leading
    // and top edges fall in the middle of a pixel. The border is transparent, leaving the fill
    // alone to decide the edge's colour.
    const EventCardTiles tiles(QRectF(11, 11, 61, 31), {fill, Qt::transparent, 4, 4});
    QImage painted(160, 90, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::white);
    QPainter painter(&painted);
    painter.scale(1.5, 1.5);
    painter.setRenderHint(QPainter::Antialiasing, true);
    tiles.paint(painter);
    painter.end();

    // The leading edge, x = 16.5 on the device, halfway down the card.
    const QColor edge = painted.pixelColor(16, 40);
    // Pixel 16 is half covered, so it must be a mix. The plain fill would mean the edge was
    // snapped outwards, and white that it was snapped inwards.
    QVERIFY2(edge != fill && edge != QColor(Qt::white), qPrintable(edge.name()));
    // Pixel 17 lies wholly inside the card and must show the fill undiluted, so the softness is
    // confined to one pixel.
    QCOMPARE(painted.pixelColor(17, 40), fill);
}

void tst_EventCardPainting::bandsPaintAsOneFill_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<bool>("antialiased");

    // A translucent colour exposes the seams: a pixel row covered by two bands would be blended
    // twice.
    const QColor hairline(0, 0, 0, 41);
    const QColor opaque(0x33, 0x66, 0xCC);
    // The line spans x 120.43 to 121.43, so with antialiasing it shades two columns, by about 0.57
    // and 0.43, and each band has to repeat that split.
    QTest::newRow("separator between columns")
        << QRectF(120.43, 0, 1, 300) << hairline << QTransform() << true;
    QTest::newRow("card side, aliased")
        << QRectF(12, 7, 1, 290) << hairline << QTransform() << false;
    // Top and bottom are fractional too, at 3.3 and 283.9, so the partly covered first and last
    // rows must also match those of a single fill.
    QTest::newRow("off the row grid")
        << QRectF(30.5, 3.3, 7.2, 280.6) << hairline << QTransform() << true;
    QTest::newRow("opaque, antialiased")
        << QRectF(40.25, 0, 3, 300) << opaque << QTransform() << true;
    QTest::newRow("opaque, aliased") << QRectF(40, 0, 3, 300) << opaque << QTransform() << false;
    QTest::newRow("moved") << QRectF(20.4, 2, 1, 250) << hairline << QTransform::fromTranslate(5, 9)
                           << true;
    QTest::newRow("doubled") << QRectF(20.4, 2, 1, 140) << hairline << QTransform::fromScale(2, 2)
                             << true;
    QTest::newRow("fractional scale")
        << QRectF(20.4, 3, 1, 180) << hairline << QTransform::fromScale(1.5, 1.5) << true;
}

// A tall fill in bands covers each pixel as one fill would, to the level.
void tst_EventCardPainting::bandsPaintAsOneFill()
{
    QFETCH(QRectF, rect);
    QFETCH(QColor, color);
    QFETCH(QTransform, transform);
    QFETCH(bool, antialiased);
    // Background, transform and hint are the same for every picture made here, so a difference can
    // come only from the fill call passed in.
    const auto painted = [&](const std::function<void(QPainter &)> &fill) {
        QImage image(160, 310, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0xF6, 0xF7, 0xF9));
        QPainter painter(&image);
        painter.setTransform(transform);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        fill(painter);
        return image;
    };
    const QImage banded =
        painted([&](QPainter &painter) { BandedFill::fill(painter, rect, color); });
    const QImage whole = painted([&](QPainter &painter) { painter.fillRect(rect, color); });
    // Guards the comparison below, which would also succeed if neither fill had painted anything.
    QVERIFY(banded != painted([](QPainter &) {}));
    QCOMPARE(banded, whole);
}

// Supplies main() with an application object. The moc output is included after it because a
// Q_OBJECT class defined in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(tst_EventCardPainting)
#include "tst_EventCardPainting.moc"
