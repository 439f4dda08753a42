#include "ui/base/PlainTextField.h"

#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextDocumentFragment>

PlainTextField::PlainTextField(QWidget *parent) : QPlainTextEdit(parent)
{}

void PlainTextField::dropEvent(QDropEvent *event)
{
    // Qt scrolls to the cursor itself once the drop's edit block has ended.
    const QScopedValueRollback dropping(m_dropping, true);
    QPlainTextEdit::dropEvent(event);
}

// The text as QPlainTextEdit inserts it, without the scroll that comes too
// early during a drop.
void PlainTextField::insertFromMimeData(const QMimeData *source)
{
    if (!m_dropping) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    if (text.isNull())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertFragment(QTextDocumentFragment::fromPlainText(text));
}
