#pragma once

#include <QString>

class QTextBlock;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

// A long paragraph of a plain text document held as several blocks, so
// that a key costs the layout of one chunk instead of the whole paragraph.
//
// Qt lays out a block again from its first character on every change to
// it, and text mixing scripts, such as Japanese, costs one shaping run per
// change of script: a key in 200 K characters of Japanese prose took about
// 50 ms. A paragraph longer than `longParagraph` is cut into chunks of
// about `chunkLength` characters, by preference after a sentence mark or a
// space. The break between two chunks is a block separator carrying a mark
// in its character format; the mark lives on that character, so it follows
// the break through undo and redo, and a separator the user types or
// pastes never carries it. Reading the document through heldText() or
// plainText() joins the chunks again.
//
// A chunk ends its last line early: the paragraph's shown lines are cut
// there, never its text.
class SplitParagraphs
{
public:
    static constexpr int longParagraph = 4000;
    static constexpr int chunkLength = 2000;

    // Whether `block` goes on the paragraph of the block before it.
    static bool continuesParagraph(const QTextBlock &block);
    // Whether `block` belongs to a paragraph held in chunks or longer than
    // longParagraph.
    static bool isInLongParagraph(const QTextBlock &block);

    // `format` without the chunk break's mark, for text the user adds.
    static QTextCharFormat withoutMark(QTextCharFormat format);

    // Cuts the paragraphs longer than longParagraph that meet the span
    // [from, to] into chunks, with `cursor`, inside the caller's edit block.
    static void cut(QTextCursor &cursor, int from, int to);
    // Joins a chunk left empty to its neighbour, which would otherwise show
    // an empty line inside a paragraph; looks at the blocks meeting the
    // span [from, to], as part of the last edit. Returns whether anything
    // was joined.
    static bool joinEmptyChunks(QTextDocument &document, int from, int to);

    // The document's raw text (QTextDocument::toRawText) with its chunks
    // joined.
    static QString heldText(const QTextDocument &document);
    // The selection of `cursor` as QTextCursor::selectedText() gives it,
    // with its chunks joined.
    static QString selectedText(const QTextCursor &cursor);
    // The selection of `cursor` as plain text (as Qt copies it), with its
    // chunks joined.
    static QString plainText(const QTextCursor &cursor);
    // `held` as plain text: every break a line feed, no-break spaces spaces.
    static QString plainTextOf(QString held);
    // Whether the selection of `cursor` crosses a chunk break.
    static bool crossesBreak(const QTextCursor &cursor);

    // Where the document position `position` falls in the text with its
    // chunks joined, and back. The two sides of a break are one offset; an
    // offset there gives the position after the break.
    static int textOffset(const QTextDocument &document, int position);
    static int documentPosition(const QTextDocument &document, int offset);

    // The first and the last block of the paragraph `block` belongs to.
    static QTextBlock paragraphStart(QTextBlock block);
    static QTextBlock paragraphEnd(QTextBlock block);
};
