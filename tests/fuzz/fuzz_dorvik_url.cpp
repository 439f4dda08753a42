#include "FuzzCheck.h"

#include "app/DorvikURL.h"
#include "app/QuickCaptureNotifications.h"
#include "model/DayKey.h"
#include "platform/ManualClock.h"
#include "platform/SingleInstance.h"
#include "ui/window/DayHelpers.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimeZone>

// "dorvik" links come from any program of the user's: over the single
// instance socket, then to the quick-capture request and the values the
// capture form starts from. With an even first byte the rest is the socket
// message as is; with an odd one it is a title, sent in a well-formed
// add-task link, which must reach the request unchanged.

namespace {

using namespace Qt::Literals::StringLiterals;

const QString acceptedScheme = u"dorvik"_s;

// What reached the receiving side: the URL the socket passed on, and the
// request the link posted.
struct Delivery
{
    std::optional<QUrl> url;
    std::optional<QVariantMap> request;
};

Delivery deliver(const QByteArray &message)
{
    static SingleInstance instance(u"dorvik-fuzz"_s, acceptedScheme);
    Delivery delivery;
    const QMetaObject::Connection received =
        QObject::connect(&instance, &SingleInstance::urlReceived,
                         [&delivery](const QUrl &url) { delivery.url = url; });
    auto &notifications = QuickCaptureNotifications::shared();
    const auto keep = [&delivery](const QVariantMap &items) { delivery.request = items; };
    const QMetaObject::Connection task =
        QObject::connect(&notifications, &QuickCaptureNotifications::quickTaskRequested, keep);
    const QMetaObject::Connection event =
        QObject::connect(&notifications, &QuickCaptureNotifications::quickEventRequested, keep);
    instance.receive(message);
    if (delivery.url)
        handleDorvikURL(*delivery.url);
    QObject::disconnect(received);
    QObject::disconnect(task);
    QObject::disconnect(event);
    return delivery;
}

bool isUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

void checkPassedOn(const QByteArray &message, const Delivery &delivery)
{
    if (fuzz::planted("only-app-links") && !delivery.url)
        FUZZ_CHECK(false, "only-app-links");
    if (!delivery.url)
        return;
    FUZZ_CHECK(message.size() <= 64 * 1024, "only-app-links");
    FUZZ_CHECK(isUtf8(message), "only-app-links");
    FUZZ_CHECK(delivery.url->scheme().compare(acceptedScheme, Qt::CaseInsensitive) == 0,
               "only-app-links");
}

// The form's start values: a canonical day key names that very day, and a
// new event on it starts on it.
void checkDraftDays(const QVariantMap &request)
{
    static const ManualClock clock(QDateTime(QDate(2025, 3, 9), QTime(14, 20), QTimeZone::utc()));
    for (const QString &key : {u"due"_s, u"start"_s}) {
        const QString value = request.value(key).toString();
        std::optional<QDateTime> day = dateFromDateKey(value);
        if (fuzz::planted("draft-day") && day)
            day = day->addDays(1);
        if (const std::optional<QDate> canonical = dayOfKey(value))
            FUZZ_CHECK(day && day->date() == *canonical, "draft-day");
        if (day && day->isValid())
            FUZZ_CHECK(defaultEventStart(*day, clock).date() == day->date(), "draft-day");
    }
}

QByteArray addTaskLink(const QString &title)
{
    return "dorvik://add-task?title=" + title.toUtf8().toPercentEncoding() + "&due=2025-03-10";
}

void checkTitle(const QString &title)
{
    const QByteArray link = addTaskLink(title);
    const Delivery delivery = deliver(link);
    if (link.size() > 64 * 1024)
        return;
    FUZZ_CHECK(delivery.request, "title-unchanged");
    QString received = delivery.request->value(u"title"_s).toString();
    if (fuzz::planted("title-unchanged"))
        received += u'x';
    FUZZ_CHECK(received == title, "title-unchanged");
    checkDraftDays(*delivery.request);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // A zone with clock changes, so that the draft's day readers meet them.
    fuzz::pinLocaleAndZone("America/New_York");
    static QCoreApplication application(*argc, *argv);
    QLoggingCategory::setFilterRules(u"*.warning=false"_s);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = fuzz::bytes(data + 1, size - 1);
    if (data[0] % 2) {
        checkTitle(QString::fromUtf8(rest));
        return 0;
    }
    const Delivery delivery = deliver(rest);
    checkPassedOn(rest, delivery);
    if (delivery.request)
        checkDraftDays(*delivery.request);
    return 0;
}
