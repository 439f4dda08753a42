#pragma once

#include "ui/calendar/MonthItemRow.h"

#include <QDate>
#include <QPixmap>
#include <QPointF>
#include <QString>

#include <optional>

class MonthDragState;

// The gesture of one pressed row of the month grid, from the press to the
// release. Past a few pixels it is a drag, not a click; a row that may move
// then lifts an image of itself into the grid's drag state, which follows the
// pointer until the release hands back what to drop.
class MonthDragSource
{
public:
    // Less movement than this from the press is still a click.
    static constexpr double minimumDistance = 4;
    // How the lifted item itself is drawn while its image floats.
    static constexpr double liftedOpacity = 0.25;

    // A press at `pressPoint` on `row` of the cell of `day`, in grid coordinates.
    MonthDragSource(const MonthItemRow &row, QDate day, QPointF pressPoint);

    static bool isPastThreshold(QPointF pressPoint, QPointF point);
    // The opacity to draw `row` at while `lifted` floats.
    static double opacityOf(const MonthItemRow &row, const std::optional<QString> &lifted);

    const QString &identifier() const { return m_identifier; }
    QDate day() const { return m_day; }
    // The row as last laid out.
    const MonthItemRow &row() const { return m_row; }
    // Whether the pointer went far enough for this gesture to be a drag.
    bool isDragging() const { return m_isDragging; }

    // The pointer moved to `point` with the button held. Lifts the row when
    // nothing floats yet (again after a clear), else moves its image along.
    void move(QPointF point, MonthDragState &state, double devicePixelRatio);
    // The button was released at `point`. Clears a drag of this row, its
    // image moved along to `point` first, and returns what to drop; none for a
    // click, a row that may not move, or a drag cleared before.
    std::optional<QString> release(QPointF point, MonthDragState &state) const;
    // The row was laid out again, at its new place.
    void follow(const MonthItemRow &row) { m_row = row; }

private:
    bool lift(MonthDragState &state, double devicePixelRatio) const;
    QPixmap renderPreview(double devicePixelRatio) const;

    MonthItemRow m_row;
    QString m_identifier;
    bool m_isEnabled = false;
    QDate m_day;
    QPointF m_pressPoint;
    // Where the pointer holds the row: the press less the row's corner.
    QPointF m_grabOffset;
    bool m_isDragging = false;
};
