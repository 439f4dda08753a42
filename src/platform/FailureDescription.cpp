#include "platform/FailureDescription.h"

#include "platform/HttpStatusError.h"
#include "platform/HttpTransportError.h"

#include <QLoggingCategory>

using namespace Qt::Literals::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcFailure, "dorvik.failure")
} // namespace

QString withDetail(const QString &sentence, const QString &detail)
{
    return detail.isEmpty() ? sentence : sentence + detailMarker + detail;
}

QString mainMessage(const QString &message)
{
    const qsizetype marker = message.indexOf(detailMarker);
    return marker < 0 ? message : message.left(marker);
}

QString messageDetail(const QString &message)
{
    const qsizetype marker = message.indexOf(detailMarker);
    if (marker < 0)
        return {};
    return message.mid(marker + detailMarker.size()).replace(detailMarker.toString(), u"\n"_s);
}

QString joinMessages(const QString &first, const QString &second)
{
    QStringList details;
    for (const QString &message : {first, second}) {
        if (const QString detail = messageDetail(message); !detail.isEmpty())
            details.append(detail);
    }
    return withDetail(mainMessage(first) + u"\n\n"_s + mainMessage(second), details.join(u'\n'));
}

FailureKind failureKind(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpTransportError &error) {
        if (error.errorCase() == HttpTransportError::Case::cancelled)
            return FailureKind::cancelled;
    } catch (const HttpStatusError &error) {
        if (error.httpStatus() == 401)
            return FailureKind::unauthorized;
    } catch (...) {
    }
    return FailureKind::other;
}

QString describeFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        qCInfo(lcFailure).noquote() << text;
        return text;
    } catch (...) {
        return u"詳細を取得できませんでした。"_s;
    }
}

namespace {
// What an answer outside success means to the user, by its status.
QString statusSentence(const HttpStatusError &error)
{
    const int status = error.httpStatus();
    if (error.isRateLimited() || status == 429)
        return u"Googleへのアクセスが一時的に制限されています。"_s;
    if (status >= 500)
        return u"Googleのサーバーで一時的な問題が起きています。"_s;
    if (status < 100)
        return u"Googleから読み取れる応答がありませんでした。"_s;
    return u"Googleが要求を受け付けませんでした。"_s;
}
} // namespace

QString describeFailurePlainly(const std::exception_ptr &failure)
{
    const QString description = describeFailure(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const HttpStatusError &error) {
        if (error.httpStatus() != 0)
            return withDetail(statusSentence(error), description);
    } catch (...) {
    }
    return description;
}
