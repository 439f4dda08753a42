// The plain notes source of the series and event sheets on long paragraphs:
// whatever is selected, typed, deleted, undone, read aloud or read by an input
// method, the text is the text a plain field holds, down to the line breaks.

#include "NotesSourceProbe.h"

#include <QAccessibleTextInterface>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace {

enum class Action { Delete, Backspace, Letter, Paste, Cut, Enter, Commit };

// What `action` puts in place of a selection.
QString replacementOf(Action action)
{
    switch (action) {
    case Action::Letter:
        return u"y"_s;
    case Action::Paste:
        return u"p\nq"_s;
    case Action::Enter:
        return u"\n"_s;
    case Action::Commit:
        return u"漢字"_s;
    default:
        return {};
    }
}

void perform(const NotesSourceProbe &probe, Action action)
{
    switch (action) {
    case Action::Delete:
        probe.key(Qt::Key_Delete);
        break;
    case Action::Backspace:
        probe.key(Qt::Key_Backspace);
        break;
    case Action::Letter:
        probe.type(u"y"_s);
        break;
    case Action::Paste:
        probe.paste(replacementOf(action));
        break;
    case Action::Cut:
        probe.key(Qt::Key_X, Qt::ControlModifier);
        break;
    case Action::Enter:
        probe.key(Qt::Key_Return);
        break;
    case Action::Commit:
        probe.commit(u"かんじ"_s, replacementOf(action));
        break;
    }
}

const QList<std::pair<const char *, Action>> &actions()
{
    static const QList<std::pair<const char *, Action>> list{
        {"delete", Action::Delete},
        {"backspace", Action::Backspace},
        {"a letter", Action::Letter},
        {"paste", Action::Paste},
        {"cut", Action::Cut},
        {"enter", Action::Enter},
        {"input method commit", Action::Commit},
    };
    return list;
}

// Words of five characters: a long paragraph of them is cut after a space.
QString words(int count)
{
    return u"word "_s.repeated(count);
}

// A plain field holding `text` with the cursor at `offset`, given `keys`.
QString plainFieldAfter(const QString &text, int offset, const QList<QKeyCombination> &keys)
{
    QPlainTextEdit plain;
    plain.setPlainText(text);
    QTextCursor cursor = plain.textCursor();
    cursor.setPosition(offset);
    plain.setTextCursor(cursor);
    for (const QKeyCombination key : keys)
        QTest::keyClick(&plain, key.key(), key.keyboardModifiers());
    QTest::keyClicks(&plain, u"|"_s);
    return plain.toPlainText();
}

} // namespace

class tst_SeriesNotesSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectionFromAParagraphStartKeepsTheBreaks_data();
    void selectionFromAParagraphStartKeepsTheBreaks();
    void selectAllDeleteThenEnterTypesABreak();
    void undoTakesBackKeysInALongParagraph_data();
    void undoTakesBackKeysInALongParagraph();
    void wordKeysActOnWords_data();
    void wordKeysActOnWords();
    void screenReadersReadTheText_data();
    void screenReadersReadTheText();
    void inputMethodsReadTheParagraph_data();
    void inputMethodsReadTheParagraph();
    void longParagraphsBreakAnywhere();
    void longDropLandsWhole_data();
    void longDropLandsWhole();
    void cursorStopsOnlyBetweenCharactersAsShown_data();
    void cursorStopsOnlyBetweenCharactersAsShown();
};

void tst_SeriesNotesSource::selectionFromAParagraphStartKeepsTheBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("action");
    const QString longSecond = u"first line\n"_s + u"x"_s.repeated(5000);
    const QString longFirst = u"x"_s.repeated(5000) + u"\nlast line"_s;
    for (const auto &[name, action] : actions()) {
        // From the start of the long paragraph to the middle of its end.
        QTest::addRow("into a long paragraph, %s", name)
            << longSecond << 11 << 11 + 4500 << int(action);
        // From inside a long paragraph into the next one.
        QTest::addRow("into the next paragraph, %s", name)
            << longFirst << 2000 << 5003 << int(action);
    }
}

void tst_SeriesNotesSource::selectionFromAParagraphStartKeepsTheBreaks()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(int, action);
    NotesSourceProbe probe(text);
    probe.select(anchor, position);
    const QString selected = text.mid(anchor, position - anchor);

    perform(probe, Action(action));

    QString expected = text;
    expected.replace(anchor, position - anchor, replacementOf(Action(action)));
    QCOMPARE(probe.text(), expected);
    if (Action(action) == Action::Cut)
        QCOMPARE(QGuiApplication::clipboard()->text(), selected);
    // An input method's preedit removes the selection, as in any plain
    // field, so its commit takes two steps back.
    for (int step = Action(action) == Action::Commit ? 2 : 1; step > 0; --step)
        probe.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(probe.text(), text);
}

void tst_SeriesNotesSource::selectAllDeleteThenEnterTypesABreak()
{
    const QString text = u"first line\n"_s + u"x"_s.repeated(5000);
    NotesSourceProbe probe(text);
    probe.key(Qt::Key_A, Qt::ControlModifier);
    probe.key(Qt::Key_Delete);
    QCOMPARE(probe.text(), QString());
    probe.key(Qt::Key_Return);
    QCOMPARE(probe.text(), u"\n"_s);
}

void tst_SeriesNotesSource::undoTakesBackKeysInALongParagraph_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("removedBefore");
    QTest::addColumn<int>("removedAfter");
    QTest::newRow("a letter that makes the paragraph longer")
        << 4000 << 4000 << int(Qt::Key_X) << u"x"_s << 0 << 0;
    QTest::newRow("backspace emptying the last character")
        << 4001 << 4001 << int(Qt::Key_Backspace) << QString() << 1 << 0;
    QTest::newRow("delete emptying the last character")
        << 4001 << 4000 << int(Qt::Key_Delete) << QString() << 0 << 1;
    QTest::newRow("enter in the middle")
        << 6000 << 3000 << int(Qt::Key_Return) << u"\n"_s << 0 << 0;
}

// Each key is one step back and forth, and what was typed before it stays
// within reach.
void tst_SeriesNotesSource::undoTakesBackKeysInALongParagraph()
{
    QFETCH(int, length);
    QFETCH(int, offset);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(int, removedBefore);
    QFETCH(int, removedAfter);
    const QString original = u"a"_s.repeated(length);
    NotesSourceProbe probe(original);
    probe.place(10);
    probe.type(u"b"_s);
    QString earlier = original;
    earlier.insert(10, u'b');
    probe.place(offset + 1);

    probe.key(Qt::Key(key));

    QString expected = earlier;
    expected.remove(offset + 1 - removedBefore, removedBefore + removedAfter);
    expected.insert(offset + 1 - removedBefore, typed);
    QCOMPARE(probe.text(), expected);
    probe.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(probe.text(), earlier);
    probe.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(probe.text(), original);
    probe.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(probe.text(), earlier);
    probe.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(probe.text(), expected);
}

void tst_SeriesNotesSource::wordKeysActOnWords_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QList<QKeyCombination>>("keys");
    const auto ctrl = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
    const auto ctrlShift = [](Qt::Key key) {
        return QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, key);
    };
    // 2000 starts a word of a paragraph of 6000 characters, where a field
    // that cut the paragraph would cut it.
    QTest::newRow("ctrl+backspace at a word start") << 2000 << QList{ctrl(Qt::Key_Backspace)};
    QTest::newRow("ctrl+delete before a word") << 2000 << QList{ctrl(Qt::Key_Delete)};
    QTest::newRow("ctrl+left at a word start") << 2000 << QList{ctrl(Qt::Key_Left)};
    QTest::newRow("ctrl+right twice from inside a word")
        << 1997 << QList{ctrl(Qt::Key_Right), ctrl(Qt::Key_Right)};
    QTest::newRow("ctrl+left twice from inside a word")
        << 2002 << QList{ctrl(Qt::Key_Left), ctrl(Qt::Key_Left)};
    QTest::newRow("ctrl+shift+right, then delete")
        << 2000 << QList{ctrlShift(Qt::Key_Right), QKeyCombination(Qt::Key_Delete)};
    QTest::newRow("ctrl+shift+right, then enter")
        << 2000 << QList{ctrlShift(Qt::Key_Right), QKeyCombination(Qt::Key_Return)};
    QTest::newRow("ctrl+shift+left, then backspace")
        << 2000 << QList{ctrlShift(Qt::Key_Left), QKeyCombination(Qt::Key_Backspace)};
}

// Word keys do what they do in a plain field; the "|" typed last shows where
// they left the cursor.
void tst_SeriesNotesSource::wordKeysActOnWords()
{
    QFETCH(int, offset);
    QFETCH(QList<QKeyCombination>, keys);
    const QString text = words(1200);
    NotesSourceProbe probe(text);
    probe.place(offset);

    for (const QKeyCombination key : keys)
        probe.key(key.key(), key.keyboardModifiers());
    probe.type(u"|"_s);

    QCOMPARE(probe.text(), plainFieldAfter(text, offset, keys));
}

void tst_SeriesNotesSource::screenReadersReadTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one long line") << u"x"_s.repeated(5000);
    QTest::newRow("long words and short lines")
        << (words(2000) + u"\n\n持ち物\n"_s + u"予定"_s.repeated(3000));
}

void tst_SeriesNotesSource::screenReadersReadTheText()
{
    QFETCH(QString, text);
    NotesSourceProbe probe(text);
    QAccessibleInterface *accessible = probe.accessible();
    QAccessibleTextInterface *reader = accessible->textInterface();
    QVERIFY(reader);
    QCOMPARE(reader->characterCount(), text.size());
    QCOMPARE(probe.accessibleText(), text);
    QCOMPARE(accessible->text(QAccessible::Value), text);
    const int offset = 4100;
    probe.place(offset);
    QCOMPARE(reader->cursorPosition(), offset);
    QCOMPARE(reader->text(offset - 3, offset + 3), text.mid(offset - 3, 6));

    // Where a screen reader puts the cursor, keys act.
    reader->setCursorPosition(offset);
    probe.type(u"|"_s);
    QCOMPARE(probe.text(), QString(text).insert(offset, u'|'));
}

void tst_SeriesNotesSource::inputMethodsReadTheParagraph_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("paragraphStart");
    QTest::newRow("one long line") << u"x"_s.repeated(6000) << 0;
    QTest::newRow("a long line after a short one") << (u"持ち物\n"_s + words(1200)) << 4;
}

// An input method reads the whole paragraph around the cursor, as it reads
// it in any plain field, and reconverts across the whole of it.
void tst_SeriesNotesSource::inputMethodsReadTheParagraph()
{
    QFETCH(QString, text);
    QFETCH(int, paragraphStart);
    NotesSourceProbe probe(text);
    const int offset = 4002;
    probe.place(offset);

    QCOMPARE(probe.query(Qt::ImSurroundingText).toString(), text.mid(paragraphStart));
    QCOMPARE(probe.query(Qt::ImCursorPosition).toInt(), offset - paragraphStart);
    QCOMPARE(probe.query(Qt::ImAbsolutePosition).toInt(), offset);
    const QString before = probe.query(Qt::ImTextBeforeCursor, 3000).toString();
    QVERIFY(before.size() >= 3000);
    QVERIFY(text.left(offset).endsWith(before));
    const QString after = probe.query(Qt::ImTextAfterCursor, 1900).toString();
    QVERIFY(after.size() >= 1900);
    QVERIFY(text.mid(offset).startsWith(after));

    // A reconversion of the ten characters before the cursor.
    probe.commit(u"さいへんかん"_s, u"再変換"_s, -10, 10);
    QCOMPARE(probe.text(), QString(text).replace(offset - 10, 10, u"再変換"_s));
}

// Lines of a paragraph without break opportunities would each cost the rest
// of the paragraph; while one is long, lines break anywhere.
void tst_SeriesNotesSource::longParagraphsBreakAnywhere()
{
    const auto breaksAnywhere = [](const NotesSourceProbe &probe) {
        return probe.source->wordWrapMode() == QTextOption::WrapAnywhere;
    };
    QString digits;
    for (int i = 0; digits.size() < 300'000; ++i)
        digits += QString::number(8 * i).rightJustified(7, u'0') + u';';
    NotesSourceProbe probe(u"持ち物\n名刺"_s);
    QVERIFY(!breaksAnywhere(probe));

    probe.place(3);
    probe.paste(digits);
    QVERIFY(breaksAnywhere(probe));
    probe.type(u"x"_s);
    QCOMPARE(probe.text(), u"持ち物"_s + digits + u"x\n名刺"_s);
    probe.key(Qt::Key_Z, Qt::ControlModifier);
    probe.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(probe.text(), u"持ち物\n名刺"_s);
    QVERIFY(!breaksAnywhere(probe));

    // Typing past the length counts as well as pasting.
    const QString longest = u"a"_s.repeated(4000);
    probe.field->setNotes(longest);
    QVERIFY(!breaksAnywhere(probe));
    probe.source->moveCursor(QTextCursor::End);
    probe.type(u"b"_s);
    QVERIFY(breaksAnywhere(probe));
    probe.key(Qt::Key_Backspace);
    QVERIFY(!breaksAnywhere(probe));
}

void tst_SeriesNotesSource::longDropLandsWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("dropped");
    QTest::newRow("a long line at the end of a short one")
        << u"持ち物\n名刺"_s << 3 << u"y"_s.repeated(5000);
    QTest::newRow("lines at the end of a long one")
        << u"x"_s.repeated(3000) << 3000 << u"資料 "_s.repeated(200) + u"\n末尾"_s;
    QTest::newRow("a word in the middle of a long line") << words(1200) << 3000 << u"追加"_s;
    QTest::newRow("a long line into the middle of a long one")
        << (u"前\n"_s + words(840) + u"\n後"_s) << 2960 << u"y"_s.repeated(5233);
    QTest::newRow("a long line into the middle of a shorter one")
        << (u"前\n"_s + words(300) + u"\n後"_s) << 800 << u"y"_s.repeated(5233);
}

// Text dropped from another program lands where it was dropped, whatever
// its length, and the field stays usable.
void tst_SeriesNotesSource::longDropLandsWhole()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QString, dropped);
    NotesSourceProbe probe(text);
    probe.place(offset);

    const int at = probe.dropOnCursor(dropped);

    QVERIFY(at >= 0);
    QVERIFY(qAbs(at - offset) <= 1);
    QCOMPARE(probe.text(), QString(text).insert(at, dropped));
    QCOMPARE(probe.cursorOffset(), at + dropped.size());
    probe.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(probe.text(), text);
}

void tst_SeriesNotesSource::cursorStopsOnlyBetweenCharactersAsShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a base and many combining marks")
        << QString(u"e"_s + QString(10, QChar(0x0301))).repeated(600);
    QTest::newRow("a family joined by zero-width joiners")
        << u"👨\u200d👩\u200d👧\u200d👦"_s.repeated(600);
    QTest::newRow("flags after one letter") << QString(u"x"_s + u"🇯🇵"_s.repeated(1600));
    QTest::newRow("flags after one regional indicator")
        << QString(u"🇯"_s + u"🇯🇵"_s.repeated(1600) + u"x"_s);
}

// Each press of the right arrow passes one character as shown, all the way
// through the places where a long paragraph could be cut.
void tst_SeriesNotesSource::cursorStopsOnlyBetweenCharactersAsShown()
{
    QFETCH(QString, text);
    NotesSourceProbe probe(text);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (const int from : {1950, 3950}) {
        graphemes.setPosition(from);
        const int start = int(graphemes.toPreviousBoundary());
        probe.place(start);
        int expected = start;
        while (expected < from + 100) {
            probe.key(Qt::Key_Right);
            expected = int(graphemes.toNextBoundary());
            QCOMPARE(probe.cursorOffset(), expected);
        }
    }
    QCOMPARE(probe.text(), text);
}

QTEST_MAIN(tst_SeriesNotesSource)
#include "tst_SeriesNotesSource.moc"
