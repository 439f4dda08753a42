#include "ui/base/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ScreenPlacement {

namespace {

bool fitsAcross(int left, int width, const QRect &area)
{
    return left >= area.left() && left + width <= area.right() + 1;
}

// The anchor's top edge, moved up as far as the popup needs to end inside
// `area`, but never above its top.
int levelTop(const QRect &anchor, int height, const QRect &area)
{
    return std::max(area.top(), std::min(anchor.top(), area.bottom() + 1 - height));
}

// Below the anchor when it fits, else above it when that fits, else on the
// side with more room.
int belowOrAbove(const QRect &anchor, int height, const QRect &available, int gap)
{
    const int below = anchor.bottom() + 1 + gap;
    const int above = anchor.top() - gap - height;
    if (below + height <= available.bottom() + 1)
        return below;
    if (above >= available.top())
        return above;
    const int roomBelow = available.bottom() + 1 - below;
    const int roomAbove = anchor.top() - gap - available.top();
    return roomBelow >= roomAbove ? below : above;
}

// The window's part of the screen when the popup fits in it, else the screen.
QRect areaFor(const QSize &size, const QRect &available, const std::optional<QRect> &window)
{
    if (window && window->intersects(available)) {
        const QRect area = window->intersected(available);
        if (size.width() <= area.width() && size.height() <= area.height())
            return area;
    }
    return available;
}

} // namespace

QRect shiftedInto(QRect frame, const QRect &available)
{
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    return frame;
}

QPoint beside(const QRect &anchor, const QSize &size, const QRect &available,
              const std::optional<QRect> &window, int gap)
{
    const int right = anchor.right() + 1 + gap;
    const int left = anchor.left() - gap - size.width();
    QList<QRect> areas;
    if (window && window->intersects(available))
        areas.append(window->intersected(available));
    areas.append(available);
    for (const QRect &area : areas) {
        if (size.height() > area.height())
            continue;
        for (const int x : {right, left}) {
            if (fitsAcross(x, size.width(), area))
                return {x, levelTop(anchor, size.height(), area)};
        }
    }
    const int roomRight = available.right() + 1 - right;
    const int roomLeft = anchor.left() - gap - available.left();
    const QRect frame(QPoint(roomRight >= roomLeft ? right : left, anchor.top()), size);
    return shiftedInto(frame, available).topLeft();
}

QPoint under(const QRect &anchor, const QSize &size, const QRect &available, int gap,
             const std::optional<QRect> &window)
{
    const QRect area = areaFor(size, available, window);
    const QRect frame(QPoint(anchor.left(), belowOrAbove(anchor, size.height(), area, gap)), size);
    return shiftedInto(frame, area).topLeft();
}

QPoint underTrailing(const QRect &anchor, const QSize &size, const QRect &available, int gap,
                     const std::optional<QRect> &window)
{
    const QRect area = areaFor(size, available, window);
    const QRect frame(
        QPoint(anchor.right() + 1 - size.width(), belowOrAbove(anchor, size.height(), area, gap)),
        size);
    return shiftedInto(frame, area).topLeft();
}

QPoint atPoint(const QPoint &point, const QSize &size, const QRect &available,
               const std::optional<QRect> &window)
{
    const QRect area = areaFor(size, available, window);
    QRect frame(point, size);
    if (frame.right() > area.right() && point.x() - size.width() >= area.left())
        frame.moveRight(point.x() - 1);
    if (frame.bottom() > area.bottom() && point.y() - size.height() >= area.top())
        frame.moveBottom(point.y() - 1);
    return shiftedInto(frame, area).topLeft();
}

QPoint centredOn(const QRect &over, const QSize &size, const QRect &available)
{
    QRect frame(QPoint(), size);
    frame.moveCenter(over.center());
    return shiftedInto(frame, available).topLeft();
}

std::optional<QRect> availableAt(const QPoint &point, const QWidget *widget)
{
    const QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen && widget)
        screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

void centreWindowOn(QWidget &window, const QWidget *over)
{
    window.adjustSize();
    const QWidget *overWindow = over ? over->window() : nullptr;
    const QPoint centre =
        overWindow ? overWindow->frameGeometry().center() : window.geometry().center();
    const std::optional<QRect> available = availableAt(centre, overWindow ? overWindow : &window);
    if (!available)
        return;
    const QRect target = overWindow ? overWindow->frameGeometry() : *available;
    // A window not shown yet has no frame; it will get one like the other's.
    const QSize frame =
        overWindow ? overWindow->frameGeometry().size() - overWindow->size() : QSize(0, 0);
    window.move(centredOn(target, window.size() + frame, *available));
}

} // namespace ScreenPlacement
