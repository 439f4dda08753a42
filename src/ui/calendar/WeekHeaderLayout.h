#pragma once

#include "ui/calendar/WeekHeaderCard.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

struct CalendarGridData;
struct WeekHeaderLook;

// Where everything of the week header stands: a gutter as wide as the hour
// grid's time labels, then one column per shown day with its heading (weekday
// and day label, today marked) above the day's all-day events and due tasks.
// Built when the data, the size, the look or the day changes; painting only
// reads it.
class WeekHeaderLayout
{
public:
    static constexpr double gutterWidth = 65;
    static constexpr double rowHeight = 218;
    // More items than this leave the rest to the "ほか n 件" count.
    static constexpr int maxShownItems = 4;

    struct Column
    {
        QDate day;
        QString dayKey;
        bool isToday = false;
        QRectF rect;
        // The heading's whole rectangle; a click on it adds on the day.
        QRectF headingRect;
        QRectF weekdayRect;
        QString weekdayName;
        QColor weekdayColor;
        QRectF dayLabelRect;
        QString dayLabel;
        QColor dayLabelColor;
        // Today's mark behind the day label.
        QRectF todayCircle;
        QBrush todayCircleBrush;
        QList<DayCalendarItem> items;
        QList<WeekHeaderCard> cards;
        // Items that did not fit; 0 when every item has its card.
        int hiddenCount = 0;
        QString overflowText;
        QRectF overflowRect;
    };

    struct Hit
    {
        enum class Part { none, heading, card, checkbox, overflow };
        Part part = Part::none;
        int column = -1;
        int card = -1;
        friend bool operator==(const Hit &, const Hit &) = default;
    };

    WeekHeaderLayout() = default;
    WeekHeaderLayout(const CalendarGridData &data, const QSizeF &size, const WeekHeaderLook &look,
                     QDate today);

    const QList<Column> &columns() const { return m_columns; }
    // The day column under `point`, or -1 in the gutter and outside.
    int columnAt(const QPointF &point) const;
    Hit hitAt(const QPointF &point) const;
    const WeekHeaderCard *card(const Hit &hit) const;

    // Every card of every column, left to right and top to bottom.
    int cardCount() const;
    const WeekHeaderCard *cardAt(int index) const;

    void paint(QPainter &painter) const;
    // What the header shows under its cards: today's tint over the window
    // and over the canvas.
    const QList<QColor> &grounds() const { return m_grounds; }

private:
    Column makeColumn(const CalendarGridData &data, QDate day, const QRectF &rect,
                      const WeekHeaderLook &look, QDate today) const;
    void placeHeading(Column &column, const QRectF &content, const WeekHeaderLook &look) const;
    void placeCards(Column &column, const CalendarGridData &data, const QRectF &content,
                    const WeekHeaderLook &look) const;

    QList<Column> m_columns;
    QColor m_todayTint;
    QColor m_todayOverlay;
    QList<QColor> m_grounds;
    QColor m_overflowColor;
    QFont m_weekdayFont;
    QFont m_dayLabelFont;
    QFont m_overflowFont;
};
