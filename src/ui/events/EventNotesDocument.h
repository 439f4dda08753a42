#pragma once

#include "ui/events/NotesRun.h"

#include <QList>
#include <QString>

class NotesMarkupReader;
class QPalette;
class QTextDocument;

// An event's notes read for display: the characters the user reads and the
// styled runs over them. The notes may be plain text or the small HTML subset
// the notes use; both are read the same way and nothing is ever rejected.
// Unknown markup is dropped, text that is not a well-formed tag stays text,
// the elements whose content is never shown (script, style, ...) vanish with
// it, outer white space is trimmed and web and mail addresses become links.
// Only links that pass the link filter are kept.
//
// The reading is one linear pass over the source, so hostile notes cannot
// stall the window. The result is drawn with plain text and character
// formats only; no part of the notes ever reaches a rich-text interpreter.
class EventNotesDocument
{
public:
    EventNotesDocument() = default;
    explicit EventNotesDocument(const QString &notes);
    // The characters and styles of a text document, each block ending in a
    // line feed but the last. Read only for bold, italic, the notes'
    // underline and the link; see NotesCharFormat.
    static EventNotesDocument read(const QTextDocument &document);

    // The styled text written back as notes HTML; see notesHtml().
    static QString html(const QTextDocument &document);
    static QString html(const QString &text, const QList<NotesRun> &runs);
    QString html() const;

    // At most the first `length` characters of `notes` as read above, then
    // "…" when more text follows. Only so much of the notes is read, so a
    // view of their beginning costs the same however long they are.
    static EventNotesDocument beginningOf(const QString &notes, qsizetype length);

    const QString &text() const { return m_text; }
    const QList<NotesRun> &runs() const { return m_runs; }
    bool isEmpty() const { return m_text.isEmpty(); }
    // Whether beginningOf left text out, the "…" standing in for it.
    bool isCut() const { return m_isCut; }

    // Replaces the contents of `target` with the notes: body font, the
    // palette's text colour, 4 px between lines; links in the link colour,
    // underlined, as anchors.
    void writeTo(QTextDocument &target, const QPalette &palette) const;
    // The height the notes need at `width` (at least 1), with 2 px to spare
    // and never less than 20.
    int height(double width) const;

    friend bool operator==(const EventNotesDocument &, const EventNotesDocument &) = default;

private:
    EventNotesDocument(QString text, QList<NotesRun> runs);
    explicit EventNotesDocument(const NotesMarkupReader &reader);

    QString m_text;
    QList<NotesRun> m_runs;
    bool m_isCut = false;
};
