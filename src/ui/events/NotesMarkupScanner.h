#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One comment or tag of notes markup, as offsets into the source.
struct NotesMarkupToken
{
    qsizetype start = 0;
    qsizetype end = 0; // one past the closing ">"
    bool isComment = false;
    QString name;           // lower case; empty for a comment
    bool isClosing = false; // begins with "</"
    bool isSelfClosing = false;
};

// Finds, left to right and without overlap, the comments ("<!--" to the
// nearest "-->") and tags ("<", an optional "/", a name of a letter and then
// letters or digits ending at a word boundary, then anything up to the first
// ">" that is not inside a whole quoted string) of notes markup. Everything
// else, an unterminated comment or an unclosed tag included, is text.
//
// Every character is looked at a bounded number of times however many "<a ",
// "<!--" or unclosed quotes a hostile text holds, and the scanner keeps no
// table the size of the text, so reading a megabyte stays quick.
class NotesMarkupScanner
{
public:
    explicit NotesMarkupScanner(const QString &source);

    // The next token after the previous one; none at the end.
    std::optional<NotesMarkupToken> next();

private:
    std::optional<NotesMarkupToken> commentAt(qsizetype at);
    std::optional<NotesMarkupToken> tagAt(qsizetype at);
    // The first "-->" at or after `from`, or -1. Calls come with growing `from`.
    qsizetype commentCloseFrom(qsizetype from);
    // The first ">" reached from `from` outside whole quoted strings, or -1
    // when an unclosed quote or the end comes first. Calls come with growing `from`.
    qsizetype tagEndFrom(qsizetype from);
    // The first ">", '"' or "'" at or after `from`, or -1.
    qsizetype markupCharFrom(qsizetype from) const;

    const QString &m_source;
    qsizetype m_at = 0;
    // The last answer of commentCloseFrom and where its search began.
    qsizetype m_commentSearchFrom = -1;
    qsizetype m_commentClose = -1;
    // The last search for the first markup character after a tag name.
    qsizetype m_markupSearchFrom = -1;
    qsizetype m_markupChar = -1;
    // The tag end reached from each opening quote already walked through.
    QHash<qsizetype, qsizetype> m_tagEndAfterQuote;
};
