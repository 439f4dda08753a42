#include "platform/UrlBuilder.h"

#include <algorithm>

// Whether `segment` is empty, or "." or ".." in any spelling. Qt resolves dot
// segments before sending, so a request for the identifier ".." would reach
// the resource above it; an empty one would name the collection instead.
static bool isEmptyOrDotSegment(const QString &segment)
{
    const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
    return decoded.isEmpty() || decoded == u"." || decoded == u"..";
}

QString UrlBuilder::percentEncodedPathComponent(const QString &text)
{
    // QByteArray's default set of characters left alone is exactly the unreserved set.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString UrlBuilder::percentEncodedQueryValue(const QString &text)
{
    return percentEncodedPathComponent(text);
}

std::optional<QUrl> UrlBuilder::url(const ApiRoot &root, const QString &encodedPath,
                                    const QueryItems &query)
{
    // Without the leading "/" the path would run on into the host name; a raw
    // "?" or "#" would end it early.
    if (!encodedPath.startsWith(u'/') || encodedPath.contains(u'?') || encodedPath.contains(u'#'))
        return std::nullopt;
    const QStringList segments = encodedPath.sliced(1).split(u'/');
    if (std::any_of(segments.begin(), segments.end(), isEmptyOrDotSegment))
        return std::nullopt;
    QByteArray encoded = root.origin().toEncoded() + encodedPath.toUtf8();
    char separator = '?';
    for (const auto &[name, value] : query) {
        encoded += separator + percentEncodedQueryValue(name).toLatin1() + '=' +
                   percentEncodedQueryValue(value).toLatin1();
        separator = '&';
    }
    const QUrl result = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!result.isValid())
        return std::nullopt;
    return result;
}
