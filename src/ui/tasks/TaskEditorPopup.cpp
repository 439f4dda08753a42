/*
 * Places, paints and closes the editor's popup frame, working in global coordinates because the
 * popup is a window of its own.
 */
#include "ui/tasks/TaskEditorPopup.h"

#include "ui/window/base/DorvikPalette.h"

#include <QPainter>
#include <QScreen>

namespace {

constexpr int anchorGap = 4;

} // namespace

TaskEditorPopup::TaskEditorPopup(QWidget *owner) : QFrame(owner, Qt::Popup)
{
    setAttribute(Qt::WA_TranslucentBackground, false);
}

void TaskEditorPopup::showUnder(const QWidget &anchor)
{
    // Must come first: the placement below uses the popup's final width and height.
    adjustSize();
    const QPoint bottomLeft = anchor.mapToGlobal(QPoint(0, anchor.height() + anchorGap));
    QPoint position = bottomLeft;
    if (const QScreen *screen = anchor.screen()) {
        const QRect available = screen->availableGeometry();
        // With an anchor at 700 and a popup 200 high that does not fit below, the top becomes 700
        // - 4 - 200 = 496.
        if (position.y() + height() > available.bottom())
            position.setY(anchor.mapToGlobal(QPoint(0, 0)).y() - anchorGap - height());
        position.setX(std::clamp(position.x(), available.left(),
                                 std::max(available.left(), available.right() - width())));
        position.setY(std::max(position.y(), available.top()));
    }
    move(position);
    show();
}

void TaskEditorPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Sent on each hide, whatever caused it.
    Q_EMIT closed();
}

void TaskEditorPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(DorvikPalette::strongHairline(palette()));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
