#include "ui/events/NotesMarkupReader.h"

#include "ui/events/HtmlEntities.h"
#include "ui/events/NotesLinkSafety.h"

#include <QSet>

namespace {

using namespace Qt::Literals::StringLiterals;

const QSet<QString> &skippedElements()
{
    static const QSet<QString> names{u"script"_s, u"style"_s, u"iframe"_s, u"object"_s,
                                     u"svg"_s,    u"math"_s,  u"head"_s,   u"template"_s};
    return names;
}

const QSet<QString> &paragraphElements()
{
    static const QSet<QString> names{u"p"_s, u"div"_s, u"section"_s, u"article"_s, u"blockquote"_s};
    return names;
}

// Lists nested deeper than this indent like this level. An indent that grew
// with the depth would let a few hundred kilobytes of list openers followed
// by items make gigabytes of spaces.
constexpr int deepestIndentedList = 16;

// The indent and bullet of an item at `depth`, built once per level.
const QString &bulletPrefix(int depth)
{
    static const QList<QString> prefixes = [] {
        QList<QString> built;
        for (int level = 1; level <= deepestIndentedList; ++level)
            built.append(u"  "_s.repeated(level - 1) + u"\u2022 "_s);
        return built;
    }();
    return prefixes.at(std::clamp(depth, 1, deepestIndentedList) - 1);
}

bool isHeading(const QString &name)
{
    return name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6';
}

// Depths change by one per tag and never go below zero, so a stray closer
// cannot cancel a later opener.
void step(int &depth, bool closing)
{
    depth = std::max(0, depth + (closing ? -1 : 1));
}

} // namespace

NotesMarkupReader::NotesMarkupReader(const QString &source, qsizetype textLimit) : m_source(source)
{
    NotesMarkupScanner scanner(source);
    qsizetype cursor = 0;
    while (const std::optional<NotesMarkupToken> token = scanner.next()) {
        appendSource(cursor, token->start);
        cursor = token->end;
        if (!token->isComment)
            applyTag(*token);
        if (m_text.size() > textLimit)
            return;
    }
    appendSource(cursor, source.size());
    m_isComplete = true;
}

// Most pieces of text hold no entity and go into the text without a copy of
// their own: hostile notes can have a piece between every two tags.
void NotesMarkupReader::appendSource(qsizetype from, qsizetype to)
{
    if (!m_skipped.isEmpty() || to <= from)
        return;
    const QStringView piece = QStringView(m_source).mid(from, to - from);
    if (piece.contains(u'&'))
        append(decodeHTMLEntities(piece.toString()));
    else
        append(piece);
}

void NotesMarkupReader::append(QStringView text)
{
    if (text.isEmpty())
        return;
    const NotesRunStyle style = currentStyle();
    if (!m_runs.isEmpty() && m_runs.last().style == style)
        m_runs.last().length += text.size();
    else
        m_runs.append(NotesRun{m_text.size(), text.size(), style});
    m_text.append(text);
}

// Blocks meet with at most `count` line feeds between them. A carriage return
// and line feed pair is one character that is not a line feed, so it ends the
// count; looking at `count + 1` units from the end is always enough.
void NotesMarkupReader::ensureLineFeeds(int count)
{
    if (m_text.isEmpty())
        return;
    int present = 0;
    qsizetype at = m_text.size();
    while (present <= count && at > 0 && m_text[at - 1] == u'\n') {
        ++present;
        --at;
    }
    if (present <= count && present > 0 && at > 0 && m_text[at - 1] == u'\r')
        --present;
    static const QString lineFeeds(2, u'\n');
    if (present < count)
        append(QStringView(lineFeeds).first(count - present));
}

void NotesMarkupReader::applyTag(const NotesMarkupToken &tag)
{
    if (applySkippedElement(tag) || !m_skipped.isEmpty())
        return;
    if (applyEmphasisTag(tag))
        return;
    if (tag.name == "a"_L1)
        applyAnchorTag(tag);
    else if (tag.name == "ul"_L1 || tag.name == "ol"_L1 || tag.name == "li"_L1)
        applyListTag(tag);
    else
        applyBlockTag(tag);
}

// Elements whose content is never shown nest among themselves; a stray
// closer of one kind does not end an enclosing element of another.
bool NotesMarkupReader::applySkippedElement(const NotesMarkupToken &tag)
{
    if (!skippedElements().contains(tag.name))
        return false;
    if (tag.isClosing) {
        if (!m_skipped.isEmpty() && m_skipped.last() == tag.name)
            m_skipped.removeLast();
    } else if (!tag.isSelfClosing) {
        m_skipped.append(tag.name);
    }
    return true;
}

bool NotesMarkupReader::applyEmphasisTag(const NotesMarkupToken &tag)
{
    if (tag.name == "b"_L1 || tag.name == "strong"_L1)
        step(m_bold, tag.isClosing);
    else if (tag.name == "i"_L1 || tag.name == "em"_L1)
        step(m_italic, tag.isClosing);
    else if (tag.name == "u"_L1)
        step(m_underline, tag.isClosing);
    else
        return false;
    return true;
}

void NotesMarkupReader::applyBlockTag(const NotesMarkupToken &tag)
{
    if (tag.name == "br"_L1) {
        append(u"\n"_s);
    } else if (paragraphElements().contains(tag.name)) {
        ensureLineFeeds(tag.isClosing ? 2 : 1);
    } else if (isHeading(tag.name)) {
        ensureLineFeeds(tag.isClosing ? 2 : 1);
        step(m_bold, tag.isClosing);
    } else if (tag.name == "hr"_L1) {
        ensureLineFeeds(1);
        append(QString(10, u'\u2500'));
        ensureLineFeeds(2);
    } else if (tag.name == "tr"_L1) {
        ensureLineFeeds(1);
    } else if ((tag.name == "td"_L1 || tag.name == "th"_L1) && tag.isClosing) {
        append(u"  "_s);
    }
}

// Every list level indents its bullets by two spaces, up to the deepest
// indent; ordered lists get the same bullet, without numbers.
void NotesMarkupReader::applyListTag(const NotesMarkupToken &tag)
{
    if (tag.name == "li"_L1) {
        ensureLineFeeds(1);
        if (!tag.isClosing)
            append(bulletPrefix(m_listDepth));
        return;
    }
    step(m_listDepth, tag.isClosing);
    ensureLineFeeds(1);
}

// The innermost anchor decides; one without a safe target shadows an
// enclosing link for its own content.
void NotesMarkupReader::applyAnchorTag(const NotesMarkupToken &tag)
{
    if (!tag.isClosing)
        m_links.append(safeHref(m_source.mid(tag.start, tag.end - tag.start)));
    else if (!m_links.isEmpty())
        m_links.removeLast();
}

NotesRunStyle NotesMarkupReader::currentStyle() const
{
    NotesRunStyle style{m_bold > 0, m_italic > 0, m_underline > 0, std::nullopt};
    if (!m_links.isEmpty())
        style.link = m_links.last();
    return style;
}
