#pragma once

#include <QPlainTextEdit>

// A plain text field that takes drops of any length.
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

protected:
    void dropEvent(QDropEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool m_dropping = false;
};
