#pragma once

#include "ui/base/EditedPlainText.h"

#include <QPlainTextEdit>

// A plain text field for text of any shape: paragraphs of any length, drops
// of any length, notes from elsewhere with their own line breaks. Each
// paragraph of the text is one block of the document, so every position in
// the document is the same offset into the text, for keys, input methods and
// screen readers alike.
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
// Markdown even here). Copied, cut and dragged text is the selection's
// characters as they are in the field, each paragraph break a line feed: a
// line separator or a no-break space moved by cut and paste stays what it
// was. Long paragraphs break lines anywhere (see
// LongParagraphWrapping).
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
    explicit PlainTextField(QWidget *parent = nullptr);

    // Shows `text` with an empty undo history; text() gives it back until
    // the user edits it. An input method composing in the field goes on
    // composing where it was, so that its text lands there.
    void setText(const QString &text);
    // The last text given with its user's edits; an edit made otherwise
    // (setPlainText) counts as the user's.
    QString text() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    QString preedit() const;
    bool splitsPair(int position) const;
    bool removePairBefore();
    void deleteForward();
    void startNewLine();

    EditedPlainText m_given;
    bool m_dropping = false;
};
