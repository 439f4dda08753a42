#include "ui/base/EditedPlainText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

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

// The property of a separator's character format that names the given
// break it stands for.
constexpr int givenBreakProperty = QTextFormat::UserProperty + 1;

QString breakText(const QString &given, qsizetype at)
{
    if (given.at(at) == u'\r' && at + 1 < given.size() && given.at(at + 1) == u'\n')
        return QStringLiteral("\r\n");
    return given.at(at);
}

} // namespace

EditedPlainText::EditedPlainText(const QString &given) : m_given(given)
{
    m_held.reserve(given.size());
    std::vector<std::pair<qsizetype, QString>> breaks;
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QChar c = given.at(i);
        if (!isBreak(c)) {
            m_held.append(c);
            continue;
        }
        breaks.emplace_back(m_held.size(), breakText(given, i));
        i += breaks.back().second.size() - 1;
        m_held.append(QChar::ParagraphSeparator);
    }
    m_breaksArePairs =
        !breaks.empty() && std::all_of(breaks.begin(), breaks.end(), [](const auto &b) {
            return b.second == QStringLiteral("\r\n");
        });
    const QString notesBreak = lineBreak();
    for (auto &[at, text] : breaks) {
        if (text == notesBreak)
            continue;
        m_markedAt.push_back(at);
        m_marked.push_back(std::move(text));
    }
}

QString EditedPlainText::lineBreak() const
{
    return m_breaksArePairs ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

void EditedPlainText::markBreaks(QTextDocument &document) const
{
    QTextCursor cursor(&document);
    // A plain text field gives new text the format at its cursor, which in
    // an empty line after a marked break is that break's: every break of the
    // new text would then claim to be the given one.
    cursor.select(QTextCursor::Document);
    if (cursor.charFormat().hasProperty(givenBreakProperty))
        cursor.setCharFormat(unmarked(cursor.charFormat()));
    for (std::size_t k = 0; k < m_markedAt.size(); ++k) {
        cursor.setPosition(int(m_markedAt[k]));
        cursor.setPosition(int(m_markedAt[k]) + 1, QTextCursor::KeepAnchor);
        QTextCharFormat mark;
        mark.setProperty(givenBreakProperty, int(k));
        cursor.mergeCharFormat(mark);
    }
}

QTextCharFormat EditedPlainText::unmarked(QTextCharFormat format)
{
    format.clearProperty(givenBreakProperty);
    return format;
}

QString EditedPlainText::textFor(const QTextDocument &document) const
{
    const QString held = document.toRawText();
    if (held == m_held)
        return m_given;
    const QString notesBreak = lineBreak();
    if (m_marked.empty())
        return QString(held).replace(QChar::ParagraphSeparator, notesBreak);
    QString text;
    text.reserve(held.size() + held.size() / 8);
    std::vector<bool> used(m_marked.size(), false);
    QTextBlock block = document.begin();
    qsizetype from = 0;
    for (qsizetype at = held.indexOf(QChar::ParagraphSeparator); at >= 0;
         at = held.indexOf(QChar::ParagraphSeparator, from)) {
        text.append(QStringView(held).sliced(from, at - from));
        block = block.next();
        // A separator typed where a marked one gives the cursor its format
        // carries the same mark, but always after it: the first separator
        // with a mark is the given one, and any later one is new.
        const QVariant mark = block.charFormat().property(givenBreakProperty);
        const qsizetype k = mark.isValid() ? mark.toInt() : -1;
        const bool given = k >= 0 && std::size_t(k) < used.size() && !used[k];
        if (given)
            used[k] = true;
        const QString &written = given ? m_marked[k] : notesBreak;
        // Held text holds no CR: a CR at the end is a lone CR just written.
        const bool afterLoneCr = text.endsWith(u'\r');
        text.append(afterLoneCr && written == u"\n"_s ? u"\r\n"_s : written);
        from = at + 1;
    }
    text.append(QStringView(held).sliced(from));
    return text;
}
