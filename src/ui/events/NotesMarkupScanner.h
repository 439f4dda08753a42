#pragma once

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
// Each position's outcome is computed once, so the scan stays linear however
// many "<a " or "<!--" openers a hostile text holds.
class NotesMarkupScanner
{
public:
    explicit NotesMarkupScanner(const QString &source);

    // The next token after the previous one; none at the end.
    std::optional<NotesMarkupToken> next();

private:
    std::optional<NotesMarkupToken> commentAt(qsizetype at) const;
    std::optional<NotesMarkupToken> tagAt(qsizetype at) const;

    const QString &m_source;
    // For each position: the first ">" reached from there outside quoted
    // strings, or -1 when an unclosed quote or the end comes first.
    QList<qsizetype> m_tagEnd;
    // For each position: the first "-->" starting there or later, or -1.
    QList<qsizetype> m_commentClose;
    qsizetype m_at = 0;
};
