// The plain text field that notes are typed into: reading it back keeps
// every character the user did not edit, an undone edit gives the given
// text back, pastes arrive as the clipboard's plain text, and Tab leaves
// the field.

#include "ui/base/EditedPlainText.h"
#include "ui/base/PlainTextField.h"
#include "ui/base/PlainTextFieldAccessible.h"
#include "ui/base/SplitParagraphs.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr QChar paragraph = QChar::ParagraphSeparator;
constexpr QChar lineSeparator = QChar::LineSeparator;
constexpr QChar noBreakSpace = QChar::Nbsp;

// Every character a text document keeps otherwise than it was given, and a
// few it keeps as they are.
QString awkwardText()
{
    return u"一\r\n二\r三\n四"_s + paragraph + u"五"_s + lineSeparator + u"六"_s + noBreakSpace +
           u"七"_s + QChar(0xfdd0) + u"八"_s + QChar(0xfdd1) + u"\t九\r\n"_s + QChar(0xfffc) +
           QChar(0xd83d) + QChar(0xde00) + QChar(0xdc00) + u"\r\r\n\n十"_s;
}

// One paragraph of Japanese prose, long enough to be held in chunks.
QString japaneseProse(int length)
{
    return u"来期の計画と予算を確認し、担当者は各自の進捗を共有してください。"_s
        .repeated(length / 30 + 1)
        .left(length);
}

// The first block that goes on the paragraph before it.
QTextBlock firstContinuation(const QPlainTextEdit &field)
{
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
        if (SplitParagraphs::continuesParagraph(block))
            return block;
    }
    return {};
}

// Whether every paragraph is whole to the eye: no empty block stands between
// chunks of one paragraph, and no block is longer than a long paragraph.
bool chunksAreSound(const QPlainTextEdit &field)
{
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
        if (block.length() - 1 > PlainTextField::longParagraph)
            return false;
        if (block.length() == 1 && (SplitParagraphs::continuesParagraph(block) ||
                                    SplitParagraphs::continuesParagraph(block.next())))
            return false;
    }
    return true;
}

// A shown field with a line edit after it, to take the focus.
struct FieldFixture
{
    FieldFixture()
    {
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        field = new PlainTextField(&window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        field->setFocus();
    }

    QWidget window;
    QLineEdit *before = nullptr;
    PlainTextField *field = nullptr;
    QLineEdit *after = nullptr;
};

} // namespace

class tst_PlainTextField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heldAsADocumentHoldsIt_data();
    void heldAsADocumentHoldsIt();
    void editReplacesOnlyTheEditedSpan_data();
    void editReplacesOnlyTheEditedSpan();
    void typedKeyKeepsTheRest_data();
    void typedKeyKeepsTheRest();
    void undoneEditGivesTheGivenTextBack_data();
    void undoneEditGivesTheGivenTextBack();
    void shiftReturnStartsALine();
    void pasteTakesThePlainText_data();
    void pasteTakesThePlainText();
    void readOnlyFieldTakesNoPaste();
    void tabMovesTheFocus();
    void longParagraphIsHeldInChunks_data();
    void longParagraphIsHeldInChunks();
    void keysActAcrossAChunkBreak_data();
    void keysActAcrossAChunkBreak();
    void cutAndPasteAcrossAChunkBreak();
    void emptiedChunkLeavesNoEmptyLine();
    void readerEventsCountTheText();
};

void tst_PlainTextField::heldAsADocumentHoldsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain") << u"議題と予算"_s;
    QTest::newRow("awkward characters") << awkwardText();
    QTest::newRow("breaks only") << u"\r\n\r\n\r\r\n\n\r"_s;
}

// The held form is what a field's document really holds, so that an
// untouched field compares equal to it.
void tst_PlainTextField::heldAsADocumentHoldsIt()
{
    QFETCH(QString, text);
    QPlainTextEdit edit;
    edit.setPlainText(text);
    QCOMPARE(EditedPlainText(text).held(), edit.document()->toRawText());
    QCOMPARE(EditedPlainText(text).textFor(edit.document()->toRawText()), text);
}

void tst_PlainTextField::editReplacesOnlyTheEditedSpan_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("expected");
    const QString crlf = u"a\r\nb\r\nc"_s;
    QTest::newRow("key at the end") << crlf << u"a\u2029b\u2029cx"_s << u"a\r\nb\r\ncx"_s;
    QTest::newRow("key before a pair") << crlf << u"ax\u2029b\u2029c"_s << u"ax\r\nb\r\nc"_s;
    QTest::newRow("key after a pair") << crlf << u"a\u2029xb\u2029c"_s << u"a\r\nxb\r\nc"_s;
    QTest::newRow("pair removed") << crlf << u"ab\u2029c"_s << u"ab\r\nc"_s;
    QTest::newRow("new line among pairs")
        << crlf << u"a\u2029b\u2029\u2029c"_s << u"a\r\nb\r\n\r\nc"_s;
    QTest::newRow("new line among mixed breaks")
        << u"a\r\nb\nc"_s << u"a\u2029b\u2029c\u2029"_s << u"a\r\nb\nc\n"_s;
    QTest::newRow("new line in plain text") << u"ab"_s << u"a\u2029b"_s << u"a\nb"_s;
    QTest::newRow("lone CR kept") << u"a\rb"_s << u"a\u2029bc"_s << u"a\rbc"_s;
    QTest::newRow("separators kept")
        << u"a\u2028b\u2029c"_s << u"xa\u2028b\u2029c"_s << u"xa\u2028b\u2029c"_s;
    QTest::newRow("no-break space kept") << u"a\u00a0b"_s << u"a\u00a0b c"_s << u"a\u00a0b c"_s;
    QTest::newRow("no-break space replaced") << u"a\u00a0b"_s << u"a b"_s << u"a b"_s;
    QTest::newRow("frame marks kept")
        << u"a\ufdd0b\ufdd1c"_s << u"a\u2029b\u2029cd"_s << u"a\ufdd0b\ufdd1cd"_s;
    QTest::newRow("everything removed") << crlf << QString() << QString();
    QTest::newRow("all replaced") << crlf << u"z"_s << u"z"_s;
    QTest::newRow("repeated text") << u"aa\r\naa"_s << u"aa\u2029aaa"_s << u"aa\r\naaa"_s;
    QTest::newRow("two edits, breaks between them follow the notes")
        << u"a\r\nb\r\nc"_s << u"xa\u2029b\u2029cx"_s << u"xa\r\nb\r\ncx"_s;
}

void tst_PlainTextField::editReplacesOnlyTheEditedSpan()
{
    QFETCH(QString, given);
    QFETCH(QString, held);
    QFETCH(QString, expected);
    QCOMPARE(EditedPlainText(given).textFor(held), expected);
}

void tst_PlainTextField::typedKeyKeepsTheRest_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF, key at the end") << u"議題\r\n予算"_s << 5 << u"議題\r\n予算x"_s;
    QTest::newRow("lone CR, key at the start") << u"議題\r予算"_s << 0 << u"x議題\r予算"_s;
    QTest::newRow("line separator") << u"議題\u2028予算"_s << 2 << u"議題x\u2028予算"_s;
    QTest::newRow("paragraph separator") << u"議題\u2029予算"_s << 3 << u"議題\u2029x予算"_s;
    QTest::newRow("no-break space") << u"議題\u00a0予算"_s << 5 << u"議題\u00a0予算x"_s;
    QTest::newRow("all of them") << awkwardText() << 1 << u"一x"_s + awkwardText().mid(1);
}

void tst_PlainTextField::typedKeyKeepsTheRest()
{
    QFETCH(QString, given);
    QFETCH(int, at);
    QFETCH(QString, expected);
    FieldFixture f;
    f.field->setText(given);
    QCOMPARE(f.field->text(), given);
    QTextCursor cursor = f.field->textCursor();
    cursor.setPosition(at);
    f.field->setTextCursor(cursor);
    QTest::keyClick(f.field, Qt::Key_X);
    QCOMPARE(f.field->text(), expected);
}

void tst_PlainTextField::undoneEditGivesTheGivenTextBack_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("one key") << u"x"_s;
    QTest::newRow("a new line") << u"\n"_s;
    QTest::newRow("a removed line break") << u"\b\b\b"_s;
}

// A user who types and takes it back has not edited the notes.
void tst_PlainTextField::undoneEditGivesTheGivenTextBack()
{
    QFETCH(QString, keys);
    FieldFixture f;
    const QString given = awkwardText().repeated(3);
    f.field->setText(given);
    f.field->moveCursor(QTextCursor::End);
    for (QChar key : keys) {
        if (key == u'\n')
            QTest::keyClick(f.field, Qt::Key_Return);
        else if (key == u'\b')
            QTest::keyClick(f.field, Qt::Key_Backspace);
        else
            QTest::keyClicks(f.field, QString(key));
    }
    QVERIFY(f.field->text() != given);
    while (f.field->document()->isUndoAvailable())
        QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.field->text(), given);
}

void tst_PlainTextField::shiftReturnStartsALine()
{
    FieldFixture f;
    f.field->setText(u"議題"_s);
    f.field->moveCursor(QTextCursor::End);
    QTest::keyClick(f.field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(f.field, u"x"_s);
    QCOMPARE(f.field->text(), u"議題\nx"_s);
}

void tst_PlainTextField::pasteTakesThePlainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Markdown") << u"# 議題\n\n- [資料](https://example.com/a)"_s;
    QTest::newRow("separators and no-break spaces")
        << u"議題\u2028予算\u00a0案 **太字** <b>タグ</b>"_s;
}

// Qt reads a clipboard that offers Markdown first as Markdown, even in a
// plain field; the notes get the plain text as it is.
void tst_PlainTextField::pasteTakesThePlainText()
{
    QFETCH(QString, text);
    FieldFixture f;
    f.field->setText(u"メモ："_s);
    f.field->moveCursor(QTextCursor::End);
    auto *mime = new QMimeData;
    mime->setData(u"text/markdown"_s, text.toUtf8());
    mime->setHtml(u"<h1>議題</h1>"_s);
    mime->setText(text);
    QCOMPARE(mime->formats().first(), u"text/markdown"_s);
    QGuiApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.field->text(), u"メモ："_s + text);
    QTest::keyClicks(f.field, u"x"_s);
    QCOMPARE(f.field->text(), u"メモ："_s + text + u"x"_s);
}

void tst_PlainTextField::readOnlyFieldTakesNoPaste()
{
    FieldFixture f;
    f.field->setText(u"メモ"_s);
    f.field->setReadOnly(true);
    QGuiApplication::clipboard()->setText(u"貼り付け"_s);
    f.field->paste();
    QCOMPARE(f.field->text(), u"メモ"_s);
}

void tst_PlainTextField::tabMovesTheFocus()
{
    FieldFixture f;
    f.field->setText(u"メモ"_s);
    QVERIFY(f.field->hasFocus());
    QTest::keyClick(f.field, Qt::Key_Tab);
    QVERIFY(f.after->hasFocus());
    f.field->setFocus();
    QTest::keyClick(f.field, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(f.before->hasFocus());
    QCOMPARE(f.field->text(), u"メモ"_s);
}

void tst_PlainTextField::longParagraphIsHeldInChunks_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("chunkEnds");
    QTest::newRow("Japanese prose")
        << u"議題\r\n"_s + japaneseProse(9'000) + u"\r\n以上"_s << u"。"_s;
    QTest::newRow("digits without a break") << u"1234567890"_s.repeated(900) << QString();
    // A cut between the two halves of a character would tear it in two.
    QTest::newRow("characters of two halves") << u"\U0001F600"_s.repeated(4'500) << QString();
}

// A long paragraph reads back whole and breaks lines anywhere, however it is
// held; cut after a sentence where one ends near the cut.
void tst_PlainTextField::longParagraphIsHeldInChunks()
{
    QFETCH(QString, given);
    QFETCH(QString, chunkEnds);
    FieldFixture f;
    f.field->setText(given);
    QCOMPARE(f.field->text(), given);
    QVERIFY(firstContinuation(*f.field).isValid());
    QVERIFY(chunksAreSound(*f.field));
    QVERIFY(!f.field->document()->isUndoAvailable());
    QCOMPARE(f.field->wordWrapMode(), QTextOption::WrapAnywhere);
    for (QTextBlock block = f.field->document()->begin(); block.isValid(); block = block.next()) {
        QVERIFY(!block.text().startsWith(QChar(0xde00)));
        if (!chunkEnds.isEmpty() && SplitParagraphs::continuesParagraph(block.next()))
            QVERIFY(chunkEnds.contains(block.text().back()));
    }
    QTest::keyClick(f.field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(f.field, u"x"_s);
    QCOMPARE(f.field->text(), given + u"x"_s);
}

void tst_PlainTextField::keysActAcrossAChunkBreak_data()
{
    // Each row puts the cursor on one side of a chunk break, presses its key,
    // then types "x"; the text changes at the break's offset plus `at`.
    QTest::addColumn<bool>("atChunkStart");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    for (const bool atStart : {true, false}) {
        const char *side = atStart ? "at a chunk's start" : "at a chunk's end";
        auto row = [&](const char *what) {
            return &QTest::newRow(
                qPrintable(QString::fromLatin1(what) + u' ' + QString::fromLatin1(side)));
        };
        *row("Backspace") << atStart << int(Qt::Key_Backspace) << none << -1 << 1 << u"x"_s;
        *row("Delete") << atStart << int(Qt::Key_Delete) << none << 0 << 1 << u"x"_s;
        *row("Return") << atStart << int(Qt::Key_Return) << none << 0 << 0 << u"\nx"_s;
        *row("Shift+Return") << atStart << int(Qt::Key_Return) << shift << 0 << 0 << u"\nx"_s;
    }
    QTest::newRow("Left from a chunk's start")
        << true << int(Qt::Key_Left) << none << -1 << 0 << u"x"_s;
    QTest::newRow("Right from a chunk's end")
        << false << int(Qt::Key_Right) << none << 1 << 0 << u"x"_s;
    QTest::newRow("Shift+Left from a chunk's start")
        << true << int(Qt::Key_Left) << shift << -1 << 1 << u"x"_s;
    QTest::newRow("Shift+Right from a chunk's end")
        << false << int(Qt::Key_Right) << shift << 0 << 1 << u"x"_s;
}

// The two sides of a chunk break are one place in the text: every key acts
// there as it would inside one paragraph, and undoing gives the text back.
void tst_PlainTextField::keysActAcrossAChunkBreak()
{
    QFETCH(bool, atChunkStart);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    FieldFixture f;
    const QString given = u"0123456789"_s.repeated(900);
    f.field->setText(given);
    const QTextBlock chunk = firstContinuation(*f.field);
    QVERIFY(chunk.isValid());
    const int breakOffset = chunk.position() - 1;
    QTextCursor cursor = f.field->textCursor();
    cursor.setPosition(atChunkStart ? chunk.position() : chunk.position() - 1);
    f.field->setTextCursor(cursor);

    QTest::keyClick(f.field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClicks(f.field, u"x"_s);
    QCOMPARE(f.field->text(), QString(given).replace(breakOffset + at, removed, inserted));
    QVERIFY(chunksAreSound(*f.field));
    while (f.field->document()->isUndoAvailable())
        QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.field->text(), given);
}

// What is cut across a chunk break is the text as it reads, and pasting it
// back, or pasting a long text, gives the text as it was.
void tst_PlainTextField::cutAndPasteAcrossAChunkBreak()
{
    FieldFixture f;
    const QString given = japaneseProse(9'000);
    f.field->setText(given);
    const int breakOffset = firstContinuation(*f.field).position() - 1;
    QTextCursor cursor = f.field->textCursor();
    cursor.setPosition(breakOffset - 5);
    cursor.setPosition(breakOffset + 1 + 5, QTextCursor::KeepAnchor);
    f.field->setTextCursor(cursor);

    QTest::keyClick(f.field, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), given.mid(breakOffset - 5, 10));
    QCOMPARE(f.field->text(), QString(given).remove(breakOffset - 5, 10));
    QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.field->text(), given);

    f.field->selectAll();
    QTest::keyClick(f.field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), given);
    f.field->moveCursor(QTextCursor::End);
    QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.field->text(), given + given);
    QVERIFY(chunksAreSound(*f.field));
    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.field->text(), given);
}

// A chunk whose text is all taken away joins its neighbour instead of
// showing an empty line inside the paragraph; one undo brings both back.
void tst_PlainTextField::emptiedChunkLeavesNoEmptyLine()
{
    FieldFixture f;
    const QString given = u"0123456789"_s.repeated(900);
    f.field->setText(given);
    const QTextBlock chunk = firstContinuation(*f.field);
    const int start = chunk.position();
    const int length = chunk.length() - 1;
    const int blocks = f.field->document()->blockCount();
    QTextCursor cursor = f.field->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    f.field->setTextCursor(cursor);
    QTest::keyClick(f.field, Qt::Key_Delete);

    QCOMPARE(f.field->text(), QString(given).remove(start - 1, length));
    QCOMPARE(f.field->document()->blockCount(), blocks - 1);
    QVERIFY(chunksAreSound(*f.field));
    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.field->text(), given);
    QVERIFY(!f.field->document()->isUndoAvailable());
}

// What Qt tells a screen reader about the field's text and cursor counts
// document positions; the reader hears offsets into the text instead, and
// inserted text without chunk breaks.
void tst_PlainTextField::readerEventsCountTheText()
{
    FieldFixture f;
    const QString given = u"0123456789"_s.repeated(900);
    f.field->setText(given);
    const int chunk = firstContinuation(*f.field).position();
    const int breakOffset = chunk - 1;

    QAccessibleTextCursorEvent caret(f.field, chunk + 10);
    QVERIFY(!PlainTextFieldAccessible::mappedEvent(caret));
    QCOMPARE(caret.cursorPosition(), breakOffset + 10);

    QAccessibleTextSelectionEvent selection(f.field, chunk - 6, chunk + 4);
    PlainTextFieldAccessible::mappedEvent(selection);
    QCOMPARE(selection.selectionStart(), breakOffset - 5);
    QCOMPARE(selection.selectionEnd(), breakOffset + 4);
    QCOMPARE(selection.cursorPosition(), breakOffset + 4);

    // Qt's event for ten document positions across the break, as it reads
    // them from the document.
    QTextCursor across(f.field->document());
    across.setPosition(chunk - 6);
    across.setPosition(chunk + 4, QTextCursor::KeepAnchor);
    QAccessibleTextInsertEvent inserted(f.field, chunk - 6, across.selectedText());
    const auto mapped = PlainTextFieldAccessible::mappedEvent(inserted);
    QVERIFY(mapped);
    const auto &insert = static_cast<const QAccessibleTextInsertEvent &>(*mapped);
    QCOMPARE(insert.changePosition(), breakOffset - 5);
    QCOMPARE(insert.textInserted(), given.mid(breakOffset - 5, 9));

    QAccessibleTextRemoveEvent removed(f.field, chunk + 2, u"  "_s);
    const auto remove = PlainTextFieldAccessible::mappedEvent(removed);
    QCOMPARE(static_cast<const QAccessibleTextRemoveEvent &>(*remove).changePosition(),
             breakOffset + 2);
}

QTEST_MAIN(tst_PlainTextField)
#include "tst_PlainTextField.moc"
