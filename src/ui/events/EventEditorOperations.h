#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

struct EventEditorState;

// The confirmed operations the event editor offers on the event it edits.
enum class EventEditorOperation { seriesMetadata, seriesSplit, move, storedTimeZones };

// What the event editor opens over itself for work the form does not do: the
// sheets of the confirmed operations on the stored event, and the question
// before the event's stopped edits are discarded. Whatever finishes its work
// closes the editor, whose form no longer matches the event.
class EventEditorOperations : public QObject
{
    Q_OBJECT

public:
    // A new sheet of `operation` on the edited event, not yet shown, whose
    // `completed` runs after a finished operation.
    using SheetFactory =
        std::function<QDialog *(EventEditorOperation operation, std::function<void()> completed)>;

    struct Services
    {
        // Drops the event's stopped access change with its unsent edits;
        // whether it did.
        std::function<bool()> discardAccessReview;
        // Whether Google refused a write of the event for good.
        std::function<bool()> hasRefusedWrite;
    };

    EventEditorOperations(EventEditorState &state, Services services, QDialog &editor);

    // Where the operations get their sheets; without it they open nothing.
    void setSheetFactory(SheetFactory factory) { m_factory = std::move(factory); }
    // Shows the sheet of `operation` unless one shows; `showing` is set
    // until that sheet closes.
    void present(EventEditorOperation operation, bool &showing);
    // The operation sheet shown over the editor; null when none shows.
    QDialog *sheet() const { return m_sheet; }

    void askToDiscardAccessReview();
    void discardAccessReview();
    QMessageBox *discardQuestion() const { return m_discardBox; }

private:
    // After an operation finished on the event: the presenter hears of it
    // and the editor closes.
    void finish();

    EventEditorState &m_state;
    Services m_s;
    QDialog &m_editor;
    SheetFactory m_factory;
    QPointer<QDialog> m_sheet;
    QPointer<QMessageBox> m_discardBox;
};
