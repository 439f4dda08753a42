#include "ui/events/NotesHtmlWriter.h"

#include "ui/events/NotesLinkSafety.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString escapedMarkupCharacters(QString text)
{
    text.replace(u'&', u"&amp;"_s);
    text.replace(u'<', u"&lt;"_s);
    text.replace(u'>', u"&gt;"_s);
    text.replace(u'"', u"&quot;"_s);
    return text;
}

// Appends the characters escaped, each line break as <br> and without the
// attachment mark, in one pass: notes styled every few characters make many
// short runs, and a pass per replacement per run costs more than the text.
// The apostrophe stays: the writer never puts text inside single quotes.
// Returns whether a line break was written.
bool appendEscapedRunText(QStringView text, QString &result)
{
    bool wroteBreak = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        switch (text[at].unicode()) {
        case QChar::ObjectReplacementCharacter:
            break;
        case u'&':
            result += u"&amp;";
            break;
        case u'<':
            result += u"&lt;";
            break;
        case u'>':
            result += u"&gt;";
            break;
        case u'"':
            result += u"&quot;";
            break;
        case u'\r': {
            // The attachment mark is gone before a CR LF pair is looked for.
            qsizetype next = at + 1;
            while (next < text.size() && text[next] == QChar::ObjectReplacementCharacter)
                ++next;
            if (next < text.size() && text[next] == u'\n')
                at = next;
            result += u"<br>";
            wroteBreak = true;
            break;
        }
        case u'\n':
            result += u"<br>";
            wroteBreak = true;
            break;
        default:
            result += text[at];
        }
    }
    return wroteBreak;
}

// The start tag of a link, or "" for a link the filter refuses. Styled notes
// give many runs carrying the same link, so the last answer is kept.
class LinkTagCache
{
public:
    const QString &startTag(const QUrl &link)
    {
        if (link != m_link) {
            m_link = link;
            m_tag = isSafeLink(link)
                        ? u"<a href=\""_s +
                              escapedMarkupCharacters(link.toString(QUrl::FullyEncoded)) + u"\">"_s
                        : QString();
        }
        return m_tag;
    }

private:
    QUrl m_link;
    QString m_tag;
};

// Nested u outside i outside b, a link outermost. Returns whether a tag was
// written.
bool appendHtmlRun(QStringView characters, const NotesRunStyle &style, LinkTagCache &links,
                   QString &result)
{
    const QString linkTag = style.link ? links.startTag(*style.link) : QString();
    result += linkTag;
    if (style.underline)
        result += u"<u>";
    if (style.italic)
        result += u"<i>";
    if (style.bold)
        result += u"<b>";
    const bool wroteBreak = appendEscapedRunText(characters, result);
    if (style.bold)
        result += u"</b>";
    if (style.italic)
        result += u"</i>";
    if (style.underline)
        result += u"</u>";
    if (!linkTag.isEmpty())
        result += u"</a>";
    return !linkTag.isEmpty() || style.underline || style.italic || style.bold || wroteBreak;
}

} // namespace

QString notesHtml(const QString &text, const QList<NotesRun> &runs)
{
    QString result;
    // Tags and escapes make the HTML longer than its text; one early
    // reservation spares most of the copying while it grows.
    result.reserve(text.size() * 2);
    LinkTagCache links;
    bool wroteTag = false;
    for (const NotesRun &run : runs)
        wroteTag |=
            appendHtmlRun(QStringView(text).mid(run.start, run.length), run.style, links, result);
    if (!result.isEmpty() && !wroteTag)
        result = u"<span>"_s + result + u"</span>"_s;
    return result;
}
