/*
 * Checks how event notes written in a small HTML subset become styled text runs, and how those
 * runs are written into a document, shown in a view and kept as a quick-capture draft. Parsing
 * tests flatten a parsed document to one string, so text, styles and link targets are compared
 * together. Hand-written scanners are held against regular expressions that act as the reference,
 * on seeded random input. Very long inputs exercise the same parsers at scale, and the widget
 * tests drive a real view with mouse, keys and accessibility events.
 */
#include "HeardEvents.h"
#include "ui/events/EventNotesDocument.h"
#include "ui/events/EventNotesReadOnlyView.h"
#include "ui/events/HtmlEntities.h"
#include "ui/events/NotesLinkDetector.h"
#include "ui/events/NotesLinkSafety.h"
#include "ui/events/NotesMarkupScanner.h"
#include "ui/events/NotesTagPattern.h"
#include "ui/events/QuickCaptureNotesDraft.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleTextInterface>
#include <QPalette>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The runs written inline: plain text as is, a styled run as
// "[b,i,u,link=URL|text]".
QString described(const EventNotesDocument &notes)
{
    // Only text covered by a run reaches the result, so a gap between runs shows up as missing
    // text in a comparison. Marks come in the fixed order b, i, u, link: bold italic "b" gives
    // "[b,i|b]". Two neighbouring runs stay two brackets, which makes the split between runs part
    // of what is tested.
    QString out;
    for (const NotesRun &run : notes.runs()) {
        const QString text = notes.text().mid(run.start, run.length);
        QStringList marks;
        if (run.style.bold)
            marks << u"b"_s;
        if (run.style.italic)
            marks << u"i"_s;
        if (run.style.underline)
            marks << u"u"_s;
        if (run.style.link)
            marks << u"link="_s + run.style.link->toString(QUrl::FullyEncoded);
        out += marks.isEmpty() ? text : u"["_s + marks.join(u',') + u"|"_s + text + u"]"_s;
    }
    return out;
}

// The tag and comment grammar as a backtracking pattern: the scanner has to
// find exactly its matches.
const QRegularExpression &markupPattern()
{
    // The comment alternative comes first. In a tag, quoted values are taken whole, so a ">"
    // inside quotes does not end it, and a quote without a partner keeps the tag from matching at
    // all. Unicode properties make "é" a word character, so "<bé>" fails at \b just as "<b_>"
    // does.
    static const QRegularExpression pattern(
        uR"re(<!--[\s\S]*?-->|</?([a-z][a-z0-9]*)\b(?:[^>"']|"[^"]*"|'[^']*')*>)re"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption |
            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Positions are half-open: capturedEnd() is the offset just past the match. The scanner's token
// end has to follow the same convention, or the two lists never compare equal.
QList<std::pair<qsizetype, qsizetype>> patternMatches(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> found;
    for (auto it = markupPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        found.append({match.capturedStart(), match.capturedEnd()});
    }
    return found;
}

QList<std::pair<qsizetype, qsizetype>> scannerMatches(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> found;
    NotesMarkupScanner scanner(text);
    while (const std::optional<NotesMarkupToken> token = scanner.next())
        found.append({token->start, token->end});
    return found;
}

// The first href assignment as the attribute pattern finds it, through the
// same decoding and filter.
std::optional<QUrl> patternHref(const QString &tag)
{
    // Groups 2, 3 and 4 hold a double-quoted, a single-quoted and a bare value. A quoted value is
    // consumed together with its attribute name, so an "href=" written inside a title is never
    // taken for an attribute of its own.
    static const QRegularExpression assignment(
        uR"re(([a-z_:][\w:.-]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    for (auto it = assignment.globalMatch(tag); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1).toLower() != u"href"_s)
            continue;
        QString value = match.captured(4);
        // The start offset, not the text, tells which group took part: for href="" group 2 is
        // empty but its start is not negative. The value is then the empty string and the link is
        // refused below.
        if (match.capturedStart(2) >= 0)
            value = match.captured(2);
        else if (match.capturedStart(3) >= 0)
            value = match.captured(3);
        // Decoding has to come before trimming, because a reference such as "&nbsp;" turns into
        // white space only once decoded. The first href ends the search whether or not it is
        // accepted; a later one is not tried.
        const QString target = decodeHTMLEntities(value).trimmed();
        const QUrl url(target, QUrl::StrictMode);
        if (target.isEmpty() || !isSafeLink(url))
            return std::nullopt;
        return url;
    }
    return std::nullopt;
}

QString randomText(QRandomGenerator &random, QStringView alphabet, int maximumLength)
{
    // bounded() excludes its argument, hence the + 1: lengths run from 0 to maximumLength
    // inclusive. A character repeated in the alphabet is drawn more often, which is how callers
    // get plenty of "<" and ">".
    QString text;
    const int length = random.bounded(maximumLength + 1);
    for (int i = 0; i < length; ++i)
        text += alphabet[random.bounded(int(alphabet.size()))];
    return text;
}

// Counted in UTF-16 units. Rows divide it by the length of the piece they repeat, so each source
// is about 204,800 units long; work in the square of that would be some 4 * 10^10 steps.
constexpr int hostileSize = 200 * 1024;

} // namespace

// Qt Test runs the private slots itself, and a slot named like a test plus "_data" supplies that
// test's rows. A new test therefore has to be declared here as a slot, and its data slot has to
// carry the matching name.
class tst_EventNotesDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data();
    void reading();
    void scannerFindsThePatternsMatches();
    void hrefFollowsTheAttributePattern();
    void entities_data();
    void entities();
    void linkFilter_data();
    void linkFilter();
    void detectedLinks_data();
    void detectedLinks();
    void hostileInputReadsInOnePass_data();
    void hostileInputReadsInOnePass();
    void heightHasAFloor();
    void beginningOfLongNotes_data();
    void beginningOfLongNotes();
    void writingIsOneEditHoweverManyRuns();
    void viewShowsTextWithoutLoadingAnything();
    void viewKeepsSelectionForSameNotes();
    void viewOpensOnlySafeLinks_data();
    void viewOpensOnlySafeLinks();
    void clickOnLinkReachesOpener();
    void readerHearsTheLinkTheKeysAreOn_data();
    void readerHearsTheLinkTheKeysAreOn();
    void tagTestFollowsThePattern();
    void tagTestOnHostileInput_data();
    void tagTestOnHostileInput();
    void captureDraft_data();
    void captureDraft();
};

void tst_EventNotesDocument::reading_data()
{
    // Column names and types have to agree with the QFETCH lines of the test that reads them. The
    // expected column uses the notation of described().
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    const QString rule(10, u'\u2500');
    QTest::newRow("empty") << u""_s << u""_s;
    QTest::newRow("only white space") << u" \n\t\u3000 "_s << u""_s;
    QTest::newRow("plain text keeps inner spacing")
        << u"  予定の  メモ\n二行目 &amp; 三  \n"_s << u"予定の  メモ\n二行目 & 三"_s;
    QTest::newRow("two paragraphs") << u"<p>一</p><p>二</p>"_s << u"一\n\n二"_s;
    // A block asks for a blank line by topping up the newlines already at the end of the text.
    // Here the br has left one, so the paragraph adds one more instead of two.
    QTest::newRow("br before closing p") << u"<p>一<br></p><p>二</p>"_s << u"一\n\n二"_s;
    QTest::newRow("closing br acts as br") << u"a</br>b"_s << u"a\nb"_s;
    // Counting back over newlines stops at the carriage return. One newline is found in "a\r\n",
    // so one is added and the result is "a\r\n\nb".
    QTest::newRow("crlf ends the count") << u"a\r\n<p>b"_s << u"a\r\n\nb"_s;
    QTest::newRow("blocks meet with one blank line")
        << u"<div><p><section>a</section></p></div><blockquote>b</blockquote>"_s << u"a\n\nb"_s;
    QTest::newRow("list") << u"<ul><li>a</li><li>b</li></ul>"_s << u"• a\n• b"_s;
    QTest::newRow("nested list") << u"<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>"_s
                                 << u"• a\n  • b\n• c"_s;
    // An item is indented two spaces for each level below the first, up to fifteen times: 30
    // spaces, then the bullet. Sixteen lists reach that limit and forty lists give the same line.
    const QString deepItem = u"  "_s.repeated(15) + u"\u2022 x"_s;
    QTest::newRow("sixteen levels indent fifteen times")
        << u"a"_s + u"<ul>"_s.repeated(16) + u"<li>x"_s << u"a\n"_s + deepItem;
    QTest::newRow("deeper levels indent like sixteen")
        << u"a"_s + u"<ol>"_s.repeated(40) + u"<li>x"_s << u"a\n"_s + deepItem;
    // The limit applies to the indent, not to the depth that is tracked. Forty opened less 38
    // closed leaves two lists, so one indent. Had the depth stopped counting at sixteen, the
    // closers would have used it up and the item would stand unindented.
    QTest::newRow("back from deep levels")
        << u"a"_s + u"<ul>"_s.repeated(40) + u"</ul>"_s.repeated(38) + u"<li>x"_s
        << u"a\n  \u2022 x"_s;
    QTest::newRow("ordered list has bullets")
        << u"<ol><li>a</li><li>b</li></ol>"_s << u"• a\n• b"_s;
    QTest::newRow("item outside a list") << u"<li>a"_s << u"• a"_s;
    // The blank line after a heading is still part of the bold run, since it is added before the
    // heading's style ends.
    QTest::newRow("heading") << u"<h2>見出し</h2>本文"_s << u"[b|見出し\n\n]本文"_s;
    // An unmatched closer must not push the bold count below zero. At -1 the following <b> would
    // only bring it back to 0, and "y" would come out plain.
    QTest::newRow("stray closer does not cancel") << u"</b>x<b>y</b>z"_s << u"x[b|y]z"_s;
    QTest::newRow("self-closing b opens") << u"<b/>x"_s << u"[b|x]"_s;
    QTest::newRow("emphasis nests") << u"<b>a<i>b<u>c</u></i></b><em>d</em><strong>e</strong>"_s
                                    << u"[b|a][b,i|b][b,i,u|c][i|d][b|e]"_s;
    QTest::newRow("script dropped") << u"a<script>alert(1)</script>b"_s << u"ab"_s;
    QTest::newRow("style dropped") << u"a<style>p{}</style>b"_s << u"ab"_s;
    QTest::newRow("iframe dropped") << u"a<iframe src=x>c</iframe>b"_s << u"ab"_s;
    QTest::newRow("object dropped") << u"a<object>c</object>b"_s << u"ab"_s;
    QTest::newRow("math dropped") << u"a<math>c</math>b"_s << u"ab"_s;
    QTest::newRow("head dropped") << u"<head><title>t</title></head>b"_s << u"b"_s;
    QTest::newRow("template dropped") << u"a<template><p>c</p></template>b"_s << u"ab"_s;
    QTest::newRow("same kind nested") << u"a<svg><svg>c</svg>d</svg>b"_s << u"ab"_s;
    // Hidden elements nest as a stack, and only the closer of the innermost one counts. While
    // style is open the first </svg> is ignored, </style> returns to the svg, and the last </svg>
    // ends it, so "c", "d" and "e" all stay hidden.
    QTest::newRow("stray closer of other kind")
        << u"a<svg><style>c</svg>d</style>e</svg>b"_s << u"ab"_s;
    QTest::newRow("stray closer with nothing open") << u"a</script>b"_s << u"ab"_s;
    // The slash matters for elements whose content is dropped: <svg/> must not hide what follows.
    // For emphasis it is ignored, as the <b/> row above shows.
    QTest::newRow("self-closing svg hides nothing") << u"a<svg/>b"_s << u"ab"_s;
    QTest::newRow("unclosed skipped hides the rest") << u"a<style>b<p>c"_s << u"a"_s;
    QTest::newRow("comment with tags dropped") << u"a<!-- <b>x</b> -->b"_s << u"ab"_s;
    QTest::newRow("unterminated comment is text") << u"a<!-- b"_s << u"a<!-- b"_s;
    QTest::newRow("less-than between spaces") << u"1 < 2"_s << u"1 < 2"_s;
    QTest::newRow("less-than before digit") << u"a<3>b"_s << u"a<3>b"_s;
    QTest::newRow("name must end at a word boundary") << u"<b_x>y"_s << u"<b_x>y"_s;
    QTest::newRow("quoted greater-than inside tag") << u"<span title=\"a>b\">c</span>"_s << u"c"_s;
    QTest::newRow("unknown tags keep content")
        << u"<font color=red><span>a</span></font>"_s << u"a"_s;
    QTest::newRow("href double quoted")
        << u"<a href=\"https://a.example/x\">x</a>"_s << u"[link=https://a.example/x|x]"_s;
    QTest::newRow("href single quoted")
        << u"<a href='https://a.example/x'>x</a>"_s << u"[link=https://a.example/x|x]"_s;
    QTest::newRow("href unquoted")
        << u"<a href=https://a.example/x>x</a>"_s << u"[link=https://a.example/x|x]"_s;
    QTest::newRow("href upper case")
        << u"<A HREF = \"HTTP://A.example/\">x</A>"_s << u"[link=http://a.example/|x]"_s;
    QTest::newRow("href entities and spaces")
        << u"<a href=\" https://a.example/?a=1&amp;b=2 \">x</a>"_s
        << u"[link=https://a.example/?a=1&b=2|x]"_s;
    QTest::newRow("href inside another value")
        << u"<a title=\"href=https://b.example/\" href=\"https://a.example/\">x</a>"_s
        << u"[link=https://a.example/|x]"_s;
    QTest::newRow("first href decides")
        << u"<a href=\"/x\" href=\"https://a.example/\">x</a>"_s << u"x"_s;
    QTest::newRow("relative target") << u"<a href=\"/path\">x</a>"_s << u"x"_s;
    QTest::newRow("file target") << u"<a href=\"file:///etc/passwd\">x</a>"_s << u"x"_s;
    QTest::newRow("script target") << u"<a href=\"javascript:alert(1)\">x</a>"_s << u"x"_s;
    QTest::newRow("user name in target") << u"<a href=\"https://me@a.example/\">x</a>"_s << u"x"_s;
    QTest::newRow("no href") << u"<a name=top>x</a>"_s << u"x"_s;
    QTest::newRow("mailto target")
        << u"<a href=\"mailto:taro@a.example\">x</a>"_s << u"[link=mailto:taro@a.example|x]"_s;
    QTest::newRow("bare mailto refused") << u"<a href=\"mailto:\">x</a>"_s << u"x"_s;
    // A refused anchor still takes its place among the open anchors, with no link. So "q" is
    // plain, and its closer brings back the outer link for "r" instead of ending it.
    QTest::newRow("unsafe inside safe link")
        << u"<a href=\"https://a.example/\">p<a href=\"javascript:x()\">q</a>r</a>s"_s
        << u"[link=https://a.example/|p]q[link=https://a.example/|r]s"_s;
    QTest::newRow("hex references") << u"&#x41;&#X41;&#65;"_s << u"AAA"_s;
    QTest::newRow("surrogate reference stays") << u"&#xD800;"_s << u"&#xD800;"_s;
    QTest::newRow("reference past the last scalar") << u"&#x110000;"_s << u"&#x110000;"_s;
    QTest::newRow("nbsp trimmed at the ends") << u"&nbsp;a&nbsp;b&nbsp;"_s << u"a\u00A0b"_s;
    // Each cell ends with two spaces and each row with a newline. Trimming works only on the ends
    // of the whole text, so the spaces after "b" remain while those after "d" are gone.
    QTest::newRow("table")
        << u"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"_s
        << u"a  b  \nc  d"_s;
    QTest::newRow("rule") << u"a<hr>b"_s << u"a\n"_s + rule + u"\n\nb"_s;
    QTest::newRow("web address in plain text")
        << u"資料: https://a.example/doc?id=1 を参照"_s
        << u"資料: [link=https://a.example/doc?id=1|https://a.example/doc?id=1] を参照"_s;
    QTest::newRow("mail address in plain text")
        << u"連絡はtaro.yamada@example.co.jpまで"_s
        << u"連絡は[link=mailto:taro.yamada@example.co.jp|taro.yamada@example.co.jp]まで"_s;
    QTest::newRow("bare host in plain text")
        << u"詳細は www.example.com/a."_s
        << u"詳細は [link=http://www.example.com/a|www.example.com/a]."_s;
    QTest::newRow("address in an anchor keeps the anchor")
        << u"<a href=\"https://a.example/\">https://b.example/</a>"_s
        << u"[link=https://a.example/|https://b.example/]"_s;
    // Addresses are looked for in the finished text, where tags no longer separate anything: it
    // reads "see aple.org". The link found covers all of "aple.org" but is applied only to the
    // part without an anchor, so "a" gets it and "ple.org" keeps its own target.
    QTest::newRow("address running into an anchor keeps the anchor")
        << u"see a<a href=\"https://x.example/\">ple.org</a>"_s
        << u"see [link=http://aple.org|a][link=https://x.example/|ple.org]"_s;
    // One address found across a change of style becomes two runs. Both carry the full target, so
    // either part opens the same page.
    QTest::newRow("address across emphasis")
        << u"https://a.example/<b>x</b> y"_s
        << u"[link=https://a.example/x|https://a.example/][b,link=https://a.example/x|x] y"_s;
    QTest::newRow("script address not linked")
        << u"javascript:alert(1)"_s << u"javascript:alert(1)"_s;
    QTest::newRow("hostile img") << u"<img src=\"https://evil.example/x.png\" onerror=\"x()\">hi"_s
                                 << u"hi"_s;
    QTest::newRow("hostile script")
        << u"<script>fetch('https://evil.example/')</script>"_s << u""_s;
    QTest::newRow("hostile script link")
        << u"<a href=\"JavaScript:alert(1)\">押す</a>"_s << u"押す"_s;
}

void tst_EventNotesDocument::reading()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(described(EventNotesDocument(source)), expected);
}

void tst_EventNotesDocument::scannerFindsThePatternsMatches()
{
    // The fixed seed gives the same 20,000 texts on every run, so a failing text can be
    // reproduced. The alphabet leans towards angle brackets and the characters of comment markers,
    // and "_" and "é" test where a tag name may end.
    QRandomGenerator random(24);
    const QString alphabet = u"<<<>>/!--\"'ab1 =\n_é"_s;
    for (int i = 0; i < 20000; ++i) {
        const QString text = randomText(random, alphabet, 24);
        QCOMPARE(scannerMatches(text), patternMatches(text));
    }
}

void tst_EventNotesDocument::hrefFollowsTheAttributePattern()
{
    QRandomGenerator random(13);
    // Whole words are drawn as well as single characters, since random letters would hardly ever
    // spell "href" or a complete address. A tag gets up to eleven pieces and may contain ">"
    // anywhere or lack it altogether, so both sides must agree on malformed tags too.
    const QStringList pieces{u"href"_s,  u"HREF"_s, u"x"_s, u"="_s, u" "_s, u"\""_s,
                             u"'"_s,     u">"_s,    u"-"_s, u"1"_s, u"_"_s, u"https://a.example/"_s,
                             u"&amp;"_s, u"é"_s};
    for (int i = 0; i < 20000; ++i) {
        QString tag = u"<a "_s;
        const int count = random.bounded(12);
        for (int p = 0; p < count; ++p)
            tag += pieces[random.bounded(int(pieces.size()))];
        QCOMPARE(safeHref(tag), patternHref(tag));
    }
}

void tst_EventNotesDocument::entities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all names")
        << u"&amp;&lt;&gt;&quot;&apos;&nbsp;&ndash;&mdash;&hellip;&bull;&copy;&reg;&yen;"_s
        << u"&<>\"'\u00A0\u2013\u2014\u2026\u2022\u00A9\u00AE\u00A5"_s;
    QTest::newRow("names are case-sensitive") << u"&AMP;&Lt;"_s << u"&AMP;&Lt;"_s;
    // The output of one replacement is not read again: "&amp;lt;" becomes "&lt;" and must not go
    // on to become "<".
    QTest::newRow("one pass") << u"&amp;lt;"_s << u"&lt;"_s;
    QTest::newRow("needs a semicolon") << u"&amp &#65 &#x41"_s << u"&amp &#65 &#x41"_s;
    QTest::newRow("astral scalar") << u"&#x1F600;"_s << u"\U0001F600"_s;
    // 55296 is 0xD800, so this covers both ends of the surrogate range, one in hex and one in
    // decimal. Such a reference stays as typed because a lone surrogate is not a character.
    QTest::newRow("surrogates stay") << u"&#xDFFF;&#55296;"_s << u"&#xDFFF;&#55296;"_s;
    // Guards against overflow in the digit loop. Cut to 32 bits, 0x100000041 would be 0x41 and
    // would wrongly decode to "A".
    QTest::newRow("beyond 32 bits stays") << u"&#x100000041;"_s << u"&#x100000041;"_s;
    QTest::newRow("hex without digits") << u"&#x;&#xg;"_s << u"&#x;&#xg;"_s;
    QTest::newRow("unknown name then a known one") << u"&foo;&amp;"_s << u"&foo;&"_s;
    QTest::newRow("ampersand run") << u"&&&amp;"_s << u"&&&"_s;
}

void tst_EventNotesDocument::entities()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(decodeHTMLEntities(text), expected);
}

void tst_EventNotesDocument::linkFilter_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("safe");
    QTest::newRow("https") << u"https://a.example/"_s << true;
    QTest::newRow("http upper case") << u"HTTP://a.example"_s << true;
    QTest::newRow("mailto") << u"mailto:a@b.example"_s << true;
    QTest::newRow("mailto alone") << u"mailto:"_s << false;
    QTest::newRow("no host") << u"https:///x"_s << false;
    QTest::newRow("user") << u"https://u@a.example/"_s << false;
    // The user name is empty here and only a password is given, so testing the user name alone
    // would let this address through.
    QTest::newRow("password") << u"https://:p@a.example/"_s << false;
    QTest::newRow("relative") << u"/x"_s << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("data") << u"data:text/html,x"_s << false;
    QTest::newRow("tel") << u"tel:0312345678"_s << false;
    QTest::newRow("script") << u"javascript:alert(1)"_s << false;
}

void tst_EventNotesDocument::linkFilter()
{
    QFETCH(QString, url);
    QFETCH(bool, safe);
    QCOMPARE(isSafeLink(QUrl(url)), safe);
}

void tst_EventNotesDocument::detectedLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << u"予定のメモ v1.2 file.txt e.g."_s << QStringList();
    // A closing bracket belongs to the address only if it was opened inside it. The first ")"
    // after "y" pairs with the one in "x_(y"; the next pairs with the bracket before the address
    // and stays outside, as does the full-width one.
    QTest::newRow("brackets around")
        << u"（(https://a.example/x_(y))）"_s << QStringList{u"https://a.example/x_(y)"_s};
    QTest::newRow("scheme after a label")
        << u"URL:https://a.example"_s << QStringList{u"https://a.example"_s};
    QTest::newRow("two addresses")
        << u"a.example.com と b@c.example.org"_s
        << QStringList{u"http://a.example.com"_s, u"mailto:b@c.example.org"_s};
    QTest::newRow("scheme alone") << u"https://"_s << QStringList();
}

void tst_EventNotesDocument::detectedLinks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QStringList found;
    for (const DetectedLink &link : detectLinks(text))
        found << link.url.toString(QUrl::FullyEncoded);
    QCOMPARE(found, expected);
}

void tst_EventNotesDocument::hostileInputReadsInOnePass_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // No ">" follows, so every "<a " is plain text, and the expected value is trimmed as the notes
    // are. With one ">" at the end, the next row's whole source is a single tag, because a tag may
    // contain "<".
    const QString openers = u"<a "_s.repeated(hostileSize / 3);
    QTest::newRow("anchor openers") << openers << openers.trimmed();
    QTest::newRow("anchor openers closed once") << openers + u">x"_s << u"x"_s;
    const QString comments = u"<!--"_s.repeated(hostileSize / 4);
    QTest::newRow("comment openers") << comments << comments;
    QTest::newRow("comment openers closed once") << comments + u"-->x"_s << u"x"_s;
    const QString italics = u"<i>"_s.repeated(hostileSize / 3);
    // The lone quote keeps "<b" from being a tag, so it stays as text. The scanner then has to go
    // on right behind it, and the thousands of <i> that follow still count as tags.
    QTest::newRow("unclosed double quote") << u"<b \""_s + italics + u"end"_s << u"<b \"[i|end]"_s;
    QTest::newRow("unclosed single quote") << u"<b '"_s + italics + u"end"_s << u"<b '[i|end]"_s;
    // This relies on an even number of quotes: 204800 / 3 gives 68,266 repeats, which pair off so
    // that the final ">" lies outside quotes and closes the tag. With an odd count it would fall
    // inside an open value. Check this when changing hostileSize.
    const QString attributes = u"<a "_s + u"h=\""_s.repeated(hostileSize / 3) + u">x</a>"_s;
    QTest::newRow("attribute openers") << attributes << u"x"_s;
    // Half of the source opens 25,600 lists and half adds 20,480 items. With the indent limited,
    // the text stays near 700,000 characters; two spaces for every level would make it more than a
    // billion. Trimming the expected text removes the first item's indent and the last newline.
    const QString lists =
        u"<ul>"_s.repeated(hostileSize / 8) + u"<li>x"_s.repeated(hostileSize / 10);
    const QString deepItems =
        QString(u"  "_s.repeated(15) + u"\u2022 x\n"_s).repeated(hostileSize / 10);
    QTest::newRow("nested list openers") << lists << deepItems.trimmed();
    const QString references = u"&#x"_s.repeated(hostileSize / 3);
    QTest::newRow("reference openers") << references << references;
}

void tst_EventNotesDocument::hostileInputReadsInOnePass()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(described(EventNotesDocument(source)), expected);
}

void tst_EventNotesDocument::heightHasAFloor()
{
    // Empty notes still get a height of 20. Below, a width of 0 has to give taller notes than 300
    // does, so it must not be treated as having no width limit.
    QCOMPARE(EventNotesDocument().height(300), 20);
    const EventNotesDocument notes(u"<p>一行目</p><p>二行目</p><p>三行目</p><p>四行目</p>"_s);
    QVERIFY(notes.height(0) > notes.height(300));
    QVERIFY(notes.height(300) > 20);
}

void tst_EventNotesDocument::beginningOfLongNotes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    // The length counts characters of the resulting text, not of the source: the two characters
    // here fit into 5 although the markup is longer. The ellipsis is added only when visible text
    // is left out, and it takes no style from the run before it.
    QTest::newRow("short notes whole") << u"<b>議題</b>"_s << 5 << u"[b|議題]"_s;
    QTest::newRow("exactly the length") << u"あいう"_s << 3 << u"あいう"_s;
    QTest::newRow("plain text cut") << u"あいうえお"_s << 3 << u"あいう…"_s;
    QTest::newRow("styles kept up to the cut")
        << u"<b>ab</b>c<i>de</i>f"_s << 4 << u"[b|ab]c[i|d]…"_s;
    // The first four characters are "ab" and two spaces. The spaces are dropped before the
    // ellipsis is added, so the result may be shorter than the length asked for.
    QTest::newRow("blank before the cut trimmed") << u"ab   <p>cdef</p>"_s << 4 << u"ab…"_s;
    // The emoji takes two UTF-16 units, so a cut at 2 would fall between them. The cut moves back
    // to 1 and leaves out the whole character.
    QTest::newRow("surrogate pair not split") << u"a😀b"_s << 2 << u"a…"_s;
    QTest::newRow("only hidden markup follows")
        << u"abc<script>long</script><!-- more -->"_s << 3 << u"abc"_s;
}

// A view shows the beginning of long notes and reads no further than that.
void tst_EventNotesDocument::beginningOfLongNotes()
{
    QFETCH(QString, source);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QCOMPARE(described(EventNotesDocument::beginningOf(source, length)), expected);
}

// Each separate insert would make the cursor itemize its whole paragraph
// again and the layout redo it, so writing one long paragraph of many runs
// took time in the square of its length. The layout hears of the notes once.
void tst_EventNotesDocument::writingIsOneEditHoweverManyRuns()
{
    const auto changesWriting = [](const QString &source) {
        QTextDocument target;
        target.setTextWidth(300);
        // Called for its effect: it creates the layout, so that the write happens in a document
        // that has one to update. The spy is attached afterwards and counts only what writeTo()
        // causes.
        target.documentLayout();
        QSignalSpy changes(&target, &QTextDocument::contentsChange);
        EventNotesDocument(source).writeTo(target, QPalette());
        return changes.size();
    };
    // Bold and plain text alternate, so 500 copies make one paragraph of about 1,000 runs.
    // Comparing with the count for a single copy avoids fixing a number here; it only has to stay
    // the same as the notes grow.
    const QString twoRuns = u"<b>議題</b>資料"_s;
    QCOMPARE(changesWriting(twoRuns.repeated(500)), changesWriting(twoRuns));
}

void tst_EventNotesDocument::viewShowsTextWithoutLoadingAnything()
{
    EventNotesReadOnlyView view;
    // The escaped "&lt;img&gt;" has to appear as the literal text "<img>". It would vanish if the
    // decoded text were handed on to something that reads HTML again.
    view.setNotes(EventNotesDocument(
        u"<p><b>会議</b></p><img src=\"https://evil.example/x.png\"><p>&lt;img&gt;</p>"_s));
    QCOMPARE(view.toPlainText(), u"会議\n\n<img>"_s);
    QVERIFY(view.isReadOnly());
    QVERIFY(!view.openLinks());
    QVERIFY(!view.openExternalLinks());
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QVERIFY(!it.fragment().charFormat().isImageFormat());
    }
    QVERIFY(!view.document()
                 ->resource(QTextDocument::ImageResource, QUrl(u"https://evil.example/x.png"_s))
                 .isValid());
}

void tst_EventNotesDocument::viewKeepsSelectionForSameNotes()
{
    EventNotesReadOnlyView view;
    // The two equal documents are built separately, so the view has to compare content and not
    // identity. Setting the text again would drop the selection. The last step makes sure that
    // different notes still replace the old ones.
    view.setNotes(EventNotesDocument(u"一行目"_s));
    view.selectAll();
    view.setNotes(EventNotesDocument(u"一行目"_s));
    QVERIFY(view.textCursor().hasSelection());
    view.setNotes(EventNotesDocument(u"二行目"_s));
    QCOMPARE(view.toPlainText(), u"二行目"_s);
}

void tst_EventNotesDocument::viewOpensOnlySafeLinks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << u"https://a.example/"_s << true;
    QTest::newRow("mailto") << u"mailto:a@b.example"_s << true;
    QTest::newRow("script") << u"javascript:alert(1)"_s << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("user") << u"https://u@a.example/"_s << false;
}

void tst_EventNotesDocument::viewOpensOnlySafeLinks()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    EventNotesReadOnlyView view;
    QList<QUrl> openedUrls;
    view.setLinkOpener([&](const QUrl &link) { openedUrls.append(link); });
    // Emitting the signal directly skips the parser, which would already have dropped a refused
    // target. The view therefore has to apply the link filter itself at the moment of opening.
    Q_EMIT view.anchorClicked(QUrl(url));
    QCOMPARE(openedUrls.size(), opened ? 1 : 0);
}

void tst_EventNotesDocument::clickOnLinkReachesOpener()
{
    EventNotesReadOnlyView view;
    QList<QUrl> openedUrls;
    view.setLinkOpener([&](const QUrl &link) { openedUrls.append(link); });
    view.setNotes(EventNotesDocument(
        u"<a href=\"https://a.example/\">リンク</a> と <a href=\"javascript:x()\">危険</a>"_s));
    view.resize(300, 80);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTextCursor cursor(view.document());
    // Position 1 lies between the first two characters of the link, so the centre of the cursor
    // rectangle is well inside it. cursorRect() is in viewport coordinates, which is why the click
    // goes to the viewport. The second click lands inside the last word in the same way.
    cursor.setPosition(1);
    const QPoint onSafe = view.cursorRect(cursor).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onSafe);
    cursor.setPosition(view.toPlainText().size() - 1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.cursorRect(cursor).center());
    QCOMPARE(openedUrls, QList<QUrl>{QUrl(u"https://a.example/"_s)});
    // An empty source shows that the browser did not navigate by itself; the click went only to
    // the opener.
    QVERIFY(view.source().isEmpty());
}

void tst_EventNotesDocument::readerHearsTheLinkTheKeysAreOn_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("heardLink"); // empty: the keys left the notes
    QTest::newRow("Tab onto the first link") << QList<int>{Qt::Key_Tab} << u"資料"_s;
    QTest::newRow("Tab onto the next link") << QList<int>{Qt::Key_Tab, Qt::Key_Tab} << u"議事録"_s;
    QTest::newRow("Shift+Tab back a link")
        << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab} << u"資料"_s;
    QTest::newRow("Tab past the last link")
        << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << QString();
}

// The notes keep the keys while Tab walks their links, so a reader learns
// which link has them from the text's own selection, and hears it as a link:
// the keys are told on an object of the link role, which opens it.
void tst_EventNotesDocument::readerHearsTheLinkTheKeysAreOn()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, heardLink);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new EventNotesReadOnlyView;
    view->setNotes(EventNotesDocument(u"<a href=\"https://a.example/\">資料</a> と "
                                      u"<a href=\"https://b.example/\">議事録</a> を見る"_s));
    QList<QUrl> opened;
    view->setLinkOpener([&opened](const QUrl &url) { opened.append(url); });
    layout->addWidget(view);
    // Gives Tab a place to go after the last link, which the row that leaves the notes depends on.
    auto *after = new QPushButton(u"編集"_s);
    layout->addWidget(after);
    window.resize(300, 160);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());

    // Listening starts once the view has focus, so events from showing the window are not heard.
    // The check after it matters for the row expecting silence: empty lists prove nothing unless
    // events are being received.
    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    for (const int key : keys) {
        // Clearing before each key leaves only what the last key caused. Keys go to whichever
        // widget has focus at that moment, as a user's would.
        heard.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    }

    const auto told = heard.about(view, QAccessible::TextSelectionChanged);
    const auto focus = heard.about(view, QAccessible::Focus);
    if (heardLink.isEmpty()) {
        QVERIFY(after->hasFocus());
        QVERIFY(told.isEmpty());
        QVERIFY(focus.isEmpty());
        return;
    }
    QCOMPARE(focus.size(), 1);
    QCOMPARE(focus.first().role, QAccessible::Link);
    QCOMPARE(focus.first().name, heardLink);
    // The focus event names its object by id. That object must be a child of the view's own
    // interface, while the widget focus stays on the view.
    QAccessibleInterface *link = QAccessible::accessibleInterface(focus.first().id);
    QVERIFY(link && link->state().focused);
    QCOMPARE(link->parent(), QAccessible::queryAccessibleInterface(view));
    const QString target =
        heardLink == u"資料"_s ? u"https://a.example/"_s : u"https://b.example/"_s;
    QVERIFY(link->hyperlinkInterface());
    QCOMPARE(link->hyperlinkInterface()->anchorTarget(), target);
    // Pressing the link through accessibility has to take the same way to the opener as a click,
    // and must not move the keys out of the notes.
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(opened, QList<QUrl>{QUrl(target)});
    QVERIFY(view->hasFocus());
    QCOMPARE(told.size(), 1);
    QCOMPARE(heard.about(view, QAccessible::TextCaretMoved).size(), 1);
    // What the reader reads on hearing it: the selection, asked of the view.
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(view)->textInterface();
    QVERIFY(text);
    QCOMPARE(text->selectionCount(), 1);
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    QCOMPARE(text->text(start, end), heardLink);
}

void tst_EventNotesDocument::tagTestFollowsThePattern()
{
    // Simpler than the markup grammar above: quotes mean nothing here, and the tag ends at the
    // first ">". Matching ignores case by Unicode rules, so "ſ" counts as "s" and "<ſpan>" is a
    // tag; that is why the alphabet contains it.
    static const QRegularExpression tag(
        uR"re(</?(?:p|br|div|b|strong|i|em|u|a|ul|ol|li|h[1-6]|span)\b[^>]*>)re"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QRandomGenerator random(7);
    const QString alphabet = u"<<>/pPbrRhH16aiuspanſ _-é\n"_s;
    for (int i = 0; i < 20000; ++i) {
        const QString text = randomText(random, alphabet, 16);
        QVERIFY2(containsNotesTag(text) == tag.match(text).hasMatch(), qPrintable(text));
    }
}

void tst_EventNotesDocument::tagTestOnHostileInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNotesHtml");
    const QString openers = u"<p "_s.repeated(hostileSize / 3);
    QTest::newRow("paragraph openers") << openers << false;
    QTest::newRow("paragraph openers closed at the end") << openers + u">"_s << true;
    // It is not enough that a ">" exists somewhere in the text: it has to come after an opener. In
    // the row below, the name must end at a word boundary, so "<pre>" does not pass as "<p".
    QTest::newRow("closers before the openers") << u">"_s + openers << false;
    QTest::newRow("words that only start like tags")
        << u"<pre> <bold> <h7> <spans>"_s.repeated(hostileSize / 24) << false;
}

void tst_EventNotesDocument::tagTestOnHostileInput()
{
    QFETCH(QString, text);
    QFETCH(bool, isNotesHtml);
    QCOMPARE(containsNotesTag(text), isNotesHtml);
}

void tst_EventNotesDocument::captureDraft_data()
{
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");
    const QString html = u"<p><b>持ち物</b></p><p>名刺 &amp; 資料</p>"_s;
    // A null typed text means that the user changed nothing, which is different from clearing the
    // field to an empty string.
    QTest::newRow("plain notes, untouched") << u"a < b"_s << QString() << u"a < b"_s << u"a < b"_s;
    QTest::newRow("plain notes, edited") << u"メモ"_s << u"メモ2"_s << u"メモ"_s << u"メモ2"_s;
    // Untouched notes are saved as the original HTML, so opening and saving loses no formatting.
    // Once edited, the typed plain text replaces the HTML entirely.
    QTest::newRow("notes HTML, untouched")
        << html << QString() << u"持ち物\n\n名刺 & 資料"_s << html;
    QTest::newRow("notes HTML, edited")
        << html << u"持ち物\n名刺"_s << u"持ち物\n\n名刺 & 資料"_s << u"持ち物\n名刺"_s;
    QTest::newRow("a tag name only as a word")
        << u"<pre>x</pre>"_s << QString() << u"<pre>x</pre>"_s << u"<pre>x</pre>"_s;
}

void tst_EventNotesDocument::captureDraft()
{
    QFETCH(QString, incoming);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    QuickCaptureNotesDraft draft;
    // Earlier notes are loaded first so that anything kept from them would show up below. The
    // second update has to replace both the text shown and the source held for saving.
    draft.update(u"<b>前のメモ</b>"_s);
    draft.update(incoming);
    QCOMPARE(draft.plainText, shown);
    if (!typed.isNull())
        draft.plainText = typed;
    QCOMPARE(draft.textToSave(), saved);
}

// Supplies main() with the application object the widget tests need. The moc output is included
// here because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_EventNotesDocument)
#include "tst_EventNotesDocument.moc"
