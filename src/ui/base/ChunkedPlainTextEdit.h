#pragma once

#include <QPlainTextEdit>

class QTextCursor;

// A plain text field that keeps a very long paragraph as several paragraphs
// of its document, each at most a few thousand characters.
//
// Qt lays out a whole paragraph again on every key, so a key in one line of
// 200 KB (notes markup often has no line breaks) costs the whole line. Here
// a key costs one piece. The pieces after the first of a paragraph are
// continuations: text() and copying join them without a line break, and
// the keys that delete or pass a character step over the seam, so the seams
// are never part of the text. Read and write the text through text() and
// setText(), not toPlainText() and setPlainText().
class ChunkedPlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    // A paragraph is cut into pieces of at most this many characters...
    static constexpr int pieceLength = 2000;
    // ...once it is longer than this, so typing into a piece cuts it again
    // only after a while.
    static constexpr int longestPiece = 2 * pieceLength;

    explicit ChunkedPlainTextEdit(QWidget *parent = nullptr);

    // Replaces the text, clears the undo history and puts the cursor first.
    void setText(const QString &text);
    QString text() const;
    // The text from document position `start` to `end`, seams left out.
    QString textBetween(int start, int end) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    void stepOverSeam(const QKeyEvent &event);
    void noteChange(int from, int removed, int added);
    void tidyChangedPieces();
    void tidyPiece(QTextCursor &cursor, const QTextBlock &block);
    void cutLongPiece(QTextCursor &cursor, const QTextBlock &block);

    int m_nextSerial = 1;
    int m_changeStart = -1;
    int m_changeEnd = -1;
    bool m_settingText = false;
};
