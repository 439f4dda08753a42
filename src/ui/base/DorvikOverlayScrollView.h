#pragma once

#include <QScrollArea>

class QTimer;

// Where the scrolled content is, as the overlay thumb needs it.
struct DorvikScrollMetrics
{
    double offset = 0;        // never negative
    double contentHeight = 0; // 0 without content
    friend bool operator==(const DorvikScrollMetrics &, const DorvikScrollMetrics &) = default;
};

// A vertical scroll view without system scrollers that draws its own thin
// thumb over the content, visible for 1.5 s after each scroll.
class DorvikOverlayScrollView : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int hideDelayMilliseconds = 1500;
    static constexpr double minimumThumbHeight = 28;

    explicit DorvikOverlayScrollView(int contentTrailingInset = 0, QWidget *parent = nullptr);

    // Takes ownership of `content`, shown at full width.
    void setContent(QWidget *content);
    const DorvikScrollMetrics &metrics() const { return m_metrics; }
    bool showsIndicator() const { return m_showsIndicator; }
    // The thumb within the visible height, or an empty rectangle when the
    // content is at most 1 point taller than what is visible.
    QRectF thumbRect() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Thumb;

    void updateMetrics(bool scrolled);
    void placeThumb();

    int m_contentTrailingInset;
    DorvikScrollMetrics m_metrics;
    bool m_showsIndicator = false;
    QTimer *m_hideTimer;
    Thumb *m_thumb;
};
