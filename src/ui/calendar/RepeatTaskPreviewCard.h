#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class TaskRecord;
struct WeekHeaderLook;

// The muted card of a repeating task's coming occurrence that exists only on
// screen: a repeat symbol and the title on a grey card with a dashed outline.
// It has no checkbox, menu or drag; a click edits the task it comes from.
class RepeatTaskPreviewCard
{
public:
    RepeatTaskPreviewCard(std::shared_ptr<TaskRecord> task, const QRectF &rect,
                          const WeekHeaderLook &look);

    static double height(const WeekHeaderLook &look);
    static QString toolTip();

    void paint(QPainter &painter) const;

    const std::shared_ptr<TaskRecord> &task() const { return m_task; }
    const QRectF &rect() const { return m_rect; }
    const QRectF &titleRect() const { return m_titleRect; }
    const QString &shownTitle() const { return m_shownTitle; }
    QString accessibleName() const;
    static QString accessibleName(const TaskRecord &task);

private:
    std::shared_ptr<TaskRecord> m_task;
    QRectF m_rect;
    QRectF m_symbolRect;
    QRectF m_titleRect;
    QPainterPath m_cardPath;
    QString m_shownTitle;
    QFont m_font;
    QPixmap m_symbol;
    QColor m_text;
    QColor m_fill;
    QPen m_outline;
};
