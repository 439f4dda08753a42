#include "ui/events/NotesLinkAccessible.h"

#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

QTextCursor spanOf(QTextEdit &notes, int start, int end)
{
    const int last = notes.document()->characterCount() - 1;
    QTextCursor cursor(notes.document());
    cursor.setPosition(std::clamp(start, 0, last));
    cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace

NotesLinkAccessible::NotesLinkAccessible(QTextEdit *notes, int start, int end, Opener open)
    : m_notes(notes), m_start(start), m_end(end), m_open(std::move(open))
{}

bool NotesLinkAccessible::isValid() const
{
    return m_notes && !anchorTarget().isEmpty();
}

QWindow *NotesLinkAccessible::window() const
{
    return m_notes ? m_notes->window()->windowHandle() : nullptr;
}

QAccessibleInterface *NotesLinkAccessible::parent() const
{
    return m_notes ? QAccessible::queryAccessibleInterface(m_notes) : nullptr;
}

QString NotesLinkAccessible::text(QAccessible::Text kind) const
{
    switch (kind) {
    case QAccessible::Name:
        return anchor();
    case QAccessible::Description:
    case QAccessible::Value:
        return anchorTarget();
    default:
        return {};
    }
}

QRect NotesLinkAccessible::rect() const
{
    if (!m_notes)
        return {};
    QTextCursor at = spanOf(*m_notes, m_start, m_start);
    QRect shown = m_notes->cursorRect(at);
    at.setPosition(std::max(m_start, m_end));
    shown = shown.united(m_notes->cursorRect(at));
    return {m_notes->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
}

QAccessible::State NotesLinkAccessible::state() const
{
    QAccessible::State state;
    state.invalid = !isValid();
    if (state.invalid)
        return state;
    state.focusable = true;
    state.linked = true;
    state.readOnly = true;
    const QTextCursor keys = m_notes->textCursor();
    state.focused =
        m_notes->hasFocus() && keys.selectionStart() == m_start && keys.selectionEnd() == m_end;
    return state;
}

void *NotesLinkAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    if (type == QAccessible::HyperlinkInterface)
        return static_cast<QAccessibleHyperlinkInterface *>(this);
    return nullptr;
}

void NotesLinkAccessible::doAction(const QString &name)
{
    if (name == pressAction() && isValid() && m_open)
        m_open(QUrl(anchorTarget()));
}

QString NotesLinkAccessible::anchor() const
{
    return m_notes ? spanOf(*m_notes, m_start, m_end).selectedText() : QString();
}

// The format inside the link, past its first character: at a link's start
// a cursor reads the format before it.
QString NotesLinkAccessible::anchorTarget() const
{
    if (!m_notes || m_end <= m_start)
        return {};
    return spanOf(*m_notes, m_start + 1, m_start + 1).charFormat().anchorHref();
}
