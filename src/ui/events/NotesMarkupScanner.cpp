#include "ui/events/NotesMarkupScanner.h"

#include "ui/events/NotesCharacters.h"

namespace {

using namespace Qt::Literals::StringLiterals;

bool startsWithAt(const QString &text, qsizetype at, QLatin1StringView prefix)
{
    return QStringView(text).mid(at).startsWith(prefix);
}

} // namespace

NotesMarkupScanner::NotesMarkupScanner(const QString &source) : m_source(source)
{}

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

std::optional<NotesMarkupToken> NotesMarkupScanner::commentAt(qsizetype at)
{
    if (!startsWithAt(m_source, at, "<!--"_L1))
        return std::nullopt;
    const qsizetype close = commentCloseFrom(at + 4);
    if (close < 0)
        return std::nullopt;
    return NotesMarkupToken{at, close + 3, true, {}, false, false};
}

std::optional<NotesMarkupToken> NotesMarkupScanner::tagAt(qsizetype at)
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
    const qsizetype close = tagEndFrom(nameEnd);
    if (close < 0)
        return std::nullopt;
    NotesMarkupToken token{at, close + 1, false, {}, closing, false};
    token.name = m_source.mid(nameStart, nameEnd - nameStart).toLower();
    token.isSelfClosing = close > nameEnd && m_source[close - 1] == u'/';
    return token;
}

// Openers come left to right, so the last search answers every later start
// that lies before the close it found, and a search that found none answers
// all of them: each character is searched once.
qsizetype NotesMarkupScanner::commentCloseFrom(qsizetype from)
{
    const bool answered = m_commentSearchFrom >= 0 && from >= m_commentSearchFrom &&
                          (m_commentClose < 0 || from <= m_commentClose);
    if (!answered) {
        m_commentSearchFrom = from;
        m_commentClose = m_source.indexOf("-->"_L1, from);
    }
    return m_commentClose;
}

qsizetype NotesMarkupScanner::markupCharFrom(qsizetype from) const
{
    for (qsizetype at = from; at < m_source.size(); ++at) {
        const QChar c = m_source[at];
        if (c == u'>' || c == u'"' || c == u'\'')
            return at;
    }
    return -1;
}

// Outside quotes the walk goes to the next markup character: a ">" ends it,
// a quote jumps past its closing partner, and a quote without one fails the
// tag. Every walk through a quote ends where any later walk through that
// quote ends, so each quote is walked through once and remembered.
qsizetype NotesMarkupScanner::tagEndFrom(qsizetype from)
{
    const bool answered = m_markupSearchFrom >= 0 && from >= m_markupSearchFrom &&
                          (m_markupChar < 0 || from <= m_markupChar);
    if (!answered) {
        m_markupSearchFrom = from;
        m_markupChar = markupCharFrom(from);
    }
    QList<qsizetype> quotesPassed;
    qsizetype end = -1;
    for (qsizetype at = m_markupChar; at >= 0;) {
        if (m_source[at] == u'>') {
            end = at;
            break;
        }
        if (const auto known = m_tagEndAfterQuote.constFind(at);
            known != m_tagEndAfterQuote.cend()) {
            end = *known;
            break;
        }
        quotesPassed.append(at);
        const qsizetype partner = m_source.indexOf(m_source[at], at + 1);
        at = partner < 0 ? -1 : markupCharFrom(partner + 1);
    }
    for (const qsizetype quote : quotesPassed)
        m_tagEndAfterQuote.insert(quote, end);
    return end;
}
