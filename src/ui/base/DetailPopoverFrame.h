#pragma once

#include "ui/base/ScreenPlacement.h"

#include <QFrame>
#include <QPointer>
#include <QRect>

class QScrollArea;

#include <functional>
#include <optional>

// The popup every detail popover of the calendar shares: a frameless window
// beside the item it describes, kept on the screen, that opens with no
// control focused: the keyboard starts on the element its content names
// first (setInitialFocus), a text to read or a mark to tick, never on a
// button that would act on Space. Tab then moves focus as usual. Assistive
// technology meets it as a dialog named by its accessible name, among the
// application's children (DetailPopoverAccessible). Its buttons do not act
// while it is still on screen: closeThen hides it first and acts on the next
// turn of the event loop, exactly once.
class DetailPopoverFrame : public QFrame
{
    Q_OBJECT

public:
    // The screen height used when no screen can be found.
    static constexpr double fallbackScreenHeight = 800;
    // Between the item and the popover.
    static constexpr int anchorGap = ScreenPlacement::anchorGap;

    // `owner` keeps the frame and outlives the actions it runs.
    explicit DetailPopoverFrame(QWidget *owner);

    // The height of the available geometry of the screen `widget` is on, or
    // of the primary screen; 800 without any screen.
    static double screenHeight(const QWidget *widget);
    // Where a popover of `size` goes for an item at `anchor` (all global):
    // beside the item, inside `window` where a side has room, else inside
    // `available` (see ScreenPlacement::beside). Without a screen it goes
    // right of the item.
    static QPoint placement(const QRect &anchor, const QSize &size,
                            const std::optional<QRect> &available,
                            const std::optional<QRect> &window = std::nullopt);

    // Shows the frame beside `globalAnchor`, or places it there again after
    // its size changed.
    void showBeside(const QRect &globalAnchor);
    void refit();
    // Hides the frame, then runs `action` on the next turn of the event loop
    // unless the owner is gone by then. Later calls do nothing.
    void closeThen(std::function<void()> action);
    bool hasActed() const { return m_hasActed; }
    // Where the keyboard starts once the frame has opened; null for the
    // frame itself.
    void setInitialFocus(QWidget *widget) { m_initialFocus = widget; }
    const QRect &anchor() const { return m_anchor; }

Q_SIGNALS:
    // Emitted once when the frame is hidden, by a click outside, Escape or
    // one of its buttons.
    void closed();

protected:
    // The scrolling body shows the popover's own ground: a scroller fills
    // with the palette's window colour, a band of another grey under which
    // the body's last line seemed to touch an edge.
    static void showGroundThrough(QScrollArea &body);
    // Gives the scrolling body `height` of its content's `contentHeight`.
    // The body is a Tab stop only while it has something to scroll: else the
    // keys would stop on a frame that does nothing with them.
    static void setBodyHeight(QScrollArea &body, int height, double contentHeight);
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static void giveKeysBackAfterAction(const QPointer<QWidget> &opener);
    void place();
    void placeInitialFocus();

    QRect m_anchor;
    QPointer<QWidget> m_initialFocus;
    bool m_focusCleared = false;
    bool m_hasActed = false;
    bool m_closedSent = false;
};
