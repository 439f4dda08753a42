#pragma once

#include "model/Record.h"
#include "model/SharedTexts.h"
#include "platform/UuidText.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <sqlite3.h>

#include <optional>
#include <type_traits>

// How one field type is written to and read from an SQLite column.
// Instants are integer milliseconds since 1970 UTC; UUIDs are upper-case text;
// an absent optional is SQL NULL, so it stays distinct from an empty text.
template<typename T> struct SqlValue;

template<> struct SqlValue<QString>
{
    static constexpr const char *type = "TEXT";
    static constexpr bool notNull = true;
    static void bind(sqlite3_stmt *statement, int index, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    static QString read(sqlite3_stmt *statement, int index)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, index));
    }
};

template<> struct SqlValue<bool>
{
    static constexpr const char *type = "INTEGER";
    static constexpr bool notNull = true;
    static void bind(sqlite3_stmt *statement, int index, bool value)
    {
        sqlite3_bind_int(statement, index, value ? 1 : 0);
    }
    static bool read(sqlite3_stmt *statement, int index)
    {
        return sqlite3_column_int64(statement, index) != 0;
    }
};

template<> struct SqlValue<qint64>
{
    static constexpr const char *type = "INTEGER";
    static constexpr bool notNull = true;
    static void bind(sqlite3_stmt *statement, int index, qint64 value)
    {
        sqlite3_bind_int64(statement, index, value);
    }
    static qint64 read(sqlite3_stmt *statement, int index)
    {
        return sqlite3_column_int64(statement, index);
    }
};

template<> struct SqlValue<QDateTime>
{
    static constexpr const char *type = "INTEGER";
    static constexpr bool notNull = true;
    static void bind(sqlite3_stmt *statement, int index, const QDateTime &value)
    {
        sqlite3_bind_int64(statement, index, value.toMSecsSinceEpoch());
    }
    static QDateTime read(sqlite3_stmt *statement, int index)
    {
        return QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(statement, index), Qt::UTC);
    }
};

template<> struct SqlValue<QUuid>
{
    static constexpr const char *type = "TEXT";
    static constexpr bool notNull = true;
    static void bind(sqlite3_stmt *statement, int index, const QUuid &value)
    {
        SqlValue<QString>::bind(statement, index, uuidText(value));
    }
    static QUuid read(sqlite3_stmt *statement, int index)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
        return QUuid::fromString(QLatin1StringView(text, sqlite3_column_bytes(statement, index)));
    }
};

template<typename T> struct SqlValue<std::optional<T>>
{
    static constexpr const char *type = SqlValue<T>::type;
    static constexpr bool notNull = false;
    static void bind(sqlite3_stmt *statement, int index, const std::optional<T> &value)
    {
        if (value)
            SqlValue<T>::bind(statement, index, *value);
        else
            sqlite3_bind_null(statement, index);
    }
    static std::optional<T> read(sqlite3_stmt *statement, int index)
    {
        if (sqlite3_column_type(statement, index) == SQLITE_NULL)
            return std::nullopt;
        return SqlValue<T>::read(statement, index);
    }
};

// Whether a text column's values repeat across rows, so that a load shares
// one copy of each (see SharedTexts).
enum class ColumnTexts { distinct, repeated };

// Reads a column whose texts repeat; other types read as they always do.
template<typename Field> Field readRepeated(sqlite3_stmt *statement, int index, SharedTexts &texts)
{
    if constexpr (std::is_same_v<Field, QString>) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
        return texts.text(text, sqlite3_column_bytes(statement, index));
    } else if constexpr (std::is_same_v<Field, std::optional<QString>>) {
        if (sqlite3_column_type(statement, index) == SQLITE_NULL)
            return std::nullopt;
        return readRepeated<QString>(statement, index, texts);
    } else {
        return SqlValue<Field>::read(statement, index);
    }
}

template<typename Field>
Field readColumn(sqlite3_stmt *statement, int index, ColumnTexts texts, SharedTexts &shared)
{
    if (texts == ColumnTexts::repeated)
        return readRepeated<Field>(statement, index, shared);
    return SqlValue<Field>::read(statement, index);
}

// One stored attribute of a model: its name, SQL shape and codec. Each
// record's columns() is its stored table. Any change to a stored table (a
// column added, dropped, renamed or reshaped) raises ModelContext::schemaVersion,
// adds its step to the migration ladder in StoreMigrations.cpp, and comes with
// a fixture test that opens a store of the previous version and finds every row.
template<typename R> struct Column
{
    const char *name;
    const char *sqlType;
    bool notNull;
    const char *defaultSql; // nullptr: the schema records no default
    bool unique;
    void (*bind)(const R &, sqlite3_stmt *, int);
    // Reads the column into the record, sharing repeated texts through the SharedTexts.
    void (*read)(R &, sqlite3_stmt *, int, SharedTexts &);
};

// Builds a Column from a pointer to a field of the record's Data.
template<typename R> struct ColumnCodec
{
    template<auto Member, ColumnTexts Texts = ColumnTexts::distinct>
    static Column<R> column(const char *name, const char *defaultSql = nullptr, bool unique = false)
    {
        using Field = std::remove_cvref_t<decltype(std::declval<typename R::Data &>().*Member)>;
        return {name,
                SqlValue<Field>::type,
                SqlValue<Field>::notNull,
                defaultSql,
                unique,
                [](const R &record, sqlite3_stmt *statement, int index) {
                    SqlValue<Field>::bind(statement, index, RecordAccess::data(record).*Member);
                },
                [](R &record, sqlite3_stmt *statement, int index, SharedTexts &texts) {
                    RecordAccess::data(record).*Member =
                        readColumn<Field>(statement, index, Texts, texts);
                }};
    }

    // A field of a block kept out of line (see OutOfLine): a row whose
    // column holds the default makes no block.
    template<auto Block, auto Member, ColumnTexts Texts = ColumnTexts::distinct>
    static Column<R> outOfLineColumn(const char *name, const char *defaultSql = nullptr)
    {
        using Fields = typename std::remove_cvref_t<decltype(std::declval<typename R::Data &>().*
                                                             Block)>::FieldsType;
        using Field = std::remove_cvref_t<decltype(std::declval<Fields &>().*Member)>;
        return {name,
                SqlValue<Field>::type,
                SqlValue<Field>::notNull,
                defaultSql,
                false,
                [](const R &record, sqlite3_stmt *statement, int index) {
                    SqlValue<Field>::bind(statement, index,
                                          (RecordAccess::data(record).*Block).get().*Member);
                },
                [](R &record, sqlite3_stmt *statement, int index, SharedTexts &texts) {
                    (RecordAccess::data(record).*Block)
                        .set(Member, readColumn<Field>(statement, index, Texts, texts));
                }};
    }

    template<auto Member> static Column<R> repeatedColumn(const char *name)
    {
        return column<Member, ColumnTexts::repeated>(name);
    }

    template<auto Member> static Column<R> uniqueColumn(const char *name)
    {
        return column<Member>(name, nullptr, true);
    }
};

// The schema default "the current time", in the integer milliseconds the store keeps.
inline constexpr const char *kCurrentTimeDefaultSql =
    "(CAST(ROUND((julianday('now') - 2440587.5) * 86400000) AS INTEGER))";
