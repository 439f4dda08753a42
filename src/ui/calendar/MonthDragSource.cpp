/*
 * Turns the pointer positions of one press into changes of the shared drag state. The move that
 * passes the threshold renders the row and fills the state; later moves normally just shift the
 * point. The release yields an identifier only if the state still carries this gesture's own, so a
 * drag cleared midway drops nothing.
 */
#include "MonthDragSource.h"

#include "ui/calendar/MonthDragState.h"

#include <QLineF>
#include <QPainter>

#include <cmath>

MonthDragSource::MonthDragSource(const MonthItemRow &row, QDate day, QPointF pressPoint)
    : m_row(row), m_identifier(row.dragPayload().value_or(QString())),
      m_isEnabled(row.dragPayload().has_value()), m_day(day), m_pressPoint(pressPoint),
      m_grabOffset(pressPoint - row.rect().topLeft())
{}

bool MonthDragSource::isPastThreshold(QPointF pressPoint, QPointF point)
{
    return QLineF(pressPoint, point).length() >= minimumDistance;
}

double MonthDragSource::opacityOf(const MonthItemRow &row, const std::optional<QString> &lifted)
{
    // Without the first test, a row that has no payload would equal an empty `lifted` and be
    // dimmed while nothing floats.
    return lifted && row.dragPayload() == lifted ? liftedOpacity : 1.0;
}

void MonthDragSource::move(QPointF point, MonthDragState &state, double devicePixelRatio)
{
    if (!m_isDragging && !isPastThreshold(m_pressPoint, point))
        return;
    // Set before the enabled check, so that dragging a row that may not move still counts as a
    // drag. It stays set even if the pointer returns to the press.
    m_isDragging = true;
    if (!m_isEnabled)
        return;
    if (!state.identifier() && !lift(state, devicePixelRatio))
        return;
    // Comes after lift() has stored frame and preview, so listeners to this signal find both
    // ready. A failed lift leaves it unset, and the next move tries again.
    state.setIdentifier(m_identifier);
    // The image keeps the offset at which the row was grabbed, also when it
    // is lifted again from a row that has moved meanwhile.
    state.setPoint(point - m_grabOffset);
}

bool MonthDragSource::lift(MonthDragState &state, double devicePixelRatio) const
{
    const QRectF frame = m_row.rect();
    if (frame.width() <= 0 || frame.height() <= 0)
        return false;
    const QPixmap preview = renderPreview(devicePixelRatio);
    if (preview.isNull() || preview.width() < 1 || preview.height() < 1)
        return false;
    state.setSourceFrame(frame);
    state.setPreview(preview);
    state.showDragCursor();
    return true;
}

QPixmap MonthDragSource::renderPreview(double devicePixelRatio) const
{
    const QRectF frame = m_row.rect();
    // Rounded up so that no part of the row is cut off: a width of 100.5 at a ratio of 1.5 gives
    // 151 pixels, not 150.
    QPixmap pixmap(int(std::ceil(frame.width() * devicePixelRatio)),
                   int(std::ceil(frame.height() * devicePixelRatio)));
    if (pixmap.isNull())
        return pixmap;
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.translate(-frame.topLeft());
    m_row.paint(painter);
    return pixmap;
}

std::optional<QString> MonthDragSource::release(QPointF point, MonthDragState &state) const
{
    if (!m_isDragging || state.identifier() != m_identifier)
        return std::nullopt;
    // The drop reads where the image was let go; the point outlives the clear.
    state.setPoint(point - m_grabOffset);
    state.clear();
    if (!m_isEnabled)
        return std::nullopt;
    return m_identifier;
}
