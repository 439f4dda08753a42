/*
 * Keeps a notes draft in step with the text view it is edited in. The constructor prepares the
 * draft and a baseline to compare it with; attach() fills the view and connects its signals to
 * refresh(). From then on the view's document leads: commands change it, and refresh() reads it
 * back whole and signals the flags that flipped.
 */
#include "ui/events/EventNotesEditingSession.h"

#include "ui/events/NotesCharFormat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// A stretch in document positions with its own copy of the format, so it stays usable while the
// document is restyled.
struct FormatRange
{
    int start = 0;
    int length = 0;
    QTextCharFormat format;
};

// Every character of [start, end) by its format, line breaks included: a
// break between blocks carries the character format of the block it opens.
QList<FormatRange> formatRanges(const QTextDocument &document, int start, int end)
{
    QList<FormatRange> ranges;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the selection: for [3, 8), a fragment over [0, 5) gives start
            // 3, length 2.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                ranges.append({from, to - from, fragment.charFormat()});
        }
        // A block's length counts its closing break: "abc" at 0 has length 4, so the break is at
        // 3. The last block opens no other and is skipped.
        const int lineBreak = block.position() + block.length() - 1;
        if (block.next().isValid() && lineBreak >= start && lineBreak < end)
            ranges.append({lineBreak, 1, block.next().charFormat()});
    }
    return ranges;
}

} // namespace

EventNotesEditingSession::EventNotesEditingSession(const QString &source, QObject *parent)
    : QObject(parent), m_id(QUuid::createUuid()), m_source(source), m_initial(source),
      m_draft(m_initial)
{
    QTextDocument asShown;
    m_initial.writeTo(asShown, QPalette());
    m_initialAsRead = EventNotesDocument::read(asShown);
}

void EventNotesEditingSession::attach(QTextEdit &view)
{
    m_view = &view;
    // Filled before the signals are connected: refresh() would otherwise replace m_draft while it
    // is still being written out. The call at the end catches up.
    m_draft.writeTo(*view.document(), view.palette());
    view.document()->clearUndoRedoStacks();
    view.moveCursor(QTextCursor::Start);
    connect(&view, &QTextEdit::textChanged, this, &EventNotesEditingSession::refresh);
    connect(&view, &QTextEdit::selectionChanged, this, &EventNotesEditingSession::refresh);
    connect(&view, &QTextEdit::undoAvailable, this, &EventNotesEditingSession::refresh);
    connect(&view, &QTextEdit::redoAvailable, this, &EventNotesEditingSession::refresh);
    refresh();
}

void EventNotesEditingSession::refresh()
{
    if (!m_view)
        return;
    const QTextDocument &document = *m_view->document();
    m_draft = EventNotesDocument::read(document);
    // Compared by content, so undoing back to the start clears the flag again.
    setFlag(m_changed, m_draft != m_initialAsRead, &EventNotesEditingSession::changedChanged);
    setFlag(m_selectionAvailable, m_view->textCursor().hasSelection(),
            &EventNotesEditingSession::selectionAvailableChanged);
    setFlag(m_canUndo, document.isUndoAvailable(), &EventNotesEditingSession::canUndoChanged);
    setFlag(m_canRedo, document.isRedoAvailable(), &EventNotesEditingSession::canRedoChanged);
}

void EventNotesEditingSession::undo()
{
    if (m_view)
        m_view->undo();
    refresh();
}

void EventNotesEditingSession::redo()
{
    if (m_view)
        m_view->redo();
    refresh();
}

void EventNotesEditingSession::applyStyle(Style style, const std::optional<QUrl> &link)
{
    if (!m_view || !m_view->textCursor().hasSelection())
        return;
    QTextCursor selection = m_view->textCursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    // Collected before any edit, since restyling can split or merge the fragments being walked.
    // Positions hold because no characters change.
    const QList<FormatRange> ranges = formatRanges(*m_view->document(), start, end);
    if (ranges.isEmpty())
        return;
    QTextCursor edit(m_view->document());
    edit.beginEditBlock();
    for (const FormatRange &range : ranges) {
        QTextCharFormat format = range.format;
        // The first range's saved format decides for all: with "a" bold and "b" plain, both turn
        // plain.
        restyle(format, style, ranges.first().format, link);
        edit.setPosition(range.start);
        edit.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        edit.setCharFormat(format);
    }
    edit.endEditBlock();
    // The selection is rebuilt from start to end, so one dragged backwards comes back with its
    // cursor at the end.
    selection.setPosition(start);
    selection.setPosition(end, QTextCursor::KeepAnchor);
    m_view->setTextCursor(selection);
    m_view->setFocus();
    refresh();
}

// Changes one property and leaves the others, so bolding italic text keeps it italic. A link is
// not toggled but follows `link`; that case needs a live m_view.
void EventNotesEditingSession::restyle(QTextCharFormat &format, Style style,
                                       const QTextCharFormat &first,
                                       const std::optional<QUrl> &link) const
{
    const NotesRunStyle firstStyle = NotesCharFormat::styleOf(first);
    switch (style) {
    case Style::bold:
        format.setFontWeight(firstStyle.bold ? QFont::Normal : QFont::Bold);
        break;
    case Style::italic:
        format.setFontItalic(!firstStyle.italic);
        break;
    case Style::underline:
        NotesCharFormat::setUnderline(format, !firstStyle.underline);
        break;
    case Style::link:
        NotesCharFormat::setLink(format, link, m_view->palette());
        break;
    }
}

void EventNotesEditingSession::setFlag(bool &flag, bool value,
                                       void (EventNotesEditingSession::*changedSignal)())
{
    if (flag == value)
        return;
    // Stored before the signal, so a directly connected slot reads the new value.
    flag = value;
    Q_EMIT(this->*changedSignal)();
}
