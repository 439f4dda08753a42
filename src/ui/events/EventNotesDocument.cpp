#include "ui/events/EventNotesDocument.h"

#include "ui/base/DorvikTheme.h"
#include "ui/events/NotesCharFormat.h"
#include "ui/events/NotesHtmlWriter.h"
#include "ui/events/NotesLinkDetector.h"
#include "ui/events/NotesLinkSafety.h"
#include "ui/events/NotesMarkupReader.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QPalette>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Keeps the runs over [from, to) of the text, shifted to start at zero.
QList<NotesRun> runsWithin(const QList<NotesRun> &runs, qsizetype from, qsizetype to)
{
    QList<NotesRun> kept;
    for (const NotesRun &run : runs) {
        const qsizetype start = std::max(run.start, from);
        const qsizetype end = std::min(run.start + run.length, to);
        if (start < end)
            kept.append(NotesRun{start - from, end - start, run.style});
    }
    return kept;
}

// Appends a run, joining it to the previous one when they look the same.
void appendRun(QList<NotesRun> &runs, const NotesRun &run)
{
    if (run.length <= 0)
        return;
    if (!runs.isEmpty() && runs.last().style == run.style &&
        runs.last().start + runs.last().length == run.start)
        runs.last().length += run.length;
    else
        runs.append(run);
}

bool isDetectedLinkAccepted(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https" || scheme == u"mailto") && isSafeLink(url);
}

qsizetype endOf(const NotesRun &run)
{
    return run.start + run.length;
}

qsizetype endOf(const DetectedLink &link)
{
    return link.start + link.length;
}

// The accepted addresses whose first character has no link from an anchor yet.
QList<DetectedLink> addressesToLink(const QString &text, const QList<NotesRun> &runs)
{
    QList<DetectedLink> accepted;
    qsizetype run = 0;
    for (const DetectedLink &link : detectLinks(text)) {
        if (!isDetectedLinkAccepted(link.url))
            continue;
        while (run < runs.size() && endOf(runs[run]) <= link.start)
            ++run;
        if (run < runs.size() && !runs[run].style.link)
            accepted.append(link);
    }
    return accepted;
}

// Gives each address its link over its range, except where an anchor already
// links the text: plain text that runs into an anchor must not redirect the
// anchor's own target. Addresses and runs both go left to right without
// overlap, so one merge pass does it.
QList<NotesRun> withDetectedLinks(const QString &text, const QList<NotesRun> &runs)
{
    const QList<DetectedLink> links = addressesToLink(text, runs);
    if (links.isEmpty())
        return runs;
    QList<NotesRun> linked;
    qsizetype link = 0;
    for (const NotesRun &run : runs) {
        if (run.style.link) {
            appendRun(linked, run);
            continue;
        }
        for (qsizetype at = run.start; at < endOf(run);) {
            while (link < links.size() && endOf(links[link]) <= at)
                ++link;
            NotesRunStyle style = run.style;
            qsizetype pieceEnd = endOf(run);
            if (link < links.size() && links[link].start <= at) {
                style.link = links[link].url;
                pieceEnd = std::min(pieceEnd, endOf(links[link]));
            } else if (link < links.size()) {
                pieceEnd = std::min(pieceEnd, links[link].start);
            }
            appendRun(linked, NotesRun{at, pieceEnd - at, style});
            at = pieceEnd;
        }
    }
    return linked;
}

const QTextBlockFormat &notesBlockFormat()
{
    static const QTextBlockFormat format = [] {
        QTextBlockFormat block;
        block.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
        return block;
    }();
    return format;
}

} // namespace

EventNotesDocument::EventNotesDocument(const QString &notes)
    : EventNotesDocument(NotesMarkupReader(notes))
{}

EventNotesDocument::EventNotesDocument(const NotesMarkupReader &reader)
{
    const QString &read = reader.text();
    qsizetype end = read.size();
    while (end > 0 && read[end - 1].isSpace())
        --end;
    qsizetype start = 0;
    while (start < end && read[start].isSpace())
        ++start;
    m_text = read.mid(start, end - start);
    m_runs = withDetectedLinks(m_text, runsWithin(reader.runs(), start, end));
}

EventNotesDocument::EventNotesDocument(QString text, QList<NotesRun> runs)
    : m_text(std::move(text)), m_runs(std::move(runs))
{}

EventNotesDocument EventNotesDocument::read(const QTextDocument &document)
{
    QString text;
    QList<NotesRun> runs;
    const auto append = [&](QString characters, const QTextCharFormat &format) {
        // Qt keeps a line break inside a block as U+2028.
        characters.replace(QChar::LineSeparator, u'\n');
        characters.replace(QChar::ParagraphSeparator, u'\n');
        appendRun(runs, NotesRun{text.size(), characters.size(), NotesCharFormat::styleOf(format)});
        text += characters;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A block's character format is that of the break that opens it.
        if (block != document.begin())
            append(QStringLiteral("\n"), block.charFormat());
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            append(fragment.fragment().text(), fragment.fragment().charFormat());
    }
    return EventNotesDocument(std::move(text), std::move(runs));
}

EventNotesDocument EventNotesDocument::beginningOf(const QString &notes, qsizetype length)
{
    const NotesMarkupReader reader(notes, length);
    EventNotesDocument read(reader);
    if (reader.isComplete() && read.m_text.size() <= length)
        return read;
    // A cut between the halves of a surrogate pair would leave half a character.
    length = std::min(length, read.m_text.size());
    if (length > 0 && read.m_text[length - 1].isHighSurrogate())
        --length;
    QList<NotesRun> runs = runsWithin(read.m_runs, 0, length);
    const QString ellipsis = QStringLiteral("…");
    appendRun(runs, NotesRun{length, ellipsis.size(), {}});
    EventNotesDocument cut(read.m_text.left(length) + ellipsis, std::move(runs));
    cut.m_isCut = true;
    return cut;
}

QString EventNotesDocument::html(const QTextDocument &document)
{
    return read(document).html();
}

QString EventNotesDocument::html(const QString &text, const QList<NotesRun> &runs)
{
    return notesHtml(text, runs);
}

QString EventNotesDocument::html() const
{
    return notesHtml(m_text, m_runs);
}

void EventNotesDocument::writeTo(QTextDocument &target, const QPalette &palette) const
{
    target.clear();
    target.setDocumentMargin(0);
    const QFont base = DorvikTheme::font(DorvikTheme::TextStyle::body);
    target.setDefaultFont(base);
    QTextCursor cursor(&target);
    // One edit for all runs: after each separate insert the cursor would
    // place itself again, which itemizes its whole paragraph anew, and the
    // layout would redo the paragraph; notes of one long paragraph of many
    // runs would then take time in the square of their length.
    cursor.beginEditBlock();
    cursor.setBlockFormat(notesBlockFormat());
    // Notes use a handful of styles over thousands of runs; each style's
    // format is made once.
    QHash<NotesRunStyle, QTextCharFormat> formats;
    for (const NotesRun &run : m_runs) {
        auto format = formats.constFind(run.style);
        if (format == formats.cend())
            format = formats.insert(run.style, NotesCharFormat::make(run.style, base, palette));
        cursor.insertText(m_text.mid(run.start, run.length), *format);
    }
    cursor.endEditBlock();
}

int EventNotesDocument::height(double width) const
{
    // An empty document still lays out one empty line; nothing is used.
    if (m_text.isEmpty())
        return 20;
    QTextDocument layout;
    writeTo(layout, QPalette());
    layout.setTextWidth(std::max(width, 1.0));
    const double used = layout.documentLayout()->documentSize().height();
    return std::max(int(std::ceil(used)) + 2, 20);
}
