#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class TaskRecord;
struct WeekHeaderLook;

// The compact card of one task in the week's all-day row: a round completion
// checkbox and the title, one line, on a rounded card. It only paints and
// tells where its parts are; the row decides what a click does.
class WeekTaskCard
{
public:
    WeekTaskCard(std::shared_ptr<TaskRecord> task, const QRectF &rect, const WeekHeaderLook &look);

    // The card's height for its width-independent content.
    static double height(const WeekHeaderLook &look);

    void paint(QPainter &painter) const;

    const std::shared_ptr<TaskRecord> &task() const { return m_task; }
    const QRectF &rect() const { return m_rect; }
    const QRectF &checkboxRect() const { return m_checkboxRect; }
    const QRectF &titleRect() const { return m_titleRect; }
    // The title as shown: "（無題）" for an empty one, elided to the title's width.
    const QString &shownTitle() const { return m_shownTitle; }
    bool isCompleted() const { return m_isCompleted; }
    bool isTitleElided() const { return m_isTitleElided; }
    // The title, or "（無題）", unelided.
    QString fullTitle() const;

    QString accessibleName() const;
    // What the checkbox does now: "タスクを完了にする" or "タスクを未完了にする".
    QString toggleActionName() const;

private:
    std::shared_ptr<TaskRecord> m_task;
    QRectF m_rect;
    QRectF m_checkboxRect;
    QRectF m_titleRect;
    QPainterPath m_cardPath;
    QPainterPath m_checkPath;
    QString m_shownTitle;
    QFont m_titleFont;
    QColor m_canvas;
    QColor m_outline;
    QColor m_primary;
    QColor m_accent;
    QColor m_tick;
    bool m_isCompleted = false;
    bool m_isTitleElided = false;
};
