/*
 * Stores what floats over the grid and announces each property by its own signal, sent after the
 * new value is stored and only if it differs. The drag cursor is an application-wide override, so
 * a flag remembers whether this object pushed one, and clear() or the destructor takes it back
 * once.
 */
#include "MonthDragState.h"

#include <QCursor>
#include <QGuiApplication>

MonthDragState::MonthDragState(QObject *parent) : QObject(parent)
{}

MonthDragState::~MonthDragState()
{
    // No signals here: their receivers may already be half destroyed.
    if (m_ownsDragCursor)
        QGuiApplication::restoreOverrideCursor();
}

void MonthDragState::setIdentifier(const std::optional<QString> &identifier)
{
    if (identifier == m_identifier)
        return;
    m_identifier = identifier;
    Q_EMIT identifierChanged();
}

void MonthDragState::setPreview(const QPixmap &preview)
{
    // Two images are the same only when they are one object.
    if (preview.isNull() == m_preview.isNull() && preview.cacheKey() == m_preview.cacheKey())
        return;
    m_preview = preview;
    Q_EMIT previewChanged();
}

void MonthDragState::setPoint(QPointF point)
{
    if (point == m_point)
        return;
    m_point = point;
    Q_EMIT pointChanged();
}

void MonthDragState::setSourceFrame(const QRectF &frame)
{
    if (frame == m_sourceFrame)
        return;
    m_sourceFrame = frame;
    Q_EMIT sourceFrameChanged();
}

void MonthDragState::setShowsLanding(bool shows)
{
    if (shows == m_showsLanding)
        return;
    m_showsLanding = shows;
    Q_EMIT showsLandingChanged();
}

void MonthDragState::setOwnsDragCursor(bool owns)
{
    if (owns == m_ownsDragCursor)
        return;
    m_ownsDragCursor = owns;
    Q_EMIT ownsDragCursorChanged();
}

void MonthDragState::showDragCursor()
{
    // Override cursors stack; a second push would leave one behind after the single restore.
    if (m_ownsDragCursor)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::ClosedHandCursor));
    setOwnsDragCursor(true);
}

void MonthDragState::clear()
{
    // Point and source frame keep their values; the missing identifier is what says that nothing
    // floats.
    setIdentifier(std::nullopt);
    setPreview(QPixmap());
    setShowsLanding(false);
    // Restoring without an own push could remove an override set elsewhere, so repeated clears
    // stop here.
    if (!m_ownsDragCursor)
        return;
    QGuiApplication::restoreOverrideCursor();
    setOwnsDragCursor(false);
}
