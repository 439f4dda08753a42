/*
 * Lays out the notes sheet over a shared editing session and ends it once. The toolbar, the
 * shortcuts and the link row send styles and undo steps to the session; its signals come back to
 * updateControls, which works out again what is enabled. The sheet closes through applyNotes or
 * reject, and m_done lets only the first of them reach its callback. The text itself lives in the
 * session and its input, so the sheet holds only the state of its controls.
 */
#include "ui/events/EventRichNotesEditor.h"

#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorEscape.h"
#include "ui/base/RoundedPanel.h"
#include "ui/events/EventNotesEditingSession.h"
#include "ui/events/EventRichNotesInput.h"
#include "ui/events/NotesLinkSafety.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using Style = EventNotesEditingSession::Style;
using TextStyle = DorvikTheme::TextStyle;

namespace {

// Derived from the palette's text colour, so a faint tint such as 0.025 is dark on a light theme
// and light on a dark one.
QColor primary(const QPalette &palette, float opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    return color;
}

// Buttons here answer no key: Return belongs to the notes and the link field.
QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // A QPushButton inside a QDialog is auto-default unless told otherwise, and Return in the link
    // field would then click one.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// The order of building matters: updateControls uses the undo buttons, the link field, the
// checkbox and the apply button without null checks. The session's signals are therefore
// connected, and the first update made, only after the toolbar, link row and footer exist. The
// link field is connected earlier, in makeLinkRow, which works because nothing sets its text
// during construction.
EventRichNotesEditor::EventRichNotesEditor(std::shared_ptr<EventNotesEditingSession> session,
                                           Cancel cancel, Apply apply, QWidget *parent)
    : QDialog(parent), m_session(std::move(session)), m_cancel(std::move(cancel)),
      m_apply(std::move(apply))
{
    setObjectName(u"richNotesEditor"_s);
    setWindowTitle(u"メモを編集"_s);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    QLabel *heading = DorvikTheme::plainLabel(u"メモを編集"_s, TextStyle::headline, false, this);
    heading->setObjectName(u"notesEditorHeading"_s);
    column->addWidget(heading);
    column->addWidget(makeToolbar());
    column->addWidget(makeLinkRow());

    auto *box = new RoundedPanel(primary(palette(), 0.025f), 8, this);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(6, 6, 6, 6);
    // The input attaches itself to the session in its own constructor, so the session is in use
    // before updateControls first asks it anything.
    m_input = new EventRichNotesInput(*m_session, box);
    boxLayout->addWidget(m_input);
    // The input gets 250 pixels and the box adds its 6-pixel margin above and below, 262 in all.
    // Change this together with the margins.
    box->setFixedHeight(250 + 2 * 6);
    column->addWidget(box);

    auto *help = DorvikTheme::plainLabel(
        u"太字・斜体・下線・リンクに対応します。適用すると、画像・表・色・複雑な書式は標準化されま"
        u"す。未変更またはキャンセル時は元のメモを保持します。"_s,
        TextStyle::caption, true, this);
    column->addWidget(help);
    m_acknowledged = new QCheckBox(u"書式の標準化を確認しました"_s, this);
    m_acknowledged->setObjectName(u"notesAcknowledged"_s);
    m_acknowledged->setFont(DorvikTheme::font(TextStyle::caption));
    column->addWidget(m_acknowledged);
    column->addWidget(makeFooter());

    // Undo and redo act on the notes, wherever the focus is in the sheet.
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, [this] { m_session->undo(); });
    // Spelled out because QKeySequence::Redo stands for different keys on different platforms.
    auto *redo = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this);
    connect(redo, &QShortcut::activated, this, [this] { m_session->redo(); });

    // The braced list compiles only while all four signals have the same signature; one with other
    // arguments needs a connect of its own.
    for (auto signal :
         {&EventNotesEditingSession::changedChanged,
          &EventNotesEditingSession::selectionAvailableChanged,
          &EventNotesEditingSession::canUndoChanged, &EventNotesEditingSession::canRedoChanged})
        connect(m_session.get(), signal, this, &EventRichNotesEditor::updateControls);
    connect(m_acknowledged, &QCheckBox::toggled, this, &EventRichNotesEditor::updateControls);
    updateControls();
    m_input->setFocus();
}

EventRichNotesEditor::~EventRichNotesEditor() = default;

std::optional<QUrl> EventRichNotesEditor::validLink(const QString &text)
{
    // Strict parsing refuses malformed text, such as an address with a space in it, where the
    // tolerant mode would repair it. Empty text gives an invalid QUrl, so an empty field never
    // counts as a link.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !isSafeLink(url))
        return std::nullopt;
    return url;
}

QToolButton *EventRichNotesEditor::makeSymbolButton(const QString &symbol, const QString &label)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(DorvikTheme::icon(symbol));
    // The button shows only an icon, so the label has to reach screen readers as the name and
    // everyone else as the tooltip.
    button->setAccessibleName(label);
    button->setToolTip(label);
    return button;
}

QWidget *EventRichNotesEditor::makeToolbar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    const struct
    {
        const char16_t *symbol;
        const char16_t *label;
        const char16_t *name;
        // Empty for the link button alone, which opens or closes the link row instead of applying
        // a style at once.
        std::optional<Style> style;
        QKeySequence::StandardKey keys;
    } buttons[] = {
        {u"bold", u"選択文字を太字にする", u"boldButton", Style::bold, QKeySequence::Bold},
        {u"italic", u"選択文字を斜体にする", u"italicButton", Style::italic, QKeySequence::Italic},
        {u"underline", u"選択文字に下線を付ける", u"underlineButton", Style::underline,
         QKeySequence::Underline},
        {u"link", u"選択文字のリンクを編集", u"linkButton", std::nullopt, QKeySequence::UnknownKey},
    };
    for (const auto &entry : buttons) {
        QToolButton *button =
            makeSymbolButton(QString::fromUtf16(entry.symbol), QString::fromUtf16(entry.label));
        button->setObjectName(QString::fromUtf16(entry.name));
        // The link button asks isVisibleTo(this) for the row's state within the sheet, which does
        // not depend on the sheet itself being on screen.
        if (entry.style)
            connect(button, &QToolButton::clicked, this,
                    [this, style = *entry.style] { m_session->applyStyle(style); });
        else
            connect(button, &QToolButton::clicked, this,
                    [this] { showLinkRow(!m_linkRow->isVisibleTo(this)); });
        // An entry with keys must also have a style, because the shortcut dereferences
        // entry.style. The link entry has neither.
        if (entry.keys != QKeySequence::UnknownKey) {
            // The keys a text editor has for the style act on the selection
            // as the button does, wherever the focus is in the sheet.
            auto *keys = new QShortcut(entry.keys, this);
            connect(keys, &QShortcut::activated, this,
                    [this, style = *entry.style] { m_session->applyStyle(style); });
            // Shows the platform's own spelling of the first key bound to the style, for example
            // "選択文字を太字にする (Ctrl+B)".
            button->setToolTip(button->toolTip() + u" ("_s +
                               keys->key().toString(QKeySequence::NativeText) + u')');
        }
        // The link button is in this list too, so all four follow the selection in updateControls;
        // undo and redo are kept apart because they follow the history.
        m_styleButtons.append(button);
        row->addWidget(button);
    }
    row->addStretch();
    m_undo = makeSymbolButton(u"arrow.uturn.backward"_s, u"メモの編集を取り消す"_s);
    m_undo->setObjectName(u"notesUndoButton"_s);
    connect(m_undo, &QToolButton::clicked, this, [this] { m_session->undo(); });
    m_redo = makeSymbolButton(u"arrow.uturn.forward"_s, u"メモの編集をやり直す"_s);
    m_redo->setObjectName(u"notesRedoButton"_s);
    connect(m_redo, &QToolButton::clicked, this, [this] { m_session->redo(); });
    row->addWidget(m_undo);
    row->addWidget(m_redo);
    return bar;
}

QWidget *EventRichNotesEditor::makeLinkRow()
{
    m_linkRow = new QWidget(this);
    m_linkRow->setObjectName(u"notesLinkRow"_s);
    auto *row = new QHBoxLayout(m_linkRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_link = new QLineEdit(m_linkRow);
    m_link->setObjectName(u"notesLinkField"_s);
    m_link->setPlaceholderText(u"https://…"_s);
    m_link->setAccessibleName(u"リンク先"_s);
    m_link->setFont(DorvikTheme::font(TextStyle::caption));
    m_setLink = plainButton(u"設定"_s, m_linkRow);
    m_setLink->setObjectName(u"setLinkButton"_s);
    auto *clearLink = plainButton(u"解除"_s, m_linkRow);
    clearLink->setObjectName(u"clearLinkButton"_s);
    for (QWidget *widget : {static_cast<QWidget *>(m_setLink), static_cast<QWidget *>(clearLink)})
        widget->setFont(DorvikTheme::font(TextStyle::caption));
    row->addWidget(m_link, 1);
    row->addWidget(m_setLink);
    row->addWidget(clearLink);
    // Each keystroke checks the address again, so 設定 is enabled exactly while the text is a valid
    // link.
    connect(m_link, &QLineEdit::textChanged, this, &EventRichNotesEditor::updateControls);
    // An empty optional is what 解除 sends. 設定 does not send one, as it is disabled while validLink
    // has no value.
    connect(m_setLink, &QPushButton::clicked, this, [this] { setLink(validLink(m_link->text())); });
    connect(clearLink, &QPushButton::clicked, this, [this] { setLink(std::nullopt); });
    // The explicit hide also sets the flag that isUntouched reads through isHidden.
    m_linkRow->setVisible(false);
    return m_linkRow;
}

QWidget *EventRichNotesEditor::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(DorvikTheme::plainLabel(u"適用後、予定の「保存」で確定します。"_s,
                                           TextStyle::caption, true, footer),
                   1);
    auto *cancel = plainButton(u"キャンセル"_s, footer);
    cancel->setObjectName(u"notesCancelButton"_s);
    // Connected to reject, not to the callback, so that the button, Escape and closing the window
    // share one path and its m_done check.
    connect(cancel, &QPushButton::clicked, this, &EventRichNotesEditor::reject);
    m_applyButton = new DorvikPrimaryButton(u"メモに適用"_s, footer);
    m_applyButton->setObjectName(u"applyNotesButton"_s);
    m_applyButton->setAutoDefault(false);
    connect(m_applyButton, &QPushButton::clicked, this, &EventRichNotesEditor::applyNotes);
    row->addWidget(cancel);
    row->addWidget(m_applyButton);
    return footer;
}

// The text stays in the link field after the row closes and is there again when the row is next
// opened.
void EventRichNotesEditor::setLink(const std::optional<QUrl> &link)
{
    m_session->applyStyle(Style::link, link);
    showLinkRow(false);
}

// The sheet fits its rows again: the room of a closed link row would
// otherwise be spread over the rows above it, and move them.
void EventRichNotesEditor::showLinkRow(bool shown)
{
    m_linkRow->setVisible(shown);
    // Recomputes the layout at once instead of at the next event, so that adjustSize already
    // measures the sheet with the row shown or hidden.
    layout()->activate();
    adjustSize();
}

// Reads everything afresh and ignores which signal called it, so extra calls do no harm. A new
// control that depends on the session belongs here.
void EventRichNotesEditor::updateControls()
{
    for (QToolButton *button : std::as_const(m_styleButtons))
        button->setEnabled(m_session->selectionAvailable());
    m_undo->setEnabled(m_session->canUndo());
    m_redo->setEnabled(m_session->canRedo());
    m_setLink->setEnabled(validLink(m_link->text()).has_value());
    // Both conditions are needed: ticking the box on an unchanged draft enables nothing, and
    // unticking it disables the button again.
    m_applyButton->setEnabled(m_session->changed() && m_acknowledged->isChecked());
}

// An unchanged draft gives back the notes it started from, never rewritten
// into the writer's form.
void EventRichNotesEditor::applyNotes()
{
    if (m_done)
        return;
    // Set before the callback runs, so that a callback which closes the sheet through reject does
    // not also report a cancel.
    m_done = true;
    // Has to come before changed() and draft() are read, so that the choice below and the HTML
    // rest on the refreshed draft.
    m_session->refresh();
    const QString notes = m_session->changed() ? m_session->draft().html() : m_session->source();
    if (m_apply)
        m_apply(notes);
    accept();
}

void EventRichNotesEditor::keyPressEvent(QKeyEvent *event)
{
    // A key that EditorEscape does not take goes on to QDialog, whose own answer to Escape is
    // reject().
    if (!EditorEscape::handle(*this, *event, isUntouched()))
        QDialog::keyPressEvent(event);
}

// Text left in a closed link row does not count: after an address was set and the row closed, only
// changed() decides. An open row holding nothing but spaces counts as untouched too.
bool EventRichNotesEditor::isUntouched() const
{
    return !m_session->changed() && (m_linkRow->isHidden() || m_link->text().trimmed().isEmpty());
}

// QDialog also comes here when its window is closed. Once m_done is set, a further call only
// closes the dialog and reports nothing.
void EventRichNotesEditor::reject()
{
    if (!m_done) {
        m_done = true;
        if (m_cancel)
            m_cancel();
    }
    QDialog::reject();
}
