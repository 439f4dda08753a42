#pragma once

#include "ui/calendar/DayTaskPanelInputs.h"
#include "ui/calendar/WeekHeaderLook.h"

#include <QStyledItemDelegate>

#include <optional>

// Paints the day panel's rows: section headers, event rows with their
// calendar colour and start, task cards with a completion mark, title and
// due day, the dashed preview cards of a repeating task's coming
// occurrences, and the free-day notice. Titles are drawn as plain text.
class DayPanelRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Where a task card starts, clear of the section's accent line.
    static constexpr int cardInset = 17;
    static constexpr int markWidth = 14 + 16 + 9;
    // The space between two rows of the list.
    static constexpr int rowGap = 10;
    // Where a task section's accent line runs: its distance from the rows'
    // leading edge, and from the top of the section's header.
    static constexpr qreal ruleInset = 3.5;
    static constexpr int ruleTopInHeader = 13;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The colours, writable calendars and completion feedback to draw with.
    void setInputs(const DayTaskPanelInputs &inputs) { m_inputs = inputs; }
    static QColor eventAccent();
    static QColor overdueAccent();

    // Whether a click at `x` (row coordinates) lands on a task's completion mark.
    static bool hitsCompletionMark(int x);
    // Where a task row's two key stops show in a row drawn in `rowRect`: the
    // completion mark, and the card, which opens the editor. The title alone
    // is no control one could see, so the stop on the task rings the whole
    // card, as the grids ring a task. A click reacts on the mark over a
    // wider strip (hitsCompletionMark).
    static QRect completionMarkRect(const QRect &rowRect);
    static QRect taskCardRect(const QRect &rowRect);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintEvent(QPainter &painter, const QRect &rect, const QPalette &palette,
                    const CalendarEventRecord &event) const;
    void paintTask(QPainter &painter, const QRect &rect, const QPalette &palette,
                   const TaskRecord &task) const;
    void paintPreview(QPainter &painter, const QRect &rect, const QPalette &palette,
                      const std::shared_ptr<TaskRecord> &task) const;
    const WeekHeaderLook &previewLook(const QPalette &palette, double devicePixelRatio) const;
    static void paintSectionRule(QPainter &painter, const QRect &rect, bool header,
                                 const QColor &accent, const QPalette &palette);
    void paintEmptyDay(QPainter &painter, const QRect &rect, const QPalette &palette) const;

    DayTaskPanelInputs m_inputs;
    // Worked out again only when the palette or the screen changes.
    mutable std::optional<WeekHeaderLook> m_previewLook;
    mutable qint64 m_previewPalette = 0;
    mutable double m_previewRatio = 0;
};
