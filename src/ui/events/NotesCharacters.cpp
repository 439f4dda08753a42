/*
 * Tests single UTF-16 units, so half of a surrogate pair belongs to no class.
 */
#include "ui/events/NotesCharacters.h"

bool isCaselessAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\u212A' || c == u'\u017F';
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isWordChar(QChar c)
{
    if (c.isLetterOrNumber() || c.isMark())
        return true;
    // U+200C and U+200D are format characters, which the category tests do not admit.
    return c.category() == QChar::Punctuation_Connector || c == u'\u200C' || c == u'\u200D';
}
