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

protected:
    HttpStatusError() = default;
    HttpStatusError(const HttpStatusError &) = default;
    HttpStatusError &operator=(const HttpStatusError &) = default;
};
