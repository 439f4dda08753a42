#include "ui/events/NotesHtmlWriter.h"

#include "ui/events/NotesLinkSafety.h"
#include "ui/events/NotesTagPattern.h"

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
void appendEscapedRunText(QStringView text, QString &result)
{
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
            break;
        }
        case u'\n':
            result += u"<br>";
            break;
        default:
            result += text[at];
        }
    }
}

// Nested u outside i outside b, a link outermost.
void appendHtmlRun(QStringView characters, const NotesRunStyle &style, QString &result)
{
    const bool linked = style.link && isSafeLink(*style.link);
    if (linked)
        result += u"<a href=\""_s +
                  escapedMarkupCharacters(style.link->toString(QUrl::FullyEncoded)) + u"\">"_s;
    if (style.underline)
        result += u"<u>";
    if (style.italic)
        result += u"<i>";
    if (style.bold)
        result += u"<b>";
    appendEscapedRunText(characters, result);
    if (style.bold)
        result += u"</b>";
    if (style.italic)
        result += u"</i>";
    if (style.underline)
        result += u"</u>";
    if (linked)
        result += u"</a>";
}

} // namespace

QString notesHtml(const QString &text, const QList<NotesRun> &runs)
{
    QString result;
    for (const NotesRun &run : runs)
        appendHtmlRun(QStringView(text).mid(run.start, run.length), run.style, result);
    if (!result.isEmpty() && !containsNotesTag(result))
        result = u"<span>"_s + result + u"</span>"_s;
    return result;
}
