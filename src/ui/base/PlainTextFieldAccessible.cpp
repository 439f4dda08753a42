#include "ui/base/PlainTextFieldAccessible.h"

#include "ui/base/PlainTextField.h"
#include "ui/base/SplitParagraphs.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

QAccessibleInterface *plainTextFieldFactory(const QString &, QObject *object)
{
    if (auto *field = qobject_cast<PlainTextField *>(object))
        return new PlainTextFieldAccessible(field);
    return nullptr;
}

QAccessible::UpdateHandler &handedOnTo()
{
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

// Sends `event` on as it would go without this handler: to the handler
// before it, or to assistive technology.
void handOn(QAccessibleEvent *event)
{
    const QAccessible::UpdateHandler own = QAccessible::installUpdateHandler(handedOnTo());
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(own);
}

void mapFieldEvents(QAccessibleEvent *event)
{
    const std::unique_ptr<QAccessibleEvent> mapped = PlainTextFieldAccessible::mappedEvent(*event);
    handOn(mapped ? mapped.get() : event);
}

// The document's text from `position`, `length` document positions long,
// as Qt's text events carry it, without chunk breaks.
QString textAt(const QTextDocument &document, int position, qsizetype length)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    const int last = document.characterCount() - 1;
    cursor.setPosition(std::min(position, last));
    cursor.setPosition(std::min(position + int(length), last), QTextCursor::KeepAnchor);
    return SplitParagraphs::selectedText(cursor);
}

} // namespace

PlainTextFieldAccessible::PlainTextFieldAccessible(PlainTextField *field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{}

void PlainTextFieldAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(plainTextFieldFactory);
        handedOnTo() = QAccessible::installUpdateHandler(mapFieldEvents);
        return true;
    }();
    Q_UNUSED(installed);
}

std::unique_ptr<QAccessibleEvent> PlainTextFieldAccessible::mappedEvent(QAccessibleEvent &event)
{
    auto *field = qobject_cast<PlainTextField *>(event.object());
    if (!field)
        return {};
    const QTextDocument &document = *field->document();
    const auto offset = [&](int position) {
        return SplitParagraphs::textOffset(document, position);
    };
    switch (event.type()) {
    case QAccessible::TextInserted: {
        const auto &inserted = static_cast<QAccessibleTextInsertEvent &>(event);
        const int at = inserted.changePosition();
        return std::make_unique<QAccessibleTextInsertEvent>(
            field, offset(at), textAt(document, at, inserted.textInserted().size()));
    }
    case QAccessible::TextRemoved: {
        const auto &removed = static_cast<QAccessibleTextRemoveEvent &>(event);
        return std::make_unique<QAccessibleTextRemoveEvent>(field, offset(removed.changePosition()),
                                                            removed.textRemoved());
    }
    case QAccessible::TextUpdated: {
        const auto &updated = static_cast<QAccessibleTextUpdateEvent &>(event);
        const int at = updated.changePosition();
        return std::make_unique<QAccessibleTextUpdateEvent>(
            field, offset(at), updated.textRemoved(),
            textAt(document, at, updated.textInserted().size()));
    }
    case QAccessible::TextSelectionChanged: {
        auto &selection = static_cast<QAccessibleTextSelectionEvent &>(event);
        const int cursor = offset(selection.cursorPosition());
        if (selection.selectionStart() >= 0)
            selection.setSelection(offset(selection.selectionStart()),
                                   offset(selection.selectionEnd()));
        selection.setCursorPosition(cursor);
        return {};
    }
    case QAccessible::TextCaretMoved: {
        auto &caret = static_cast<QAccessibleTextCursorEvent &>(event);
        caret.setCursorPosition(offset(caret.cursorPosition()));
        return {};
    }
    default:
        return {};
    }
}

PlainTextField *PlainTextFieldAccessible::field() const
{
    return static_cast<PlainTextField *>(widget());
}

void *PlainTextFieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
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
        return SplitParagraphs::plainTextOf(SplitParagraphs::heldText(*field()->document()));
    return QAccessibleWidget::text(kind);
}

void PlainTextFieldAccessible::setText(QAccessible::Text kind, const QString &text)
{
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    if (!field()->isReadOnly())
        field()->setPlainText(text);
}

int PlainTextFieldAccessible::offsetOf(int position) const
{
    return SplitParagraphs::textOffset(*field()->document(), position);
}

QTextCursor PlainTextFieldAccessible::span(int startOffset, int endOffset) const
{
    const QTextDocument &document = *field()->document();
    QTextCursor cursor(field()->document());
    cursor.setPosition(SplitParagraphs::documentPosition(document, startOffset));
    cursor.setPosition(SplitParagraphs::documentPosition(document, endOffset),
                       QTextCursor::KeepAnchor);
    return cursor;
}

void PlainTextFieldAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = field()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    *startOffset = offsetOf(cursor.selectionStart());
    *endOffset = offsetOf(cursor.selectionEnd());
}

int PlainTextFieldAccessible::selectionCount() const
{
    return field()->textCursor().hasSelection() ? 1 : 0;
}

void PlainTextFieldAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void PlainTextFieldAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = field()->textCursor();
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
    return offsetOf(field()->textCursor().position());
}

void PlainTextFieldAccessible::setCursorPosition(int position)
{
    field()->setTextCursor(span(position, position));
}

QString PlainTextFieldAccessible::text(int startOffset, int endOffset) const
{
    return SplitParagraphs::plainText(span(startOffset, endOffset));
}

int PlainTextFieldAccessible::characterCount() const
{
    return offsetOf(field()->document()->characterCount() - 1);
}

QRect PlainTextFieldAccessible::characterRect(int offset) const
{
    QTextCursor cursor = span(offset, offset);
    const QRect start = field()->cursorRect(cursor);
    cursor.movePosition(QTextCursor::NextCharacter);
    const QRect end = field()->cursorRect(cursor);
    QRect character = start;
    if (end.top() == start.top() && end.left() > start.left())
        character.setRight(end.left());
    return QRect(field()->viewport()->mapToGlobal(character.topLeft()), character.size());
}

int PlainTextFieldAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint inView = field()->viewport()->mapFromGlobal(point);
    if (!field()->viewport()->rect().contains(inView))
        return -1;
    return offsetOf(field()->cursorForPosition(inView).position());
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
    replaceText(startOffset, endOffset, QString());
}

void PlainTextFieldAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void PlainTextFieldAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (field()->isReadOnly())
        return;
    QTextCursor cursor = span(startOffset, endOffset);
    cursor.insertText(text, SplitParagraphs::withoutMark(cursor.charFormat()));
}
