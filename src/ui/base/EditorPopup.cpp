#include "ui/base/EditorPopup.h"

#include "ui/base/PopoverEdge.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int anchorGap = 4;

} // namespace

EditorPopup::EditorPopup(QWidget *owner) : QFrame(owner, Qt::Popup)
{
    setAttribute(Qt::WA_DeleteOnClose);
    PopoverEdge::install(*this);
}

void EditorPopup::showUnder(const QWidget &anchor)
{
    adjustSize();
    QPoint position = anchor.mapToGlobal(QPoint(0, anchor.height() + anchorGap));
    if (const QScreen *screen = anchor.screen()) {
        const QRect available = screen->availableGeometry();
        if (position.y() + height() > available.bottom())
            position.setY(anchor.mapToGlobal(QPoint(0, 0)).y() - anchorGap - height());
        position.setX(std::clamp(position.x(), available.left(),
                                 std::max(available.left(), available.right() - width())));
        position.setY(std::max(position.y(), available.top()));
    }
    move(position);
    show();
}

void EditorPopup::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void EditorPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

void EditorPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
}
