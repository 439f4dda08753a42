#pragma once

// Drives a plain notes field and reads it the ways a user, a screen reader
// and an input method read it: by default the source of an event's
// SeriesNotesField; also the notes of a series sheet's SeriesTextFields, or
// the NotesTextField the task editor holds.

#include "ui/base/NotesTextField.h"
#include "ui/events/EventRichNotesEditor.h"
#include "ui/events/SeriesNotesField.h"
#include "ui/events/SeriesTextFields.h"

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
    enum class Host { eventNotes, seriesSheet, taskNotes };

    std::unique_ptr<QWidget> host;
    SeriesNotesField *field = nullptr;
    SeriesTextFields *sheet = nullptr;
    PlainTextField *plain = nullptr;
    QPlainTextEdit *source = nullptr;

    explicit NotesSourceProbe(const QString &notes, int width = 360, Host kind = Host::eventNotes)
    {
        if (kind == Host::taskNotes) {
            plain = new NotesTextField;
            host.reset(plain);
            source = plain;
        } else if (kind == Host::seriesSheet) {
            sheet = new SeriesTextFields({QStringLiteral("シリーズのタイトル"),
                                          QStringLiteral("シリーズの場所"),
                                          QStringLiteral("シリーズのメモ"), 140});
            host.reset(sheet);
            field = sheet->findChild<SeriesNotesField *>();
        } else {
            field = new SeriesNotesField(100, QStringLiteral("予定のメモ"));
            host.reset(field);
        }
        host->resize(width, kind == Host::seriesSheet ? 300 : 160);
        setNotes(notes);
        host->show();
        if (!source)
            source = field->findChild<QPlainTextEdit *>(QStringLiteral("notesSource"));
        source->setFocus();
    }

    QString text() const
    {
        if (plain)
            return plain->text();
        return sheet ? sheet->texts().notes : field->notes();
    }
    // New notes from elsewhere: a sync, or a sheet that starts anew.
    void setNotes(const QString &notes) const
    {
        if (plain)
            plain->setText(notes);
        else if (sheet)
            sheet->setStartingTexts({QStringLiteral("定例"), notes, QString()});
        else
            field->setNotes(notes);
    }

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
