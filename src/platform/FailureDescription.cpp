#include "platform/FailureDescription.h"

#include "platform/HttpStatusError.h"
#include "platform/HttpTransportError.h"

using namespace Qt::Literals::StringLiterals;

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
        return QString::fromUtf8(error.what());
    } catch (...) {
        return u"詳細を取得できませんでした。"_s;
    }
}
