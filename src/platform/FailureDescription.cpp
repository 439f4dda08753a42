#include "platform/FailureDescription.h"

#include "platform/HttpStatusError.h"
#include "platform/HttpTransportError.h"

#include <QLoggingCategory>

using namespace Qt::Literals::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcFailure, "dorvik.failure")
} // namespace

const QString detailMarker = u"\n詳細: "_s;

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
    return message.mid(marker + detailMarker.size()).replace(detailMarker, u"\n"_s);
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
