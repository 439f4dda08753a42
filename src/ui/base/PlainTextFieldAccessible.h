#pragma once

#include <QAccessibleWidget>

#include <utility>

class PlainTextField;
class QTextCursor;

// The accessible interface of every PlainTextField. A line is a line as the
// field shows it: the interface's own answer to a screen reader that asks
// for the line at an offset reads the whole text and gives the whole
// paragraph, thousands of characters of notes read as one line. Every
// answer here reads only the paragraph it is about, so that notes of many
// lines are as quick to ask about as a few.
class PlainTextFieldAccessible : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface
{
public:
    explicit PlainTextFieldAccessible(PlainTextField *field);

    // Registers the factory that gives each field this interface; once.
    static void install();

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
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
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
    // A cursor over the text between two offsets, kept inside the text.
    QTextCursor span(int startOffset, int endOffset) const;
    // The start and end of the piece of text of `boundaryType` at `offset`.
    std::pair<int, int> pieceAt(int offset, QAccessible::TextBoundaryType boundaryType) const;
    QString textOf(std::pair<int, int> piece, int *startOffset, int *endOffset) const;
};
