#pragma once

// Mixed into the errors of the Google clients that can stand for an HTTP
// answer outside 200 to 299, so that code common to both clients (the sign-out
// on 401 above all) can read the status without knowing which client failed.
class HttpStatusError
{
public:
    virtual ~HttpStatusError() = default;

    // The HTTP status, or 0 when this error is not an HTTP answer.
    virtual int httpStatus() const = 0;
    // Whether Google named a rate or quota limit as the reason, which passes
    // with time whatever the status.
    virtual bool isRateLimited() const { return false; }

protected:
    HttpStatusError() = default;
    HttpStatusError(const HttpStatusError &) = default;
    HttpStatusError &operator=(const HttpStatusError &) = default;
};
