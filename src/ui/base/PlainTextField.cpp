#include "ui/base/PlainTextField.h"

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
    // A change is announced before it is laid out, so the wrapping it needs
    // is chosen in time.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { chooseWrapping(from, added); });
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
