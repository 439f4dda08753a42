#include "ui/base/EditorPopup.h"

#include "ui/base/PopoverEdge.h"
#include "ui/base/ScreenPlacement.h"

#include <QKeyEvent>
#include <QPainter>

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
    const QRect anchorRect(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    if (const std::optional<QRect> available =
            ScreenPlacement::availableAt(anchorRect.center(), &anchor))
        move(ScreenPlacement::under(anchorRect, size(), *available, anchorGap));
    else
        move(anchorRect.bottomLeft() + QPoint(0, 1 + anchorGap));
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
