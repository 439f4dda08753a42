// The plain text field that notes are typed into: reading it back keeps
// every character the user did not edit, an undone edit gives the given
// text back, pastes arrive as the clipboard's plain text, Tab leaves the
// field, and keys, input methods and screen readers meet each paragraph as
// one.

#include "ui/base/EditedPlainText.h"
#include "ui/base/PlainTextField.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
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

// One paragraph of Japanese prose.
QString japaneseProse(int length)
{
    return u"来期の計画と予算を確認し、担当者は各自の進捗を共有してください。"_s
        .repeated(length / 30 + 1)
        .left(length);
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
    void keysChangeOnlyTheBreaksTheyTouch_data();
    void keysChangeOnlyTheBreaksTheyTouch();
    void typedKeyKeepsTheRest_data();
    void typedKeyKeepsTheRest();
    void undoneEditGivesTheGivenTextBack_data();
    void undoneEditGivesTheGivenTextBack();
    void oneUndoStepPerKey_data();
    void oneUndoStepPerKey();
    void shiftReturnStartsALine();
    void pasteTakesThePlainText_data();
    void pasteTakesThePlainText();
    void readOnlyFieldTakesNoPaste();
    void tabMovesTheFocus();
    void longParagraphIsOneBlock_data();
    void longParagraphIsOneBlock();
    void keysAtALinesEdges_data();
    void keysAtALinesEdges();
    void inputMethodReadsTheCursorsParagraph_data();
    void inputMethodReadsTheCursorsParagraph();
    void composingGoesOnAfterNewText();
    void readerHearsTheShownLine_data();
    void readerHearsTheShownLine();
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
    QCOMPARE(EditedPlainText(text).textFor(*edit.document()), text);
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
    // The document of a field given `given`, edited into `held` where the
    // two first differ, as a key or a paste there would.
    QTextDocument document;
    document.setPlainText(given);
    const EditedPlainText edited(given);
    edited.markBreaks(document);
    const QString before = document.toRawText();
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < held.size() && before[prefix] == held[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < held.size() - prefix &&
           before[before.size() - 1 - suffix] == held[held.size() - 1 - suffix])
        ++suffix;
    QTextCursor cursor(&document);
    cursor.setPosition(int(prefix));
    cursor.setPosition(int(before.size() - suffix), QTextCursor::KeepAnchor);
    cursor.insertText(held.mid(prefix, held.size() - suffix - prefix),
                      EditedPlainText::unmarked(cursor.charFormat()));
    QCOMPARE(document.toRawText(), held);
    QCOMPARE(edited.textFor(document), expected);
}

void tst_PlainTextField::keysChangeOnlyTheBreaksTheyTouch_data()
{
    // Each step places the cursor ("@" and an offset), presses Return ("⏎"),
    // Backspace ("⌫") or Delete ("⌦"), selects to an offset ("~" and an
    // offset), gives the field new text ("=" and the text), presses Ctrl+Z
    // ("↶"), replaces a span as a screen reader does ("♿", the span's
    // offsets and the new text: "♿0-1:x"), or types its text.
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Return before a lone CR")
        << u"x\ry"_s << QStringList{u"@1"_s, u"⏎"_s} << u"x\n\ry"_s;
    QTest::newRow("Return after a lone CR")
        << u"x\ry"_s << QStringList{u"@2"_s, u"⏎"_s} << u"x\r\r\ny"_s;
    QTest::newRow("Return after a lone CR among CR LF")
        << u"x\ry\r\nz"_s << QStringList{u"@1"_s, u"⏎"_s} << u"x\n\ry\r\nz"_s;
    QTest::newRow("text between a lone CR and an LF deleted")
        << u"a\rX\nb"_s << QStringList{u"@2"_s, u"~3"_s, u"⌦"_s} << u"a\r\r\nb"_s;
    QTest::newRow("keys at both ends keep the breaks between")
        << u"a\rb\nc\u2029d"_s << QStringList{u"@0"_s, u"X"_s, u"@8"_s, u"X"_s}
        << u"Xa\rb\nc\u2029dX"_s;
    QTest::newRow("Delete takes the CR LF of two breaks")
        << u"a\r\n\nb"_s << QStringList{u"@1"_s, u"⌦"_s} << u"a\nb"_s;
    QTest::newRow("Delete takes the LF of two breaks")
        << u"a\r\n\nb"_s << QStringList{u"@2"_s, u"⌦"_s} << u"a\r\nb"_s;
    QTest::newRow("Return in an empty line after a lone CR")
        << u"a\r\rb"_s << QStringList{u"@2"_s, u"⏎"_s, u"x"_s} << u"a\r\r\nx\rb"_s;
    QTest::newRow("a line break replaced by a typed one")
        << u"a\r\r\nb"_s << QStringList{u"@1"_s, u"~2"_s, u"⏎"_s, u"@0"_s, u"x"_s}
        << u"xa\n\r\nb"_s;
    QTest::newRow("new text given in an empty line after a lone CR")
        << u"a\r"_s << QStringList{u"@2"_s, u"=x\ny\r"_s, u"@4"_s, u"z"_s} << u"x\ny\rz"_s;
    QTest::newRow("Return over notes ending in an empty line, undone")
        << u"abc\rdef\n"_s << QStringList{u"@0"_s, u"⌦"_s, u"@0"_s, u"~7"_s, u"⏎"_s, u"↶"_s}
        << u"bc\rdef\n"_s;
    QTest::newRow("a screen reader's edit after it, undone")
        << u"abc\rdef\n"_s
        << QStringList{u"@0"_s, u"⌦"_s, u"@0"_s, u"~7"_s, u"⏎"_s, u"♿0-1:x"_s, u"↶"_s, u"↶"_s}
        << u"bc\rdef\n"_s;
}

// A key changes the breaks it types or removes and no other, and the notes
// always read back as the lines the field shows.
void tst_PlainTextField::keysChangeOnlyTheBreaksTheyTouch()
{
    QFETCH(QString, given);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    FieldFixture f;
    f.field->setText(given);
    for (const QString &step : steps) {
        QTextCursor cursor = f.field->textCursor();
        if (step.startsWith(u'@') || step.startsWith(u'~')) {
            cursor.setPosition(step.mid(1).toInt(), step.startsWith(u'~')
                                                        ? QTextCursor::KeepAnchor
                                                        : QTextCursor::MoveAnchor);
            f.field->setTextCursor(cursor);
        } else if (step == u"⏎"_s) {
            QTest::keyClick(f.field, Qt::Key_Return);
        } else if (step == u"⌫"_s) {
            QTest::keyClick(f.field, Qt::Key_Backspace);
        } else if (step == u"⌦"_s) {
            QTest::keyClick(f.field, Qt::Key_Delete);
        } else if (step.startsWith(u'=')) {
            f.field->setText(step.mid(1));
        } else if (step == u"↶"_s) {
            QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
        } else if (step.startsWith(u'♿')) {
            const QStringList span = step.mid(1).section(u':', 0, 0).split(u'-');
            QAccessible::queryAccessibleInterface(f.field)->editableTextInterface()->replaceText(
                span.at(0).toInt(), span.at(1).toInt(), step.section(u':', 1));
        } else {
            QTest::keyClicks(f.field, step);
        }
    }
    QCOMPARE(f.field->text(), expected);
    QCOMPARE(EditedPlainText(f.field->text()).held(), f.field->document()->toRawText());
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

void tst_PlainTextField::oneUndoStepPerKey_data()
{
    // The cursor is placed at `at`, `typed` typed there, then the cursor
    // placed at `from` and `key` pressed.
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::newRow("Delete of a mark typed after its base")
        << u"x。y"_s << 2 << u"\u0301"_s << 1 << int(Qt::Key_Delete);
    QTest::newRow("Backspace of a mark typed after its base")
        << u"x。y"_s << 2 << u"\u0301"_s << 3 << int(Qt::Key_Backspace);
    QTest::newRow("Delete of a character typed after a lone CR")
        << u"x\ry"_s << 2 << u"😀"_s << 1 << int(Qt::Key_Delete);
}

// Undo takes back one key whole, and redo does it again whole: the text
// never passes through a state the user did not see.
void tst_PlainTextField::oneUndoStepPerKey()
{
    QFETCH(QString, given);
    QFETCH(int, at);
    QFETCH(QString, typed);
    QFETCH(int, from);
    QFETCH(int, key);
    FieldFixture f;
    f.field->setText(given);
    QTextCursor cursor = f.field->textCursor();
    cursor.setPosition(at);
    f.field->setTextCursor(cursor);
    // One key whose text is `typed`, as a keyboard layout of that character
    // sends it.
    QKeyEvent press(QEvent::KeyPress, int(typed.toUcs4().first()), Qt::NoModifier, typed);
    QApplication::sendEvent(f.field, &press);
    const QString afterTyping = f.field->text();
    QCOMPARE(afterTyping, QString(given).insert(at, typed));
    cursor.setPosition(from);
    f.field->setTextCursor(cursor);
    QTest::keyClick(f.field, Qt::Key(key));
    const QString afterKey = f.field->text();
    QVERIFY(afterKey != afterTyping);

    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.field->text(), afterTyping);
    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.field->text(), afterKey);
    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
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

void tst_PlainTextField::longParagraphIsOneBlock_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("paragraphs");
    QTest::newRow("Japanese prose between lines")
        << u"議題\r\n"_s + japaneseProse(9'000) + u"\r\n以上"_s << 3;
    QTest::newRow("digits without a break") << u"1234567890"_s.repeated(900) << 1;
    QTest::newRow("characters of two halves") << u"\U0001F600"_s.repeated(4'500) << 1;
}

// A long paragraph is one block of the document, reads back whole and breaks
// lines anywhere; a key at its end and its undo leave the rest as given.
void tst_PlainTextField::longParagraphIsOneBlock()
{
    QFETCH(QString, given);
    QFETCH(int, paragraphs);
    FieldFixture f;
    f.field->setText(given);
    QCOMPARE(f.field->text(), given);
    QCOMPARE(f.field->document()->blockCount(), paragraphs);
    QVERIFY(!f.field->document()->isUndoAvailable());
    QCOMPARE(f.field->wordWrapMode(), QTextOption::WrapAnywhere);
    QTest::keyClick(f.field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(f.field, u"x"_s);
    QCOMPARE(f.field->text(), given + u"x"_s);
    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.field->text(), given);
}

void tst_PlainTextField::keysAtALinesEdges_data()
{
    // Each row puts the cursor at `at` (-1: where the long paragraph's second
    // shown line starts; -2: at its end), presses the key, then types "|":
    // the text loses `removed` characters after `from` and takes "|" at `to`,
    // relative to the cursor.
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("to");
    const int lineStart = 3;
    const int lineEnd = 2;
    QTest::newRow("Backspace at a line's start joins it to the line before")
        << lineStart << int(Qt::Key_Backspace) << -1 << 1 << -1;
    QTest::newRow("Delete at a line's end joins the next line")
        << lineEnd << int(Qt::Key_Delete) << 0 << 1 << 0;
    QTest::newRow("Left at a line's start") << lineStart << int(Qt::Key_Left) << 0 << 0 << -1;
    QTest::newRow("Right at a line's end") << lineEnd << int(Qt::Key_Right) << 0 << 0 << 1;
    QTest::newRow("Backspace at a shown line's start")
        << -1 << int(Qt::Key_Backspace) << -1 << 1 << -1;
    QTest::newRow("Delete at a shown line's edge") << -1 << int(Qt::Key_Delete) << 0 << 1 << 0;
    QTest::newRow("Left at a shown line's start") << -1 << int(Qt::Key_Left) << 0 << 0 << -1;
    QTest::newRow("Right at a shown line's edge") << -1 << int(Qt::Key_Right) << 0 << 0 << 1;
    QTest::newRow("Delete at a long line's end joins the next line")
        << -2 << int(Qt::Key_Delete) << 0 << 1 << 0;
}

void tst_PlainTextField::keysAtALinesEdges()
{
    QFETCH(int, at);
    QFETCH(int, key);
    QFETCH(int, from);
    QFETCH(int, removed);
    QFETCH(int, to);
    FieldFixture f;
    const QString given = u"議題\n"_s + japaneseProse(600) + u"\n以上"_s;
    f.field->setText(given);
    if (at < 0) {
        const QTextBlock paragraph = f.field->document()->findBlockByNumber(1);
        QVERIFY(paragraph.layout()->lineCount() > 2);
        at = paragraph.position() +
             (at == -1 ? paragraph.layout()->lineAt(1).textStart() : paragraph.length() - 1);
    }
    QTextCursor cursor = f.field->textCursor();
    cursor.setPosition(at);
    f.field->setTextCursor(cursor);

    QTest::keyClick(f.field, Qt::Key(key));
    QTest::keyClicks(f.field, u"|"_s);

    QCOMPARE(f.field->text(), QString(given).remove(at + from, removed).insert(at + to, u'|'));
}

void tst_PlainTextField::inputMethodReadsTheCursorsParagraph_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<int>("paragraphStart");
    // 一行目 | 二行目です | 三行目
    QTest::newRow("first paragraph") << 1 << 2 << u"一行目"_s << 0;
    QTest::newRow("second paragraph") << 6 << 6 << u"二行目です"_s << 4;
    QTest::newRow("second paragraph, selected") << 5 << 9 << u"二行目です"_s << 4;
    QTest::newRow("third paragraph's end") << 13 << 13 << u"三行目"_s << 10;
}

// An input method reads the paragraph it composes in, with the cursor and
// the anchor counted from that paragraph's start, as QInputMethod asks.
void tst_PlainTextField::inputMethodReadsTheCursorsParagraph()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, paragraph);
    QFETCH(int, paragraphStart);
    FieldFixture f;
    f.field->setText(u"一行目\n二行目です\n三行目"_s);
    QTextCursor cursor = f.field->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    f.field->setTextCursor(cursor);

    const Qt::InputMethodQueries asked = Qt::ImSurroundingText | Qt::ImCursorPosition |
                                         Qt::ImAnchorPosition | Qt::ImAbsolutePosition;
    QInputMethodQueryEvent query(asked);
    QApplication::sendEvent(f.field, &query);
    QCOMPARE(query.value(Qt::ImSurroundingText).toString(), paragraph);
    QCOMPARE(query.value(Qt::ImCursorPosition).toInt(), position - paragraphStart);
    QCOMPARE(query.value(Qt::ImAnchorPosition).toInt(), anchor - paragraphStart);
    QCOMPARE(query.value(Qt::ImAbsolutePosition).toInt(), position);
}

// New notes arriving while an input method composes (a sync, another
// editor of the same notes) leave the composition where it was: what the
// input method then commits lands there, not at the notes' start.
void tst_PlainTextField::composingGoesOnAfterNewText()
{
    FieldFixture f;
    f.field->setText(u"議題と予算"_s);
    QTextCursor cursor = f.field->textCursor();
    cursor.setPosition(2);
    f.field->setTextCursor(cursor);
    QInputMethodEvent composing(u"かな"_s, {});
    QApplication::sendEvent(f.field, &composing);

    f.field->setText(u"議題と予算の確認"_s);
    QCOMPARE(f.field->textCursor().block().layout()->preeditAreaText(), u"かな"_s);
    QInputMethodEvent commit;
    commit.setCommitString(u"仮名"_s);
    QApplication::sendEvent(f.field, &commit);

    QCOMPARE(f.field->text(), u"議題仮名と予算の確認"_s);
    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.field->text(), u"議題と予算の確認"_s);
}

void tst_PlainTextField::readerHearsTheShownLine_data()
{
    QTest::addColumn<int>("offset");
    // The paragraph of 9,000 characters runs from 3 to 9,003.
    QTest::newRow("the short first paragraph") << 1;
    QTest::newRow("the long paragraph's start") << 3;
    QTest::newRow("the long paragraph's middle") << 4'500;
    QTest::newRow("the long paragraph's end") << 9'003;
}

// A screen reader that reads by line hears the line as shown, not the whole
// paragraph; lines before and after follow on without a gap.
void tst_PlainTextField::readerHearsTheShownLine()
{
    QFETCH(int, offset);
    FieldFixture f;
    f.window.resize(400, 300);
    const QString given = u"議題\n"_s + japaneseProse(9'000) + u"\n以上"_s;
    f.field->setText(given);
    QAccessibleTextInterface *reader =
        QAccessible::queryAccessibleInterface(f.field)->textInterface();
    QVERIFY(reader);

    int start = -1;
    int end = -1;
    const QString line = reader->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
    QVERIFY2(start <= offset && offset <= end, qPrintable(u"%1-%2"_s.arg(start).arg(end)));
    QCOMPARE(line, given.mid(start, end - start));
    QVERIFY(!line.isEmpty());
    QVERIFY(line.size() < 100);
    QVERIFY(!line.contains(u'\n'));
    // One row on screen, and the characters beside it on others.
    const auto top = [&](int at) { return reader->characterRect(at).top(); };
    QCOMPARE(top(end - 1), top(start));
    if (start > 0 && given.at(start - 1) != u'\n')
        QVERIFY(top(start - 1) < top(start));
    if (end < given.size() && given.at(end) != u'\n')
        QVERIFY(top(end) > top(start));

    int beforeStart = -1;
    int beforeEnd = -1;
    reader->textBeforeOffset(offset, QAccessible::LineBoundary, &beforeStart, &beforeEnd);
    if (start > 0)
        QVERIFY(beforeEnd == start || (beforeEnd == start - 1 && given.at(beforeEnd) == u'\n'));
    int afterStart = -1;
    int afterEnd = -1;
    reader->textAfterOffset(offset, QAccessible::LineBoundary, &afterStart, &afterEnd);
    QVERIFY(afterStart == end || (afterStart == end + 1 && given.at(end) == u'\n'));
}

QTEST_MAIN(tst_PlainTextField)
#include "tst_PlainTextField.moc"
