#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

// Items that each cover a stretch [start, end) of a line of whole numbers
// (instants in milliseconds, day numbers), found by overlap with a range
// [from, to) in O(log n + k) steps for k items found, however long the items
// are; only the items that began before `from` are sorted on top of that.
// Adding or removing an item takes O(log n).
//
// An item that overlaps [from, to) either starts inside the range or was
// already running at `from` (start < from < end). The first kind come from a
// map ordered by start. The second kind needs more, because an item may be very
// long (a year-long event), so "started shortly before `from`" bounds nothing.
// They come from an interval tree whose centres are fixed in advance:
//
// - Cut the line into blocks of 2^level numbers for every level from 0 to 64,
//   each block aligned to a multiple of its size, like the marks of a ruler.
// - File each long item in the smallest block that holds its inside, the
//   numbers strictly between start and end. That inside then holds the middle
//   of its block: otherwise it would fit in one of the block's halves.
// - The items running at `from` can only be filed in the 65 blocks that hold
//   `from`, one per level. Within such a block, if `from` lies before the
//   middle, an item runs at `from` exactly when its inside begins at or before
//   `from`; otherwise exactly when its inside ends at or after `from`. So each
//   block keeps its items twice, by start and by end, and is read from the front
//   only as far as the items qualify.
//
// An item of no length (start == end) lies at its start: it overlaps [from, to)
// when from <= start < to. Items are ordered by start, then name, then serial;
// no two items may share both name and serial.
template<typename T> class IntervalIndex
{
public:
    struct Place
    {
        qint64 start;
        qint64 end; // not before start
        QString name;
        qint64 serial;

        friend bool operator==(const Place &, const Place &) = default;
    };

    // Inserting in item order is cheapest: each item then takes O(1).
    void insert(const Place &place, const T &value)
    {
        const Item item = m_items.emplace_hint(m_items.end(), place, value);
        if (const auto inside = insideOf(place))
            blockOf(*inside).add(item);
    }

    // `place` as it was inserted.
    void remove(const Place &place)
    {
        const auto item = m_items.find(place);
        if (item == m_items.end())
            return;
        if (const auto inside = insideOf(item->first)) {
            auto &blocks = m_levels[inside->level];
            const auto block = blocks.find(inside->block);
            block->second.take(item);
            if (block->second.byStart.empty())
                blocks.erase(block);
        }
        m_items.erase(item);
    }

    // The items that overlap [from, to), in item order. `from` must be before `to`.
    QList<T> overlapping(qint64 from, qint64 to) const
    {
        QList<Item> running = runningAt(from);
        std::sort(running.begin(), running.end(), ItemOrder());
        QList<T> result;
        result.reserve(running.size());
        for (const Item item : running)
            result.append(item->second);
        for (auto item = m_items.lower_bound(firstPlaceFrom(from));
             item != m_items.end() && item->first.start < to; ++item)
            result.append(item->second);
        return result;
    }

    qsizetype size() const { return qsizetype(m_items.size()); }

    // The order of items.
    struct PlaceOrder
    {
        bool operator()(const Place &a, const Place &b) const
        {
            return std::tie(a.start, a.name, a.serial) < std::tie(b.start, b.name, b.serial);
        }
    };

private:
    using Items = std::map<Place, T, PlaceOrder>;
    using Item = typename Items::const_iterator;

    struct ItemOrder
    {
        bool operator()(Item a, Item b) const { return PlaceOrder()(a->first, b->first); }
    };
    struct LatestEndFirst
    {
        bool operator()(Item a, Item b) const
        {
            if (a->first.end != b->first.end)
                return a->first.end > b->first.end;
            return PlaceOrder()(a->first, b->first);
        }
    };

    struct Block
    {
        std::set<Item, ItemOrder> byStart;
        std::set<Item, LatestEndFirst> byEnd;

        void add(Item item)
        {
            byStart.emplace_hint(byStart.end(), item);
            byEnd.insert(item);
        }
        void take(Item item)
        {
            byStart.erase(item);
            byEnd.erase(item);
        }
    };

    // Where the inside of an item is filed.
    struct Inside
    {
        int level;
        quint64 block;
    };

    static constexpr int levelCount = 65;

    // Shifts the line so that it starts at 0 and keeps its order.
    static quint64 onLine(qint64 value) { return quint64(value) ^ (quint64(1) << 63); }

    static quint64 blockAt(quint64 point, int level) { return level == 64 ? 0 : point >> level; }

    // The first number of the block's second half; for a block of one number, that number.
    static quint64 middleOf(quint64 block, int level)
    {
        if (level == 0)
            return block;
        const quint64 blockStart = level == 64 ? 0 : block << level;
        return blockStart + (quint64(1) << (level - 1));
    }

    // The numbers strictly between start and end, when there are any.
    static std::optional<Inside> insideOf(const Place &place)
    {
        const quint64 start = onLine(place.start);
        const quint64 end = onLine(place.end);
        if (end - start < 2)
            return std::nullopt;
        const quint64 first = start + 1;
        const quint64 last = end - 1;
        // The highest bit in which first and last differ decides the smallest
        // block that holds both.
        const int level = int(std::bit_width(first ^ last));
        return Inside{level, blockAt(first, level)};
    }

    static Place firstPlaceFrom(qint64 start)
    {
        return Place{start, start, QString(), std::numeric_limits<qint64>::min()};
    }

    Block &blockOf(const Inside &inside) { return m_levels[inside.level][inside.block]; }

    // The items with start < point < end.
    QList<Item> runningAt(qint64 point) const
    {
        QList<Item> running;
        const quint64 onLinePoint = onLine(point);
        for (int level = 0; level < levelCount; ++level) {
            const auto &blocks = m_levels[level];
            const auto block = blocks.find(blockAt(onLinePoint, level));
            if (block == blocks.end())
                continue;
            if (onLinePoint < middleOf(block->first, level))
                collectStartingBy(block->second, point, running);
            else
                collectEndingAfter(block->second, point, running);
        }
        return running;
    }

    // Every item here reaches the middle, which lies after `point`.
    static void collectStartingBy(const Block &block, qint64 point, QList<Item> &running)
    {
        for (const Item item : block.byStart) {
            if (item->first.start >= point)
                return;
            running.append(item);
        }
    }

    // Every item here began before the middle, which is not after `point`.
    static void collectEndingAfter(const Block &block, qint64 point, QList<Item> &running)
    {
        for (const Item item : block.byEnd) {
            if (item->first.end <= point)
                return;
            running.append(item);
        }
    }

    Items m_items;
    // Per level, the blocks that hold a long item, by their number on that level.
    std::array<std::unordered_map<quint64, Block>, levelCount> m_levels;
};
