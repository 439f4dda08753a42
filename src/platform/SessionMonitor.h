#pragma once

#include <QObject>
#include <QPointer>

// Whether the application counts as active, and when the computer woke.
// Active means both: the application state is active and the main window is
// shown. Which window has the keyboard focus plays no part.
//
// attachToSystem() follows the application state and logind's
// PrepareForSleep(false) on the system bus; without a bus there is no wake.
// Tests drive the same inputs through the setters and reportWake().
class SessionMonitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)

public:
    explicit SessionMonitor(QObject *parent = nullptr);

    void attachToSystem();
    // Follows the shown state of `window` (a widget or a window) from now on.
    void watchWindow(QObject &window, bool isShownNow);

    bool isActive() const { return m_applicationActive && m_windowShown; }
    bool isApplicationActive() const { return m_applicationActive; }
    bool isWindowShown() const { return m_windowShown; }

    void setApplicationActive(bool active);
    void setWindowShown(bool shown);
    void reportWake();

Q_SIGNALS:
    void isActiveChanged();
    // isActive() turned true.
    void becameActive();
    void woke();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void prepareForSleep(bool goingToSleep);

private:
    void update(bool &input, bool value);

    bool m_applicationActive = false;
    bool m_windowShown = false;
    QPointer<QObject> m_window;
};
