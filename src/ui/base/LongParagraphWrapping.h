#pragma once

#include <QObject>
#include <QTextOption>

#include <functional>

class QTextBlock;
class QTextDocument;

// Chooses how the lines of a document break: between words, as usual, while
// every paragraph is at most `longParagraph` characters long, and anywhere
// while one is longer. Every notes field and view follows this one rule.
//
// Qt breaks a line inside a word only after it has looked for the word's end,
// so each shown line of a paragraph without a break opportunity (a long
// number, encoded data, a link) costs the rest of the paragraph, and a
// paragraph of 300,000 such characters takes seconds to lay out, again after
// every key. Breaking anywhere costs each line its own length. Qt applies one
// wrap mode to the whole document, so one long paragraph makes every
// paragraph break anywhere.
//
// The choice is made when a change is announced, before it is laid out, and
// handed to `apply` only when it changes (once at the start as well). The
// object lives as long as the document.
class LongParagraphWrapping : public QObject
{
    Q_OBJECT

public:
    using Apply = std::function<void(QTextOption::WrapMode)>;

    // The length past which lines break anywhere: typing into longer
    // paragraphs without break opportunities stays fluent, and paragraphs
    // people write stay shorter, with the line-start rules of Japanese text
    // kept.
    static constexpr int longParagraph = 4000;

    LongParagraphWrapping(QTextDocument &document, Apply apply);

    bool breaksAnywhere() const { return m_breaksAnywhere; }
    static bool isLong(const QTextBlock &block);

private:
    void choose(int from, int added);

    QTextDocument &m_document;
    Apply m_apply;
    bool m_breaksAnywhere = false;
};
