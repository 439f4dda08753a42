#pragma once

#include <QAccessibleWidget>

#include <memory>

class PlainTextField;
class QTextCursor;

// The accessible interface of every PlainTextField: the text as the field
// reads it back, with the chunks of a long paragraph joined, so that a
// screen reader counts and reads the same characters the user typed.
// Offsets are offsets into that text, in the interface and in the events
// Qt sends about the field's text and cursor.
class PlainTextFieldAccessible : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface
{
public:
    explicit PlainTextFieldAccessible(PlainTextField *field);

    // Registers the factory that gives each field this interface, and the
    // handler that maps the field's text events; once.
    static void install();

    // `event`, when it tells of a field's text or cursor, with its document
    // positions as offsets into the text and its text without chunk breaks.
    // Another event is made when the event cannot carry the offsets itself.
    static std::unique_ptr<QAccessibleEvent> mappedEvent(QAccessibleEvent &event);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString &text) override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    PlainTextField *field() const;
    // A cursor over the text between two offsets.
    QTextCursor span(int startOffset, int endOffset) const;
    int offsetOf(int position) const;
};
