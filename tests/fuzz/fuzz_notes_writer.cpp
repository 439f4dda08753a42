#include "FuzzCheck.h"

#include "ui/base/DorvikTheme.h"
#include "ui/events/EventNotesDocument.h"
#include "ui/events/NotesCharFormat.h"
#include "ui/events/NotesLinkDetector.h"
#include "ui/events/NotesLinkSafety.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>

// Styled notes written back as notes HTML and read again. The first byte
// chooses where the styled text comes from: notes read into a text document
// as the notes views show them, or a list of styled pieces typed straight
// into a document, links unfiltered. The HTML holds only br, b, i, u, a and
// span tags and only safe targets; reading it gives the same characters and
// styles (line breaks as line feeds, attachment marks gone, outer white space
// trimmed, addresses in plain text may gain links); and writing what was read
// and reading it again changes nothing.

namespace {

using namespace Qt::Literals::StringLiterals;

// Separates the pieces of the second input form, each "flags|link|text".
constexpr QChar pieceSeparator = QChar(0x1E);

QFont baseFont()
{
    static const QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    return font;
}

void readIntoDocument(const QString &notes, QTextDocument &document)
{
    EventNotesDocument(notes).writeTo(document, QPalette());
}

// Flags are any of b, i, u; a link is set as the anchor whatever it is, as a
// paste or an older editor could have left it.
void typeIntoDocument(const QString &pieces, QTextDocument &document)
{
    QTextCursor cursor(&document);
    for (const QString &piece : pieces.split(pieceSeparator)) {
        const QStringList parts = piece.split(u'|');
        if (parts.size() < 3)
            continue;
        const NotesRunStyle style{parts[0].contains(u'b'), parts[0].contains(u'i'),
                                  parts[0].contains(u'u'), std::nullopt};
        QTextCharFormat format = NotesCharFormat::make(style, baseFont(), QPalette());
        if (!parts[1].isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(parts[1]);
        }
        cursor.insertText(parts.mid(2).join(u'|'), format);
    }
}

struct Tag
{
    QString name;
    QString text;
};

// Every tag of the written HTML; a "<" that opens none is a tag of its own.
QList<Tag> tagsOf(const QString &html)
{
    QList<Tag> tags;
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1)) {
        const qsizetype end = html.indexOf(u'>', at);
        const QString text = html.mid(at, end < 0 ? -1 : end - at + 1);
        qsizetype nameEnd = at + 1;
        while (nameEnd < html.size() && html[nameEnd] != u'>' && html[nameEnd] != u' ')
            ++nameEnd;
        tags.append(Tag{html.mid(at + 1, nameEnd - at - 1), text});
    }
    return tags;
}

bool isWrittenTag(const Tag &tag)
{
    static const QStringList plain{u"br"_s, u"b"_s,  u"/b"_s, u"i"_s,    u"/i"_s,
                                   u"u"_s,  u"/u"_s, u"/a"_s, u"span"_s, u"/span"_s};
    if (tag.name == u"a")
        return tag.text.startsWith(u"<a href=\""_s) && tag.text.endsWith(u"\">"_s) &&
               tag.text.count(u'"') == 2;
    return plain.contains(tag.name) && tag.text == u'<' + tag.name + u'>';
}

void checkTags(const QString &html)
{
    QList<Tag> tags = tagsOf(html);
    if (fuzz::planted("notes-tags"))
        tags.append(Tag{u"p"_s, u"<p>"_s});
    for (const Tag &tag : tags)
        FUZZ_CHECK(isWrittenTag(tag), "notes-tags");
    for (Tag &tag : tags) {
        if (tag.name != u"a")
            continue;
        if (fuzz::planted("safe-hrefs"))
            tag.text = u"<a href=\"javascript:alert(1)\">"_s;
        FUZZ_CHECK(safeHref(tag.text).has_value(), "safe-hrefs");
    }
}

// One character's look; a link by its encoded text, so that equal targets
// compare equal however they were parsed.
struct Look
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString link;

    friend bool operator==(const Look &, const Look &) = default;
};

struct StyledText
{
    QString text;
    QList<Look> looks;
};

Look lookOf(const NotesRunStyle &style)
{
    Look look{style.bold, style.italic, style.underline, {}};
    if (style.link && isSafeLink(*style.link))
        look.link = style.link->toString(QUrl::FullyEncoded);
    return look;
}

StyledText styledText(const EventNotesDocument &document)
{
    StyledText styled{document.text(), {}};
    for (const NotesRun &run : document.runs())
        styled.looks.append(QList<Look>(run.length, lookOf(run.style)));
    return styled;
}

// What reading the HTML should give back for one run: the attachment mark
// gone, each line break a line feed, unsafe links dropped.
void appendWritten(QString characters, const Look &look, StyledText &expected)
{
    characters.remove(QChar::ObjectReplacementCharacter);
    characters.replace(u"\r\n"_s, u"\n"_s);
    characters.replace(u'\r', u'\n');
    expected.text += characters;
    expected.looks.append(QList<Look>(characters.size(), look));
}

void trimSpace(StyledText &styled)
{
    qsizetype end = styled.text.size();
    while (end > 0 && styled.text[end - 1].isSpace())
        --end;
    qsizetype start = 0;
    while (start < end && styled.text[start].isSpace())
        ++start;
    styled.text = styled.text.mid(start, end - start);
    styled.looks = styled.looks.mid(start, end - start);
}

StyledText expectedReadBack(const EventNotesDocument &written)
{
    StyledText expected;
    for (const NotesRun &run : written.runs())
        appendWritten(written.text().mid(run.start, run.length), lookOf(run.style), expected);
    trimSpace(expected);
    return expected;
}

// The only link reading may add is that of an address found in plain text.
bool isDetectedAddress(const QList<DetectedLink> &addresses, qsizetype at, const QString &link)
{
    for (const DetectedLink &address : addresses) {
        if (address.start <= at && at < address.start + address.length)
            return address.url.toString(QUrl::FullyEncoded) == link;
    }
    return false;
}

void checkReadBack(const EventNotesDocument &written, const EventNotesDocument &read)
{
    const StyledText expected = expectedReadBack(written);
    StyledText got = styledText(read);
    if (fuzz::planted("read-back") && !got.looks.isEmpty())
        got.looks.first().bold = !got.looks.first().bold;
    FUZZ_CHECK(got.text == expected.text && got.looks.size() == expected.looks.size(), "read-back");
    const QList<DetectedLink> addresses = detectLinks(expected.text);
    for (qsizetype at = 0; at < got.looks.size(); ++at) {
        Look look = got.looks[at];
        if (expected.looks[at].link.isEmpty() && !look.link.isEmpty() &&
            isDetectedAddress(addresses, at, look.link))
            look.link.clear();
        FUZZ_CHECK(look == expected.looks[at], "read-back");
    }
}

void checkSecondRoundTrip(const EventNotesDocument &read)
{
    QString html = read.html();
    if (fuzz::planted("stable"))
        html += u"x"_s;
    const EventNotesDocument again(html);
    FUZZ_CHECK(styledText(again).text == styledText(read).text, "stable");
    FUZZ_CHECK(styledText(again).looks == styledText(read).looks, "stable");
    FUZZ_CHECK(again.html() == read.html(), "stable");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::pinLocaleAndZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString input = fuzz::utf8Text(fuzz::bytes(data + 1, size - 1));
    QTextDocument document;
    if (data[0] % 2 == 0)
        readIntoDocument(input, document);
    else
        typeIntoDocument(input, document);

    const EventNotesDocument written = EventNotesDocument::read(document);
    const QString html = EventNotesDocument::html(document);
    checkTags(html);
    const EventNotesDocument read(html);
    checkReadBack(written, read);
    checkSecondRoundTrip(read);
    return 0;
}
