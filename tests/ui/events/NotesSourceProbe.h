#pragma once

// Drives the plain notes source of a SeriesNotesField and reads it the ways a
// user, a screen reader and an input method read it. Places are offsets into
// the notes text; a field that held a paragraph as several blocks of its
// document would still be driven to the right place, so that what the tests
// compare is the text, not where they put the cursor.

#include "ui/events/EventRichNotesEditor.h"
#include "ui/events/SeriesNotesField.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <memory>

struct NotesSourceProbe
{
    std::unique_ptr<SeriesNotesField> field;
    QPlainTextEdit *source = nullptr;

    explicit NotesSourceProbe(const QString &notes, int width = 360)
        : field(std::make_unique<SeriesNotesField>(100, QStringLiteral("予定のメモ")))
    {
        field->resize(width, 160);
        field->setNotes(notes);
        field->show();
        source = field->findChild<QPlainTextEdit *>(QStringLiteral("notesSource"));
        source->setFocus();
    }

    QString text() const { return field->notes(); }

    // The document position of `offset` into `text`, the text the field
    // should hold. A block boundary that is no line break of `text` joins two
    // parts of one paragraph; there `afterJoin` picks the later part's start.
    int positionOf(const QString &text, int offset, bool afterJoin = false) const
    {
        int consumed = 0;
        for (QTextBlock block = source->document()->begin(); block.isValid();
             block = block.next()) {
            const int length = block.length() - 1;
            const bool last = !block.next().isValid();
            const int end = consumed + length;
            const bool joins = !last && (end >= text.size() || text.at(end) != u'\n');
            if (offset < end || last || (offset == end && !(joins && afterJoin)))
                return block.position() + qMin(offset - consumed, length);
            consumed = end + (joins ? 0 : 1);
        }
        return 0;
    }

    // The offset into `text` of document position `position`.
    int offsetOf(const QString &text, int position) const
    {
        int consumed = 0;
        for (QTextBlock block = source->document()->begin(); block.isValid();
             block = block.next()) {
            const int length = block.length() - 1;
            if (position <= block.position() + length || !block.next().isValid())
                return consumed + (position - block.position());
            const int end = consumed + length;
            const bool joins = end >= text.size() || text.at(end) != u'\n';
            consumed = end + (joins ? 0 : 1);
        }
        return 0;
    }

    void select(const QString &text, int anchor, int position, bool afterJoin = false) const
    {
        QTextCursor cursor = source->textCursor();
        cursor.setPosition(positionOf(text, anchor, afterJoin));
        cursor.setPosition(positionOf(text, position, afterJoin), QTextCursor::KeepAnchor);
        source->setTextCursor(cursor);
    }
    void place(const QString &text, int offset, bool afterJoin = false) const
    {
        select(text, offset, offset, afterJoin);
    }
    // The cursor's position and anchor as offsets into `text`.
    int cursorOffset(const QString &text) const
    {
        return offsetOf(text, source->textCursor().position());
    }
    int anchorOffset(const QString &text) const
    {
        return offsetOf(text, source->textCursor().anchor());
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(source, key, modifiers);
    }
    void type(const QString &characters) const { QTest::keyClicks(source, characters); }
    void paste(const QString &clip) const
    {
        QGuiApplication::clipboard()->setText(clip);
        key(Qt::Key_V, Qt::ControlModifier);
    }
    // An input method's preedit, then its commit replacing `replacedLength`
    // characters from `replacedFrom`, relative to the cursor.
    void commit(const QString &preedit, const QString &committed, int replacedFrom = 0,
                int replacedLength = 0) const
    {
        QInputMethodEvent composing(preedit, {});
        QApplication::sendEvent(source, &composing);
        QInputMethodEvent done;
        done.setCommitString(committed, replacedFrom, replacedLength);
        QApplication::sendEvent(source, &done);
    }

    // Text from another program dropped on the cursor as shown; gives the
    // offset into `text` it lands at, read before the drop changes how the
    // document holds the text, or -1 when the field refuses it.
    int dropOnCursor(const QString &text, const QString &dropped) const
    {
        source->ensureCursorVisible();
        const QPoint point = source->cursorRect().center();
        const int target = offsetOf(text, source->cursorForPosition(point).position());
        QMimeData mime;
        mime.setText(dropped);
        QWidget *viewport = source->viewport();
        QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return drop.isAccepted() ? target : -1;
    }

    QAccessibleInterface *accessible() const
    {
        return QAccessible::queryAccessibleInterface(source);
    }
    QString accessibleText() const
    {
        QAccessibleTextInterface *text = accessible()->textInterface();
        return text->text(0, text->characterCount());
    }
    // Asked as QInputMethod asks the focus object: by name, so that the
    // field's own answer is the one read.
    QVariant query(Qt::InputMethodQuery query, const QVariant &argument = {}) const
    {
        QVariant answer;
        QMetaObject::invokeMethod(source, "inputMethodQuery", Qt::DirectConnection,
                                  Q_RETURN_ARG(QVariant, answer),
                                  Q_ARG(Qt::InputMethodQuery, query), Q_ARG(QVariant, argument));
        return answer;
    }
};
