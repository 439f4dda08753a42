#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class EventNotesEditingSession;
class EventNotesReadOnlyView;
class EventRichNotesEditor;
class NotesTextField;
class QStackedWidget;
class QToolButton;

// The notes field of the series sheets. Notes HTML shows styled, read-only,
// unless the user asks for its source; plain notes, and the source, are
// typed into a plain text field. "書式付きで編集" opens the rich notes
// editor on the notes of that moment. Notes given with tags show the
// preview; notes that gain a tag while the user types keep the source, so
// that every key reaches the notes (the toggle then offers the preview).
// The tag check reads the text once per change, so even very long hostile
// notes keep typing fluent. The preview shows the beginning of long notes,
// and "すべて表示" opens them whole. Typing changes the notes only where the
// user typed (see PlainTextField); the text area is the notes field both
// editors use (NotesTextField).
class SeriesNotesField : public QWidget
{
    Q_OBJECT

public:
    // `height` is the text area's; `label` its accessible name.
    SeriesNotesField(int height, const QString &label, QWidget *parent = nullptr);
    ~SeriesNotesField() override;

    const QString &notes() const { return m_notes; }
    // The sheet's notes; the shown text is replaced only when it differs.
    void setNotes(const QString &notes);
    bool isEditable() const { return m_isEditable; }
    // While false the notes cannot be typed into, the rich editor cannot be
    // opened, and an editor already open applies nothing.
    void setEditable(bool editable);
    // While false only the rich editor cannot be opened: typing still works.
    void setRichEditingEnabled(bool enabled);
    // Runs just before the rich editor opens.
    void setBeforeEditing(std::function<void()> beforeEditing);
    // The event's title as it stands, which names the window of the whole
    // notes.
    void setTitleSource(std::function<QString()> title);

    bool hasTags() const { return m_hasTags; }
    bool showsSource() const { return m_showsSource; }
    bool showsPreview() const;
    EventRichNotesEditor *richEditor() const { return m_editor; }

Q_SIGNALS:
    // Every change the field makes to the notes: typing and applying.
    void notesEdited(const QString &notes);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void takeTypedNotes();
    void openRichEditor();
    void applyRichNotes(const QString &notes);
    // `typed`: the notes changed because the user typed into the source.
    void updateBody(bool typed = false);

    QString m_notes;
    // The notes the preview was last given; reading them again is not free.
    QString m_previewedNotes;
    // The source's text as last given or read: typing sets it, so a key
    // converts the source's document to text once, not twice.
    QString m_sourceNotes;
    // The notes are being put into the source: its change is no edit.
    bool m_showingNotes = false;
    bool m_isEditable = true;
    bool m_richEditingEnabled = true;
    bool m_hasTags = false;
    bool m_showsSource = false;
    std::function<void()> m_beforeEditing;
    std::function<QString()> m_title;
    std::shared_ptr<EventNotesEditingSession> m_session;
    QPointer<EventRichNotesEditor> m_editor;
    QToolButton *m_sourceToggle = nullptr;
    QToolButton *m_richEdit = nullptr;
    QToolButton *m_wholeNotes = nullptr;
    QWidget *m_area = nullptr;
    QStackedWidget *m_body = nullptr;
    NotesTextField *m_source = nullptr;
    EventNotesReadOnlyView *m_preview = nullptr;
};
