#include "ui/base/PlainTextField.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocumentFragment>

namespace {

bool isLong(const QTextBlock &block)
{
    return block.length() - 1 > PlainTextField::longParagraph;
}

} // namespace

PlainTextField::PlainTextField(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    // A change is announced before it is laid out, so the wrapping it needs
    // is chosen in time.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { chooseWrapping(from, added); });
}

void PlainTextField::setText(const QString &text)
{
    m_given = EditedPlainText(text);
    setPlainText(text);
}

QString PlainTextField::text() const
{
    return m_given.textFor(document()->toRawText());
}

void PlainTextField::chooseWrapping(int from, int added)
{
    const QTextDocument *doc = document();
    bool anyLong = false;
    for (QTextBlock block = doc->findBlock(from);
         !anyLong && block.isValid() && block.position() <= from + added; block = block.next())
        anyLong = isLong(block);
    const bool breaksAnywhere = wordWrapMode() == QTextOption::WrapAnywhere;
    // Only while lines break anywhere can a change have shortened the last
    // long paragraph; only then are all of them looked at.
    for (QTextBlock block = doc->begin(); !anyLong && breaksAnywhere && block.isValid();
         block = block.next())
        anyLong = isLong(block);
    if (anyLong != breaksAnywhere)
        setWordWrapMode(anyLong ? QTextOption::WrapAnywhere
                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void PlainTextField::keyPressEvent(QKeyEvent *event)
{
    // Qt types a line separator here, which plain text cannot tell from a
    // line break but which would reach the text as a character of its own.
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        QKeyEvent newLine(event->type(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                          event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&newLine);
        event->setAccepted(newLine.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PlainTextField::dropEvent(QDropEvent *event)
{
    // Qt scrolls to the cursor itself once the drop's edit block has ended.
    const QScopedValueRollback dropping(m_dropping, true);
    QPlainTextEdit::dropEvent(event);
}

// The clipboard's or the drag's plain text, whatever else it offers.
void PlainTextField::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    const QString text = source->text();
    if (text.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertFragment(QTextDocumentFragment::fromPlainText(text));
    // A drop scrolls to the cursor once its edit block has ended and the
    // text is laid out; setting the cursor would scroll too early.
    if (!m_dropping) {
        setTextCursor(cursor);
        ensureCursorVisible();
    }
}
