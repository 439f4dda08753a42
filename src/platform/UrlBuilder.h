#pragma once

#include "platform/ApiRoot.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

// Request URLs for the Google clients. Identifiers and query values are
// encoded in full, so that none can change the path, start or split a query,
// or have its "+" read as a space.
class UrlBuilder
{
public:
    using QueryItems = QList<std::pair<QString, QString>>;

    // Keeps ASCII letters, digits and "-", ".", "_", "~"; writes every other
    // UTF-8 byte as "%" and two upper-case hexadecimal digits.
    static QString percentEncodedPathComponent(const QString &text);
    // The same encoding, for query names and values: "+", "/", "=", "&" and
    // spaces all come out percent-encoded.
    static QString percentEncodedQueryValue(const QString &text);

    // The root, then `encodedPath` as it is (it begins with "/", has no query or
    // fragment, and carries its identifiers already encoded), then the query
    // items in their order; no "?" when there are none. No value when any of
    // that fails, when a path segment is empty, "." or ".." (percent-encoded
    // or not), or when the result is not a valid URL.
    static std::optional<QUrl> url(const ApiRoot &root, const QString &encodedPath,
                                   const QueryItems &query = {});
};
