// A text field that keeps long paragraphs as several pieces: whatever is
// typed, pasted, deleted, undone or copied, the text it gives is the text a
// plain field would give, and no piece grows long again.

#include "ui/base/ChunkedPlainTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace {

// Notes markup without line breaks, long enough for three pieces, and a
// short last paragraph.
QString longMarkup()
{
    // 4,500 characters before the break. No two neighbours in the pattern are equal, so a key that
    // removes the character on the wrong side of a seam gives a different text.
    return u"<a "_s.repeated(1500) + u"\n末尾"_s;
}

bool piecesAreShort(const ChunkedPlainTextEdit &edit)
{
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        // length() counts the block's separator as well, hence the - 1. A piece of exactly
        // longestPiece characters is still allowed.
        if (block.length() - 1 > ChunkedPlainTextEdit::longestPiece)
            return false;
    }
    return true;
}

// The document position of `offset` into text(). At a seam `afterSeam`
// chooses the start of the later piece over the end of the earlier one.
int positionOf(const ChunkedPlainTextEdit &edit, int offset, bool afterSeam)
{
    // The offset into text() at which the current block starts. It falls behind block.position()
    // by one for each seam passed, as a seam takes a document position but no character of the
    // text.
    int consumed = 0;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        const int length = block.length() - 1;
        // The range runs from this block's start to the next one's, separator included. A seam
        // adds nothing to the text, so the size equals `length`; a real paragraph break adds a
        // line break and makes it `length` + 1.
        const bool joinsNext =
            block.next().isValid() &&
            edit.textBetween(block.position(), block.next().position()).size() == length;
        // With a first piece of 1,500 characters, offset 1,500 is its end at position 1,500, or
        // with `afterSeam` the next piece's start at position 1,501. At a real break the offset
        // always means the end of the earlier paragraph, since the later one starts one offset
        // further on.
        const bool endsHere = offset < consumed + length ||
                              (offset == consumed + length && !(joinsNext && afterSeam));
        if (endsHere || !block.next().isValid())
            return block.position() + (offset - consumed);
        // A real break uses up one character of the text, a seam none.
        consumed += length + (joinsNext ? 0 : 1);
    }
    return 0;
}

void placeCursor(ChunkedPlainTextEdit &edit, int offset, bool afterSeam)
{
    // textCursor() returns a copy, so the move has no effect until the cursor is set back.
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(positionOf(edit, offset, afterSeam));
    edit.setTextCursor(cursor);
}

// Goes through the clipboard and the key, so the field's own handling of a paste is what gets
// tested. Overwrites what the clipboard held.
void paste(ChunkedPlainTextEdit &edit, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

// Most tests keep a plain QString beside the field, apply the same edit to both and compare the
// texts. Offsets into that string are turned into document positions by positionOf(), and a seam
// is found as the end of the first block.
class tst_ChunkedPlainTextEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textReadsBackAsAPlainFieldGivesIt_data();
    void textReadsBackAsAPlainFieldGivesIt();
    void keyAtASeam_data();
    void keyAtASeam();
    void arrowPassesOneCharacter_data();
    void arrowPassesOneCharacter();
    void breakTypedInAPieceOutlivesLaterDeletes();
    void emptiedPieceTakesNoKey_data();
    void emptiedPieceTakesNoKey();
    void copyLeavesSeamsOut();
    void randomEditsMatchPlainText();
};

// The rows with surrogate pairs and combining marks use two code units per visible character, so a
// cut at a fixed length could fall inside one. The last row holds characters that a plain field
// changes when it gives its text back.
void tst_ChunkedPlainTextEdit::textReadsBackAsAPlainFieldGivesIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("short paragraphs") << u"会議\n\n持ち物: 名刺\n"_s;
    QTest::newRow("long markup") << longMarkup();
    QTest::newRow("long line without spaces") << u"予定の説明"_s.repeated(3000);
    QTest::newRow("surrogate pairs") << u"🙂"_s.repeated(5000);
    QTest::newRow("combining marks") << u"e\u0301"_s.repeated(5000);
    QTest::newRow("line separators and no-break spaces")
        << (u"a\u2028b\u00a0c "_s.repeated(2000) + u"\r\nz"_s);
}

void tst_ChunkedPlainTextEdit::textReadsBackAsAPlainFieldGivesIt()
{
    QFETCH(QString, text);
    // The reference: what a plain field returns is the expected text, so the rows need not spell
    // out how separators and line endings are converted.
    QPlainTextEdit plain;
    plain.setPlainText(text);
    ChunkedPlainTextEdit edit;
    // Earlier content, so that setText() has something to replace and the checks on the undo
    // history and the cursor mean something.
    edit.setPlainText(u"前の内容"_s);
    edit.setText(text);
    QCOMPARE(edit.text(), plain.toPlainText());
    QVERIFY(piecesAreShort(edit));
    QVERIFY(!edit.document()->isUndoAvailable());
    QCOMPARE(edit.textCursor().position(), 0);
    // Pieces are cut between characters as shown, never inside one.
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        const QString piece = block.text();
        // A piece that starts with a low surrogate or a combining mark would have been cut off
        // from the character it belongs to. Empty paragraphs have no first character to look at.
        if (!piece.isEmpty())
            QVERIFY(!piece.front().isLowSurrogate() && !piece.front().isMark());
    }
}

// Four keys on both sides of the seam. The two counts say how many characters the key takes before
// and after it, and both sides expect the same result, as the text has only one place there.
void tst_ChunkedPlainTextEdit::keyAtASeam_data()
{
    QTest::addColumn<bool>("afterSeam");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("removedBefore");
    QTest::addColumn<int>("removedAfter");

    for (const bool afterSeam : {false, true}) {
        const char *side = afterSeam ? "after the seam" : "before the seam";
        QTest::addRow("backspace, %s", side)
            << afterSeam << int(Qt::Key_Backspace) << QString() << 1 << 0;
        QTest::addRow("delete, %s", side)
            << afterSeam << int(Qt::Key_Delete) << QString() << 0 << 1;
        QTest::addRow("enter, %s", side) << afterSeam << int(Qt::Key_Return) << u"\n"_s << 0 << 0;
        QTest::addRow("a letter, %s", side) << afterSeam << int(Qt::Key_X) << u"x"_s << 0 << 0;
    }
}

// A key at a seam does to the text what it does anywhere else, and undo and
// redo take the text back and forth.
void tst_ChunkedPlainTextEdit::keyAtASeam()
{
    QFETCH(bool, afterSeam);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(int, removedBefore);
    QFETCH(int, removedAfter);

    ChunkedPlainTextEdit edit;
    edit.setText(longMarkup());
    const QString before = edit.text();
    const int seam = edit.document()->begin().length() - 1;
    // Makes sure the first block ends at a seam and not at the paragraph break, or the test would
    // pass without touching one.
    QVERIFY(seam > 0 && seam < before.indexOf(u'\n'));
    placeCursor(edit, seam, afterSeam);

    QTest::keyClick(&edit, Qt::Key(key));

    QString expected = before;
    // For Backspace with the seam at 1,500 this is remove(1499, 1) and an empty insert; for Enter
    // it is remove(1500, 0) and a break inserted at 1,500.
    expected.remove(seam - removedBefore, removedBefore + removedAfter);
    expected.insert(seam - removedBefore, typed);
    QCOMPARE(edit.text(), expected);
    QVERIFY(piecesAreShort(edit));
    // One undo has to be enough, so any cutting or joining of pieces caused by the key must belong
    // to the same step.
    edit.undo();
    QCOMPARE(edit.text(), before);
    edit.redo();
    QCOMPARE(edit.text(), expected);
}

void tst_ChunkedPlainTextEdit::arrowPassesOneCharacter_data()
{
    QTest::addColumn<bool>("afterSeam");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    // What the "x" typed next replaces, from the seam.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Equal bounds mean that nothing is selected and the "x" is only inserted. Both sides of the
    // seam expect the same place, so the seam must not cost an extra key press.
    QTest::newRow("right, before the seam") << false << int(Qt::Key_Right) << false << 1 << 1;
    QTest::newRow("right, after the seam") << true << int(Qt::Key_Right) << false << 1 << 1;
    QTest::newRow("left, after the seam") << true << int(Qt::Key_Left) << false << -1 << -1;
    QTest::newRow("left, before the seam") << false << int(Qt::Key_Left) << false << -1 << -1;
    QTest::newRow("shift right, before the seam") << false << int(Qt::Key_Right) << true << 0 << 1;
    QTest::newRow("shift left, after the seam") << true << int(Qt::Key_Left) << true << -1 << 0;
}

// An arrow at a seam passes one character, selecting it with Shift.
void tst_ChunkedPlainTextEdit::arrowPassesOneCharacter()
{
    QFETCH(bool, afterSeam);
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(int, from);
    QFETCH(int, to);
    ChunkedPlainTextEdit edit;
    edit.setText(longMarkup());
    QString expected = edit.text();
    const int seam = edit.document()->begin().length() - 1;
    placeCursor(edit, seam, afterSeam);

    QTest::keyClick(&edit, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    // The typed letter shows in the text where the cursor or the selection ended up, which avoids
    // comparing positions that are ambiguous at a seam.
    QTest::keyClick(&edit, Qt::Key_X);

    expected.replace(seam + from, to - from, u"x"_s);
    QCOMPARE(edit.text(), expected);
}

// A break typed inside a piece leaves two paragraphs marked alike; deleting
// across the seam before them must not join them again.
void tst_ChunkedPlainTextEdit::breakTypedInAPieceOutlivesLaterDeletes()
{
    ChunkedPlainTextEdit edit;
    edit.setText(longMarkup());
    QString expected = edit.text();
    const int seam = edit.document()->begin().length() - 1;

    // Ten characters into the second piece, beyond the eight deleted later, so the break itself is
    // outside the selection and must survive.
    placeCursor(edit, seam + 10, true);
    QTest::keyClick(&edit, Qt::Key_Return);
    expected.insert(seam + 10, u'\n');
    QTextCursor selection = edit.textCursor();
    // The first call moves the anchor too, the second only the cursor. Both offsets lie before the
    // typed break and so still mean the same characters; positions are looked up afresh because
    // the key may have changed the blocks.
    selection.setPosition(positionOf(edit, seam - 4, false));
    selection.setPosition(positionOf(edit, seam + 4, true), QTextCursor::KeepAnchor);
    edit.setTextCursor(selection);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    expected.remove(seam - 4, 8);

    QCOMPARE(edit.text(), expected);
}

void tst_ChunkedPlainTextEdit::emptiedPieceTakesNoKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("removedBefore");
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 1;
}

// Once the text of a whole piece is deleted, the next key past its place
// deletes a character, not the empty piece.
void tst_ChunkedPlainTextEdit::emptiedPieceTakesNoKey()
{
    QFETCH(int, key);
    QFETCH(int, removedBefore);
    ChunkedPlainTextEdit edit;
    edit.setText(longMarkup());
    const QTextBlock middle = edit.document()->begin().next();
    QTextCursor selection = edit.textCursor();
    selection.setPosition(middle.position());
    // Stops before the separator, so the selection holds the piece's text and not the seam after
    // it.
    selection.setPosition(middle.position() + middle.length() - 1, QTextCursor::KeepAnchor);
    edit.setTextCursor(selection);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Taken from the field after the first deletion, since only the next key is under test here.
    QString expected = edit.text();
    const int place = edit.document()->begin().length() - 1;
    // Backspace starts past the emptied piece and Delete before it, so each key has to get across.
    // If the empty block is still there, positionOf() with `afterSeam` steps over it to the
    // following piece.
    placeCursor(edit, place, key == Qt::Key_Backspace);

    QTest::keyClick(&edit, Qt::Key(key));

    expected.remove(place - removedBefore, 1);
    QCOMPARE(edit.text(), expected);
}

void tst_ChunkedPlainTextEdit::copyLeavesSeamsOut()
{
    ChunkedPlainTextEdit edit;
    edit.setText(longMarkup());
    const QString text = edit.text();
    const int seam = edit.document()->begin().length() - 1;
    QTextCursor selection = edit.textCursor();
    selection.setPosition(positionOf(edit, seam - 7, false));
    // The end of the text, so the selection crosses at least one seam and the real break before
    // the last paragraph. The copy must contain that break and no other.
    selection.setPosition(positionOf(edit, text.size(), false), QTextCursor::KeepAnchor);
    edit.setTextCursor(selection);

    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(seam - 7));
}

// Typing, breaks, deletes, selections replaced and long pastes at random
// places, seams included, each mirrored on a plain string; then the whole
// history is undone and redone.
void tst_ChunkedPlainTextEdit::randomEditsMatchPlainText()
{
    // A fixed seed repeats the same edits on every run, so a failure can be reproduced.
    QRandomGenerator random(20261215);
    ChunkedPlainTextEdit edit;
    edit.setText(longMarkup() + u'\n' + u"長い行"_s.repeated(2000));
    const QString original = edit.text();
    QString expected = original;

    for (int step = 0; step < 300; ++step) {
        // bounded() leaves out its upper limit; the + 1 makes the very end of the text a possible
        // place.
        const int offset = random.bounded(expected.size() + 1);
        placeCursor(edit, offset, random.bounded(2) == 1);
        switch (random.bounded(6)) {
        case 0:
            QTest::keyClicks(&edit, u"q"_s);
            expected.insert(offset, u'q');
            break;
        case 1:
            QTest::keyClick(&edit, Qt::Key_Return);
            expected.insert(offset, u'\n');
            break;
        case 2:
            QTest::keyClick(&edit, Qt::Key_Backspace);
            // At the start Backspace does nothing, whereas QString::remove() would count a
            // negative position from the end. Delete needs no such test, as removing at the end of
            // a string changes nothing.
            if (offset > 0)
                expected.remove(offset - 1, 1);
            break;
        case 3:
            QTest::keyClick(&edit, Qt::Key_Delete);
            expected.remove(offset, 1);
            break;
        case 4: {
            const int end = qMin<int>(expected.size(), offset + random.bounded(3000));
            QTextCursor selection = edit.textCursor();
            // placeCursor() has left the anchor at `offset`. Each end picks its side of a seam on
            // its own, so a selection may cover a seam and yet no character, and then the paste
            // only inserts.
            selection.setPosition(positionOf(edit, end, random.bounded(2) == 1),
                                  QTextCursor::KeepAnchor);
            edit.setTextCursor(selection);
            paste(edit, u"1\n2"_s);
            expected.replace(offset, end - offset, u"1\n2"_s);
            break;
        }
        default: {
            // Up to 2,999 * 3 = 8,997 characters in one line, which has to be cut into pieces on
            // arrival. The count may also be 0, and then the text must stay as it is.
            const QString line = u"<b "_s.repeated(random.bounded(3000));
            paste(edit, line);
            expected.insert(offset, line);
            break;
        }
        }
        // Checked after every step, so a failure points to the edit that caused it.
        QCOMPARE(edit.text(), expected);
        QVERIFY(piecesAreShort(edit));
    }

    // setText() leaves nothing to undo, so the history goes back exactly to the original text,
    // however the steps were grouped.
    while (edit.document()->isUndoAvailable())
        edit.undo();
    QCOMPARE(edit.text(), original);
    while (edit.document()->isRedoAvailable())
        edit.redo();
    QCOMPARE(edit.text(), expected);
}

QTEST_MAIN(tst_ChunkedPlainTextEdit)
#include "tst_ChunkedPlainTextEdit.moc"
