#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The window keeps its system title bar; what remains of hiding it here is
// that no control holds the keyboard focus Qt hands out when the window
// first appears: the first control of the tab chain. A focus the content
// gives on purpose (the one action of a screen, the calendar's current
// day) is kept, so that the first key reaches it.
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
    // The window's focus as its content left it, before Qt hands out its own.
    QWidget *focusGivenByContent() const;
    // Where Qt puts the focus of a window that has none: its first stop.
    QWidget *firstTabStop() const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_contentFocus;
    bool m_didClearInitialFocus = false;
    bool m_wasActivated = false;
};
