#include "ui/events/NotesMarkupScanner.h"

#include "ui/events/NotesCharacters.h"

namespace {

using namespace Qt::Literals::StringLiterals;

bool startsWithAt(const QString &text, qsizetype at, QLatin1StringView prefix)
{
    return QStringView(text).mid(at).startsWith(prefix);
}

} // namespace

NotesMarkupScanner::NotesMarkupScanner(const QString &source)
    : m_source(source), m_tagEnd(source.size() + 1, -1), m_commentClose(source.size() + 1, -1)
{
    qsizetype nextDouble = -1;
    qsizetype nextSingle = -1;
    for (qsizetype at = source.size() - 1; at >= 0; --at) {
        const QChar c = source[at];
        if (c == u'>')
            m_tagEnd[at] = at;
        else if (c == u'"')
            m_tagEnd[at] = nextDouble < 0 ? -1 : m_tagEnd[nextDouble + 1];
        else if (c == u'\'')
            m_tagEnd[at] = nextSingle < 0 ? -1 : m_tagEnd[nextSingle + 1];
        else
            m_tagEnd[at] = m_tagEnd[at + 1];
        if (c == u'"')
            nextDouble = at;
        else if (c == u'\'')
            nextSingle = at;
        m_commentClose[at] = startsWithAt(source, at, "-->"_L1) ? at : m_commentClose[at + 1];
    }
}

std::optional<NotesMarkupToken> NotesMarkupScanner::next()
{
    for (qsizetype at = m_source.indexOf(u'<', m_at); at >= 0;
         at = m_source.indexOf(u'<', at + 1)) {
        std::optional<NotesMarkupToken> token = commentAt(at);
        if (!token)
            token = tagAt(at);
        if (token) {
            m_at = token->end;
            return token;
        }
    }
    m_at = m_source.size();
    return std::nullopt;
}

std::optional<NotesMarkupToken> NotesMarkupScanner::commentAt(qsizetype at) const
{
    if (!startsWithAt(m_source, at, "<!--"_L1))
        return std::nullopt;
    const qsizetype close = m_commentClose[std::min(at + 4, m_source.size())];
    if (close < 0)
        return std::nullopt;
    return NotesMarkupToken{at, close + 3, true, {}, false, false};
}

std::optional<NotesMarkupToken> NotesMarkupScanner::tagAt(qsizetype at) const
{
    const bool closing = at + 1 < m_source.size() && m_source[at + 1] == u'/';
    const qsizetype nameStart = at + (closing ? 2 : 1);
    if (nameStart >= m_source.size() || !isCaselessAsciiLetter(m_source[nameStart]))
        return std::nullopt;
    qsizetype nameEnd = nameStart + 1;
    while (nameEnd < m_source.size() &&
           (isCaselessAsciiLetter(m_source[nameEnd]) || isAsciiDigit(m_source[nameEnd])))
        ++nameEnd;
    // The name must end at a word boundary: a shorter name would end before
    // another name character, so there is no second chance.
    if (nameEnd < m_source.size() && isWordChar(m_source[nameEnd]))
        return std::nullopt;
    const qsizetype close = m_tagEnd[nameEnd];
    if (close < 0)
        return std::nullopt;
    NotesMarkupToken token{at, close + 1, false, {}, closing, false};
    token.name = m_source.mid(nameStart, nameEnd - nameStart).toLower();
    token.isSelfClosing = close > nameEnd && m_source[close - 1] == u'/';
    return token;
}
