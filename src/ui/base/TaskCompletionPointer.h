#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The pointing-hand cursor over an enabled completion control. It is set only
// while no mouse button is down, and given back only if it is still ours.
class TaskCompletionPointer : public QObject
{
    Q_OBJECT

public:
    // Installs itself on `control` as its child.
    static TaskCompletionPointer *install(QWidget &control);

    bool isHovering() const { return m_isHovering; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TaskCompletionPointer(QWidget &control);
    void handleHover();
    void releaseCursor();

    QPointer<QWidget> m_control;
    bool m_isHovering = false;
};
