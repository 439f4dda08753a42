#pragma once

#include "ui/base/DorvikOverlayScrollView.h"

#include <optional>

// A scroll view in the layout of a window, between what must stay in sight
// (a header, the row of buttons): as tall as its content, but never so tall
// that the window runs off the screen. Its size hints say the fitted height,
// so every layout around it measures that height at once; whatever changes
// the fit (the content, the screen, the window's frame) asks them to measure
// again. Once its window becomes part of another window's form, it shows
// its whole content and leaves the fitting to that form.
class ScreenFittedScroll : public DorvikOverlayScrollView
{
    Q_OBJECT

public:
    // The least the view keeps, however small the screen.
    static constexpr int minimumHeight = 120;

    // A child of `window`, whose own layout is to hold it.
    explicit ScreenFittedScroll(QWidget &window);

    // The view's height for content `contentHeight` high, when the screen
    // leaves `room` besides the rest of the window.
    static int heightFor(int contentHeight, int room);

    // Measures the screen and the rest of the window again: call it once
    // the window's layout holds the view and the view its content.
    void fit();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void contentChanged();
    int contentHeight() const;
    int fittedHeight() const;
    std::optional<int> restOfWindow() const;

    QWidget &m_window;
    // What the screen leaves the view; none while it need not fit the screen.
    std::optional<int> m_room;
};
