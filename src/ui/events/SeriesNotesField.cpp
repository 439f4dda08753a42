/*
 * Holds one notes string, m_notes, and shows it in one of two stacked views: a plain text source
 * that can be typed into, or a read-only preview. New text comes from the owner through setNotes,
 * from typing through takeTypedNotes, or from the rich editor through applyRichNotes. A change by
 * any of these ends in updateBody, which works out the tag flag, the buttons and the shown view
 * again. Only typing and applying emit notesEdited. The hidden view may hold older notes until it
 * is shown; m_sourceNotes and m_previewedNotes record what each view last got.
 */
#include "ui/events/SeriesNotesField.h"

#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/NotesTextField.h"
#include "ui/events/EventNotesEditingSession.h"
#include "ui/events/EventNotesReadOnlyView.h"
#include "ui/events/EventNotesWindow.h"
#include "ui/events/EventRichNotesEditor.h"
#include "ui/events/NotesTagPattern.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using TextStyle = DorvikTheme::TextStyle;

namespace {

QToolButton *captionButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setText(text);
    button->setFont(DorvikTheme::font(TextStyle::caption));
    return button;
}

} // namespace

SeriesNotesField::SeriesNotesField(int height, const QString &label, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"seriesNotesField"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->addWidget(DorvikTheme::plainLabel(u"メモ（任意）"_s, TextStyle::caption, true, this));
    header->addStretch();
    m_sourceToggle = captionButton(u"元の形式"_s, u"notesSourceToggle"_s, this);
    m_sourceToggle->setToolTip(u"元のHTMLをそのまま編集する表示と切り替えます"_s);
    connect(m_sourceToggle, &QToolButton::clicked, this, [this] {
        // The choice outlives the present notes: once the source is chosen, tagged notes set later
        // also open as source, until the user toggles back or applies from the rich editor.
        m_showsSource = !m_showsSource;
        updateBody();
    });
    m_richEdit = captionButton(u"書式付きで編集"_s, u"richNotesEditButton"_s, this);
    connect(m_richEdit, &QToolButton::clicked, this, &SeriesNotesField::openRichEditor);
    // The preview shows the beginning of long notes; this opens them whole.
    m_wholeNotes = EventNotesWindow::makeOpenButton(this);
    // Title and notes are read at the click, so the window gets all of m_notes, not the cut
    // beginning that the preview holds. Without a title source the title is empty.
    connect(m_wholeNotes, &QToolButton::clicked, this,
            [this] { EventNotesWindow::open(m_notes, m_title ? m_title() : QString(), this); });
    header->addWidget(m_wholeNotes);
    header->addWidget(m_sourceToggle);
    header->addWidget(m_richEdit);
    // Tab goes along the row as it shows.
    QWidget::setTabOrder(m_wholeNotes, m_sourceToggle);
    QWidget::setTabOrder(m_sourceToggle, m_richEdit);
    column->addLayout(header);

    m_area = new QWidget(this);
    m_area->setAccessibleName(label);
    // The area's layout takes 6 pixels above and below the text, so a height of 100 makes the area
    // 112 high and leaves the text its full 100.
    m_area->setFixedHeight(height + 2 * 6);
    auto *areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(6, 6, 6, 6);
    m_body = new QStackedWidget(m_area);
    m_source = new NotesTextField(m_body);
    m_source->setObjectName(u"notesSource"_s);
    m_source->setAccessibleName(label);
    connect(m_source, &QPlainTextEdit::textChanged, this, &SeriesNotesField::takeTypedNotes);
    m_preview = new EventNotesReadOnlyView(m_body);
    m_preview->setObjectName(u"notesPreview"_s);
    m_preview->setAccessibleName(label + u"のプレビュー"_s);
    DorvikTaskScroller::configure(*m_preview);
    m_body->addWidget(m_source);
    m_body->addWidget(m_preview);
    areaLayout->addWidget(m_body);
    column->addWidget(m_area);
    // Must come last, since updateBody touches the three buttons, both views and the stack. With
    // the notes still empty it hides the toggle and shows the source.
    updateBody();
}

SeriesNotesField::~SeriesNotesField()
{
    // An editor still open must not write into a field that is gone.
    if (m_editor)
        m_editor->deleteLater();
}

// Emits nothing. Equal notes return early, so an owner that hands back the text it just got from
// notesEdited does not disturb the source or its cursor.
void SeriesNotesField::setNotes(const QString &notes)
{
    if (notes == m_notes)
        return;
    m_notes = notes;
    updateBody();
}

void SeriesNotesField::setEditable(bool editable)
{
    m_isEditable = editable;
    updateBody();
}

void SeriesNotesField::setRichEditingEnabled(bool enabled)
{
    m_richEditingEnabled = enabled;
    updateBody();
}

void SeriesNotesField::setBeforeEditing(std::function<void()> beforeEditing)
{
    m_beforeEditing = std::move(beforeEditing);
}

void SeriesNotesField::setTitleSource(std::function<QString()> title)
{
    m_title = std::move(title);
}

// Asks the stack, not m_showsSource: that flag is also false for plain notes, which show in the
// source.
bool SeriesNotesField::showsPreview() const
{
    return m_body->currentWidget() == m_preview;
}

void SeriesNotesField::takeTypedNotes()
{
    if (m_showingNotes)
        return;
    // Recording the typed text here makes m_sourceNotes equal to m_notes by the time updateBody
    // runs, so the text is not set again under the user's cursor.
    m_sourceNotes = m_source->text();
    if (m_sourceNotes == m_notes)
        return;
    m_notes = m_sourceNotes;
    // Runs before the signal, so listeners already find hasTags() and the shown view settled.
    updateBody(true);
    Q_EMIT notesEdited(m_notes);
}

void SeriesNotesField::openRichEditor()
{
    if (!m_isEditable || !m_richEditingEnabled || m_editor)
        return;
    // Called before the session is made, so the session starts from m_notes as the callback leaves
    // them.
    if (m_beforeEditing)
        m_beforeEditing();
    m_session = std::make_shared<EventNotesEditingSession>(m_notes);
    // Both callbacks capture this field, while the editor is handed window() and can outlast it;
    // that is why the destructor disposes of the editor.
    m_editor = new EventRichNotesEditor(
        m_session, [this] { m_session.reset(); },
        [this](const QString &notes) { applyRichNotes(notes); }, window());
    // Closing deletes the editor, which clears the QPointer m_editor; the guard above then lets
    // the button open another one.
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}

void SeriesNotesField::applyRichNotes(const QString &notes)
{
    if (m_isEditable) {
        // Cleared before setNotes, because for changed notes the updateBody in there reads the
        // flag to choose between preview and source.
        m_showsSource = false;
        setNotes(notes);
        Q_EMIT notesEdited(m_notes);
        // Formatted notes bring 元の形式 before 書式付きで編集, where the keys
        // were: Tab would go on into the notes without meeting it. The keys
        // go to it, and the row is ahead of them.
        if (window()->focusWidget() == m_richEdit && m_sourceToggle->isVisibleTo(this))
            m_sourceToggle->setFocus(Qt::OtherFocusReason);
    }
    m_session.reset();
}

void SeriesNotesField::updateBody(bool typed)
{
    m_hasTags = containsNotesTag(m_notes);
    // A tag the user types must not take the field away from the keys: the
    // next key would land in the read-only preview and be lost.
    if (typed && m_hasTags)
        m_showsSource = true;
    m_sourceToggle->setVisible(m_hasTags);
    // The text names the view a click leads to, not the one now shown.
    m_sourceToggle->setText(m_showsSource ? u"プレビュー"_s : u"元の形式"_s);
    m_richEdit->setEnabled(m_isEditable && m_richEditingEnabled);
    m_source->setReadOnly(!m_isEditable);
    const bool preview = m_hasTags && !m_showsSource;
    // Only the shown view takes the notes, each view once: the preview reads
    // them and the source cuts their long lines, neither of which is free.
    if (preview && m_previewedNotes != m_notes) {
        m_preview->setNotes(
            EventNotesDocument::beginningOf(m_notes, EventNotesReadOnlyView::shownLength));
        // Remembers the whole notes although the preview got only their beginning, so a change
        // past the cut also counts as new and the preview's cut state is worked out again.
        m_previewedNotes = m_notes;
    } else if (!preview && m_sourceNotes != m_notes) {
        m_sourceNotes = m_notes;
        // setText fires textChanged at once, which lands in takeTypedNotes. The flag makes that
        // call return; otherwise notes set by the owner would come back as a user's edit. It is
        // restored at the end of this block.
        const QScopedValueRollback showing(m_showingNotes, true);
        m_source->setText(m_notes);
    }
    // Asked only after the preview has got its notes, so isCut() speaks of the present text. In
    // the source the whole text is there and the button stays hidden.
    m_wholeNotes->setVisible(preview && m_preview->notes().isCut());
    m_body->setCurrentWidget(preview ? static_cast<QWidget *>(m_preview) : m_source);
}

// Draws the border of the text area on the field itself. The half-pixel inset puts the 1-pixel pen
// on whole pixels: a left edge at 0 moves to 0.5, and the line covers 0 to 1.
void SeriesNotesField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor stroke = palette().color(QPalette::WindowText);
    stroke.setAlphaF(0.12f);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(m_area->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}
