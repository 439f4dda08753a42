// Text whose paragraphs keep their layouts: every edit leaves each paragraph
// keeping its layout, and what a paragraph keeps never outlives its text,
// its font or its width. Each edit is made to a text field that keeps its
// layouts and to one that does not; the two must place every line and
// every cursor alike.

#include "ui/base/KeptTextLayouts.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

enum class Edit {
    none,
    typeAtEnd,
    typeInAWrappedLine,
    splitParagraph,
    joinParagraphs,
    pasteParagraphs,
    undo,
    redo,
    replaceText,
    growFont,
    narrow,
};

// Three paragraphs, each wrapped over many lines at the fields' width.
QString startingText()
{
    const QString paragraph =
        u"議題 <a href=\"https://example.com/plan\">計画</a> と予算 "_s.repeated(30);
    return paragraph + u'\n' + paragraph + u'\n' + paragraph;
}

void placeCursor(QPlainTextEdit &field, int position)
{
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(position);
    field.setTextCursor(cursor);
}

void typeAt(QPlainTextEdit &field, int position, const QString &text)
{
    placeCursor(field, position);
    QTest::keyClicks(&field, text);
}

void make(Edit edit, QPlainTextEdit &field)
{
    const int firstEnd = field.document()->firstBlock().length() - 1;
    switch (edit) {
    case Edit::none:
        break;
    case Edit::typeAtEnd:
        typeAt(field, field.document()->characterCount() - 1, u"more text"_s);
        break;
    case Edit::typeInAWrappedLine:
        typeAt(field, 300, u"inserted words"_s);
        break;
    case Edit::splitParagraph:
        placeCursor(field, 200);
        QTest::keyClick(&field, Qt::Key_Return);
        break;
    case Edit::joinParagraphs:
        placeCursor(field, firstEnd);
        QTest::keyClick(&field, Qt::Key_Delete);
        break;
    case Edit::pasteParagraphs:
        placeCursor(field, 100);
        field.insertPlainText(u"一\n二\n三 "_s.repeated(20));
        break;
    case Edit::undo:
        typeAt(field, 300, u"undone words"_s);
        QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
        break;
    case Edit::redo:
        placeCursor(field, firstEnd);
        QTest::keyClick(&field, Qt::Key_Return);
        QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case Edit::replaceText:
        field.setPlainText(u"短い"_s + startingText().left(900));
        break;
    case Edit::growFont: {
        QFont font = field.font();
        font.setPointSizeF(font.pointSizeF() * 2);
        field.setFont(font);
        break;
    }
    case Edit::narrow:
        field.resize(140, field.height());
        break;
    }
}

// Where each line of `field` starts, ends and how wide it is, and where the
// cursor is drawn at a spread of positions.
QStringList placements(QPlainTextEdit &field)
{
    QStringList placed;
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
        // Paragraphs are laid out when first asked for.
        field.document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout &layout = *block.layout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            placed << u"line %1+%2 %3"_s.arg(block.position() + line.textStart())
                          .arg(line.textLength())
                          .arg(line.naturalTextWidth());
        }
    }
    QTextCursor cursor(field.document());
    for (int position = 0; position < field.document()->characterCount(); position += 37) {
        cursor.setPosition(position);
        const QRect rect = field.cursorRect(cursor);
        placed << u"cursor %1 at %2,%3"_s.arg(position).arg(rect.x()).arg(rect.y());
    }
    return placed;
}

} // namespace

class tst_KeptTextLayouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editsKeepLayoutsThatMatchFreshOnes_data();
    void editsKeepLayoutsThatMatchFreshOnes();
};

void tst_KeptTextLayouts::editsKeepLayoutsThatMatchFreshOnes_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::newRow("text set before") << Edit::none;
    QTest::newRow("typed at the end") << Edit::typeAtEnd;
    QTest::newRow("typed in a wrapped line") << Edit::typeInAWrappedLine;
    QTest::newRow("paragraph split") << Edit::splitParagraph;
    QTest::newRow("paragraphs joined") << Edit::joinParagraphs;
    QTest::newRow("paragraphs pasted") << Edit::pasteParagraphs;
    QTest::newRow("typing undone") << Edit::undo;
    QTest::newRow("new paragraph redone") << Edit::redo;
    QTest::newRow("text replaced") << Edit::replaceText;
    QTest::newRow("font grown") << Edit::growFont;
    QTest::newRow("field narrowed") << Edit::narrow;
}

void tst_KeptTextLayouts::editsKeepLayoutsThatMatchFreshOnes()
{
    QFETCH(Edit, edit);
    QPlainTextEdit kept;
    QPlainTextEdit fresh;
    keepTextLayouts(*kept.document());
    for (QPlainTextEdit *field : {&kept, &fresh}) {
        field->resize(260, 400);
        field->setPlainText(startingText());
        field->show();
        QVERIFY(QTest::qWaitForWindowExposed(field));
        // Lay every line out and place cursors before the edit, so that the
        // kept field holds layouts the edit has to replace.
        placements(*field);
        make(edit, *field);
    }

    QCOMPARE(kept.toPlainText(), fresh.toPlainText());
    for (QTextBlock block = kept.document()->begin(); block.isValid(); block = block.next())
        QVERIFY2(block.layout()->cacheEnabled(),
                 qPrintable(u"paragraph %1"_s.arg(block.blockNumber())));
    QCOMPARE(placements(kept), placements(fresh));
}

QTEST_MAIN(tst_KeptTextLayouts)
#include "tst_KeptTextLayouts.moc"
