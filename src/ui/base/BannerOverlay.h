#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

// Banners that come and go over the top of a content area rather than above
// it. A banner pushing the content down would move the item under the
// pointer just as the user clicks it; laid over the content's top edge, a
// banner that appears or vanishes moves nothing. The overlay spans the
// content's width, holds the banners shown, stacked in the order added, and
// hides (taking no clicks) while none is shown.
class BannerOverlay : public QWidget
{
    Q_OBJECT

public:
    // Floats inside `host` over the top of `content`, a widget within it;
    // `topReach` extends it upwards over an empty margin above the content.
    BannerOverlay(QWidget &content, QWidget &host, int topReach = 0);

    // Adds `banner` below those added before; it shows and hides itself.
    void addBanner(QWidget *banner);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QWidget &m_content;
    int m_topReach;
    QVBoxLayout *m_stack = nullptr;
    QList<QWidget *> m_banners;
};
