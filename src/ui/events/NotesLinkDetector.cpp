#include "ui/events/NotesLinkDetector.h"

#include <QSet>

#include <optional>

namespace {

using namespace Qt::Literals::StringLiterals;

struct Span
{
    qsizetype start;
    qsizetype end;
};

bool isAddressChar(QChar c)
{
    if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
        return false;
    switch (c.unicode()) {
    case u'<':
    case u'>':
    case u'"':
    case u'\'':
    case u'`':
    case u'{':
    case u'}':
    case u'|':
    case u'\\':
    case u'^':
        return false;
    default:
        return true;
    }
}

bool isAsciiAlphanumeric(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isHostChar(QChar c)
{
    return isAsciiAlphanumeric(c) || c == u'.' || c == u'-';
}

bool isMailLocalChar(QChar c)
{
    return isAsciiAlphanumeric(c) || QStringView(u"._%+-").contains(c);
}

// Opening brackets before an address and closing ones or sentence marks after
// it belong to the sentence, not the address; a closing bracket that the
// address itself opened stays.
Span withoutPunctuation(QStringView text, Span span)
{
    while (span.start < span.end && QStringView(u"([").contains(text[span.start]))
        ++span.start;
    const QStringView inside = text.mid(span.start, span.end - span.start);
    qsizetype unmatchedRound = inside.count(u')') - inside.count(u'(');
    qsizetype unmatchedSquare = inside.count(u']') - inside.count(u'[');
    while (span.end > span.start) {
        const QChar last = text[span.end - 1];
        if (last == u')' && unmatchedRound > 0)
            --unmatchedRound;
        else if (last == u']' && unmatchedSquare > 0)
            --unmatchedSquare;
        else if (!QStringView(u".,;:!?").contains(last))
            break;
        --span.end;
    }
    return span;
}

// Host names are linked without a scheme only when they look like one: a
// "www." prefix or a common top-level domain, so that "file.txt" or "v1.2"
// stay text.
bool looksLikeHost(QStringView host)
{
    static const QSet<QString> topLevelDomains{
        u"com"_s, u"net"_s, u"org"_s, u"edu"_s, u"gov"_s,   u"info"_s, u"biz"_s, u"io"_s,
        u"dev"_s, u"app"_s, u"ai"_s,  u"co"_s,  u"me"_s,    u"tv"_s,   u"us"_s,  u"uk"_s,
        u"jp"_s,  u"de"_s,  u"fr"_s,  u"cn"_s,  u"kr"_s,    u"tw"_s,   u"hk"_s,  u"sg"_s,
        u"au"_s,  u"ca"_s,  u"eu"_s,  u"nz"_s,  u"ch"_s,    u"nl"_s,   u"se"_s,  u"it"_s,
        u"es"_s,  u"in"_s,  u"br"_s,  u"ru"_s,  u"tokyo"_s, u"page"_s, u"site"_s};
    // Most words have no dot; they are not split at all.
    if (!host.contains(u'.'))
        return false;
    const QList<QStringView> labels = host.split(u'.');
    for (const QStringView label : labels) {
        if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
    }
    if (host.startsWith(u"www.", Qt::CaseInsensitive))
        return true;
    return topLevelDomains.contains(labels.last().toString().toLower());
}

std::optional<DetectedLink> schemeLink(QStringView text, Span span)
{
    const QStringView inside = text.mid(span.start, span.end - span.start);
    const qsizetype separator = inside.indexOf(u"://");
    if (separator < 0)
        return std::nullopt;
    for (const QStringView scheme : {QStringView(u"https"), QStringView(u"http")}) {
        const qsizetype start = separator - scheme.size();
        if (start < 0 || inside.mid(start, scheme.size()).compare(scheme, Qt::CaseInsensitive))
            continue;
        if (start > 0 && inside[start - 1].isLetter())
            return std::nullopt;
        if (separator + 3 >= inside.size())
            return std::nullopt;
        const QStringView address = inside.mid(start);
        return DetectedLink{span.start + start, address.size(),
                            QUrl(address.toString(), QUrl::TolerantMode)};
    }
    return std::nullopt;
}

std::optional<DetectedLink> mailLink(QStringView text, Span span)
{
    const QStringView inside = text.mid(span.start, span.end - span.start);
    const qsizetype at = inside.indexOf(u'@');
    if (at < 0)
        return std::nullopt;
    qsizetype localStart = at;
    while (localStart > 0 && isMailLocalChar(inside[localStart - 1]))
        --localStart;
    qsizetype domainEnd = at + 1;
    while (domainEnd < inside.size() && isHostChar(inside[domainEnd]))
        ++domainEnd;
    while (domainEnd > at + 1 && !isAsciiAlphanumeric(inside[domainEnd - 1]))
        --domainEnd;
    const QStringView domain = inside.mid(at + 1, domainEnd - at - 1);
    const qsizetype lastDot = domain.lastIndexOf(u'.');
    if (localStart == at || lastDot <= 0 || domain.size() - lastDot - 1 < 2)
        return std::nullopt;
    const QStringView address = inside.mid(localStart, domainEnd - localStart);
    return DetectedLink{span.start + localStart, address.size(),
                        QUrl(u"mailto:"_s + address.toString(), QUrl::TolerantMode)};
}

std::optional<DetectedLink> hostLink(QStringView text, Span span)
{
    const QStringView inside = text.mid(span.start, span.end - span.start);
    qsizetype hostEnd = 0;
    while (hostEnd < inside.size() && isHostChar(inside[hostEnd]))
        ++hostEnd;
    const bool endsCleanly =
        hostEnd == inside.size() || QStringView(u"/?#:").contains(inside[hostEnd]);
    if (!endsCleanly || !looksLikeHost(inside.first(hostEnd)))
        return std::nullopt;
    return DetectedLink{span.start, inside.size(),
                        QUrl(u"http://"_s + inside.toString(), QUrl::TolerantMode)};
}

std::optional<DetectedLink> linkIn(QStringView text, Span span)
{
    span = withoutPunctuation(text, span);
    if (span.start >= span.end)
        return std::nullopt;
    if (auto link = schemeLink(text, span))
        return link;
    if (auto link = mailLink(text, span))
        return link;
    return hostLink(text, span);
}

} // namespace

QList<DetectedLink> detectLinks(const QString &text)
{
    QList<DetectedLink> links;
    qsizetype at = 0;
    while (at < text.size()) {
        if (!isAddressChar(text[at])) {
            ++at;
            continue;
        }
        const qsizetype start = at;
        while (at < text.size() && isAddressChar(text[at]))
            ++at;
        if (std::optional<DetectedLink> link = linkIn(text, Span{start, at});
            link && link->url.isValid())
            links.append(*link);
    }
    return links;
}
