#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The window keeps its system title bar; what remains of hiding it here is
// that no control holds the keyboard focus when the window first appears.
class WindowTitleHider : public QObject
{
    Q_OBJECT

public:
    // Watches `window`, which must outlive nothing: the hider is its child.
    explicit WindowTitleHider(QWidget &window);

    bool didClearInitialFocus() const { return m_didClearInitialFocus; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearInitialFocus(bool afterActivation);

    QPointer<QWidget> m_window;
    bool m_didClearInitialFocus = false;
    bool m_wasActivated = false;
};
