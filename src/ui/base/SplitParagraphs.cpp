#include "ui/base/SplitParagraphs.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

// Marks the block separator that only cuts a paragraph into chunks.
constexpr int chunkBreakMark = QTextFormat::UserProperty + 0x5043;

// A cut just after a sentence, a word or a phrase ends a shown line as
// text often does; Japanese sentences have no space after them.
bool endsASentence(QChar character)
{
    static const QString marks = QStringLiteral("。．！？");
    return marks.contains(character);
}

bool endsAWord(QChar character)
{
    return character == u' ' || character == u'\t';
}

bool endsAPhrase(QChar character)
{
    static const QString marks = QStringLiteral("、，,;；:：.!?");
    return marks.contains(character);
}

// The last place after a `endsHere` character between `earliest` and
// `target` that starts a character as shown, or -1.
int cutAfter(const QString &text, QTextBoundaryFinder &characters, int earliest, int target,
             bool (*endsHere)(QChar))
{
    for (int at = target; at > earliest; --at) {
        if (!endsHere(text.at(at - 1)))
            continue;
        characters.setPosition(at);
        if (characters.isAtBoundary())
            return at;
    }
    return -1;
}

// Where to cut `text` near `target`: after a sentence, else a word, else a
// phrase, in the tenth before it, else at the last character boundary up
// to it.
int cutNear(const QString &text, QTextBoundaryFinder &characters, int target)
{
    const int earliest = target - SplitParagraphs::chunkLength / 10;
    for (const auto endsHere : {endsASentence, endsAWord, endsAPhrase}) {
        if (const int at = cutAfter(text, characters, earliest, target, endsHere); at > 0)
            return at;
    }
    characters.setPosition(target);
    return characters.isAtBoundary() ? target : int(characters.toPreviousBoundary());
}

// Document positions at which `block` is cut into chunks, ascending.
std::vector<int> cutsOf(const QTextBlock &block)
{
    std::vector<int> cuts;
    const QString text = block.text();
    // Made once: it reads the whole text.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    while (text.size() - start > SplitParagraphs::longParagraph) {
        const int at = cutNear(text, characters, start + SplitParagraphs::chunkLength);
        if (at <= start)
            break;
        cuts.push_back(block.position() + at);
        start = at;
    }
    return cuts;
}

void removeCharacterAt(QTextCursor &cursor, int position)
{
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// The separator position that joins the empty chunk among the blocks that
// meet [from, to] to its neighbour, or -1.
int emptyChunkBreak(const QTextDocument &document, int from, int to)
{
    QTextBlock block = document.findBlock(from);
    if (block.previous().isValid())
        block = block.previous();
    for (; block.isValid() && block.position() <= to + 1; block = block.next()) {
        if (block.length() > 1)
            continue;
        if (SplitParagraphs::continuesParagraph(block))
            return block.position() - 1;
        if (SplitParagraphs::continuesParagraph(block.next()))
            return block.position();
    }
    return -1;
}

} // namespace

bool SplitParagraphs::continuesParagraph(const QTextBlock &block)
{
    // A block's character format is that of the separator before it.
    return block.isValid() && block.position() > 0 &&
           block.charFormat().boolProperty(chunkBreakMark);
}

bool SplitParagraphs::isInLongParagraph(const QTextBlock &block)
{
    return block.length() - 1 > longParagraph || continuesParagraph(block) ||
           continuesParagraph(block.next());
}

QTextCharFormat SplitParagraphs::withoutMark(QTextCharFormat format)
{
    format.clearProperty(chunkBreakMark);
    return format;
}

void SplitParagraphs::cut(QTextCursor &cursor, int from, int to)
{
    const QTextDocument &document = *cursor.document();
    std::vector<int> cuts;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const std::vector<int> blockCuts = cutsOf(block);
        cuts.insert(cuts.end(), blockCuts.begin(), blockCuts.end());
    }
    // The last first, so that every position still stands where it was found.
    std::reverse(cuts.begin(), cuts.end());
    for (const int at : cuts) {
        cursor.setPosition(at);
        QTextCharFormat mark = withoutMark(cursor.charFormat());
        mark.setProperty(chunkBreakMark, true);
        cursor.insertBlock(cursor.blockFormat(), mark);
    }
}

bool SplitParagraphs::joinEmptyChunks(QTextDocument &document, int from, int to)
{
    int at = emptyChunkBreak(document, from, to);
    if (at < 0)
        return false;
    // Part of the edit that left the chunk empty, so one undo takes both.
    QTextCursor cursor(&document);
    cursor.joinPreviousEditBlock();
    for (; at >= 0; at = emptyChunkBreak(document, from, to))
        removeCharacterAt(cursor, at);
    cursor.endEditBlock();
    return true;
}

QString SplitParagraphs::heldText(const QTextDocument &document)
{
    QString held;
    held.reserve(document.characterCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.position() > 0 && !continuesParagraph(block))
            held += QChar::ParagraphSeparator;
        held += block.text();
    }
    return held;
}

QString SplitParagraphs::selectedText(const QTextCursor &cursor)
{
    QString text = cursor.selectedText();
    const int start = cursor.selectionStart();
    QTextBlock block = cursor.document()->findBlock(cursor.selectionEnd());
    // The last first, so that every offset still stands where it was found.
    for (; block.isValid() && block.position() > start; block = block.previous()) {
        if (continuesParagraph(block))
            text.remove(block.position() - 1 - start, 1);
    }
    return text;
}

QString SplitParagraphs::plainText(const QTextCursor &cursor)
{
    return plainTextOf(selectedText(cursor));
}

QString SplitParagraphs::plainTextOf(QString text)
{
    // As QTextDocument::toPlainText() reads.
    for (QChar &character : text) {
        switch (character.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xfdd0:
        case 0xfdd1:
            character = u'\n';
            break;
        case QChar::Nbsp:
            character = u' ';
            break;
        default:
            break;
        }
    }
    return text;
}

int SplitParagraphs::textOffset(const QTextDocument &document, int position)
{
    int offset = position;
    for (QTextBlock block = document.begin(); block.isValid() && block.position() <= position;
         block = block.next()) {
        if (continuesParagraph(block))
            --offset;
    }
    return offset;
}

int SplitParagraphs::documentPosition(const QTextDocument &document, int offset)
{
    int breaks = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int blockBreaks = breaks + (continuesParagraph(block) ? 1 : 0);
        if (block.position() - blockBreaks > offset)
            break;
        breaks = blockBreaks;
    }
    return std::min(offset + breaks, document.characterCount() - 1);
}

QTextBlock SplitParagraphs::paragraphStart(QTextBlock block)
{
    while (continuesParagraph(block))
        block = block.previous();
    return block;
}

QTextBlock SplitParagraphs::paragraphEnd(QTextBlock block)
{
    while (continuesParagraph(block.next()))
        block = block.next();
    return block;
}

bool SplitParagraphs::crossesBreak(const QTextCursor &cursor)
{
    const int start = cursor.selectionStart();
    for (QTextBlock block = cursor.document()->findBlock(start).next();
         block.isValid() && block.position() <= cursor.selectionEnd(); block = block.next()) {
        if (continuesParagraph(block))
            return true;
    }
    return false;
}
