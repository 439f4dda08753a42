#pragma once

#include <QList>
#include <QWidget>

// Banners that come and go above a content area without moving what lies
// under the pointer. A banner that pushed the content down just as the user
// clicked would make the click land on another item. So the banners float
// over the top of the content, shown at once, while the layout keeps a room
// for them above it; the room takes the banners' height only while the
// pointer is away from the content, when a move cannot mislead a click.
// Until then a new banner lies over the content's top edge, and one that
// went leaves its room empty. With no banner shown the overlay hides and
// takes no clicks.
class BannerOverlay : public QWidget
{
    Q_OBJECT

public:
    // Floats inside `host` from the top of room(), as wide as `span`, over
    // `content`, the area the room pushes down.
    BannerOverlay(QWidget &span, QWidget &content, QWidget &host);

    // The owner puts it in the host's layout right above the content.
    QWidget *room() const { return m_room; }
    // Adds `banner` below those added before; it shows and hides itself.
    void addBanner(QWidget *banner);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int bannerHeight(const QWidget &banner) const;
    int bannersHeight() const;
    void stackBanners();
    void follow();
    void settleRoom();

    QWidget &m_span;
    QWidget &m_content;
    QWidget *m_room = nullptr;
    QList<QWidget *> m_banners;
};
