#include "ui/base/KeptTextLayouts.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

void keepLayoutsOf(const QTextDocument &document, int from, int length)
{
    // A change is announced before it is laid out, so the new paragraphs are
    // marked in time; only the changed ones are visited.
    const int end = from + length;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= end;
         block = block.next())
        block.layout()->setCacheEnabled(true);
}

} // namespace

void keepTextLayouts(QTextDocument &document)
{
    keepLayoutsOf(document, 0, document.characterCount());
    QObject::connect(
        &document, &QTextDocument::contentsChange, &document,
        [&document](int from, int, int added) { keepLayoutsOf(document, from, added); });
}
