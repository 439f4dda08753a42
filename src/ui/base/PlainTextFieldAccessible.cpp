/*
 * Lets assistive technology read, select, scroll and edit a plain text field. A factory, installed
 * once, makes the interface for such fields, and interface_cast() hands out its text and editing
 * sides. Offsets are document positions: span() clamps them into a cursor, and the reading,
 * selecting and editing methods work on that cursor. Reads by character, word or line find their
 * range through pieceAt() and their text through textOf(). Edits end in replaceText(), except for
 * setting the whole value.
 */
#include "ui/base/PlainTextFieldAccessible.h"

#include "ui/base/PlainTextField.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

QAccessibleInterface *plainTextFieldFactory(const QString &, QObject *object)
{
    // Null for other objects leaves them to the other factories.
    if (auto *field = qobject_cast<PlainTextField *>(object))
        return new PlainTextFieldAccessible(field);
    return nullptr;
}

// `text` as QTextDocument::toPlainText() reads the document: every break a
// line feed, no-break spaces spaces.
QString plainTextOf(QString text)
{
    // Each character is replaced by exactly one, so offsets into the result still match document
    // positions.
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

} // namespace

PlainTextFieldAccessible::PlainTextFieldAccessible(PlainTextField *field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{}

void PlainTextFieldAccessible::install()
{
    // The static's initialiser runs on the first call only, so every field's constructor can call
    // this without installing the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(plainTextFieldFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

PlainTextField *PlainTextFieldAccessible::field() const
{
    // The constructor takes nothing but a PlainTextField, so the cast holds.
    return static_cast<PlainTextField *>(widget());
}

void *PlainTextFieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The result is a void pointer, which the caller cannot adjust, so it must already point at
    // the base class asked for.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State PlainTextFieldAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = field()->isReadOnly();
    state.editable = !field()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString PlainTextFieldAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return field()->document()->toPlainText();
    return QAccessibleWidget::text(kind);
}

void PlainTextFieldAccessible::setText(QAccessible::Text kind, const QString &text)
{
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    // setPlainText() also clears the undo history. The read-only check is needed because that call
    // ignores the flag.
    if (!field()->isReadOnly())
        field()->setPlainText(text);
}

// The anchor goes to the start and the position to the end, so a field given this cursor shows its
// caret at `endOffset`. In a text of 5 characters, span(3, 9) selects 3 to 5.
QTextCursor PlainTextFieldAccessible::span(int startOffset, int endOffset) const
{
    const int last = characterCount();
    QTextCursor cursor(field()->document());
    cursor.setPosition(std::clamp(startOffset, 0, last));
    cursor.setPosition(std::clamp(endOffset, 0, last), QTextCursor::KeepAnchor);
    return cursor;
}

void PlainTextFieldAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // A field has at most one selection, with index 0; any other index, or no selection, reports 0
    // to 0.
    const QTextCursor cursor = field()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int PlainTextFieldAccessible::selectionCount() const
{
    return field()->textCursor().hasSelection() ? 1 : 0;
}

void PlainTextFieldAccessible::addSelection(int startOffset, int endOffset)
{
    // With room for one selection, adding one replaces the current one.
    setSelection(0, startOffset, endOffset);
}

void PlainTextFieldAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = field()->textCursor();
    // The caret stays where it was; only the anchor moves to it.
    cursor.clearSelection();
    field()->setTextCursor(cursor);
}

void PlainTextFieldAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        field()->setTextCursor(span(startOffset, endOffset));
}

int PlainTextFieldAccessible::cursorPosition() const
{
    return field()->textCursor().position();
}

void PlainTextFieldAccessible::setCursorPosition(int position)
{
    field()->setTextCursor(span(position, position));
}

QString PlainTextFieldAccessible::text(int startOffset, int endOffset) const
{
    // selectedText() marks paragraph breaks with U+2029, which readers should get as line feeds.
    return plainTextOf(span(startOffset, endOffset).selectedText());
}

// A cursor's lines are the lines as shown.
std::pair<int, int> PlainTextFieldAccessible::pieceAt(int offset,
                                                      QAccessible::TextBoundaryType type) const
{
    return QAccessible::qAccessibleTextBoundaryHelper(span(offset, offset), type);
}

QString PlainTextFieldAccessible::textOf(std::pair<int, int> piece, int *startOffset,
                                         int *endOffset) const
{
    *startOffset = piece.first;
    *endOffset = piece.second;
    return text(piece.first, piece.second);
}

QString PlainTextFieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type,
                                               int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    // The offset after the last character is accepted, since the caret can stand there. Others
    // must be refused here, because span() would clamp them and answer for another place.
    if (offset < 0 || offset > characterCount())
        return {};
    return textOf(pieceAt(offset, type), startOffset, endOffset);
}

QString PlainTextFieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                                   int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > characterCount())
        return {};
    const int start = pieceAt(offset, type).first;
    if (start == 0)
        return {};
    return textOf(pieceAt(start - 1, type), startOffset, endOffset);
}

QString PlainTextFieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                                  int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > characterCount())
        return {};
    const std::pair<int, int> here = pieceAt(offset, type);
    if (here.second >= characterCount())
        return {};
    // A line's end still belongs to that line. With "ab", a break and "cd", the line at offset 0
    // is 0 to 2, and asking at 2 finds it again; asking at 3 gives 3 to 5, "cd".
    std::pair<int, int> next = pieceAt(here.second, type);
    // At a paragraph's end the next piece starts after the line break.
    if (next.first < here.second || next == here)
        next = pieceAt(here.second + 1, type);
    return textOf(next, startOffset, endOffset);
}

int PlainTextFieldAccessible::characterCount() const
{
    // The document counts a final paragraph separator that is not part of the text, so an empty
    // field gives 0.
    return field()->document()->characterCount() - 1;
}

QRect PlainTextFieldAccessible::characterRect(int offset) const
{
    // The width is the distance to the next cursor place. Where that lies on another line, or
    // there is none, the rectangle of the cursor itself is kept.
    QTextCursor cursor = span(offset, offset);
    const QRect start = field()->cursorRect(cursor);
    cursor.movePosition(QTextCursor::NextCharacter);
    const QRect end = field()->cursorRect(cursor);
    QRect character = start;
    if (end.top() == start.top() && end.left() > start.left())
        character.setRight(end.left());
    // Cursor rectangles are in viewport coordinates, while accessibility works in screen
    // coordinates.
    return QRect(field()->viewport()->mapToGlobal(character.topLeft()), character.size());
}

int PlainTextFieldAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint inView = field()->viewport()->mapFromGlobal(point);
    if (!field()->viewport()->rect().contains(inView))
        return -1;
    return field()->cursorForPosition(inView).position();
}

void PlainTextFieldAccessible::scrollToSubstring(int startIndex, int)
{
    // The field scrolls by shown lines.
    const QTextCursor cursor = span(startIndex, startIndex);
    const QTextBlock block = cursor.block();
    const QTextLayout *layout = block.layout();
    const int lineInBlock = layout && layout->lineCount() > 0
                                ? layout->lineForTextPosition(cursor.positionInBlock()).lineNumber()
                                : 0;
    // The scroll bar counts shown lines, not pixels: the third line of a paragraph whose first
    // line is 10 scrolls to 12. A paragraph without laid-out lines counts from its first.
    field()->verticalScrollBar()->setValue(block.firstLineNumber() + std::max(lineInBlock, 0));
}

QString PlainTextFieldAccessible::attributes(int, int *startOffset, int *endOffset) const
{
    // One plain style for the whole text.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void PlainTextFieldAccessible::deleteText(int startOffset, int endOffset)
{
    // Inserting an empty text over a selection just removes it.
    replaceText(startOffset, endOffset, QString());
}

void PlainTextFieldAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void PlainTextFieldAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    // A cursor edits the document whatever the field's read-only flag says, so it is checked here
    // for deleting and inserting too.
    if (field()->isReadOnly())
        return;
    // insertText() replaces the selection as one undo step; an empty span makes it a plain
    // insertion.
    span(startOffset, endOffset).insertText(text);
}
