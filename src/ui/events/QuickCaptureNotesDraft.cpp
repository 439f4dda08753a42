#include "ui/events/QuickCaptureNotesDraft.h"

#include "ui/events/EventNotesDocument.h"
#include "ui/events/NotesTagPattern.h"

void QuickCaptureNotesDraft::update(const QString &notes)
{
    if (!containsNotesTag(notes)) {
        plainText = notes;
        formattedSource.reset();
        formattedText.reset();
        return;
    }
    formattedSource = notes;
    formattedText = EventNotesDocument(notes).text();
    plainText = *formattedText;
}

QString QuickCaptureNotesDraft::textToSave() const
{
    if (formattedSource && formattedText && plainText == *formattedText)
        return *formattedSource;
    return plainText;
}
