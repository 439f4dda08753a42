// Styled notes written back as notes HTML, and read back by the notes reader.

#include "ui/base/DorvikTheme.h"
#include "ui/events/EventNotesDocument.h"

#include <QPalette>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// One run per entry, written "flags|link|text": flags are any of b, i, u.
struct StyledText
{
    QString text;
    QList<NotesRun> runs;
};

StyledText styled(const QStringList &pieces)
{
    StyledText styledText;
    for (const QString &piece : pieces) {
        const QStringList parts = piece.split(u'|');
        const QString text = parts.mid(2).join(u'|');
        NotesRunStyle style{parts[0].contains(u'b'), parts[0].contains(u'i'),
                            parts[0].contains(u'u'), std::nullopt};
        if (!parts[1].isEmpty())
            style.link = QUrl(parts[1]);
        styledText.runs.append(NotesRun{styledText.text.size(), text.size(), style});
        styledText.text += text;
    }
    return styledText;
}

} // namespace

class tst_EventNotesWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void writesRuns_data();
    void writesRuns();
    void readerReadsTheOutputBack_data();
    void readerReadsTheOutputBack();
    void textDocumentRoundTrip();
};

void tst_EventNotesWriter::writesRuns_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("html");

    QTest::newRow("empty") << QStringList() << QString();
    QTest::newRow("one plain line, escaped, in a span")
        << QStringList{u"||a & b < c > \"d\""_s}
        << u"<span>a &amp; b &lt; c &gt; &quot;d&quot;</span>"_s;
    QTest::newRow("apostrophe stays") << QStringList{u"||it's"_s} << u"<span>it's</span>"_s;
    QTest::newRow("line feed") << QStringList{u"||一行目\n二行目"_s} << u"一行目<br>二行目"_s;
    QTest::newRow("CRLF") << QStringList{u"||a\r\nb"_s} << u"a<br>b"_s;
    QTest::newRow("CR") << QStringList{u"||a\rb"_s} << u"a<br>b"_s;
    QTest::newRow("CR, attachment, LF") << QStringList{u"||a\r\uFFFC\nb"_s} << u"a<br>b"_s;
    QTest::newRow("CR at a run's end, LF in the next")
        << QStringList{u"||a\r"_s, u"b||\nb"_s} << u"a<br><b><br>b</b>"_s;
    QTest::newRow("attachment character dropped")
        << QStringList{u"||a\uFFFCb"_s} << u"<span>ab</span>"_s;
    QTest::newRow("bold word, no span") << QStringList{u"||持ち物は "_s, u"b||名刺"_s, u"||です"_s}
                                        << u"持ち物は <b>名刺</b>です"_s;
    QTest::newRow("a > u > i > b")
        << QStringList{u"biu|https://a.example/x?q=1&r=2|t"_s}
        << u"<a href=\"https://a.example/x?q=1&amp;r=2\"><u><i><b>t</b></i></u></a>"_s;
    QTest::newRow("italic and underline only") << QStringList{u"iu||t"_s} << u"<u><i>t</i></u>"_s;
    QTest::newRow("script link dropped")
        << QStringList{u"|javascript:alert(1)|t"_s} << u"<span>t</span>"_s;
    QTest::newRow("link with a user name dropped")
        << QStringList{u"|https://user@a.example/|t"_s} << u"<span>t</span>"_s;
    QTest::newRow("relative link dropped") << QStringList{u"|/notes|t"_s} << u"<span>t</span>"_s;
    QTest::newRow("file link dropped")
        << QStringList{u"|file:///etc/passwd|t"_s} << u"<span>t</span>"_s;
    QTest::newRow("mail link kept") << QStringList{u"|mailto:taro@example.com|t"_s}
                                    << u"<a href=\"mailto:taro@example.com\">t</a>"_s;
    QTest::newRow("tags in the text stay text")
        << QStringList{u"||</b><script>alert(1)</script>"_s}
        << u"<span>&lt;/b&gt;&lt;script&gt;alert(1)&lt;/script&gt;</span>"_s;
    QTest::newRow("neighbouring runs are not merged")
        << QStringList{u"b|https://a.example/|x"_s, u"b|https://b.example/|y"_s}
        << u"<a href=\"https://a.example/\"><b>x</b></a><a href=\"https://b.example/\"><b>y</b></a>"_s;
}

void tst_EventNotesWriter::writesRuns()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, html);
    const StyledText input = styled(pieces);
    QCOMPARE(EventNotesDocument::html(QString(input.text), input.runs), html);
}

void tst_EventNotesWriter::readerReadsTheOutputBack_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("readBack");

    const QStringList styledLine{u"||予定 "_s, u"b||太字"_s, u"i||斜体"_s, u"u||下線"_s,
                                 u"bu|https://a.example/a?b=1&c=2|リンク"_s};
    QTest::newRow("styles and a link") << styledLine << styledLine;
    QTest::newRow("escaped plain line")
        << QStringList{u"||a & b <c> \"d\" it's"_s} << QStringList{u"||a & b <c> \"d\" it's"_s};
    QTest::newRow("line breaks, bold across them")
        << QStringList{u"b||一\n二"_s, u"||\n三"_s} << QStringList{u"b||一\n二"_s, u"||\n三"_s};
    QTest::newRow("carriage returns become line feeds")
        << QStringList{u"||a\r\nb\rc"_s} << QStringList{u"||a\nb\nc"_s};
    QTest::newRow("attachment gone, outer space trimmed")
        << QStringList{u"||  a\uFFFCb  "_s} << QStringList{u"||ab"_s};
    QTest::newRow("a plain address gains its link")
        << QStringList{u"||see https://a.example/"_s}
        << QStringList{u"||see "_s, u"|https://a.example/|https://a.example/"_s};
    QTest::newRow("plain text running into a link keeps the link")
        << QStringList{u"b||a"_s, u"b|https://x.example/|ple.org"_s}
        << QStringList{u"b|http://aple.org|a"_s, u"b|https://x.example/|ple.org"_s};
    QTest::newRow("tag text stays text")
        << QStringList{u"||</b><script>x</script>"_s} << QStringList{u"||</b><script>x</script>"_s};
}

void tst_EventNotesWriter::readerReadsTheOutputBack()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, readBack);
    const StyledText input = styled(pieces);
    const StyledText expected = styled(readBack);
    const EventNotesDocument read(EventNotesDocument::html(QString(input.text), input.runs));
    QCOMPARE(read.text(), expected.text);
    QCOMPARE(read.runs(), expected.runs);
}

// A text document shown by the notes views is written back to HTML that
// reads as the same runs: the document's blocks are the notes' line breaks.
void tst_EventNotesWriter::textDocumentRoundTrip()
{
    const EventNotesDocument notes(
        u"<p><b>持ち物</b></p><ul><li>名刺 &amp; 資料</li><li><u>傘</u></li></ul>"
        u"<p><i>詳細</i>: <a href=\"https://a.example/会議?x=1\">議事録</a> "
        u"taro@example.com</p>"_s);
    QTextDocument shown;
    notes.writeTo(shown, QPalette());

    const EventNotesDocument read(EventNotesDocument::html(shown));

    QCOMPARE(read.text(), notes.text());
    QCOMPARE(read.runs().size(), notes.runs().size());
    for (qsizetype i = 0; i < read.runs().size(); ++i) {
        const NotesRun &got = read.runs()[i];
        const NotesRun &want = notes.runs()[i];
        QCOMPARE(got.start, want.start);
        QCOMPARE(got.length, want.length);
        QCOMPARE(got.style.bold, want.style.bold);
        QCOMPARE(got.style.italic, want.style.italic);
        QCOMPARE(got.style.underline, want.style.underline);
        QCOMPARE(got.style.link.has_value(), want.style.link.has_value());
        if (got.style.link)
            QCOMPARE(got.style.link->toString(QUrl::FullyEncoded),
                     want.style.link->toString(QUrl::FullyEncoded));
    }
}

QTEST_MAIN(tst_EventNotesWriter)
#include "tst_EventNotesWriter.moc"
