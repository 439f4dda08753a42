#include "SignInClosures.h"

#include "sync/account/GoogleSignInService.h"

#include <QPointer>

#include <stdexcept>

AccessTokenProvider SignInClosures::tokenProvider(GoogleSignInService &signIn)
{
    return [service = QPointer<GoogleSignInService>(&signIn)]() -> QCoro::Task<QString> {
        if (!service)
            throw std::runtime_error("signed out");
        QString token = co_await service->validAccessToken();
        co_return token;
    };
}

SameAccountCheck SignInClosures::unchangedFromNow(GoogleSignInService &signIn)
{
    return [service = QPointer<GoogleSignInService>(&signIn), captured = signIn.state()] {
        return service && service->state() == captured;
    };
}
