#include "ui/base/EditorPopup.h"

#include "ui/base/DetailPopoverAccessible.h"
#include "ui/base/PopoverEdge.h"
#include "ui/base/PopoverReturnKey.h"
#include "ui/base/ScreenPlacement.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>

namespace {

constexpr int anchorGap = 4;

} // namespace

EditorPopup::EditorPopup(QWidget *owner) : QFrame(owner, Qt::Popup)
{
    setAttribute(Qt::WA_DeleteOnClose);
    PopoverEdge::install(*this);
    DetailPopoverAccessible::install();
}

void EditorPopup::showUnder(const QWidget &anchor)
{
    m_anchor = &anchor;
    adjustSize();
    place();
    show();
}

void EditorPopup::focusFirstControl()
{
    QWidget *const first = nextInFocusChain();
    QWidget *at = first;
    do {
        // A scroller only holds the controls; the keys go to the first of them.
        const bool control = !qobject_cast<QScrollArea *>(at);
        if (control && isAncestorOf(at) && at->isVisible() && at->isEnabled() &&
            (at->focusPolicy() & Qt::TabFocus)) {
            at->setFocus(Qt::PopupFocusReason);
            return;
        }
        at = at->nextInFocusChain();
    } while (at && at != this && at != first);
}

void EditorPopup::place()
{
    if (!m_anchor)
        return;
    const QRect anchorRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const QRect window = m_anchor->window()->geometry();
    if (const std::optional<QRect> available =
            ScreenPlacement::availableAt(anchorRect.center(), m_anchor))
        move(ScreenPlacement::under(anchorRect, size(), *available, anchorGap, window));
    else
        move(anchorRect.bottomLeft() + QPoint(0, 1 + anchorGap));
}

// Rows added or removed change the size: the popup stays inside the window.
void EditorPopup::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    place();
}

void EditorPopup::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (!PopoverReturnKey::pressFocusedButton(*this, *event))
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
