#include "platform/WriteFailureClass.h"

#include "platform/HttpStatusError.h"
#include "platform/HttpTransportError.h"

WriteFailureClass classifyWriteFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpTransportError &error) {
        const bool mayHaveArrived = error.errorCase() == HttpTransportError::Case::timedOut ||
                                    error.errorCase() == HttpTransportError::Case::outcomeUnknown;
        return mayHaveArrived ? WriteFailureClass::outcomeUnknown : WriteFailureClass::other;
    } catch (const HttpStatusError &error) {
        const int status = error.httpStatus();
        if (status == 400 && !error.isRateLimited())
            return WriteFailureClass::refusedForGood;
        if (status == 408 || status >= 500)
            return WriteFailureClass::outcomeUnknown;
    } catch (...) {
    }
    return WriteFailureClass::other;
}
