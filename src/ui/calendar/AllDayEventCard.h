#pragma once

#include "ui/calendar/EventCardPainting.h"

#include <QDate>
#include <QFont>
#include <QRectF>
#include <QString>

#include <memory>

class CalendarEventRecord;
class QPainter;
struct WeekHeaderLook;

// The one-line card of an event in the week's all-day row: the title (a timed
// event's start time first) on the shared event card with 6 px corners, and
// the dot of the dot style before it.
class AllDayEventCard
{
public:
    // `day` is the day whose row or list shows the card.
    AllDayEventCard(std::shared_ptr<CalendarEventRecord> event, QDate day, bool isEditable,
                    const QRectF &rect, const WeekHeaderLook &look);

    static double height(const WeekHeaderLook &look);
    // The title, or "HH:mm title" for a timed event with a start.
    static QString labelText(const CalendarEventRecord &event);

    void paint(QPainter &painter) const;

    const std::shared_ptr<CalendarEventRecord> &event() const { return m_event; }
    bool isEditable() const { return m_isEditable; }
    const QRectF &rect() const { return m_painting.rect(); }
    const QRectF &labelRect() const { return m_labelRect; }
    const QString &shownLabel() const { return m_shownLabel; }
    bool isLabelElided() const { return m_isLabelElided; }
    const EventCardPainting &painting() const { return m_painting; }
    // The title with the day and the time (SpokenEventFacts::name).
    QString accessibleName() const;

private:
    std::shared_ptr<CalendarEventRecord> m_event;
    QDate m_day;
    bool m_isEditable = false;
    EventCardPainting m_painting;
    QRectF m_dotRect;
    QRectF m_labelRect;
    QString m_shownLabel;
    QFont m_font;
    bool m_isLabelElided = false;
};
