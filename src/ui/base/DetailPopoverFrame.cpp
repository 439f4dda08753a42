#include "ui/base/DetailPopoverFrame.h"

#include "ui/base/DetailPopoverAccessible.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/PopoverEdge.h"
#include "ui/base/PopoverReturnKey.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

DetailPopoverFrame::DetailPopoverFrame(QWidget *owner) : QFrame(owner, Qt::Popup)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFrameShape(QFrame::NoFrame);
    PopoverEdge::install(*this);
    DetailPopoverAccessible::install();
}

double DetailPopoverFrame::screenHeight(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? double(screen->availableGeometry().height()) : fallbackScreenHeight;
}

QPoint DetailPopoverFrame::placement(const QRect &anchor, const QSize &size,
                                     const std::optional<QRect> &available,
                                     const std::optional<QRect> &window)
{
    if (!available)
        return {anchor.right() + 1 + anchorGap, anchor.top()};
    return ScreenPlacement::beside(anchor, size, *available, window);
}

void DetailPopoverFrame::showBeside(const QRect &globalAnchor)
{
    m_anchor = globalAnchor;
    refit();
    show();
}

void DetailPopoverFrame::refit()
{
    // adjustSize would wrap the text at the unwrapped width and then narrow
    // the frame to its fixed width, cutting the last lines off; the height
    // is taken at the frame's own width instead.
    ensurePolished();
    const int width = minimumWidth() == maximumWidth() ? minimumWidth() : sizeHint().width();
    const QLayout *frameLayout = layout();
    const int height = frameLayout && frameLayout->hasHeightForWidth()
                           ? frameLayout->totalHeightForWidth(width)
                           : sizeHint().height();
    resize(width, height);
    place();
}

void DetailPopoverFrame::place()
{
    const QWidget *owner = parentWidget();
    const std::optional<QRect> window =
        owner ? std::optional<QRect>(owner->window()->geometry()) : std::nullopt;
    move(placement(m_anchor, size(), ScreenPlacement::availableAt(m_anchor.center(), owner),
                   window));
}

// The layout or the window system may still change the size after the frame
// placed itself; whatever size it ends at is placed anew.
void DetailPopoverFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (!m_anchor.isNull())
        place();
}

void DetailPopoverFrame::closeThen(std::function<void()> action)
{
    if (m_hasActed)
        return;
    m_hasActed = true;
    // Qt gives the keys back to the item that opened the frame as it hides,
    // and a reader would hear that item on their way to the editor or the
    // question the action opens. They wait, off the item, until the action
    // has shown where they go.
    const QPointer<QWidget> opener =
        parentWidget() ? parentWidget()->window()->focusWidget() : nullptr;
    if (opener)
        opener->clearFocus();
    hide();
    QObject *context = parentWidget() ? static_cast<QObject *>(parentWidget()) : qApp;
    QTimer::singleShot(0, context, [action = std::move(action), opener] {
        if (action)
            action();
        giveKeysBackAfterAction(opener);
    });
}

// Back on `opener` at once when the action opened nothing; else once the
// keys are in what it opened, so that the window finds them there again
// when it closes, without a reader hearing them pass.
void DetailPopoverFrame::giveKeysBackAfterAction(const QPointer<QWidget> &opener)
{
    if (!opener)
        return;
    if (!QGuiApplication::modalWindow()) {
        if (opener->isVisible() && opener->isEnabled() && !QApplication::focusWidget())
            opener->setFocus(Qt::OtherFocusReason);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(qApp, &QApplication::focusChanged, opener,
                          [opener, connection](QWidget *, QWidget *now) {
                              if (!now || now->window() == opener->window())
                                  return;
                              disconnect(*connection);
                              opener->setFocus(Qt::OtherFocusReason);
                          });
}

// Content that grows or shrinks after opening (a group expanded, wrapped text
// measured) resizes the popover and keeps it on the screen.
bool DetailPopoverFrame::event(QEvent *event)
{
    const bool handled = QFrame::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible())
        refit();
    return handled;
}

void DetailPopoverFrame::keyPressEvent(QKeyEvent *event)
{
    if (!PopoverReturnKey::pressFocusedButton(*this, *event))
        QFrame::keyPressEvent(event);
}

void DetailPopoverFrame::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (m_focusCleared)
        return;
    m_focusCleared = true;
    // The window system may focus the first control while the popup opens;
    // one turn later the focus is put where the content asked, once, so
    // that later focus changes stay the user's.
    QTimer::singleShot(0, this, &DetailPopoverFrame::placeInitialFocus);
}

void DetailPopoverFrame::placeInitialFocus()
{
    if (m_initialFocus && m_initialFocus->isVisibleTo(this)) {
        m_initialFocus->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

void DetailPopoverFrame::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (m_closedSent)
        return;
    m_closedSent = true;
    Q_EMIT closed();
}

void DetailPopoverFrame::showGroundThrough(QScrollArea &body)
{
    body.viewport()->setAutoFillBackground(false);
    if (QWidget *content = body.widget())
        content->setAutoFillBackground(false);
}

void DetailPopoverFrame::setBodyHeight(QScrollArea &body, int height, double contentHeight)
{
    body.setFixedHeight(height);
    body.setFocusPolicy(contentHeight > height ? Qt::StrongFocus : Qt::NoFocus);
}

void DetailPopoverFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DorvikPalette::windowBackground(palette()));
}
