#pragma once

#include "ui/events/NotesMarkupScanner.h"
#include "ui/events/NotesRun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// Turns the tokens of notes markup into text and runs: blocks, line breaks,
// lists, headings, emphasis, anchors and the elements whose content is never
// shown. Untrimmed and without detected links; EventNotesDocument finishes.
class NotesMarkupReader
{
public:
    // Reads the whole source, or stops once the text holds more than
    // `textLimit` characters.
    explicit NotesMarkupReader(const QString &source,
                               qsizetype textLimit = std::numeric_limits<qsizetype>::max());

    const QString &text() const { return m_text; }
    const QList<NotesRun> &runs() const { return m_runs; }
    // Whether the source was read to its end.
    bool isComplete() const { return m_isComplete; }

private:
    void appendSource(qsizetype from, qsizetype to);
    void append(QStringView text);
    void ensureLineFeeds(int count);
    void applyTag(const NotesMarkupToken &tag);
    bool applySkippedElement(const NotesMarkupToken &tag);
    void applyBlockTag(const NotesMarkupToken &tag);
    bool applyEmphasisTag(const NotesMarkupToken &tag);
    void applyListTag(const NotesMarkupToken &tag);
    void applyAnchorTag(const NotesMarkupToken &tag);
    NotesRunStyle currentStyle() const;

    const QString &m_source;
    QString m_text;
    QList<NotesRun> m_runs;
    int m_bold = 0;
    int m_italic = 0;
    int m_underline = 0;
    int m_listDepth = 0;
    QList<std::optional<QUrl>> m_links;
    QStringList m_skipped;
    bool m_isComplete = false;
};
