#pragma once

#include <QObject>
#include <QPointer>

class QScrollArea;

// Keeps a scroll area as tall as its content, but never so tall that its
// window runs off the screen: what the window shows outside the area (a
// header, the row of buttons) stays in sight, and the content scrolls.
class ScreenFittedScroll : public QObject
{
public:
    // The least the area keeps, however small the screen.
    static constexpr int minimumHeight = 120;

    // Follows `area`'s content and window from now on; owned by the area.
    // The area must already hold its content and sit in its window.
    static ScreenFittedScroll *install(QScrollArea &area);

    // The area's height for content `contentHeight` high, when the rest of
    // the window takes `rest` and the screen leaves `available`.
    static int height(int contentHeight, int rest, int available);

    // Measures again now: the screen, the window's frame and the content.
    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ScreenFittedScroll(QScrollArea &area);

    int contentHeight() const;
    int restOfWindow() const;

    QScrollArea &m_area;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_window;
};
