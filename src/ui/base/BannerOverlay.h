#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class PointerPressHold;
class QScrollBar;
class QToolButton;

// Banners that come and go below a content area without moving what lies
// under the pointer or hiding the content's top, where its headings are.
//
// The banners fold into one row: the newest one, as tall as the tallest
// shown, with a count of the others that opens them above it. The row sits
// on the content's bottom edge and never moves while it shows. The layout
// keeps a room below the content for the row, or for all the banners while
// they are open, so that none lies over the content. The room changes only
// when that moves nothing the user is aiming at: never while a mouse button
// is held or a drag runs, a popup or a modal window is open, and, unless the
// content says that what the pointer is over stays in place, only while the
// pointer is in this window away from the content. Until then the banners
// lie over the content's bottom edge, or a room that is no longer needed
// stays; the content says when to look again, so that an empty room goes as
// soon as that moves nothing. With no banner shown the overlay hides and
// takes no clicks.
class BannerOverlay : public QWidget
{
    Q_OBJECT

public:
    // Floats inside `host`, as wide as `span`, with its bottom at the bottom
    // of room(); `content` is the area the room pushes up.
    BannerOverlay(QWidget &span, QWidget &content, QWidget &host);

    // The owner puts it in the host's layout right below the content.
    QWidget *room() const { return m_room; }
    // Adds `banner`; it shows and hides itself, and the one shown last is
    // the newest.
    void addBanner(QWidget *banner);
    // Whether moving the content's bottom edge by `change` pixels (negative:
    // up) leaves what the pointer is over in place, such as a list that
    // hangs from its top. Without it, the room waits for the pointer to leave.
    void setBottomEdgeFree(std::function<bool(int change)> isFree);
    // Looks at the room again; the content calls it when its bottom edge may
    // have become free, such as after a scroll.
    void retryRoom();
    // Whether a scroller whose content hangs from its top, with `bar` as its
    // vertical bar, keeps its content in place when its bottom edge moves by
    // `change`: it does, unless growing ends the scroll range below the
    // bar's value.
    static bool keepsScrolledContent(const QScrollBar &bar, int change);

    // The banners shown, newest last.
    QList<QWidget *> shownBanners() const;
    bool isUnfolded() const { return m_unfolded; }
    void setUnfolded(bool unfolded);

Q_SIGNALS:
    // The banners shown took another place or size, came or went.
    void areaChanged();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int rowWidth() const;
    int bannerHeight(const QWidget &banner) const;
    int foldedHeight() const;
    int stackHeight() const;
    void stackBanners();
    void nameFoldButton();
    void placeFoldButton();
    void follow();
    void settleRoom();
    bool roomMayChange(int change) const;

    QWidget &m_span;
    QWidget &m_content;
    QWidget *m_room = nullptr;
    QToolButton *m_foldButton = nullptr;
    PointerPressHold *m_hold = nullptr;
    std::function<bool(int)> m_bottomEdgeFree;
    QList<QWidget *> m_banners;
    // Shown banners in the order they came.
    QList<QWidget *> m_arrivals;
    bool m_unfolded = false;
};
