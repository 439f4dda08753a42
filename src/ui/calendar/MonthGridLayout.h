#pragma once

#include "ui/base/DorvikThemeAccent.h"
#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/MonthItemRow.h"

#include <QDate>
#include <QLinearGradient>
#include <QList>
#include <QPalette>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>

#include <optional>

class QPainter;

// Where everything of the month grid goes, worked out whenever its data, size,
// palette or day changes: the weekday header, the 42 day cells with their rows
// and overflow counts, and the separator lines. Painting only reads it.
class MonthGridLayout
{
public:
    struct Inputs
    {
        QSizeF size;
        CalendarGridData data;
        // Any day of the shown month; the other days are dimmed.
        QDate month;
        QDate today;
        QDateTime now;
        DorvikThemeAccent accent = DorvikThemeAccent::standard();
        QPalette palette;
    };

    struct HeaderLabel
    {
        QRectF rect;
        QStaticText text;
        QPointF origin;
        QColor color;
    };

    struct Cell
    {
        QDate day;
        int weekdayIndex = 0;
        QRectF rect;
        bool isInMonth = false;
        bool isToday = false;
        QColor tint = Qt::transparent;
        QColor todayOverlay = Qt::transparent;
        // Secondary text (a neighbouring month's day, the count of hidden
        // items), kept readable on the cell's ground.
        QColor secondaryColor;
        QRectF labelRect;
        QStaticText label;
        QPointF labelOrigin;
        QColor labelColor;
        QRectF todayCircle;
        QLinearGradient todayGradient;
        QList<MonthItemRow> rows;
        // Every item of the day, those with rows first.
        QList<DayCalendarItem> items;
        // How many of the day's items have no row.
        int hiddenCount = 0;
        QRectF overflowRect;
        QStaticText overflowText;
        QPointF overflowOrigin;
    };

    struct Hit
    {
        enum class Region { none, freeSpace, row, checkbox, overflow };
        Region region = Region::none;
        int cell = -1;
        int row = -1;
    };

    MonthGridLayout() = default;
    explicit MonthGridLayout(const Inputs &inputs);

    // Rows of the item whose payload is `lifted` are drawn faded: their image
    // floats above the grid.
    void paint(QPainter &painter, const std::optional<QString> &lifted = std::nullopt) const;
    // What lies under `point`: nothing over the header, on a separator or
    // outside the grid.
    Hit hitTest(QPointF point) const;

    const QList<HeaderLabel> &header() const { return m_header; }
    // What the cells show under their items, each tint over the window and
    // over the canvas.
    const QList<QColor> &grounds() const { return m_grounds; }
    // One cell per shown day, in order; fewer than 42 only when fewer days are given.
    const QList<Cell> &cells() const { return m_cells; }
    const MonthItemRow *row(const Hit &hit) const;
    // The pieces of the band of `item` (an all-day event) as it would run
    // `days` days from `first`, one per shown day of the run, each `offsetY`
    // below the top of its cell: where a dragged band would land.
    QList<MonthItemRow> bandAt(const DayCalendarItem &item, QDate first, int days,
                               double offsetY) const;
    double rowHeight() const { return m_rowHeight; }

private:
    void buildHeader(const Inputs &inputs);
    void buildSeparators(const Inputs &inputs);
    void buildCells(const Inputs &inputs);
    Cell buildCell(const Inputs &inputs, int index, const MonthItemRow::Context &context,
                   const QHash<QString, QList<MonthGridRules::TaskPointer>> &tasksByDay,
                   const QHash<QString, QList<MonthGridRules::EventPointer>> &eventsByDay) const;
    void placeLabel(Cell &cell, const Inputs &inputs) const;
    void placeOverflow(Cell &cell, double top) const;
    void paintCell(QPainter &painter, const Cell &cell, const std::optional<QString> &lifted) const;

    QSizeF m_size;
    double m_rowHeight = 1;
    QList<HeaderLabel> m_header;
    QFont m_headerFont;
    QFont m_labelFont;
    QFont m_rowFont;
    QList<QRectF> m_separators;
    QColor m_separatorColor;
    QList<Cell> m_cells;
    QList<QColor> m_grounds;
    MonthItemRow::Context m_rowContext;
};
