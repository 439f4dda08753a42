#include "ui/base/PlainTextField.h"

#include "ui/base/PlainTextFieldAccessible.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <algorithm>
#include <utility>

namespace {

// Keys that act on the text before the cursor, and after it.
bool actsBackward(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Backspace || event.matches(QKeySequence::MoveToPreviousChar) ||
           event.matches(QKeySequence::SelectPreviousChar) ||
           event.matches(QKeySequence::MoveToPreviousWord) ||
           event.matches(QKeySequence::SelectPreviousWord);
}

bool actsForward(const QKeyEvent &event)
{
    return event.matches(QKeySequence::Delete) || event.matches(QKeySequence::DeleteEndOfWord) ||
           event.matches(QKeySequence::DeleteEndOfLine) ||
           event.matches(QKeySequence::MoveToNextChar) ||
           event.matches(QKeySequence::SelectNextChar) ||
           event.matches(QKeySequence::MoveToNextWord) ||
           event.matches(QKeySequence::SelectNextWord);
}

bool extendsSelection(const QKeyEvent &event)
{
    return event.matches(QKeySequence::SelectPreviousChar) ||
           event.matches(QKeySequence::SelectNextChar) ||
           event.matches(QKeySequence::SelectPreviousWord) ||
           event.matches(QKeySequence::SelectNextWord);
}

// Keys that act on a selection instead of stepping from the cursor.
bool takesSelection(const QKeyEvent &event)
{
    return !extendsSelection(event) && !event.matches(QKeySequence::MoveToPreviousWord) &&
           !event.matches(QKeySequence::MoveToNextWord);
}

} // namespace

PlainTextField::PlainTextField(QWidget *parent) : QPlainTextEdit(parent)
{
    PlainTextFieldAccessible::install();
    setTabChangesFocus(true);
    // A change is announced before it is laid out, so the wrapping it needs
    // is chosen in time.
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        chooseWrapping(from, added);
        noteChange(from, added);
    });
    // Once the edit has ended: a chunk is only left empty by a whole edit.
    connect(this, &QPlainTextEdit::textChanged, this, &PlainTextField::joinEmptyChunks);
}

void PlainTextField::setText(const QString &text)
{
    m_given = EditedPlainText(text);
    setPlainText(text);
    // Cut before anything is laid out, and out of the undo history.
    QTextDocument *doc = document();
    const bool undoes = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    SplitParagraphs::cut(cursor, 0, doc->characterCount());
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undoes);
    doc->setModified(false);
}

QString PlainTextField::text() const
{
    return m_given.textFor(SplitParagraphs::heldText(*document()));
}

void PlainTextField::noteChange(int from, int added)
{
    m_changedFrom = m_changedFrom < 0 ? from : std::min(m_changedFrom, from);
    m_changedTo = std::max(m_changedTo, from + added);
}

void PlainTextField::joinEmptyChunks()
{
    if (m_changedFrom < 0)
        return;
    const int from = std::exchange(m_changedFrom, -1);
    const int to = std::exchange(m_changedTo, -1);
    SplitParagraphs::joinEmptyChunks(*document(), from, to);
}

void PlainTextField::chooseWrapping(int from, int added)
{
    const QTextDocument *doc = document();
    bool anyLong = false;
    for (QTextBlock block = doc->findBlock(from);
         !anyLong && block.isValid() && block.position() <= from + added; block = block.next())
        anyLong = SplitParagraphs::isInLongParagraph(block);
    const bool breaksAnywhere = wordWrapMode() == QTextOption::WrapAnywhere;
    // Only while lines break anywhere can a change have shortened the last
    // long paragraph; only then are all of them looked at.
    for (QTextBlock block = doc->begin(); !anyLong && breaksAnywhere && block.isValid();
         block = block.next())
        anyLong = SplitParagraphs::isInLongParagraph(block);
    if (anyLong != breaksAnywhere)
        setWordWrapMode(anyLong ? QTextOption::WrapAnywhere
                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// Puts the cursor where `event` acts on the text as it would inside one
// paragraph: the two sides of a chunk break are one place in the text.
void PlainTextField::crossChunkBreak(const QKeyEvent &event)
{
    QTextCursor cursor = textCursor();
    const bool atChunkStart =
        cursor.atBlockStart() && SplitParagraphs::continuesParagraph(cursor.block());
    const bool atChunkEnd =
        cursor.atBlockEnd() && SplitParagraphs::continuesParagraph(cursor.block().next());
    if (!atChunkStart && !atChunkEnd)
        return;
    if (cursor.hasSelection() && takesSelection(event))
        return;
    const auto mode = extendsSelection(event) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    if (atChunkStart && actsBackward(event))
        cursor.movePosition(QTextCursor::PreviousCharacter, mode);
    else if (atChunkEnd && actsForward(event))
        cursor.movePosition(QTextCursor::NextCharacter, mode);
    else
        return;
    setTextCursor(cursor);
}

// Text typed into a chunk left empty would take the chunk break's mark from
// the cursor, and a line break typed there would then read as none.
void PlainTextField::keepTypingUnmarked()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return;
    const QTextCharFormat format = cursor.charFormat();
    const QTextCharFormat unmarked = SplitParagraphs::withoutMark(format);
    if (unmarked == format)
        return;
    cursor.setCharFormat(unmarked);
    setTextCursor(cursor);
}

void PlainTextField::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly()) {
        crossChunkBreak(*event);
        keepTypingUnmarked();
    }
    // Qt types a line separator here, which plain text cannot tell from a
    // line break but which would reach the text as a character of its own.
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        QKeyEvent newLine(event->type(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                          event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&newLine);
        event->setAccepted(newLine.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QVariant PlainTextField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return inputMethodQuery(query, QVariant());
}

QVariant PlainTextField::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const
{
    const QTextDocument &doc = *document();
    const QTextCursor cursor = textCursor();
    const QTextBlock start = SplitParagraphs::paragraphStart(cursor.block());
    // Qt counts the anchor from the paragraph's start even outside it.
    const auto inParagraph = [&](int position) {
        return SplitParagraphs::textOffset(doc, position) -
               SplitParagraphs::textOffset(doc, start.position());
    };
    switch (query) {
    case Qt::ImSurroundingText: {
        QString paragraph;
        const QTextBlock end = SplitParagraphs::paragraphEnd(cursor.block());
        for (QTextBlock block = start; block.isValid(); block = block.next()) {
            paragraph += block.text();
            if (block == end)
                break;
        }
        return paragraph;
    }
    case Qt::ImCursorPosition:
        return inParagraph(cursor.position());
    case Qt::ImAnchorPosition:
        return inParagraph(cursor.anchor());
    case Qt::ImAbsolutePosition:
        return SplitParagraphs::textOffset(doc, cursor.position());
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return textAround(query == Qt::ImTextBeforeCursor,
                          argument.isValid() ? argument.toInt() : 1024);
    case Qt::ImCurrentSelection:
        return SplitParagraphs::selectedText(cursor);
    default:
        return QPlainTextEdit::inputMethodQuery(query, argument);
    }
}

// Up to `reach` characters (more where a paragraph ends further) before or
// after the cursor, paragraphs joined by line feeds as Qt joins them.
QString PlainTextField::textAround(bool before, int reach) const
{
    const QTextCursor cursor = textCursor();
    QTextBlock block = cursor.block();
    const int inBlock = cursor.position() - block.position();
    QString text = before ? block.text().left(inBlock) : block.text().mid(inBlock);
    while (text.size() < reach) {
        const bool joined = before ? SplitParagraphs::continuesParagraph(block)
                                   : SplitParagraphs::continuesParagraph(block.next());
        block = before ? block.previous() : block.next();
        if (!block.isValid())
            break;
        const QString join = joined ? QString() : QStringLiteral("\n");
        text = before ? block.text() + join + text : text + join + block.text();
    }
    return text;
}

// An input method's replacement counts characters of the text; the document
// counts the chunk breaks too.
void PlainTextField::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly() || event->replacementLength() == 0 || document()->blockCount() == 1) {
        if (!isReadOnly())
            keepTypingUnmarked();
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const QTextDocument &doc = *document();
    const int position = textCursor().position();
    const int offset = SplitParagraphs::textOffset(doc, position);
    const int from = SplitParagraphs::documentPosition(doc, offset + event->replacementStart());
    const int to = SplitParagraphs::documentPosition(doc, offset + event->replacementStart() +
                                                              event->replacementLength());
    QInputMethodEvent mapped(event->preeditString(), event->attributes());
    mapped.setCommitString(event->commitString(), from - position, to - from);
    keepTypingUnmarked();
    QPlainTextEdit::inputMethodEvent(&mapped);
    event->setAccepted(mapped.isAccepted());
}

void PlainTextField::dropEvent(QDropEvent *event)
{
    // Qt scrolls to the cursor itself once the drop's edit block has ended.
    const QScopedValueRollback dropping(m_dropping, true);
    QPlainTextEdit::dropEvent(event);
}

QMimeData *PlainTextField::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    if (!SplitParagraphs::crossesBreak(cursor))
        return QPlainTextEdit::createMimeDataFromSelection();
    auto *mime = new QMimeData;
    mime->setText(SplitParagraphs::plainText(cursor));
    return mime;
}

// The clipboard's or the drag's plain text, whatever else it offers.
void PlainTextField::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    const QString text = source->text();
    if (text.isEmpty())
        return;
    keepTypingUnmarked();
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    const int from = cursor.selectionStart();
    cursor.insertFragment(QTextDocumentFragment::fromPlainText(text));
    // A long text arrives in chunks, within the same undo step.
    QTextCursor cutter(document());
    SplitParagraphs::cut(cutter, from, cursor.position());
    cursor.endEditBlock();
    // A drop scrolls to the cursor once its edit block has ended and the
    // text is laid out; setting the cursor would scroll too early.
    if (!m_dropping) {
        setTextCursor(cursor);
        ensureCursorVisible();
    }
}
