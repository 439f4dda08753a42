#pragma once

#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/CalendarEventDisplayStyle.h"
#include "ui/calendar/DayCalendarItem.h"
#include "ui/calendar/EventCardPainting.h"
#include "ui/calendar/MonthGridRules.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QPainterPath>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QRectF>
#include <QSet>
#include <QStaticText>
#include <QString>

#include <optional>

class QPainter;

// One row of a month cell: a task with its checkbox, a repeat preview, or an
// event on its card. Everything it draws is worked out when it is built, so
// that painting only reads it.
class MonthItemRow
{
public:
    enum class Kind { task, repeatPreview, event };

    // What every row of one layout shares.
    struct Context
    {
        QPalette palette;
        CalendarEventDisplayStyle style = CalendarEventDisplayStyle::minimal;
        CalendarColorOverrides::Map colorOverrides;
        QSet<QString> writableCalendarIDs;
        QColor accent;
        QFont font;
        QPixmap repeatIcon;
        // Shown for a timed event that has no start.
        QDateTime now;
    };

    // `rect` is the row inside the cell's padding; an event band that
    // continues widens itself to the cell's edge on that side. `band` puts an
    // event's piece of another run than its own there (a dragged band where
    // it would land).
    MonthItemRow(const DayCalendarItem &item, const QRectF &rect, QDate day, int weekdayIndex,
                 const Context &context,
                 const std::optional<MonthGridRules::Segment> &band = std::nullopt);

    void paint(QPainter &painter) const;

    Kind kind() const { return m_kind; }
    const DayCalendarItem &item() const { return m_item; }
    const QRectF &rect() const { return m_rect; }
    // The click area that toggles a task; empty for other rows.
    const QRectF &checkboxRect() const { return m_checkboxRect; }
    // The completion mark as drawn, inside checkboxRect().
    const QRectF &checkCircle() const { return m_checkCircle; }
    // The one line drawn, elided to the row.
    QString shownText() const { return m_text.text(); }
    double shownTextWidth() const { return m_textWidth; }
    double textRoomWidth() const { return m_textRoom; }
    const QFont &textFont() const { return m_textFont; }
    QColor textColor() const { return m_textColor; }
    const EventCardPainting &card() const { return m_card; }
    const MonthGridRules::Segment &segment() const { return m_segment; }
    bool isCompleted() const { return m_isCompleted; }
    bool isEditableEvent() const { return m_isEditableEvent; }
    bool showsDot() const { return m_showsDot; }

    // What assistive technology reads, and the full text of the hover tip.
    const QString &accessibleName() const { return m_accessibleName; }
    // What a task's completion mark reads; none for other rows.
    const QString &markName() const { return m_markName; }
    const QString &toolTip() const { return m_toolTip; }
    // The text/plain a drag of this row carries; none when it cannot move.
    const std::optional<QString> &dragPayload() const { return m_dragPayload; }

private:
    void buildTask(const TaskRecord &task, QDate day, const Context &context);
    void buildPreview(const TaskRecord &task, QDate day, const Context &context);
    void buildEvent(const CalendarEventRecord &event, QDate day,
                    const MonthGridRules::Segment &segment, const Context &context);
    void setText(const QString &text, double left, double right);
    void paintTask(QPainter &painter) const;
    void paintPreview(QPainter &painter) const;
    void paintEvent(QPainter &painter) const;

    Kind m_kind = Kind::task;
    DayCalendarItem m_item;
    QRectF m_rect;
    QRectF m_checkboxRect;
    QRectF m_checkCircle;
    QRectF m_dotRect;
    QRectF m_iconRect;
    QPixmap m_icon;
    QStaticText m_text;
    QPointF m_textOrigin;
    double m_textWidth = 0;
    double m_textRoom = 0;
    QFont m_textFont;
    QColor m_textColor;
    QColor m_fill;
    QPen m_outlinePen;
    QPen m_markPen;
    QColor m_markColor;
    QPainterPath m_checkmark;
    EventCardPainting m_card;
    MonthGridRules::Segment m_segment;
    bool m_isCompleted = false;
    bool m_isEditableEvent = false;
    bool m_showsDot = false;
    QString m_accessibleName;
    QString m_markName;
    QString m_toolTip;
    std::optional<QString> m_dragPayload;
};
