#pragma once

#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/CalendarEventDisplayStyle.h"
#include "ui/calendar/EventCardPainting.h"

#include <QDate>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CalendarEventRecord;
class QPainter;

// One timed event as a block in a day column of the hour grid: an event card
// with the title on as many lines as the block holds, and at least two, and a
// dot before it in the dot style.
// Everything it paints is worked out when it is built.
class TimedEventBlock
{
public:
    // How every block of a grid is drawn.
    struct Appearance
    {
        CalendarEventDisplayStyle style = CalendarEventDisplayStyle::minimal;
        CalendarColorOverrides::Map colorOverrides;
        QPalette palette;
        QFont font;
    };

    // Where the grid puts the block: its lane across the column and the
    // block's own extent down it. The block grows taller when its title
    // needs more room, and then moves up rather than leave the column.
    struct Frame
    {
        double x = 0;
        double width = 1;
        double y = 0;
        double height = 22;
        double columnBottom = 0;
    };

    TimedEventBlock(std::shared_ptr<CalendarEventRecord> event, bool isEditable, const Frame &frame,
                    const Appearance &appearance);

    void paint(QPainter &painter) const;
    bool contains(const QPointF &point) const { return m_card.rect().contains(point); }

    const std::shared_ptr<CalendarEventRecord> &event() const { return m_event; }
    bool isEditable() const { return m_isEditable; }
    const QRectF &rect() const { return m_card.rect(); }
    // The title as drawn, line by line, the last line elided.
    const QStringList &titleLines() const { return m_titleLines; }
    // Where the title is drawn; empty when the block is too narrow for text.
    const QRectF &titleRect() const { return m_titleRect; }
    const QRectF &dotRect() const { return m_dotRect; }
    const EventCardPainting &card() const { return m_card; }
    // The title with `day` and the time (SpokenEventFacts::name).
    QString accessibleName(QDate day) const;
    // The whole title and the event's clock times, for a block too narrow to
    // show the title uncut; none when the title is shown whole.
    std::optional<QString> toolTip() const;
    // The text a drag carries; none for a read-only event, which cannot move.
    std::optional<QString> dragText() const;
    // The block alone on a clear ground, as the pointer carries it in a drag.
    QPixmap dragImage(qreal devicePixelRatio) const;

    static constexpr double padding = 4;
    static constexpr double radius = 4;
    static constexpr double dotSize = 6;
    static constexpr double spacing = 4;
    // A block shorter than this many lines of title grows to show them.
    static constexpr int grownLines = 2;

private:
    void layOutContent(const QRectF &rect, const Appearance &appearance);
    static QStringList titleLinesFor(const QString &title, const QFont &font, double width,
                                     int maximumLines);

    std::shared_ptr<CalendarEventRecord> m_event;
    bool m_isEditable;
    EventCardPainting m_card;
    QFont m_font;
    QStringList m_titleLines;
    bool m_isTitleCut = false;
    QList<QPointF> m_baselines;
    QRectF m_titleRect;
    QRectF m_dotRect;
};
