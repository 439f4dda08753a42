#include "ui/events/EventRichNotesInput.h"

#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/LongParagraphWrapping.h"
#include "ui/events/EventNotesEditingSession.h"
#include "ui/events/NotesCharFormat.h"

#include <QMimeData>

EventRichNotesInput::EventRichNotesInput(EventNotesEditingSession &session, QWidget *parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("richNotesInput"));
    setAccessibleName(accessibleLabel);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setUndoRedoEnabled(true);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    DorvikTaskScroller::configure(*this);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    viewport()->setAutoFillBackground(false);
    setViewportMargins(4, 6, 4, 6);
    // Chosen before the notes arrive, so that a paragraph of log output or
    // encoded data is laid out once, breaking anywhere, and not first word by
    // word, which takes seconds.
    new LongParagraphWrapping(*document(),
                              [this](QTextOption::WrapMode mode) { setWordWrapMode(mode); });
    session.attach(*this);
    // Typed text starts plain in the body font, whatever the notes begin with.
    if (document()->isEmpty())
        setCurrentCharFormat(
            NotesCharFormat::make({}, DorvikTheme::font(DorvikTheme::TextStyle::body), palette()));
}

// Notes never name a resource; should anything ask, it gets nothing.
QVariant EventRichNotesInput::loadResource(int, const QUrl &)
{
    return {};
}

bool EventRichNotesInput::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void EventRichNotesInput::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}
