// Random runs of every way of editing a plain notes field (an event's notes
// source, a series sheet's notes, a task's notes), on a paragraph of 300,000
// characters and on mixed lines broken by LF, by lone CRs or by breaks of
// every kind, each step mirrored on a plain string of the lines shown. After
// every step the notes must read back as those lines, every line break the
// user did not touch must be as given, and the accessible text and what an
// input method reads must match; an undo must give back the notes of an
// earlier step exactly. At the end the whole history is undone back to the
// original and redone to the end.
//
// By default a few fixed seeds run, and each seed that once found a fault
// runs where it found it. NOTES_MODEL_SEEDS=N runs N seeds instead,
// from NOTES_MODEL_FIRST_SEED on (1 unless set); NOTES_MODEL_SEED runs one
// seed alone, NOTES_MODEL_STEPS sets a run's length, NOTES_MODEL_TRACE prints
// each step, and NOTES_MODEL_FIELD ("event notes", "series sheet" or "task
// notes") runs one field alone; for example, a thousand fresh seeds by hand:
//   NOTES_MODEL_FIRST_SEED=100001 NOTES_MODEL_SEEDS=1000 \
//     ./ui_events_tst_SeriesNotesSourceModel

#include "NotesSourceProbe.h"

#include "ui/base/DorvikTheme.h"

#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QInputMethodEvent>
#include <QMenu>
#include <QRandomGenerator>
#include <QTextDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Pieces of text a run builds its notes and its input from: Japanese, words,
// spaces, punctuation, and characters of more than one code unit.
const QStringList &vocabulary()
{
    static const QStringList words{
        u"予定"_s,
        u"会議の資料"_s,
        u"memo"_s,
        u"x"_s,
        u" "_s,
        u"  "_s,
        u"。"_s,
        u"、"_s,
        u"note "_s,
        u"e\u0301"_s,
        u"🙂"_s,
        u"🇯🇵"_s,
        u"👨\u200d👩\u200d👧"_s,
        u"a.b"_s,
        u"持ち物: "_s,
        u"tab\tkey"_s,
        u"かな"_s,
    };
    return words;
}

QString randomText(QRandomGenerator &random, int length, bool breaks)
{
    QString text;
    while (text.size() < length) {
        if (breaks && random.bounded(12) == 0)
            text += u'\n';
        text += vocabulary().at(random.bounded(vocabulary().size()));
    }
    return text;
}

// Lines of every length: empty, short, and longer than a screen of them,
// each ended by `lineBreak`, or by a break of any kind when it is empty.
QString mixedLines(QRandomGenerator &random, const QString &lineBreak = u"\n"_s)
{
    QStringList lines;
    for (int line = 0; line < 60; ++line) {
        const int kind = random.bounded(4);
        const int length = kind == 0   ? 0
                           : kind == 1 ? random.bounded(1, 80)
                           : kind == 2 ? random.bounded(100, 3000)
                                       : random.bounded(4000, 9000);
        lines.append(randomText(random, length, false));
    }
    if (!lineBreak.isEmpty())
        return lines.join(lineBreak);
    static const QStringList breaks{u"\r\n"_s, u"\r"_s, u"\n"_s, u"\u2029"_s};
    QString text = lines.first();
    for (qsizetype line = 1; line < lines.size(); ++line)
        text += breaks.at(random.bounded(breaks.size())) + lines.at(line);
    return text;
}

// Notes as a field shows them: each line break one line feed, and the break
// texts in their order.
struct Lines
{
    QString text;
    QStringList breaks;
};

Lines readAsLines(const QString &notes)
{
    Lines lines;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QChar c = notes.at(i);
        const bool pair = c == u'\r' && i + 1 < notes.size() && notes.at(i + 1) == u'\n';
        if (pair || c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator ||
            c == QChar(0xfdd0) || c == QChar(0xfdd1)) {
            lines.breaks.append(pair ? u"\r\n"_s : QString(c));
            lines.text += u'\n';
            i += pair ? 1 : 0;
        } else {
            lines.text += c;
        }
    }
    return lines;
}

// The paragraph around `offset`: from after the line break before it to the
// line break after it.
std::pair<int, int> paragraphAround(const QString &text, int offset)
{
    const int start = offset == 0 ? 0 : int(text.lastIndexOf(u'\n', offset - 1)) + 1;
    const int end = int(text.indexOf(u'\n', offset));
    return {start, end < 0 ? int(text.size()) : end};
}

QString describeDifference(const char *what, const QString &actual, const QString &expected)
{
    int at = 0;
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
        ++at;
    return u"%1 differs at %2 (sizes %3, expected %4): \"%5\" where \"%6\" was expected"_s.arg(
        QString::fromLatin1(what), QString::number(at), QString::number(actual.size()),
        QString::number(expected.size()), actual.mid(qMax(0, at - 8), 24),
        expected.mid(qMax(0, at - 8), 24));
}

using Host = NotesSourceProbe::Host;

class Run
{
public:
    Run(const QString &original, quint32 seed, Host host)
        : m_random(seed), m_probe(original, 360, host), m_starting(original)
    {
        m_reference.setUndoRedoEnabled(false);
        start(original);
    }

    // Performs one random step; an empty result means the field matched.
    QString step()
    {
        m_stepName.clear();
        switch (m_random.bounded(23)) {
        case 0:
            placeAnywhere();
            break;
        case 1:
            selectAnywhere();
            break;
        case 2:
            lineKey();
            break;
        case 3:
            characterKey();
            break;
        case 4:
            wordKey();
            break;
        case 5:
        case 6:
            typeCharacter();
            break;
        case 7:
            enter();
            break;
        case 8:
            backspace();
            break;
        case 9:
            deleteForward();
            break;
        case 10:
            deleteWord();
            break;
        case 11:
            paste();
            break;
        case 12:
            cut();
            break;
        case 13:
            copy();
            break;
        case 14:
            compose();
            break;
        case 15:
            reconvert();
            break;
        case 16:
            drop();
            break;
        case 17:
            menuAction();
            break;
        case 18:
            m_stepName = u"select all"_s;
            m_probe.key(Qt::Key_A, Qt::ControlModifier);
            m_anchor = 0;
            m_position = int(m_text.size());
            break;
        case 19:
            undoRun();
            break;
        case 20:
            redoRun();
            break;
        case 21:
            accessibleEdit();
            break;
        default:
            pull();
            break;
        }
        if (!m_problem.isEmpty())
            return m_problem;
        const QString problem = compare();
        if (problem.isEmpty() && m_states.at(m_at).notes.isEmpty())
            m_states[m_at].notes = m_probe.text();
        return problem;
    }

    const QString &stepName() const { return m_stepName; }
    QString trace() const
    {
        return u"size %1 at %2 of %3 undo %4 cursor %5-%6"_s.arg(m_text.size())
            .arg(m_at)
            .arg(m_states.size())
            .arg(m_probe.source->document()->availableUndoSteps())
            .arg(m_anchor)
            .arg(m_position);
    }

    // Undoes everything, then redoes everything.
    QString undoAndRedoAll()
    {
        const int bound = 4 * int(m_states.size()) + 20;
        for (int i = 0; i < bound && m_probe.source->document()->isUndoAvailable(); ++i)
            m_probe.key(Qt::Key_Z, Qt::ControlModifier);
        if (m_probe.text() != m_states.first().notes)
            return describeDifference("the text undone to the start", m_probe.text(),
                                      m_states.first().notes);
        for (int i = 0; i < bound && m_probe.source->document()->isRedoAvailable(); ++i)
            m_probe.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        const State &last = m_states.last();
        if (!last.notes.isEmpty() && m_probe.text() != last.notes)
            return describeDifference("the text redone to the end", m_probe.text(), last.notes);
        m_text = last.text;
        m_given = last.given;
        learnCursor();
        return compare();
    }

private:
    // A text the run passed through: its lines, the given kind of each
    // break (empty for a break the user typed or pasted), and the notes the
    // field gave for it.
    struct State
    {
        QString text;
        QStringList given;
        QString notes;
    };

    // New notes in the field, with an empty history.
    void start(const QString &notes)
    {
        const Lines lines = readAsLines(notes);
        m_text = lines.text;
        m_given = lines.breaks;
        m_states = {{m_text, m_given, notes}};
        m_at = 0;
        m_referenceStale = true;
        m_starting = notes;
    }

    int anywhere() { return m_random.bounded(int(m_text.size()) + 1); }
    bool hasSelection() const { return m_anchor != m_position; }
    int selectionStart() const { return qMin(m_anchor, m_position); }
    int selectionEnd() const { return qMax(m_anchor, m_position); }
    QString selected() const
    {
        return m_text.mid(selectionStart(), selectionEnd() - selectionStart());
    }

    void setCursor(int anchor, int position)
    {
        m_anchor = anchor;
        m_position = position;
        m_probe.select(anchor, position);
    }

    void placeAnywhere()
    {
        m_stepName = u"place"_s;
        const int offset = anywhere();
        setCursor(offset, offset);
    }

    // From a random place, up to a few thousand characters either way.
    void selectAnywhere()
    {
        m_stepName = u"select"_s;
        const int anchor = anywhere();
        const int position = qBound(0, anchor + m_random.bounded(-6000, 6001), int(m_text.size()));
        setCursor(anchor, position);
    }

    // The cursor as the field has it, after a key whose effect depends on
    // the layout.
    void learnCursor()
    {
        m_position = m_probe.cursorOffset();
        m_anchor = m_probe.anchorOffset();
    }

    void lineKey()
    {
        static const QList<std::pair<Qt::Key, const char *>> keys{
            {Qt::Key_Home, "home"}, {Qt::Key_End, "end"},        {Qt::Key_Up, "up"},
            {Qt::Key_Down, "down"}, {Qt::Key_PageUp, "page up"}, {Qt::Key_PageDown, "page down"},
        };
        const auto &[key, name] = keys.at(m_random.bounded(keys.size()));
        const bool shift = m_random.bounded(2) == 1;
        m_stepName = QString::fromLatin1(name) + (shift ? u" with shift"_s : QString());
        m_probe.key(key, shift ? Qt::ShiftModifier : Qt::NoModifier);
        // Without Shift a key that cannot move (up on the first line) keeps
        // the selection, as in any plain field.
        const int anchor = m_anchor;
        learnCursor();
        if (shift && m_anchor != anchor)
            m_problem = u"%1 moved the anchor to %2"_s.arg(m_stepName).arg(m_anchor);
    }

    // Where the cursor of a plain document holding the text ends after `move`.
    std::pair<int, int> referenceMove(QTextCursor::MoveOperation move, QTextCursor::MoveMode mode)
    {
        if (m_reference.toRawText().size() != m_text.size() || m_referenceStale)
            m_reference.setPlainText(m_text);
        m_referenceStale = false;
        QTextCursor cursor(&m_reference);
        cursor.setPosition(m_anchor);
        cursor.setPosition(m_position, QTextCursor::KeepAnchor);
        cursor.movePosition(move, mode);
        return {cursor.anchor(), cursor.position()};
    }

    void moveKey(const char *name, Qt::Key key, Qt::KeyboardModifiers modifiers,
                 QTextCursor::MoveOperation move)
    {
        const bool shift = m_random.bounded(2) == 1;
        m_stepName = QString::fromLatin1(name) + (shift ? u" with shift"_s : QString());
        if (!shift && hasSelection())
            setCursor(m_position, m_position);
        const auto [anchor, position] =
            referenceMove(move, shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        m_probe.key(key, modifiers | (shift ? Qt::ShiftModifier : Qt::NoModifier));
        m_anchor = anchor;
        m_position = position;
    }

    void characterKey()
    {
        if (m_random.bounded(2) == 1)
            moveKey("left", Qt::Key_Left, Qt::NoModifier, QTextCursor::Left);
        else
            moveKey("right", Qt::Key_Right, Qt::NoModifier, QTextCursor::Right);
    }

    void wordKey()
    {
        if (m_random.bounded(2) == 1)
            moveKey("ctrl+left", Qt::Key_Left, Qt::ControlModifier, QTextCursor::WordLeft);
        else
            moveKey("ctrl+right", Qt::Key_Right, Qt::ControlModifier, QTextCursor::WordRight);
    }

    // Replaces the text from `start` to `end` with `inserted`, the cursor
    // after it, and records the state the field's undo can return to.
    void replace(int start, int end, const QString &inserted)
    {
        // The breaks removed lose their given kind; those inserted have none.
        const qsizetype first = QStringView(m_text).first(start).count(u'\n');
        const qsizetype removed = QStringView(m_text).sliced(start, end - start).count(u'\n');
        m_given.remove(first, removed);
        for (qsizetype k = inserted.count(u'\n'); k > 0; --k)
            m_given.insert(first, QString());
        m_text.replace(start, end - start, inserted);
        m_anchor = m_position = start + int(inserted.size());
        m_referenceStale = true;
        m_states.resize(m_at + 1);
        m_states.append({m_text, m_given, QString()});
        ++m_at;
    }

    // A key or an input that replaces the selection with `inserted`.
    template<typename Act> void edit(const char *name, const QString &inserted, Act act)
    {
        m_stepName = QString::fromLatin1(name);
        act();
        if (hasSelection() || !inserted.isEmpty())
            replace(selectionStart(), selectionEnd(), inserted);
    }

    void typeCharacter()
    {
        static const QStringList characters{u"a"_s,  u"z"_s,  u" "_s, u"。"_s,
                                            u"あ"_s, u"漢"_s, u"é"_s, u"🙂"_s};
        const QString character = characters.at(m_random.bounded(characters.size()));
        edit("a typed character", character, [&] {
            const int key = character == u"a"_s || character == u"z"_s
                                ? Qt::Key_A + (character.at(0).unicode() - u'a')
                                : int(character.toUcs4().first());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, character);
            QApplication::sendEvent(m_probe.source, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, character);
            QApplication::sendEvent(m_probe.source, &release);
        });
        m_stepName += u" "_s + character;
    }

    void backspace()
    {
        m_stepName = u"backspace"_s;
        m_probe.key(Qt::Key_Backspace);
        if (hasSelection()) {
            replace(selectionStart(), selectionEnd(), {});
        } else if (m_position > 0) {
            const bool pair = m_position > 1 && m_text.at(m_position - 1).isLowSurrogate() &&
                              m_text.at(m_position - 2).isHighSurrogate();
            replace(m_position - (pair ? 2 : 1), m_position, {});
        }
    }

    void deleteForward()
    {
        m_stepName = u"delete"_s;
        if (hasSelection()) {
            m_probe.key(Qt::Key_Delete);
            replace(selectionStart(), selectionEnd(), {});
            return;
        }
        const int end = referenceMove(QTextCursor::NextCharacter, QTextCursor::KeepAnchor).second;
        m_probe.key(Qt::Key_Delete);
        if (end > m_position)
            replace(m_position, end, {});
    }

    void deleteWord()
    {
        const bool forwards = m_random.bounded(2) == 1;
        m_stepName = forwards ? u"ctrl+delete"_s : u"ctrl+backspace"_s;
        int start = selectionStart();
        int end = selectionEnd();
        if (!hasSelection()) {
            const int other =
                referenceMove(forwards ? QTextCursor::NextWord : QTextCursor::PreviousWord,
                              QTextCursor::KeepAnchor)
                    .second;
            start = qMin(other, m_position);
            end = qMax(other, m_position);
        }
        m_probe.key(forwards ? Qt::Key_Delete : Qt::Key_Backspace, Qt::ControlModifier);
        if (end > start)
            replace(start, end, {});
    }

    // Short words, a few lines with any kind of line break, or a long line
    // without a break.
    QString clip()
    {
        switch (m_random.bounded(5)) {
        case 0:
            return randomText(m_random, m_random.bounded(1, 20), false);
        case 1:
            return randomText(m_random, m_random.bounded(20, 400), true);
        case 2: {
            static const QStringList breaks{u"\r\n"_s, u"\r"_s, u"\u2028"_s, u"\u2029"_s};
            return randomText(m_random, m_random.bounded(20, 400), true)
                .replace(u'\n', breaks.at(m_random.bounded(breaks.size())));
        }
        case 3:
            return randomText(m_random, 10'000, false);
        default:
            return randomText(m_random, m_random.bounded(2000, 7000), false);
        }
    }

    // `clip` as the notes read once it is pasted: every line break a line
    // feed, since the run's notes hold no CR LF; a line separator stays.
    static QString asPasted(QString clip)
    {
        return clip.replace(u"\r\n"_s, u"\n"_s)
            .replace(u'\r', u'\n')
            .replace(QChar::ParagraphSeparator, u'\n');
    }

    void enter()
    {
        const bool shift = m_random.bounded(2) == 1;
        edit(shift ? "shift+enter" : "enter", u"\n"_s,
             [&] { m_probe.key(Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier); });
    }

    void paste()
    {
        const QString pasted = clip();
        edit("paste", asPasted(pasted), [&] { m_probe.paste(pasted); });
    }

    // An edit a screen reader makes through the field's accessible text: the
    // field's own cursor stays where it was, moved along by the edit.
    void accessibleEdit()
    {
        m_stepName = u"accessible edit"_s;
        const int start = anywhere();
        const int end = qMin(int(m_text.size()), start + m_random.bounded(0, 30));
        const QString inserted = m_random.bounded(3) == 0 ? QString() : clip().left(40);
        QAccessibleEditableTextInterface *editor = m_probe.accessible()->editableTextInterface();
        if (!editor) {
            m_problem = u"the field takes no accessible edits"_s;
            return;
        }
        editor->replaceText(start, end, inserted);
        if (start == end && inserted.isEmpty())
            return;
        replace(start, end, asPasted(inserted));
        learnCursor();
    }

    // New notes from elsewhere while the keys are in the field, sometimes
    // while an input method composes: its commit lands where it composed.
    void pull()
    {
        m_stepName = u"pull"_s;
        // The notes as they stand, with text from elsewhere anywhere but
        // inside a CR LF.
        QString pulled = m_probe.text();
        int at = m_random.bounded(int(pulled.size()) + 1);
        if (at > 0 && at < pulled.size() && pulled.at(at - 1) == u'\r' && pulled.at(at) == u'\n')
            ++at;
        pulled.insert(at, randomText(m_random, m_random.bounded(1, 40), true));
        const bool composing = m_random.bounded(3) == 0;
        if (composing) {
            m_stepName = u"pull while composing"_s;
            setCursor(m_position, m_position);
            QInputMethodEvent preedit(u"よてい"_s, {});
            QApplication::sendEvent(m_probe.source, &preedit);
        }
        m_probe.setNotes(pulled);
        start(pulled);
        if (!composing) {
            learnCursor();
            return;
        }
        // The composition stays where it was, after a character of two
        // halves that the new notes have there.
        int position = qMin(m_position, int(m_text.size()));
        if (position > 0 && position < m_text.size() && m_text.at(position).isLowSurrogate() &&
            m_text.at(position - 1).isHighSurrogate())
            ++position;
        QInputMethodEvent commit;
        commit.setCommitString(u"予定"_s);
        QApplication::sendEvent(m_probe.source, &commit);
        m_anchor = m_position = position;
        replace(position, position, u"予定"_s);
    }

    void checkClipboard(const QString &expected)
    {
        const QString clipboard = QGuiApplication::clipboard()->text();
        if (clipboard != expected)
            m_problem = describeDifference("the clipboard", clipboard, expected);
    }

    void cut()
    {
        const QString expected = selected();
        QGuiApplication::clipboard()->clear();
        edit("cut", {}, [&] { m_probe.key(Qt::Key_X, Qt::ControlModifier); });
        if (!expected.isEmpty())
            checkClipboard(expected);
    }

    void copy()
    {
        m_stepName = u"copy"_s;
        QGuiApplication::clipboard()->clear();
        m_probe.key(Qt::Key_C, Qt::ControlModifier);
        if (hasSelection())
            checkClipboard(selected());
    }

    void compose()
    {
        static const QStringList committed{u"漢字"_s, u"仮名"_s, u"、"_s, u"です。"_s};
        const QString text = committed.at(m_random.bounded(committed.size()));
        m_stepName = u"input method commit"_s;
        m_probe.commit(u"かんじ"_s, text);
        // The preedit removes the selection as a step of its own.
        if (hasSelection())
            replace(selectionStart(), selectionEnd(), {});
        replace(m_position, m_position, text);
    }

    // A commit that replaces text around the cursor, as a reconversion does.
    void reconvert()
    {
        m_stepName = u"reconversion"_s;
        if (hasSelection())
            setCursor(m_position, m_position);
        const int from = -m_random.bounded(qMin(m_position, 30) + 1);
        const int length = m_random.bounded(qMin(int(m_text.size()) - m_position - from, 40) + 1);
        const QString committed = u"再変換"_s;
        m_probe.commit(u"さいへんかん"_s, committed, from, length);
        const int start = m_position + from;
        const int end = start + length;
        // The cursor stays after text replaced wholly before it.
        const int position = m_position > end ? m_position + int(committed.size()) - length : -1;
        replace(start, end, committed);
        if (position >= 0)
            m_anchor = m_position = position;
    }

    // Text from another program dropped where the cursor is shown.
    void drop()
    {
        m_stepName = u"drop"_s;
        const int offset = anywhere();
        setCursor(offset, offset);
        const QString dropped = clip();
        const int target = m_probe.dropOnCursor(dropped);
        if (target < 0) {
            m_problem = u"the drop was refused"_s;
            return;
        }
        replace(target, target, asPasted(dropped));
    }

    // One action of the field's context menu.
    void menuAction()
    {
        static const QStringList names{u"edit-delete"_s, u"select-all"_s, u"edit-cut"_s,
                                       u"edit-paste"_s,  u"edit-undo"_s,  u"edit-redo"_s};
        const QString name = names.at(m_random.bounded(names.size()));
        m_stepName = u"menu "_s + name;
        std::unique_ptr<QMenu> menu(m_probe.source->createStandardContextMenu());
        QAction *action = menu->findChild<QAction *>(name);
        if (!action) {
            m_problem = u"the context menu has no %1"_s.arg(name);
            return;
        }
        if (!action->isEnabled())
            return;
        if (name == u"edit-undo"_s) {
            action->trigger();
            followUndo();
        } else if (name == u"edit-redo"_s) {
            action->trigger();
            followRedo();
        } else if (name == u"select-all"_s) {
            action->trigger();
            m_anchor = 0;
            m_position = int(m_text.size());
        } else if (name == u"edit-paste"_s) {
            const QString pasted = clip();
            QGuiApplication::clipboard()->setText(pasted);
            edit("menu paste", asPasted(pasted), [&] { action->trigger(); });
        } else {
            const QString expected = selected();
            edit("menu delete or cut", {}, [&] { action->trigger(); });
            if (name == u"edit-cut"_s)
                checkClipboard(expected);
        }
    }

    // The field's text after an undo must be a state the run passed through
    // before; after a redo, one it passed through after. Some steps leave
    // undo commands that change no text (a line break typed into an empty
    // field leaves two): those keep the run's place.
    void follow(bool backwards)
    {
        const QString notes = m_probe.text();
        const QString text = readAsLines(notes).text;
        if (text != m_states.at(m_at).text) {
            qsizetype found = -1;
            if (backwards) {
                for (qsizetype i = m_at - 1; i >= 0 && found < 0; --i)
                    found = m_states.at(i).text == text ? i : -1;
            } else {
                for (qsizetype i = m_at + 1; i < m_states.size() && found < 0; ++i)
                    found = m_states.at(i).text == text ? i : -1;
            }
            if (found < 0 || (backwards && m_at == 0)) {
                m_problem =
                    describeDifference(backwards ? "the text after undo" : "the text after redo",
                                       text, m_states.at(m_at).text);
                return;
            }
            m_at = found;
        }
        // Undo and redo give back the notes of that state exactly.
        const QString &before = m_states.at(m_at).notes;
        if (!before.isEmpty() && notes != before) {
            m_problem = describeDifference("the notes given back", notes, before);
            return;
        }
        m_text = m_states.at(m_at).text;
        m_given = m_states.at(m_at).given;
        m_referenceStale = true;
        learnCursor();
    }
    void followUndo() { follow(true); }
    void followRedo() { follow(false); }

    void undoRun()
    {
        m_stepName = u"undo"_s;
        for (int count = m_random.bounded(1, 4); count > 0 && m_problem.isEmpty(); --count) {
            m_probe.key(Qt::Key_Z, Qt::ControlModifier);
            followUndo();
        }
    }

    void redoRun()
    {
        m_stepName = u"redo"_s;
        for (int count = m_random.bounded(1, 4); count > 0 && m_problem.isEmpty(); --count) {
            m_probe.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            followRedo();
        }
    }

    // The notes, the accessible text and cursor, and the input method's
    // context against the string.
    QString compare() const
    {
        const QString notes = m_probe.text();
        const Lines lines = readAsLines(notes);
        if (lines.text != m_text)
            return describeDifference("the notes read as lines", lines.text, m_text);
        if (const QString problem = compareBreaks(lines); !problem.isEmpty())
            return problem;
        if (m_probe.sheet && m_probe.sheet->hasEdits() != (notes != m_starting))
            return u"the sheet says %1 edits"_s.arg(m_probe.sheet->hasEdits() ? u"it has"_s
                                                                              : u"it has no"_s);
        QAccessibleInterface *accessible = m_probe.accessible();
        QAccessibleTextInterface *reader = accessible->textInterface();
        if (reader->characterCount() != m_text.size())
            return u"the accessible character count is %1, not %2"_s.arg(reader->characterCount())
                .arg(m_text.size());
        // A screen reader reads a line separator as a line break.
        const QString shown = QString(m_text).replace(QChar::LineSeparator, u'\n');
        const QString value = accessible->text(QAccessible::Value);
        if (value != shown)
            return describeDifference("the accessible value", value, shown);
        const QString read = m_probe.accessibleText();
        if (read != shown)
            return describeDifference("the accessible text", read, shown);
        if (reader->cursorPosition() != m_position)
            return u"the accessible cursor is at %1, not %2"_s.arg(reader->cursorPosition())
                .arg(m_position);
        int start = 0;
        int end = 0;
        if (hasSelection()) {
            reader->selection(0, &start, &end);
            if (reader->selectionCount() != 1 || start != selectionStart() || end != selectionEnd())
                return u"the accessible selection is %1-%2, not %3-%4"_s.arg(start)
                    .arg(end)
                    .arg(selectionStart())
                    .arg(selectionEnd());
        } else if (reader->selectionCount() != 0) {
            return u"the accessible selection is not empty"_s;
        }
        return compareInputMethod();
    }

    // Every break the user did not touch is as given. An LF right after a
    // lone CR is the one exception: it is written as CR LF, so that the two
    // read back as two breaks.
    QString compareBreaks(const Lines &lines) const
    {
        qsizetype at = -1;
        qsizetype before = -2;
        for (qsizetype k = 0; k < m_given.size(); ++k) {
            before = at;
            at = m_text.indexOf(u'\n', at + 1);
            const QString &given = m_given.at(k);
            const QString &written = lines.breaks.at(k);
            if (given.isEmpty() || written == given)
                continue;
            const bool afterLoneCr = before == at - 1 && k > 0 && lines.breaks.at(k - 1) == u"\r"_s;
            if (given == u"\n"_s && written == u"\r\n"_s && afterLoneCr)
                continue;
            return u"the untouched break %1 at %2 is written %3, not %4"_s.arg(k).arg(at).arg(
                QString::fromLatin1(written.toUtf8().toPercentEncoding()),
                QString::fromLatin1(given.toUtf8().toPercentEncoding()));
        }
        return {};
    }

    QString compareInputMethod() const
    {
        const auto [start, end] = paragraphAround(m_text, m_position);
        const QString surrounding = m_probe.query(Qt::ImSurroundingText).toString();
        if (surrounding != m_text.mid(start, end - start))
            return describeDifference("the surrounding text", surrounding,
                                      m_text.mid(start, end - start));
        if (m_probe.query(Qt::ImCursorPosition).toInt() != m_position - start)
            return u"the input method's cursor is %1, not %2"_s
                .arg(m_probe.query(Qt::ImCursorPosition).toInt())
                .arg(m_position - start);
        if (m_probe.query(Qt::ImAnchorPosition).toInt() != m_anchor - start)
            return u"the input method's anchor is %1, not %2"_s
                .arg(m_probe.query(Qt::ImAnchorPosition).toInt())
                .arg(m_anchor - start);
        if (m_probe.query(Qt::ImAbsolutePosition).toInt() != m_position)
            return u"the input method's absolute position is %1, not %2"_s
                .arg(m_probe.query(Qt::ImAbsolutePosition).toInt())
                .arg(m_position);
        constexpr int reach = 1024;
        const QString before = m_probe.query(Qt::ImTextBeforeCursor, reach).toString();
        if (!m_text.left(m_position).endsWith(before) || before.size() < qMin(reach, m_position))
            return describeDifference("the text before the cursor", before,
                                      m_text.left(m_position).right(reach));
        const QString after = m_probe.query(Qt::ImTextAfterCursor, reach).toString();
        const int rest = int(m_text.size()) - m_position;
        if (!m_text.mid(m_position).startsWith(after) || after.size() < qMin(reach, rest))
            return describeDifference("the text after the cursor", after,
                                      m_text.mid(m_position, reach));
        QString selection = selected();
        selection.replace(u'\n', QChar::ParagraphSeparator);
        const QString imSelection = m_probe.query(Qt::ImCurrentSelection).toString();
        if (imSelection != selection)
            return describeDifference("the input method's selection", imSelection, selection);
        return {};
    }

    QRandomGenerator m_random;
    NotesSourceProbe m_probe;
    // The notes the field was last given.
    QString m_starting;
    // The lines shown, and the given kind of each of their breaks.
    QString m_text;
    QStringList m_given;
    int m_anchor = 0;
    int m_position = 0;
    // The texts the run passed through, the field's undo history, and where
    // in it the field is.
    QList<State> m_states;
    qsizetype m_at = 0;
    QTextDocument m_reference;
    bool m_referenceStale = true;
    QString m_stepName;
    QString m_problem;
};

bool seedsChosen()
{
    return qEnvironmentVariableIsSet("NOTES_MODEL_SEED") ||
           qEnvironmentVariableIntValue("NOTES_MODEL_SEEDS") > 0;
}

QList<quint32> seedsFromEnvironment()
{
    bool ok = false;
    const uint seed = qEnvironmentVariable("NOTES_MODEL_SEED").toUInt(&ok);
    if (ok)
        return {seed};
    const uint count = qEnvironmentVariable("NOTES_MODEL_SEEDS").toUInt(&ok);
    if (!ok || count == 0)
        return {20261215, 7, 1031};
    const uint first = qEnvironmentVariable("NOTES_MODEL_FIRST_SEED").toUInt(&ok);
    QList<quint32> seeds;
    for (quint32 s = ok ? first : 1; seeds.size() < count; ++s)
        seeds.append(s);
    return seeds;
}

int stepsFromEnvironment(int fallback)
{
    bool ok = false;
    const int steps = qEnvironmentVariable("NOTES_MODEL_STEPS").toInt(&ok);
    return ok && steps > 0 ? steps : fallback;
}

enum class Starting { oneParagraph, lines, loneCrs, mixedBreaks };

// Seeds that once found a fault, each in the field and on the starting text
// it found it in, run by default as far as the step that found it.
struct FoundFault
{
    Host host;
    Starting starting;
    int steps;
    quint32 seed;
};

const QList<FoundFault> &faultsFound()
{
    static const QList<FoundFault> found{
        {Host::eventNotes, Starting::loneCrs, 23, 100004},
        {Host::eventNotes, Starting::mixedBreaks, 130, 100053},
        {Host::seriesSheet, Starting::loneCrs, 20, 100110},
    };
    return found;
}

} // namespace

Q_DECLARE_METATYPE(Host)
Q_DECLARE_METATYPE(Starting)

class tst_SeriesNotesSourceModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void randomEditsMatchAPlainString_data();
    void randomEditsMatchAPlainString();
};

// The fields show the notes in the application's font, as in the app; in
// the default font every Japanese character also goes through the fallback
// fonts, which slows each run down for nothing the app does.
void tst_SeriesNotesSourceModel::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_SeriesNotesSourceModel::randomEditsMatchAPlainString_data()
{
    QTest::addColumn<Host>("host");
    QTest::addColumn<Starting>("starting");
    QTest::addColumn<int>("steps");
    QTest::addColumn<quint32>("seed");
    const QList<std::tuple<Host, const char *, QList<Starting>>> hosts{
        {Host::eventNotes,
         "event notes",
         {Starting::oneParagraph, Starting::lines, Starting::loneCrs, Starting::mixedBreaks}},
        {Host::seriesSheet, "series sheet", {Starting::loneCrs, Starting::mixedBreaks}},
        {Host::taskNotes, "task notes", {Starting::oneParagraph, Starting::mixedBreaks}},
    };
    static const char *const names[]{"one paragraph of 300,000 characters", "mixed lines",
                                     "lines broken by lone CRs", "lines broken every way"};
    const QByteArray only = qgetenv("NOTES_MODEL_FIELD");
    for (const quint32 seed : seedsFromEnvironment()) {
        for (const auto &[host, hostName, startings] : hosts) {
            if (!only.isEmpty() && only != hostName)
                continue;
            for (const Starting starting : startings)
                QTest::addRow("%s, %s, seed %u", hostName, names[int(starting)], seed)
                    << host << starting << (starting == Starting::oneParagraph ? 100 : 200) << seed;
        }
    }
    if (seedsChosen())
        return;
    for (const FoundFault &found : faultsFound()) {
        const char *hostName =
            std::get<1>(*std::find_if(hosts.begin(), hosts.end(),
                                      [&](const auto &h) { return std::get<0>(h) == found.host; }));
        if (only.isEmpty() || only == hostName)
            QTest::addRow("%s, %s, seed %u that found a fault", hostName,
                          names[int(found.starting)], found.seed)
                << found.host << found.starting << found.steps << found.seed;
    }
}

void tst_SeriesNotesSourceModel::randomEditsMatchAPlainString()
{
    QFETCH(Host, host);
    QFETCH(Starting, starting);
    QFETCH(int, steps);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const QString original = starting == Starting::oneParagraph ? randomText(random, 300'000, false)
                             : starting == Starting::lines      ? mixedLines(random)
                             : starting == Starting::loneCrs    ? mixedLines(random, u"\r"_s)
                                                                : mixedLines(random, QString());
    Run run(original, seed, host);
    for (int step = 0; step < stepsFromEnvironment(steps); ++step) {
        const QString problem = run.step();
        if (qEnvironmentVariableIsSet("NOTES_MODEL_TRACE"))
            qDebug("%d %s %s", step, qPrintable(run.stepName()), qPrintable(run.trace()));
        QVERIFY2(problem.isEmpty(),
                 qPrintable(u"seed %1, step %2 (%3): %4"_s.arg(seed).arg(step).arg(run.stepName(),
                                                                                   problem)));
    }
    const QString problem = run.undoAndRedoAll();
    QVERIFY2(problem.isEmpty(),
             qPrintable(u"seed %1, undo and redo all: %2"_s.arg(seed).arg(problem)));
}

QTEST_MAIN(tst_SeriesNotesSourceModel)
#include "tst_SeriesNotesSourceModel.moc"
