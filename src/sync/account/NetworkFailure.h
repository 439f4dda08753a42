#pragma once

#include <exception>

// Whether `failure` means that Google could not be reached: no HTTP answer
// came, or no access token could be had (its refresh gets no answer either
// while the network is down). Unlike an answer of Google's own (a refusal, a
// rate limit, a server error), it is proved over by any request to Google
// that succeeds. Our own cancellation is not one.
bool isNetworkFailure(const std::exception_ptr &failure);
