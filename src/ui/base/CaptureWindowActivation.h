#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Tells a form when the window holding it becomes the active one: once, on
// the next turn of the event loop, after the watched widget enters a window,
// and again on every activation of that window. Moving the widget into
// another window moves the watch with it; a top-level widget is its own
// window. It lives as long as the widget.
class CaptureWindowActivation : public QObject
{
    Q_OBJECT

public:
    CaptureWindowActivation(QWidget &view, std::function<void()> activated);

    void setActivated(std::function<void()> activated) { m_activated = std::move(activated); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWindow();
    void queueActivated();

    QWidget &m_view;
    std::function<void()> m_activated;
    QPointer<QWidget> m_window;
};
