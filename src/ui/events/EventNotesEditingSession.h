#pragma once

#include "ui/events/EventNotesDocument.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <optional>

class QTextCharFormat;
class QTextEdit;

// One styled edit of an event's notes: the text it started from, the styled
// draft being edited in its text view, the style commands, and four flags
// for the editor's buttons. The text view and its undo stack belong to the
// rich notes input; without a view every command does nothing and the
// draft stays as last read.
class EventNotesEditingSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool changed READ changed NOTIFY changedChanged)
    Q_PROPERTY(bool selectionAvailable READ selectionAvailable NOTIFY selectionAvailableChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)

public:
    enum class Style { bold, italic, underline, link };

    explicit EventNotesEditingSession(const QString &source, QObject *parent = nullptr);

    const QUuid &id() const { return m_id; }
    const QString &source() const { return m_source; }
    const EventNotesDocument &initial() const { return m_initial; }
    const EventNotesDocument &draft() const { return m_draft; }
    QTextEdit *view() const { return m_view; }

    // Makes `view` the text being edited, filled with the draft, its undo
    // history empty.
    void attach(QTextEdit &view);

    // The draft differs from the start in its characters or in the bold,
    // italic, underline or link of any of them.
    bool changed() const { return m_changed; }
    bool selectionAvailable() const { return m_selectionAvailable; }
    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }

    // Reads the view into the draft and the flags.
    void refresh();
    void undo();
    void redo();
    // Toggles the style over the whole selection by its first character:
    // when that has it, every selected character loses it, else all gain
    // it. A link is set only when it passes the link filter; otherwise the
    // selection's links are removed. One undo step; the selection stays.
    void applyStyle(Style style, const std::optional<QUrl> &link = std::nullopt);

Q_SIGNALS:
    void changedChanged();
    void selectionAvailableChanged();
    void canUndoChanged();
    void canRedoChanged();

private:
    void restyle(QTextCharFormat &format, Style style, const QTextCharFormat &first,
                 const std::optional<QUrl> &link) const;
    void setFlag(bool &flag, bool value, void (EventNotesEditingSession::*changedSignal)());

    QUuid m_id;
    QString m_source;
    EventNotesDocument m_initial;
    // The start as a text view gives it back, so that an untouched draft
    // compares equal whatever the round trip normalises.
    EventNotesDocument m_initialAsRead;
    EventNotesDocument m_draft;
    QPointer<QTextEdit> m_view;
    bool m_changed = false;
    bool m_selectionAvailable = false;
    bool m_canUndo = false;
    bool m_canRedo = false;
};
