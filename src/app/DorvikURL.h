#pragma once

#include <QUrl>
#include <QVariantMap>

#include <optional>

// Acts on a link of the "dorvik" scheme (compared without case): "add-task"
// and "add-event" hosts post a quick-capture request with the link's query
// items; any other host, or none, only brings the application forward.
// Returns false, doing nothing, for every other scheme. When the window
// refused the request, `refusal` (if given) gets its reason.
//
// The query's values are untrusted: they only prefill a form.
// A query that is not UTF-8 once its escapes are decoded is refused with
// `brokenTextRefusal`, told to the window as well, and nothing opens.
bool handleDorvikURL(const QUrl &url, std::optional<QString> *refusal = nullptr);

inline const QString brokenTextRefusal =
    QStringLiteral("リンクの文字をUTF-8として読めないため、追加を開けませんでした。");

// The query items of `url` in order, percent escapes decoded and "+" kept;
// a later item replaces an earlier one of the same name, and an item without
// "=" has the empty text. No value when a name or value is not UTF-8.
std::optional<QVariantMap> dorvikRequestItems(const QUrl &url);
