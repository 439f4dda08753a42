#include "ui/base/PlainTextField.h"

#include "ui/base/LongParagraphWrapping.h"
#include "ui/base/PlainTextFieldAccessible.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

PlainTextField::PlainTextField(QWidget *parent) : QPlainTextEdit(parent)
{
    PlainTextFieldAccessible::install();
    setTabChangesFocus(true);
    new LongParagraphWrapping(*document(),
                              [this](QTextOption::WrapMode mode) { setWordWrapMode(mode); });
}

// The text an input method is composing at the cursor, shown but not yet
// part of the document.
QString PlainTextField::preedit() const
{
    const QTextLayout *layout = textCursor().block().layout();
    return layout ? layout->preeditAreaText() : QString();
}

void PlainTextField::setText(const QString &text)
{
    const QString composing = preedit();
    const int position = textCursor().position();
    m_given = EditedPlainText(text);
    setPlainText(text);
    // The marks are part of the given text, not an edit to undo.
    document()->setUndoRedoEnabled(false);
    m_given.markBreaks(*document());
    document()->setUndoRedoEnabled(true);
    if (composing.isEmpty())
        return;
    // New text puts the cursor at its start, where the composed text would
    // land; the input method still composes at its old place, or just after
    // the character of two halves that the new text has there.
    QTextCursor cursor = textCursor();
    int at = std::min(position, document()->characterCount() - 1);
    if (splitsPair(at))
        ++at;
    cursor.setPosition(at);
    setTextCursor(cursor);
    QInputMethodEvent again(composing, {});
    QPlainTextEdit::inputMethodEvent(&again);
}

QString PlainTextField::text() const
{
    return m_given.textFor(*document());
}

// Whether `position` falls between the two halves of one character.
bool PlainTextField::splitsPair(int position) const
{
    return position > 0 && document()->characterAt(position).isLowSurrogate() &&
           document()->characterAt(position - 1).isHighSurrogate();
}

// Qt's Backspace takes both halves of a character only when one piece of the
// document holds them, and an undone edit that ended between them leaves
// them in two.
bool PlainTextField::removePairBefore()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || !splitsPair(cursor.position() - 1))
        return false;
    cursor.setPosition(cursor.position() - 2, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
    return true;
}

// Qt's Delete removes the character after the cursor without an edit block,
// so one that spans two pieces of the document, such as a mark typed after
// its base, would take two undo steps to come back. Qt's own key cannot run
// inside one either: it shows the cursor before the block ends, while the
// layout still holds the paragraph from before the deletion, and a cursor
// past that paragraph's old end crashes. So the deletion is done here, and
// the cursor shown once it is laid out.
void PlainTextField::deleteForward()
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.deleteChar();
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Return and Shift+Return start a new paragraph from the field's own cursor.
// Qt's own Return can record its removal of a selection as several undo
// steps (seen after select-all over notes that end in an empty line): one
// Ctrl+Z then gave the text back with every given break unmarked, written
// as the notes' line break. Qt's Shift+Return would type a line separator,
// which plain text cannot tell from a line break but which would reach the
// text as a character of its own. The new break is typed, so it carries no
// given break's mark, whatever format the cursor had.
void PlainTextField::startNewLine()
{
    QTextCursor cursor = textCursor();
    cursor.insertBlock(cursor.blockFormat(), EditedPlainText::unmarked(cursor.charFormat()));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void PlainTextField::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly() && (event->matches(QKeySequence::InsertParagraphSeparator) ||
                          event->matches(QKeySequence::InsertLineSeparator))) {
        startNewLine();
        event->accept();
        return;
    }
    if (!isReadOnly() && event->key() == Qt::Key_Backspace &&
        !(event->modifiers() & ~Qt::ShiftModifier) && removePairBefore()) {
        event->accept();
        return;
    }
    if (!isReadOnly() && event->matches(QKeySequence::Delete)) {
        deleteForward();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PlainTextField::dropEvent(QDropEvent *event)
{
    // Qt scrolls to the cursor itself once the drop's edit block has ended.
    const QScopedValueRollback dropping(m_dropping, true);
    QPlainTextEdit::dropEvent(event);
}

// Qt's own copy turns line separators into line breaks and no-break spaces
// into spaces, so text cut and pasted back would no longer be the same text.
QMimeData *PlainTextField::createMimeDataFromSelection() const
{
    auto *mime = new QMimeData;
    mime->setText(textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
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
    QTextCursor cursor = textCursor();
    // Written as the notes' own line breaks, whatever break the cursor's
    // format was taken from.
    cursor.insertText(text, EditedPlainText::unmarked(cursor.charFormat()));
    // A drop scrolls to the cursor once its edit block has ended and the
    // text is laid out; setting the cursor would scroll too early.
    if (!m_dropping) {
        setTextCursor(cursor);
        ensureCursorVisible();
    }
}
