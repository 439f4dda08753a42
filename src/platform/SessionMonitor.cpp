#include "SessionMonitor.h"

#include <QDBusConnection>
#include <QEvent>
#include <QGuiApplication>

SessionMonitor::SessionMonitor(QObject *parent) : QObject(parent)
{}

void SessionMonitor::attachToSystem()
{
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        setApplicationActive(application->applicationState() == Qt::ApplicationActive);
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    setApplicationActive(state == Qt::ApplicationActive);
                });
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        bus.connect(QStringLiteral("org.freedesktop.login1"),
                    QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"),
                    QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }
}

void SessionMonitor::watchWindow(QObject &window, bool isShownNow)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = &window;
    window.installEventFilter(this);
    setWindowShown(isShownNow);
}

void SessionMonitor::setApplicationActive(bool active)
{
    update(m_applicationActive, active);
}

void SessionMonitor::setWindowShown(bool shown)
{
    update(m_windowShown, shown);
}

void SessionMonitor::reportWake()
{
    Q_EMIT woke();
}

bool SessionMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show)
            setWindowShown(true);
        else if (event->type() == QEvent::Hide)
            setWindowShown(false);
    }
    return QObject::eventFilter(watched, event);
}

void SessionMonitor::prepareForSleep(bool goingToSleep)
{
    if (!goingToSleep)
        reportWake();
}

void SessionMonitor::update(bool &input, bool value)
{
    const bool wasActive = isActive();
    input = value;
    if (isActive() == wasActive)
        return;
    Q_EMIT isActiveChanged();
    if (isActive())
        Q_EMIT becameActive();
}
