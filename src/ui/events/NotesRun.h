#pragma once

#include <QHashFunctions>
#include <QUrl>

#include <optional>

// What a stretch of notes text looks like: the reader's emphasis and the
// link target, if any (always one that passed the link filter).
struct NotesRunStyle
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<QUrl> link;

    friend bool operator==(const NotesRunStyle &, const NotesRunStyle &) = default;
};

inline size_t qHash(const NotesRunStyle &style, size_t seed = 0)
{
    return qHashMulti(seed, style.bold, style.italic, style.underline, style.link.has_value(),
                      style.link.value_or(QUrl()));
}

// A maximal stretch of one style, as UTF-16 offsets into the notes text.
struct NotesRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    NotesRunStyle style;

    friend bool operator==(const NotesRun &, const NotesRun &) = default;
};
