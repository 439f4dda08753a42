#include "ui/events/NotesLinkSafety.h"

#include "ui/events/HtmlEntities.h"
#include "ui/events/NotesCharacters.h"

namespace {

using namespace Qt::Literals::StringLiterals;

bool isAttributeNameStart(QChar c)
{
    return isCaselessAsciiLetter(c) || c == u'_' || c == u':';
}

bool isAttributeNameChar(QChar c)
{
    return isWordChar(c) || c == u':' || c == u'.' || c == u'-';
}

struct Assignment
{
    QStringView name;
    QStringView value;
};

// Reads `name \s* = \s* value` from `at`, the value double-quoted,
// single-quoted or a run without white space and ">". The last positions of
// both quotes let a missing closing quote fail at once, so that a hostile tag
// full of openers costs no rescans.
class AttributeReader
{
public:
    explicit AttributeReader(QStringView tag)
        : m_tag(tag), m_lastDouble(tag.lastIndexOf(u'"')), m_lastSingle(tag.lastIndexOf(u'\''))
    {}

    // The next assignment at or after `m_at`, left to right, without overlap.
    std::optional<Assignment> next()
    {
        while (m_at < m_tag.size()) {
            if (!isAttributeNameStart(m_tag[m_at])) {
                ++m_at;
                continue;
            }
            const qsizetype nameStart = m_at;
            while (m_at < m_tag.size() && isAttributeNameChar(m_tag[m_at]))
                ++m_at;
            // A failed assignment fails from every later start inside the same
            // name too, so the search simply resumes after the name.
            if (auto assignment = assignmentAfterName(nameStart))
                return assignment;
        }
        return std::nullopt;
    }

private:
    std::optional<Assignment> assignmentAfterName(qsizetype nameStart)
    {
        const QStringView name = m_tag.mid(nameStart, m_at - nameStart);
        qsizetype at = skipSpaces(m_at);
        if (at >= m_tag.size() || m_tag[at] != u'=')
            return std::nullopt;
        at = skipSpaces(at + 1);
        const std::optional<qsizetype> valueEnd = valueEndAt(at);
        if (!valueEnd)
            return std::nullopt;
        m_at = *valueEnd;
        const bool quoted = m_tag[at] == u'"' || m_tag[at] == u'\'';
        if (quoted && *valueEnd - at >= 2 && m_tag[*valueEnd - 1] == m_tag[at])
            return Assignment{name, m_tag.mid(at + 1, *valueEnd - at - 2)};
        return Assignment{name, m_tag.mid(at, *valueEnd - at)};
    }

    std::optional<qsizetype> valueEndAt(qsizetype at) const
    {
        if (at >= m_tag.size())
            return std::nullopt;
        const QChar quote = m_tag[at];
        const qsizetype lastQuote =
            quote == u'"' ? m_lastDouble : (quote == u'\'' ? m_lastSingle : -1);
        if (lastQuote > at)
            return m_tag.indexOf(quote, at + 1) + 1;
        qsizetype end = at;
        while (end < m_tag.size() && !m_tag[end].isSpace() && m_tag[end] != u'>')
            ++end;
        if (end == at)
            return std::nullopt;
        return end;
    }

    qsizetype skipSpaces(qsizetype at) const
    {
        while (at < m_tag.size() && m_tag[at].isSpace())
            ++at;
        return at;
    }

    QStringView m_tag;
    qsizetype m_lastDouble;
    qsizetype m_lastSingle;
    qsizetype m_at = 0;
};

} // namespace

bool isSafeLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "https"_L1 || scheme == "http"_L1)
        return !url.host().isEmpty() && url.userName().isEmpty() && url.password().isEmpty();
    if (scheme == "mailto"_L1)
        return url.toString(QUrl::FullyEncoded).size() > 7;
    return false;
}

std::optional<QUrl> safeHref(const QString &tagText)
{
    AttributeReader reader(tagText);
    while (const std::optional<Assignment> assignment = reader.next()) {
        if (assignment->name.compare(u"href", Qt::CaseInsensitive) != 0)
            continue;
        const QString target = decodeHTMLEntities(assignment->value.toString()).trimmed();
        const QUrl url(target, QUrl::StrictMode);
        if (target.isEmpty() || !isSafeLink(url))
            return std::nullopt;
        return url;
    }
    return std::nullopt;
}
