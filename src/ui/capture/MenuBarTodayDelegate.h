#pragma once

#include "ui/base/CalendarColorOverrides.h"

#include <QColor>
#include <QStyledItemDelegate>

class CalendarEventRecord;
class TaskRecord;

// Paints the tray window's today rows: section headers with their counts,
// the empty texts and the event and task cards. Titles are plain text on one
// line; a completed task is struck through behind a filled mark.
class MenuBarTodayDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int rowSpacing = 8;
    static constexpr int cardRadius = 10;
    static constexpr int markSize = 16;
    static constexpr int horizontalPadding = 11;

    using QStyledItemDelegate::QStyledItemDelegate;

    void setAccent(const QColor &accent) { m_accent = accent; }
    void setColorOverrides(const CalendarColorOverrides::Map &overrides)
    {
        m_overrides = overrides;
    }

    // The completion mark of a task row drawn in `rowRect`.
    static QRect markRect(const QRect &rowRect);
    // The card behind empty texts and rows: white, or grey 0.19 in dark.
    static QColor cardColor(const QPalette &palette);
    // The start as the event row shows it: "終日", a short time, or nothing.
    static QString timeText(const CalendarEventRecord &event);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintHeader(QPainter &painter, const QRect &rect, const QPalette &palette,
                     const QString &symbol, const QString &title, qsizetype count) const;
    void paintHeaderSymbol(QPainter &painter, const QRect &icon, const QPalette &palette,
                           const QString &symbol) const;
    static void paintCheck(QPainter &painter, const QRectF &circle, const QColor &ink);
    void paintEmptyText(QPainter &painter, const QRect &card, const QPalette &palette,
                        const QString &text) const;
    void paintEvent(QPainter &painter, const QRect &card, const QPalette &palette,
                    const CalendarEventRecord &event) const;
    void paintTask(QPainter &painter, const QRect &card, const QPalette &palette,
                   const TaskRecord &task) const;
    void paintMark(QPainter &painter, const QRect &mark, const QPalette &palette,
                   bool completed) const;

    QColor m_accent;
    CalendarColorOverrides::Map m_overrides;
};
