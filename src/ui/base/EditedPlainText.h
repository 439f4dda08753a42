#pragma once

#include <QString>
#include <QTextCharFormat>

#include <vector>

class QTextDocument;

// The text a plain text field was given, and what the user's edits make of
// it without touching characters the user left alone.
//
// A QTextDocument cannot hold a text as it came: every line break (CR LF, a
// lone CR, LF, U+2029 and Qt's two frame marks) becomes one paragraph
// separator, and toPlainText() then also turns U+2028 into LF and U+00A0
// into a space. Notes read back that way would rewrite every such
// character on the first key, and again after an undo. Instead the field's
// document keeps its raw text, and each separator that stands for a break
// other than the notes' own line break carries that break in its character
// format. A format goes where its character goes: an edit removes it with
// the separator, undo and redo bring it back, and a line break the user
// types or pastes is a separator without it. So every break the user did
// not touch is written as it was given, whatever else changed, and a
// document that reads as it was given gives the given text back exactly.
class EditedPlainText
{
public:
    EditedPlainText() = default;
    explicit EditedPlainText(const QString &given);

    const QString &given() const { return m_given; }
    // The given text as a QTextDocument holds it (QTextDocument::toRawText).
    const QString &held() const { return m_held; }
    // The line break of the notes: CR LF when every break of the given text
    // is one, else LF. Typed and pasted breaks are written as it.
    QString lineBreak() const;

    // Marks the breaks of `document`, which holds held() in one format, that
    // are not the notes' line break, and no other. Each mark is a format
    // change, so the caller keeps them out of the undo history.
    void markBreaks(QTextDocument &document) const;
    // The text `document` holds, with its breaks written as marked. A lone
    // CR is never followed by an LF, which would read back as one break: such
    // an LF is written as CR LF, so that the text always reads back as the
    // lines the document shows.
    QString textFor(const QTextDocument &document) const;
    // `format` without a given break's mark.
    static QTextCharFormat unmarked(QTextCharFormat format);

private:
    QString m_given;
    QString m_held;
    // Held positions and given texts of the breaks to mark.
    std::vector<qsizetype> m_markedAt;
    std::vector<QString> m_marked;
    bool m_breaksArePairs = false;
};
