#include "app/QuickCaptureNotifications.h"

using namespace Qt::Literals::StringLiterals;

const QString QuickCaptureNotifications::quickTask = u"Dorvik.quickTask"_s;
const QString QuickCaptureNotifications::quickEvent = u"Dorvik.quickEvent"_s;

QuickCaptureNotifications &QuickCaptureNotifications::shared()
{
    static QuickCaptureNotifications instance;
    return instance;
}

std::optional<QString> QuickCaptureNotifications::post(const QString &name,
                                                       const QVariantMap &userInfo)
{
    m_refusal.reset();
    if (name == quickTask)
        Q_EMIT quickTaskRequested(userInfo);
    else if (name == quickEvent)
        Q_EMIT quickEventRequested(userInfo);
    return std::exchange(m_refusal, std::nullopt);
}

void QuickCaptureNotifications::requestActivation()
{
    Q_EMIT activationRequested();
}

void postQuickCaptureNotification(const QString &name)
{
    QuickCaptureNotifications::shared().post(name);
}
