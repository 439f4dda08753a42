/*
 * Puts title, location and notes in one column and turns a change in any of them into the single
 * signal edited(). The present texts live in the widgets alone; m_starting holds the texts that
 * hasEdits() compares them with. setStartingTexts moves that baseline, while setTexts leaves it,
 * so texts set that way can count as edits.
 */
#include "SeriesTextFields.h"

#include "EventRichNotesEditor.h"
#include "OperationSheet.h"
#include "SeriesNotesField.h"

#include "ui/base/DorvikTheme.h"

#include <QFrame>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

bool sameText(const QString &a, const QString &b)
{
    return OperationSheet::typedTextMatches(a, b);
}

} // namespace

SeriesTextFields::SeriesTextFields(const Labels &labels, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("seriesTitleField"));
    m_title->setPlaceholderText(labels.title);
    m_title->setAccessibleName(labels.title);
    m_title->setFrame(false);
    QFont large = DorvikTheme::font(DorvikTheme::TextStyle::body);
    large.setPixelSize(20);
    large.setWeight(QFont::DemiBold);
    m_title->setFont(large);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    m_location = new QLineEdit(this);
    m_location->setObjectName(QStringLiteral("seriesLocationField"));
    m_location->setPlaceholderText(QStringLiteral("場所"));
    m_location->setAccessibleName(labels.location);

    m_notes = new SeriesNotesField(labels.notesHeight, labels.notes, this);
    m_notes->setObjectName(QStringLiteral("seriesNotesField"));
    // The rich editor takes the keyboard; the title gives it up first.
    m_notes->setBeforeEditing([this] { m_title->clearFocus(); });
    m_notes->setTitleSource([this] { return m_title->text(); });

    column->addWidget(m_title);
    column->addWidget(divider);
    column->addWidget(m_location);
    column->addWidget(m_notes);

    connect(m_title, &QLineEdit::textChanged, this, &SeriesTextFields::edited);
    connect(m_location, &QLineEdit::textChanged, this, &SeriesTextFields::edited);
    connect(m_notes, &SeriesNotesField::notesEdited, this, &SeriesTextFields::edited);
}

void SeriesTextFields::setStartingTexts(const Texts &texts)
{
    // Stored before setTexts, whose signals may make a listener call hasEdits(); it must already
    // compare with the new baseline.
    m_starting = texts;
    setTexts(texts);
}

// A changed title and a changed location each emit edited() on the way, when the later fields
// still hold their old texts. setNotes emits nothing, so the last signal is needed to report the
// notes, and it is the one sent with all three in place. Changing title and location gives three
// signals, changing nothing gives one.
void SeriesTextFields::setTexts(const Texts &texts)
{
    m_title->setText(texts.title);
    m_location->setText(texts.location);
    m_notes->setNotes(texts.notes);
    Q_EMIT edited();
}

SeriesTextFields::Texts SeriesTextFields::texts() const
{
    // Filled by position in the order of Texts, which is title, notes, location, not the order on
    // screen. All three are strings, so a swap would still compile.
    return {m_title->text(), m_notes->notes(), m_location->text()};
}

bool SeriesTextFields::hasEdits() const
{
    const Texts now = texts();
    // Notes are compared exactly, unlike title and location: notes that differ only in how an
    // accented letter is composed count as an edit.
    return !sameText(now.title, m_starting.title) || now.notes != m_starting.notes ||
           !sameText(now.location, m_starting.location);
}

// Trims only for this test: a title of two spaces gives false, yet texts() still returns the
// spaces.
bool SeriesTextFields::hasTitle() const
{
    return !m_title->text().trimmed().isEmpty();
}

void SeriesTextFields::setReadOnly(bool readOnly)
{
    m_title->setReadOnly(readOnly);
    m_location->setReadOnly(readOnly);
    m_location->setFrame(!readOnly);
    m_location->setPlaceholderText(readOnly ? noLocationText : QStringLiteral("場所"));
    // Works one way: read-only also locks the notes, but passing false does not unlock them. That
    // takes setNotesEditable(true).
    if (readOnly)
        m_notes->setEditable(false);
}

void SeriesTextFields::setNotesEditable(bool editable)
{
    m_notes->setEditable(editable);
}

void SeriesTextFields::focusTitle()
{
    m_title->setFocus();
}
