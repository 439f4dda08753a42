#pragma once

#include "ui/base/CalendarEventDisplayStyle.h"
#include "ui/calendar/EventCardTiles.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QPalette;

// The card every grid draws an event on: the display style and the event's
// colour decide the text colour, the fill, a hairline border and an accent bar
// at the leading edge. It is worked out once per layout, so that painting it
// builds nothing; it paints on whole pixels (EventCardTiles).
class EventCardPainting
{
public:
    struct Shape
    {
        double leadingRadius = 6;
        double trailingRadius = 6;
        // A month row of an event that runs on from the previous cell, or into
        // the next one: that side stays open.
        bool continuesFromPrevious = false;
        bool continuesToNext = false;
        // A timed event in a month cell: plain text without a fill, even in
        // the "color" style.
        bool isMonthTimedRow = false;
    };

    EventCardPainting() = default;
    // `colorHex` is the event's display colour text; unusable text gives the
    // system purple. `palette` gives the primary and canvas colours.
    EventCardPainting(const QRectF &rect, CalendarEventDisplayStyle style,
                      const std::optional<QString> &colorHex, const Shape &shape,
                      const QPalette &palette);

    // Fill, border and accent bar; the host draws the content over them.
    void paint(QPainter &painter) const;

    const QRectF &rect() const { return m_rect; }
    // The rectangle's left edge moved right past the accent bar in the
    // minimal style; the host adds its own padding.
    double contentLeadingInset() const { return m_contentLeadingInset; }
    QColor textColor() const { return m_textColor; }
    QColor eventColor() const { return m_eventColor; }
    // The dot style draws a 6 px dot in the event colour before the title.
    bool showsDot() const { return m_showsDot; }
    bool hasBorder() const { return m_borderColor.alpha() > 0; }
    bool hasAccentBar() const { return !m_accentBar.isEmpty(); }
    QColor fillColor() const { return m_fill; }

    static QPainterPath cardPath(const QRectF &rect, double leadingRadius, double trailingRadius);

private:
    QRectF m_rect;
    EventCardTiles m_tiles;
    QRect m_accentBar;
    QColor m_fill = Qt::transparent;
    QColor m_borderColor = Qt::transparent;
    QColor m_textColor;
    QColor m_eventColor;
    double m_contentLeadingInset = 0;
    bool m_showsDot = false;
};
