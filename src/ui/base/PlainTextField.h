#pragma once

#include "ui/base/EditedPlainText.h"
#include "ui/base/SplitParagraphs.h"

#include <QPlainTextEdit>

// A plain text field for text of any shape: paragraphs of any length, drops
// of any length, notes from elsewhere with their own line breaks.
//
// setText() and text() keep every character the user did not edit as it was
// given (see EditedPlainText): reading the field back never rewrites a line
// break, a line separator or a no-break space elsewhere, and an edit undone
// gives the given text back. Shift+Return starts a new line as Return does,
// so that typing never leaves a line separator in the text.
//
// It is a form field: Tab and Shift+Tab move the focus instead of typing a
// tab. Pasted and dropped content arrives as its plain text, exactly, even
// when the clipboard offers Markdown first (which Qt would otherwise read as
// Markdown even here).
//
// A paragraph longer than longParagraph is held in chunks (see
// SplitParagraphs), so that a key lays out one chunk, not the paragraph.
// Keys act across a chunk break as inside one paragraph; copying, input
// methods and screen readers read the chunks joined.
//
// Qt breaks a line inside a word only after it has looked for the word's end,
// so each shown line of a paragraph without a break opportunity (a long
// number, encoded data, a link) costs the rest of the paragraph, and a key in
// 300,000 such characters takes seconds. While a paragraph is longer than
// longParagraph the field breaks lines anywhere, which costs each line its
// own length; otherwise it breaks between words, as usual.
//
// Qt 6.4 inserts a drop inside an edit block of its own and, still inside
// it, scrolls to the cursor. The layout learns of the insertion only when
// the block ends, so the cursor's line is looked up in the paragraph's old
// layout: a drop that leaves the cursor past the old end of its line, such
// as a long text dropped near the end of a line, crashes. Here a drop scrolls
// to the cursor once the insertion is laid out, as a paste does.
class PlainTextField : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int longParagraph = SplitParagraphs::longParagraph;

    explicit PlainTextField(QWidget *parent = nullptr);

    // Shows `text` with an empty undo history; text() gives it back until
    // the user edits it.
    void setText(const QString &text);
    // The last text given with its user's edits; an edit made otherwise
    // (setPlainText) counts as the user's.
    QString text() const;

    // What an input method reads around the cursor: the whole paragraph,
    // whatever chunks it is held in. Input methods ask through this one.
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void chooseWrapping(int from, int added);
    void noteChange(int from, int added);
    void joinEmptyChunks();
    void crossChunkBreak(const QKeyEvent &event);
    void keepTypingUnmarked();
    QString textAround(bool before, int reach) const;

    EditedPlainText m_given;
    bool m_dropping = false;
    // The span changed since the last look for empty chunks, or -1.
    int m_changedFrom = -1;
    int m_changedTo = -1;
};
