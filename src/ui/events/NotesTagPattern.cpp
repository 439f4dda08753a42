#include "ui/events/NotesTagPattern.h"

#include "ui/events/NotesCharacters.h"

#include <QString>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// A name character folded the way a caseless match compares it.
QChar folded(QChar c)
{
    if (c == u'\u017F') // LONG S
        return u's';
    if (c == u'\u212A') // KELVIN SIGN
        return u'k';
    return c.unicode() < 0x80 ? c.toLower() : c;
}

bool isNotesElement(QStringView name)
{
    static const std::array names = {u"p"_s,  u"br"_s, u"div"_s, u"b"_s, u"strong"_s,
                                     u"i"_s,  u"em"_s, u"u"_s,   u"a"_s, u"ul"_s,
                                     u"ol"_s, u"li"_s, u"span"_s};
    if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6')
        return true;
    for (const QString &candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

} // namespace

bool containsNotesTag(QStringView text)
{
    const qsizetype lastClose = text.lastIndexOf(u'>');
    QString name;
    for (qsizetype i = text.indexOf(u'<'); i >= 0 && i < lastClose; i = text.indexOf(u'<', i + 1)) {
        qsizetype at = i + 1;
        if (at < text.size() && text[at] == u'/')
            ++at;
        // The name ends where the word ends: "<pre>" is no "<p".
        name.clear();
        while (at < text.size() && isWordChar(text[at]))
            name += folded(text[at++]);
        if (!name.isEmpty() && at <= lastClose && isNotesElement(name))
            return true;
    }
    return false;
}
