#pragma once

#include <QString>

#include <vector>

// The text a plain text field was given, and what the user's edit makes of
// it without touching characters the user left alone.
//
// A QTextDocument cannot hold a text as it came: every line break (CR LF, a
// lone CR, LF, U+2029 and Qt's two frame marks) becomes one paragraph
// separator, and toPlainText() then also turns U+2028 into LF and U+00A0
// into a space. Notes read back that way would rewrite every such
// character on the first key, and again after an undo. Instead, the
// document's raw text is compared with the given text as the document holds
// it: the span between their common beginning and end is the edit, and only
// that span is replaced in the given text. A document that reads as it was
// given gives the given text back exactly.
class EditedPlainText
{
public:
    EditedPlainText() = default;
    explicit EditedPlainText(const QString &given);

    const QString &given() const { return m_given; }
    // The given text as a QTextDocument holds it (QTextDocument::toRawText).
    const QString &held() const { return m_held; }

    // The given text with the edit that turned held() into `held` applied.
    // Line breaks inside the edited span are written as CR LF when every
    // break of the given text is one, else as LF.
    QString textFor(const QString &held) const;

private:
    // Where in the given text the held position `position` falls.
    qsizetype givenPosition(qsizetype position) const;

    QString m_given;
    QString m_held;
    // Held positions of the separators that stand for a CR LF, ascending.
    std::vector<qsizetype> m_pairs;
    bool m_breaksArePairs = false;
};
