#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

// Texts that many stored rows repeat (the ID of a calendar, a day key, a
// status), read once each: every row that holds the same bytes gets the same
// implicitly shared QString, so a cache of many rows keeps one copy of each
// such text instead of one per row. A row that changes its text detaches it
// as any QString does.
//
// Meant for one load: it keeps every text it has handed out. Past `limit`
// distinct texts it shares no new ones, so a column that turns out not to
// repeat costs a bounded table.
class SharedTexts
{
public:
    static constexpr std::size_t limit = 1 << 14;

    // The text of the UTF-8 bytes [utf8, utf8 + size).
    QString text(const char *utf8, qsizetype size);

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept
        {
            return std::hash<std::string_view>()(text);
        }
    };

    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};
