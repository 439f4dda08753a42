#pragma once

#include <QPlainTextEdit>

// A plain text field for text of any shape: paragraphs of any length, drops
// of any length.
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
    static constexpr int longParagraph = 4000;

    explicit PlainTextField(QWidget *parent = nullptr);

protected:
    void dropEvent(QDropEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void chooseWrapping(int from, int added);

    bool m_dropping = false;
};
