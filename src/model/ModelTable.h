#pragma once

#include "model/AbstractModelTable.h"
#include "model/FetchDescriptor.h"
#include "model/RecordObserver.h"
#include "model/RecordSchema.h"
#include "model/SqlStatement.h"
#include "model/StoreError.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The rows of one model held in memory: an identity map keyed by persistent
// identifier, a hash index on the unique key, and the changes not yet saved.
//
// Every key that a live row holds is in the index. Between saves two live rows
// may hold the same key (a row renamed onto another's key); the index then
// names the earlier holder, and the later one waits in m_shadowed to take the
// key over when the holder is removed or renamed.
template<typename R> class ModelTable final : public AbstractModelTable, private RecordTracker
{
public:
    using Key = typename R::Key;
    using Data = typename R::Data;

    ModelTable() = default;
    ModelTable(const ModelTable &) = delete;
    ModelTable &operator=(const ModelTable &) = delete;

    // Records may outlive their context (an undo step, a view at shutdown);
    // detached, their setters no longer report to this table.
    ~ModelTable() override
    {
        for (const auto &[id, record] : m_rows)
            detach(*record);
        for (const auto &record : m_deleted)
            detach(*record);
    }

    ModelKind kind() const override { return R::modelKind; }
    const char *tableName() const override { return R::tableName; }

    std::string createTableSql() const override
    {
        std::string sql =
            std::string("CREATE TABLE \"") + R::tableName + "\" (\"rowID\" INTEGER PRIMARY KEY";
        for (const Column<R> &column : R::columns()) {
            sql += std::string(", \"") + column.name + "\" " + column.sqlType;
            if (column.notNull)
                sql += " NOT NULL";
            if (column.unique)
                sql += " UNIQUE";
            if (column.defaultSql)
                sql += std::string(" DEFAULT ") + column.defaultSql;
        }
        return sql + ")";
    }

    QStringList columnNames() const override
    {
        QStringList names{QStringLiteral("rowID")};
        for (const Column<R> &column : R::columns())
            names.append(QString::fromLatin1(column.name));
        return names;
    }

    void load(sqlite3 *connection) override
    {
        SqlStatement select(connection, "SELECT " + columnList() + " FROM \"" + R::tableName +
                                            "\" ORDER BY \"rowID\"");
        const auto &columns = R::columns();
        // Grown once, not step by step: the whole cache is read at each start.
        m_index.reserve(rowCount(connection));
        SharedTexts texts;
        while (select.nextRow()) {
            auto record = std::make_shared<R>(RecordAccess());
            record->m_persistentID = sqlite3_column_int64(select.handle(), 0);
            for (size_t i = 0; i < columns.size(); ++i)
                columns[i].read(*record, select.handle(), int(i) + 1, texts);
            attach(record);
        }
        m_nextPersistentID = m_rows.empty() ? 1 : m_rows.rbegin()->first + 1;
    }

    void insert(const std::shared_ptr<R> &record)
    {
        if (!record || record->m_tracker)
            throw StoreError(StoreError::Case::alreadyInContext);
        if constexpr (requires(const Data &data) { R::canBeStored(data); }) {
            if (!R::canBeStored(RecordAccess::data(*record)))
                throw StoreError(StoreError::Case::previewNotStorable);
        }
        if (m_index.contains(keyOf(*record)))
            throw StoreError(StoreError::Case::duplicateKey);
        record->m_persistentID = m_nextPersistentID++;
        attach(record);
        m_inserted.insert(record.get());
        notify(&RecordObserver<R>::rowAdded, record);
    }

    void remove(const std::shared_ptr<R> &record)
    {
        const auto row = m_rows.find(record->m_persistentID);
        if (!record->m_tracker || row == m_rows.end() || row->second != record)
            return;
        m_rows.erase(row);
        releaseKey(*record);
        if (m_inserted.erase(record.get()))
            detach(*record);
        else
            m_deleted.push_back(record);
        notify(&RecordObserver<R>::rowRemoved, record);
    }

    QList<std::shared_ptr<R>> fetch(const FetchDescriptor<R> &descriptor) const
    {
        QList<std::shared_ptr<R>> matches;
        for (const auto &[id, record] : m_rows) {
            if (!descriptor.predicate || descriptor.predicate(*record))
                matches.append(record);
        }
        if (descriptor.sortBy) {
            std::stable_sort(matches.begin(), matches.end(),
                             [&](const std::shared_ptr<R> &a, const std::shared_ptr<R> &b) {
                                 return descriptor.sortBy(*a, *b);
                             });
        }
        const qsizetype offset = std::min(descriptor.offset, matches.size());
        return matches.mid(offset, descriptor.limit.value_or(-1));
    }

    std::shared_ptr<R> byKey(const Key &key) const { return m_index.value(key); }
    qsizetype count() const { return qsizetype(m_rows.size()); }

    void addObserver(RecordObserver<R> *observer) { m_observers.push_back(observer); }
    void removeObserver(RecordObserver<R> *observer) { std::erase(m_observers, observer); }

    bool hasChanges() const override
    {
        return !m_inserted.empty() || !m_deleted.empty() || !m_savedValues.empty();
    }

    void writeDeletes(sqlite3 *connection) override
    {
        if (m_deleted.empty())
            return;
        SqlStatement statement(connection, std::string("DELETE FROM \"") + R::tableName +
                                               "\" WHERE \"rowID\" = ?");
        for (const auto &record : m_deleted) {
            sqlite3_bind_int64(statement.handle(), 1, record->m_persistentID);
            statement.execute();
        }
    }

    // Parks the stored key of every row whose key changes in this save on a
    // placeholder, so that rows may trade keys in any order without tripping
    // the UNIQUE constraint. The placeholder is a blob, and a blob never equals
    // a text key, so it collides with nothing.
    void freeMovingKeys(sqlite3 *connection) override
    {
        std::optional<SqlStatement> statement;
        for (const auto &[record, saved] : m_savedValues) {
            if (R::uniqueKey(saved) == keyOf(*record))
                continue;
            if (!statement) {
                statement.emplace(connection,
                                  std::string("UPDATE \"") + R::tableName + "\" SET \"" +
                                      uniqueColumnName() +
                                      "\" = CAST(\"rowID\" AS BLOB) WHERE \"rowID\" = ?");
            }
            sqlite3_bind_int64(statement->handle(), 1, record->m_persistentID);
            statement->execute();
        }
    }

    void writeUpdates(sqlite3 *connection) override
    {
        if (m_savedValues.empty())
            return;
        std::string sql = std::string("UPDATE \"") + R::tableName + "\" SET ";
        const auto &columns = R::columns();
        for (size_t i = 0; i < columns.size(); ++i)
            sql += std::string(i ? ", \"" : "\"") + columns[i].name + "\" = ?";
        SqlStatement statement(connection, sql + " WHERE \"rowID\" = ?");
        for (const auto &[record, saved] : m_savedValues) {
            bindColumns(statement, *record);
            sqlite3_bind_int64(statement.handle(), int(columns.size()) + 1, record->m_persistentID);
            statement.execute();
        }
    }

    void writeInserts(sqlite3 *connection) override
    {
        if (m_inserted.empty())
            return;
        std::string placeholders = "?";
        for (size_t i = 0; i < R::columns().size(); ++i)
            placeholders += ", ?";
        SqlStatement statement(connection, std::string("INSERT INTO \"") + R::tableName + "\" (" +
                                               columnList() + ") VALUES (" + placeholders + ")");
        for (R *record : m_inserted) {
            sqlite3_bind_int64(statement.handle(), 1, record->m_persistentID);
            bindColumns(statement, *record, 2);
            statement.execute();
        }
    }

    void saveSucceeded() override
    {
        for (const auto &record : m_deleted)
            detach(*record);
        m_deleted.clear();
        m_inserted.clear();
        m_savedValues.clear();
    }

    void rollback() override
    {
        std::vector<std::shared_ptr<R>> dropped;
        for (R *record : m_inserted) {
            const auto row = m_rows.find(record->m_persistentID);
            dropped.push_back(row->second);
            m_rows.erase(row);
            detach(*record);
        }
        m_inserted.clear();
        std::vector<std::shared_ptr<R>> restored;
        restored.swap(m_deleted);
        for (const auto &record : restored)
            m_rows.emplace(record->m_persistentID, record);
        std::vector<std::shared_ptr<R>> reverted;
        for (auto &[record, saved] : m_savedValues) {
            RecordAccess::data(*record) = std::move(saved);
            if (const auto row = m_rows.find(record->m_persistentID); row != m_rows.end())
                reverted.push_back(row->second);
        }
        m_savedValues.clear();
        rebuildIndex();
        // Told only now, so that an observer never sees a table half way back.
        for (const auto &record : dropped)
            notify(&RecordObserver<R>::rowRemoved, record);
        for (const auto &record : restored)
            notify(&RecordObserver<R>::rowAdded, record);
        for (const auto &record : reverted)
            notify(&RecordObserver<R>::rowChanged, record);
    }

private:
    static const Key &keyOf(const R &record) { return R::uniqueKey(RecordAccess::data(record)); }

    static std::string columnList()
    {
        std::string list = "\"rowID\"";
        for (const Column<R> &column : R::columns())
            list += std::string(", \"") + column.name + "\"";
        return list;
    }

    static qsizetype rowCount(sqlite3 *connection)
    {
        SqlStatement count(connection,
                           std::string("SELECT count(*) FROM \"") + R::tableName + "\"");
        return count.nextRow() ? qsizetype(sqlite3_column_int64(count.handle(), 0)) : 0;
    }

    static const char *uniqueColumnName()
    {
        for (const Column<R> &column : R::columns()) {
            if (column.unique)
                return column.name;
        }
        return "rowID";
    }

    static void bindColumns(SqlStatement &statement, const R &record, int firstIndex = 1)
    {
        const auto &columns = R::columns();
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i].bind(record, statement.handle(), int(i) + firstIndex);
    }

    void attach(const std::shared_ptr<R> &record)
    {
        record->m_tracker = this;
        // Rows come in the order of their IDs, loaded by ID or given the next
        // one, so the hint makes each O(1).
        m_rows.emplace_hint(m_rows.end(), record->m_persistentID, record);
        claimKey(record);
    }

    void detach(R &record)
    {
        record.m_tracker = nullptr;
        record.m_persistentID = 0;
    }

    // Indexes a live row's key, or, when another row holds that key, keeps it
    // waiting for the key.
    void claimKey(const std::shared_ptr<R> &record)
    {
        const Key &key = keyOf(*record);
        if (m_index.contains(key))
            m_shadowed.push_back(record);
        else
            m_index.insert(key, record);
    }

    // Takes the record's key out of the index, handing it to another live row
    // that holds the same key, so that the key stays findable and refused to
    // a new row.
    void releaseKey(const R &record)
    {
        const Key &key = keyOf(record);
        const auto entry = m_index.find(key);
        if (entry == m_index.end() || entry.value().get() != &record) {
            std::erase_if(m_shadowed, [&](const auto &row) { return row.get() == &record; });
            return;
        }
        m_index.erase(entry);
        const auto heir = std::find_if(m_shadowed.begin(), m_shadowed.end(),
                                       [&](const auto &row) { return keyOf(*row) == key; });
        if (heir == m_shadowed.end())
            return;
        m_index.insert(key, *heir);
        m_shadowed.erase(heir);
    }

    void notify(void (RecordObserver<R>::*event)(const std::shared_ptr<R> &),
                const std::shared_ptr<R> &record) const
    {
        for (RecordObserver<R> *observer : m_observers)
            (observer->*event)(record);
    }

    void rebuildIndex()
    {
        m_index.clear();
        m_shadowed.clear();
        for (const auto &[id, record] : m_rows)
            claimKey(record);
    }

    void recordWillChange(Record *base) override
    {
        R *record = static_cast<R *>(base);
        if (m_inserted.count(record) || m_savedValues.count(record))
            return;
        m_savedValues.emplace(record, RecordAccess::data(*record));
    }

    // A row set back to its saved values is clean again: no update, no signal.
    // Observers hear of the change all the same, since fetches see it.
    void recordDidChange(Record *base) override
    {
        R *record = static_cast<R *>(base);
        const auto saved = m_savedValues.find(record);
        if (saved != m_savedValues.end() && saved->second == RecordAccess::data(*saved->first))
            m_savedValues.erase(saved);
        // A removed row waiting for the save is no longer live: nobody fetches it.
        const auto row = m_rows.find(record->m_persistentID);
        if (row != m_rows.end() && row->second.get() == record)
            notify(&RecordObserver<R>::rowChanged, row->second);
    }

    void uniqueKeyWillChange(Record *base) override { releaseKey(*static_cast<R *>(base)); }

    // A key taken by another row stays with that row until it lets go; if both
    // keep it, the UNIQUE constraint fails the save, so the second row never
    // reaches the file.
    void uniqueKeyDidChange(Record *base) override
    {
        R *record = static_cast<R *>(base);
        const auto row = m_rows.find(record->m_persistentID);
        if (row != m_rows.end() && row->second.get() == record)
            claimKey(row->second);
    }

    std::map<qint64, std::shared_ptr<R>> m_rows;
    QHash<Key, std::shared_ptr<R>> m_index;
    // Live rows whose key another row holds in m_index.
    std::vector<std::shared_ptr<R>> m_shadowed;
    std::unordered_set<R *> m_inserted;
    std::vector<std::shared_ptr<R>> m_deleted;
    // The last saved values of each stored row changed since the last save.
    std::unordered_map<R *, Data> m_savedValues;
    qint64 m_nextPersistentID = 1;
    std::vector<RecordObserver<R> *> m_observers;
};
