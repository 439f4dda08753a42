#include "ui/base/EditedPlainText.h"

#include <algorithm>
#include <cstring>

namespace {

// The characters QTextCursor::insertText starts a new paragraph at.
bool isBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\r':
    case u'\n':
    case QChar::ParagraphSeparator:
    case 0xfdd0: // Qt's mark of a frame's beginning
    case 0xfdd1: // and of its end
        return true;
    default:
        return false;
    }
}

// Compared a block at a time: notes of a megabyte are compared on every key.
qsizetype commonPrefix(const QChar *a, const QChar *b, qsizetype length)
{
    constexpr qsizetype block = 512;
    qsizetype at = 0;
    while (at + block <= length && std::memcmp(a + at, b + at, block * sizeof(QChar)) == 0)
        at += block;
    while (at < length && a[at] == b[at])
        ++at;
    return at;
}

qsizetype commonSuffix(const QChar *aEnd, const QChar *bEnd, qsizetype length)
{
    constexpr qsizetype block = 512;
    qsizetype at = 0;
    while (at + block <= length &&
           std::memcmp(aEnd - at - block, bEnd - at - block, block * sizeof(QChar)) == 0)
        at += block;
    while (at < length && aEnd[-at - 1] == bEnd[-at - 1])
        ++at;
    return at;
}

} // namespace

EditedPlainText::EditedPlainText(const QString &given) : m_given(given)
{
    m_held.reserve(given.size());
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QChar c = given.at(i);
        if (!isBreak(c)) {
            m_held.append(c);
            continue;
        }
        ++breaks;
        if (c == u'\r' && i + 1 < given.size() && given.at(i + 1) == u'\n') {
            m_pairs.push_back(m_held.size());
            ++i;
        }
        m_held.append(QChar::ParagraphSeparator);
    }
    m_breaksArePairs = breaks > 0 && qsizetype(m_pairs.size()) == breaks;
}

qsizetype EditedPlainText::givenPosition(qsizetype position) const
{
    const auto before = std::lower_bound(m_pairs.begin(), m_pairs.end(), position);
    return position + qsizetype(before - m_pairs.begin());
}

QString EditedPlainText::textFor(const QString &held) const
{
    const qsizetype common = std::min(m_held.size(), held.size());
    const qsizetype prefix = commonPrefix(m_held.constData(), held.constData(), common);
    if (prefix == m_held.size() && prefix == held.size())
        return m_given;
    const qsizetype suffix = commonSuffix(m_held.constData() + m_held.size(),
                                          held.constData() + held.size(), common - prefix);
    QString edited = held.mid(prefix, held.size() - suffix - prefix);
    edited.replace(QChar::ParagraphSeparator,
                   m_breaksArePairs ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    const qsizetype start = givenPosition(prefix);
    const qsizetype end = givenPosition(m_held.size() - suffix);
    QString text;
    text.reserve(start + edited.size() + m_given.size() - end);
    text.append(QStringView(m_given).first(start));
    text.append(edited);
    text.append(QStringView(m_given).sliced(end));
    return text;
}
