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

// The apostrophe stays: the writer never puts text inside single quotes.
QString escapedRunText(QString text)
{
    text.remove(QChar::ObjectReplacementCharacter);
    text = escapedMarkupCharacters(text);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    text.replace(u"\n"_s, u"<br>"_s);
    return text;
}

QString wrapped(const QString &text, QStringView tag)
{
    return u'<' + tag + u'>' + text + u"</" + tag + u'>';
}

void appendHtmlRun(const QString &characters, const NotesRunStyle &style, QString &result)
{
    QString html = escapedRunText(characters);
    if (style.bold)
        html = wrapped(html, u"b");
    if (style.italic)
        html = wrapped(html, u"i");
    if (style.underline)
        html = wrapped(html, u"u");
    if (style.link && isSafeLink(*style.link)) {
        const QString target = escapedMarkupCharacters(style.link->toString(QUrl::FullyEncoded));
        html = u"<a href=\""_s + target + u"\">"_s + html + u"</a>"_s;
    }
    result += html;
}

} // namespace

QString notesHtml(const QString &text, const QList<NotesRun> &runs)
{
    QString result;
    for (const NotesRun &run : runs)
        appendHtmlRun(text.mid(run.start, run.length), run.style, result);
    if (!result.isEmpty() && !containsNotesTag(result))
        result = u"<span>"_s + result + u"</span>"_s;
    return result;
}
