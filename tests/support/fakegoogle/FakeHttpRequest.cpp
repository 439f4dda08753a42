/*
 * Turns raw request text into decoded values and answers lookups on them. setTarget splits the
 * request target, decodes the path piece by piece and passes the query to parseForm, which uses
 * percentDecode for names and values. The lookups scan their lists in arrival order and stop at
 * the first match.
 */
#include "fakegoogle/FakeHttpRequest.h"

namespace {

// Gives 0 to 15 for a hex digit in either case and -1 for anything else, which percentDecode uses
// to recognise a malformed escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString FakeHttpRequest::percentDecode(QByteArrayView encoded, bool plusIsSpace)
{
    // Escapes are gathered as bytes and read as UTF-8 at the end, because one character may span
    // several escapes, as in "%C3%A9".
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        // Needs two hex digits after the "%"; otherwise the "%" is kept as it stands. "%2B" gives
        // 2 * 16 + 11 = 43, which is "+".
        if (c == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 &&
            hexValue(encoded[i + 2]) >= 0) {
            bytes.append(char(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2])));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            bytes.append(' ');
        } else {
            bytes.append(c);
        }
    }
    return QString::fromUtf8(bytes);
}

FakeQueryList FakeHttpRequest::parseForm(QByteArrayView encoded)
{
    FakeQueryList items;
    // Splitting comes before decoding, so "%26" or "%3D" inside a value is not taken for a
    // separator.
    for (const QByteArray &part : encoded.toByteArray().split('&')) {
        if (part.isEmpty())
            continue;
        // The first "=" divides the item: "a=1=2" gives "a" and "1=2", and "a" alone gets an empty
        // value.
        const qsizetype equals = part.indexOf('=');
        const QByteArray name = equals < 0 ? part : part.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : part.mid(equals + 1);
        items.append({percentDecode(name, true), percentDecode(value, true)});
    }
    return items;
}

QByteArray FakeHttpRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    // An absent header and one with an empty value look the same to the caller.
    return {};
}

std::optional<QString> FakeHttpRequest::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

bool FakeHttpRequest::wantsClose() const
{
    const QByteArray connection = header("Connection").toLower();
    // HTTP/1.0 closes by default and must ask for keep-alive; otherwise the connection stays open
    // unless "close" is named.
    if (httpVersion == "HTTP/1.0")
        return !connection.contains("keep-alive");
    return connection.contains("close");
}

bool FakeHttpRequest::setTarget(const QByteArray &target)
{
    // A rejected target leaves the fields as they were.
    if (!target.startsWith('/'))
        return false;
    const qsizetype question = target.indexOf('?');
    rawPath = question < 0 ? target : target.left(question);
    rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
    pathSegments.clear();
    // "/a%2Fb/c" gives "a/b" and "c"; "/" gives one empty segment, and a trailing "/" adds an
    // empty one.
    for (const QByteArray &part : rawPath.mid(1).split('/'))
        pathSegments.append(percentDecode(part, false));
    query = parseForm(rawQuery);
    return true;
}
