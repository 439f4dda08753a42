#include "platform/GoogleErrorReason.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

bool namesUsageLimit(const QByteArray &errorBody)
{
    static const QStringList limitReasons{u"rateLimitExceeded"_s, u"userRateLimitExceeded"_s,
                                          u"quotaExceeded"_s, u"dailyLimitExceeded"_s};
    const QJsonObject error =
        QJsonDocument::fromJson(errorBody).object().value(u"error"_s).toObject();
    if (error.value(u"status"_s).toString() == u"RESOURCE_EXHAUSTED"_s)
        return true;
    const QJsonArray details = error.value(u"errors"_s).toArray();
    return std::any_of(details.cbegin(), details.cend(), [](const QJsonValue &detail) {
        return limitReasons.contains(detail.toObject().value(u"reason"_s).toString());
    });
}
