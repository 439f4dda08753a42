#pragma once

#include <QString>

#include <exception>

// How a failed operation ended, read from the exception it raised.
enum class FailureKind {
    // Our own cancellation (a stop or the transport's end): nothing to report.
    cancelled,
    // Google answered 401: the account needs a new sign-in, the network is fine.
    unauthorized,
    other,
};

FailureKind failureKind(const std::exception_ptr &failure);

// The user-facing text of any failure: every error of this application
// carries it as what(); anything else gets a fixed sentence. The text is
// also logged, technical detail included.
QString describeFailure(const std::exception_ptr &failure);
// As describeFailure, except that an answer of Google's outside success
// reads as a plain sentence with the API's own status text behind the
// detail marker: the status means something to a developer, not to the user.
QString describeFailurePlainly(const std::exception_ptr &failure);

// A message shown to the user is one or more Japanese sentences, optionally
// followed by technical detail (SQLite's or the JSON parser's own words, a
// path) behind detailMarker. Views show the sentences and keep the detail
// for a 「詳細」 disclosure; a view that shows the whole text still reads well.
// A compile-time constant, so that constants of other files may be built
// from it before any file's objects are made.
inline constexpr QStringView detailMarker = u"\n詳細: ";
// `sentence`, then `detail` behind the marker; `sentence` alone when the
// detail is empty.
QString withDetail(const QString &sentence, const QString &detail);
// The text before the first detail marker.
QString mainMessage(const QString &message);
// Everything behind the detail markers, one detail a line; empty when none.
QString messageDetail(const QString &message);
// Two messages as one: both messages' sentences, a blank line apart, then
// both details, so that the second's sentences never end up behind the
// first one's detail.
QString joinMessages(const QString &first, const QString &second);
