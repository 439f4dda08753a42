#include "ui/base/ChunkedPlainTextEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include <utility>

namespace {

// A continuation carries a serial number in its block format. A paragraph
// break typed or pasted inside a piece copies the piece's format to the new
// paragraph, so of neighbours that share a serial only the first continues.
constexpr int serialProperty = QTextFormat::UserProperty + 0x0c01;

int serialOf(const QTextBlock &block)
{
    return block.blockFormat().intProperty(serialProperty);
}

bool sharesSerialWithPrevious(const QTextBlock &block)
{
    const int serial = serialOf(block);
    return serial != 0 && block.previous().isValid() && serialOf(block.previous()) == serial;
}

bool isContinuation(const QTextBlock &block)
{
    return serialOf(block) != 0 && block.previous().isValid() && !sharesSerialWithPrevious(block);
}

// Where the piece of `text` that starts at `from` ends: after the last white
// space of its last quarter, so that words stay whole, else between two
// characters as the user sees them.
int pieceEnd(const QString &text, int from)
{
    const int limit = from + ChunkedPlainTextEdit::pieceLength;
    for (int end = limit; end > limit - ChunkedPlainTextEdit::pieceLength / 4; --end) {
        if (text.at(end - 1).isSpace())
            return end;
    }
    // Graphemes are short: a few characters either side decide the boundary.
    constexpr int reach = 8;
    const int windowStart = limit - reach;
    QTextBoundaryFinder graphemes(
        QTextBoundaryFinder::Grapheme,
        QStringView(text)
            .sliced(windowStart)
            .first(qMin<qsizetype>(2 * reach, text.size() - windowStart)));
    graphemes.setPosition(reach);
    if (graphemes.isAtBoundary())
        return limit;
    const qsizetype previous = graphemes.toPreviousBoundary();
    return previous > 0 ? windowStart + int(previous) : limit;
}

} // namespace

ChunkedPlainTextEdit::ChunkedPlainTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this, &ChunkedPlainTextEdit::noteChange);
    connect(document(), &QTextDocument::contentsChanged, this,
            &ChunkedPlainTextEdit::tidyChangedPieces);
}

void ChunkedPlainTextEdit::setText(const QString &text)
{
    QTextDocument *doc = document();
    const QScopedValueRollback settingText(m_settingText, true);
    const bool undoRedoEnabled = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.setBlockFormat({});
    cursor.insertText(text);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.length() - 1 > longestPiece)
            cutLongPiece(cursor, block);
    }
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undoRedoEnabled);
    doc->setModified(false);
    setTextCursor(QTextCursor(doc));
}

QString ChunkedPlainTextEdit::text() const
{
    return textBetween(0, document()->characterCount() - 1);
}

QString ChunkedPlainTextEdit::textBetween(int start, int end) const
{
    QString text;
    text.reserve(end - start);
    for (QTextBlock block = document()->findBlock(start);
         block.isValid() && block.position() <= end; block = block.next()) {
        const int blockStart = block.position();
        if (blockStart > start && !isContinuation(block))
            text += u'\n';
        const int from = qMax(start, blockStart) - blockStart;
        const int to = qMin(end, blockStart + block.length() - 1) - blockStart;
        text += QStringView(block.text()).sliced(from, to - from);
    }
    // As toPlainText() gives them.
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::Nbsp, u' ');
    return text;
}

void ChunkedPlainTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly())
        stepOverSeam(*event);
    QPlainTextEdit::keyPressEvent(event);
}

// The two sides of a seam are one place in the text. A key that deletes or
// passes one character first steps over the seam, so that it acts on a
// character, as it would were the seam not there.
void ChunkedPlainTextEdit::stepOverSeam(const QKeyEvent &event)
{
    QTextCursor cursor = textCursor();
    const bool select = event.matches(QKeySequence::SelectPreviousChar) ||
                        event.matches(QKeySequence::SelectNextChar);
    if (cursor.hasSelection() && !select)
        return;
    // The arrows move on screen: to the right is forwards only left to right.
    const bool arrowsForward = cursor.block().textDirection() == Qt::LeftToRight;
    const bool backspace =
        event.key() == Qt::Key_Backspace && !(event.modifiers() & ~Qt::ShiftModifier);
    const bool left = event.matches(QKeySequence::MoveToPreviousChar) ||
                      event.matches(QKeySequence::SelectPreviousChar);
    const bool right =
        event.matches(QKeySequence::MoveToNextChar) || event.matches(QKeySequence::SelectNextChar);
    const bool backwards = backspace || (left && arrowsForward);
    const bool forwards = event.matches(QKeySequence::Delete) || (right && arrowsForward);
    const auto mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    if (backwards && cursor.atBlockStart() && isContinuation(cursor.block()))
        cursor.movePosition(QTextCursor::PreviousCharacter, mode);
    else if (forwards && cursor.atBlockEnd() && isContinuation(cursor.block().next()))
        cursor.movePosition(QTextCursor::NextCharacter, mode);
    else
        return;
    setTextCursor(cursor);
}

QMimeData *ChunkedPlainTextEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *mime = new QMimeData;
    mime->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return mime;
}

void ChunkedPlainTextEdit::noteChange(int from, int, int added)
{
    m_changeStart = m_changeStart < 0 ? from : qMin(m_changeStart, from);
    m_changeEnd = qMax(m_changeEnd, from + added);
}

// After each change, in the same undo step: paragraph breaks typed inside a
// piece start paragraphs, emptied continuations go, and pieces grown too
// long are cut. Undo and redo only ever restore tidy states.
void ChunkedPlainTextEdit::tidyChangedPieces()
{
    const int start = std::exchange(m_changeStart, -1);
    const int end = std::exchange(m_changeEnd, -1);
    if (start < 0 || m_settingText)
        return;
    QTextDocument *doc = document();
    const int last = qMin(end, doc->characterCount() - 1);
    const int firstNumber = doc->findBlock(qMin(start, last)).blockNumber();
    QTextCursor cursor(doc);
    bool editing = false;
    // From the last block backwards, so that a change leaves the blocks still
    // to visit where they were.
    for (QTextBlock block = doc->findBlock(last);
         block.isValid() && block.blockNumber() >= firstNumber;) {
        const QTextBlock previous = block.previous();
        const bool untidy = sharesSerialWithPrevious(block) ||
                            (isContinuation(block) && block.length() == 1) ||
                            block.length() - 1 > longestPiece;
        if (untidy) {
            if (!std::exchange(editing, true))
                cursor.joinPreviousEditBlock();
            tidyPiece(cursor, block);
        }
        block = previous;
    }
    if (editing)
        cursor.endEditBlock();
}

void ChunkedPlainTextEdit::tidyPiece(QTextCursor &cursor, const QTextBlock &block)
{
    if (sharesSerialWithPrevious(block)) {
        QTextBlockFormat format = block.blockFormat();
        format.clearProperty(serialProperty);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    } else if (isContinuation(block) && block.length() == 1) {
        cursor.setPosition(block.position() - 1);
        cursor.deleteChar();
        return;
    }
    if (block.length() - 1 > longestPiece)
        cutLongPiece(cursor, block);
}

void ChunkedPlainTextEdit::cutLongPiece(QTextCursor &cursor, const QTextBlock &block)
{
    const QString text = block.text();
    QList<int> ends;
    for (int from = 0; text.size() - from > pieceLength;) {
        from = pieceEnd(text, from);
        ends.append(from);
    }
    // The last cut first, so that the earlier ones stay where they were.
    for (auto end = ends.crbegin(); end != ends.crend(); ++end) {
        QTextBlockFormat continuation;
        continuation.setProperty(serialProperty, m_nextSerial++);
        cursor.setPosition(block.position() + *end);
        cursor.insertBlock(continuation);
    }
}
