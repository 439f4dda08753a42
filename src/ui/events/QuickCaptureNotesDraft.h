#pragma once

#include <QString>

#include <optional>

// The notes of the quick-capture form. The form edits notes as plain text;
// notes that came in as notes HTML keep their source, and are saved as it
// as long as the user leaves their characters as they came.
struct QuickCaptureNotesDraft
{
    // What the form's plain text field shows and edits.
    QString plainText;
    // The incoming notes when they were notes HTML.
    std::optional<QString> formattedSource;
    // The characters of that source as read when it came in.
    std::optional<QString> formattedText;

    // Refills all three fields from new incoming notes.
    void update(const QString &notes);
    // The notes to save: the source while its characters are untouched, else
    // the plain text.
    QString textToSave() const;
};
