#include "ui/base/LongParagraphWrapping.h"

#include <QTextBlock>
#include <QTextDocument>

LongParagraphWrapping::LongParagraphWrapping(QTextDocument &document, Apply apply)
    : QObject(&document), m_document(document), m_apply(std::move(apply))
{
    for (QTextBlock block = document.begin(); !m_breaksAnywhere && block.isValid();
         block = block.next())
        m_breaksAnywhere = isLong(block);
    m_apply(m_breaksAnywhere ? QTextOption::WrapAnywhere
                             : QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(&document, &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { choose(from, added); });
}

bool LongParagraphWrapping::isLong(const QTextBlock &block)
{
    return block.length() - 1 > longParagraph;
}

void LongParagraphWrapping::choose(int from, int added)
{
    bool anyLong = false;
    for (QTextBlock block = m_document.findBlock(from);
         !anyLong && block.isValid() && block.position() <= from + added; block = block.next())
        anyLong = isLong(block);
    // Only while lines break anywhere can a change have shortened the last
    // long paragraph; only then are all of them looked at.
    for (QTextBlock block = m_document.begin(); !anyLong && m_breaksAnywhere && block.isValid();
         block = block.next())
        anyLong = isLong(block);
    if (anyLong == m_breaksAnywhere)
        return;
    m_breaksAnywhere = anyLong;
    m_apply(anyLong ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}
