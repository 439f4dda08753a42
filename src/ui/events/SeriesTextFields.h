#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class SeriesNotesField;

// The three texts a series edit changes: a borderless title in large type,
// a divider, the location and the notes. Edits are compared with the texts
// the sheet started from: canonically equivalent forms count as equal, and
// nothing is trimmed.
class SeriesTextFields : public QWidget
{
    Q_OBJECT

public:
    struct Texts
    {
        QString title;
        QString notes;
        QString location;
    };
    struct Labels
    {
        QString title;    // placeholder and accessible name
        QString location; // accessible name; the placeholder is "場所"
        QString notes;    // the notes field's accessible name
        int notesHeight = 100;
    };

    static inline const QString noLocationText = QStringLiteral("場所なし");

    SeriesTextFields(const Labels &labels, QWidget *parent = nullptr);

    // Shows `texts` and makes them the ones edits are compared with.
    void setStartingTexts(const Texts &texts);
    // Shows `texts` as typed over the starting ones.
    void setTexts(const Texts &texts);
    Texts texts() const;
    bool hasEdits() const;
    // Whether the title holds more than white space and line breaks.
    bool hasTitle() const;
    // Read-only fields show the texts as they are, "場所なし" for no location.
    void setReadOnly(bool readOnly);
    void setNotesEditable(bool editable);
    void focusTitle();
    QLineEdit &titleField() { return *m_title; }

Q_SIGNALS:
    void edited();

private:
    Texts m_starting;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_location = nullptr;
    SeriesNotesField *m_notes = nullptr;
};
