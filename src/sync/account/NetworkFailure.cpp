#include "sync/account/NetworkFailure.h"

#include "platform/HttpTransportError.h"
#include "sync/account/GoogleSignInError.h"

bool isNetworkFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpTransportError &error) {
        return error.errorCase() != HttpTransportError::Case::cancelled;
    } catch (const GoogleSignInError &error) {
        return error.errorCase() == GoogleSignInError::Case::tokenUnavailable;
    } catch (...) {
        return false;
    }
}
