#pragma once

// Drives the plain notes source of a SeriesNotesField and reads it the ways a
// user, a screen reader and an input method read it.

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

    // Places are offsets into the notes, which are the document's positions:
    // each paragraph is one block.
    void select(int anchor, int position) const
    {
        QTextCursor cursor = source->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        source->setTextCursor(cursor);
    }
    void place(int offset) const { select(offset, offset); }
    int cursorOffset() const { return source->textCursor().position(); }
    int anchorOffset() const { return source->textCursor().anchor(); }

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
    // offset it lands at, or -1 when the field refuses it.
    int dropOnCursor(const QString &dropped) const
    {
        source->ensureCursorVisible();
        const QPoint point = source->cursorRect().center();
        const int target = source->cursorForPosition(point).position();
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
