#include "model/ModelContext.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Tables = std::array<std::unique_ptr<AbstractModelTable>, 6>;

// The six models in the order the store registers them.
Tables makeTables()
{
    return {std::make_unique<ModelTable<TaskListRecord>>(),
            std::make_unique<ModelTable<TaskRecord>>(),
            std::make_unique<ModelTable<PendingTaskMutation>>(),
            std::make_unique<ModelTable<CalendarRecord>>(),
            std::make_unique<ModelTable<CalendarEventRecord>>(),
            std::make_unique<ModelTable<PendingCalendarMutation>>()};
}

StoreError openError(const std::exception &error)
{
    return StoreError(u"保存ファイルを開けません: "_s + QString::fromUtf8(error.what()));
}

void makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw StoreError(u"保存先のフォルダーを作成できません: "_s + folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void makePrivateFiles(const QString &path)
{
    for (const QString &file : QStringList{path, path + u"-wal"_s, path + u"-shm"_s}) {
        if (QFileInfo::exists(file))
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// Creates the empty file with owner-only permissions before SQLite sees it, so
// that it is never readable by others, not even for a moment.
void createPrivateFile(const QString &path)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw StoreError(u"保存ファイルを作成できません: "_s + path);
    ::close(descriptor);
}

// Whether every table of `tables` is stored with exactly its columns.
void verifySchema(SQLite::Database &database, const Tables &tables)
{
    for (const auto &table : tables) {
        SQLite::Statement columns(database,
                                  std::string("PRAGMA table_info(\"") + table->tableName() + "\")");
        QStringList stored;
        while (columns.executeStep())
            stored.append(QString::fromUtf8(columns.getColumn(1).getText()));
        if (stored != table->columnNames())
            throw StoreError(u"保存ファイルの形式がこのバージョンのDorvikと一致しません。"_s);
    }
}

} // namespace

ModelContext::ModelContext(std::unique_ptr<SQLite::Database> database, bool inMemory)
    : m_database(std::move(database)), m_tables(makeTables()), m_inMemory(inMemory)
{}

ModelContext::~ModelContext() = default;

QString ModelContext::defaultStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/Dorvik.sqlite"_s;
}

std::unique_ptr<ModelContext> ModelContext::openFile(const QString &path)
{
    makePrivateFolder(QFileInfo(path).absolutePath());
    bool needsSchema = !QFileInfo::exists(path);
    if (needsSchema) {
        createPrivateFile(path);
    } else {
        // Look before touching: only a read-only connection sees the file until
        // it has proven to be a store of this schema.
        try {
            SQLite::Database reader(path.toStdString(), SQLite::OPEN_READONLY);
            const int version = reader.execAndGet("PRAGMA user_version").getInt();
            const int tableCount = reader.execAndGet("SELECT count(*) FROM sqlite_master").getInt();
            if (version > schemaVersion)
                throw StoreError(u"保存ファイルは新しいバージョンのDorvikで作成されています。"_s);
            if (version == 0 && tableCount > 0)
                throw StoreError(u"保存ファイルはDorvikのデータではありません。"_s);
            needsSchema = version == 0;
            if (!needsSchema)
                verifySchema(reader, makeTables());
        } catch (const SQLite::Exception &error) {
            throw openError(error);
        }
    }
    try {
        auto database =
            std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE);
        auto context = openConnection(std::move(database), false, needsSchema);
        makePrivateFiles(path);
        return context;
    } catch (const SQLite::Exception &error) {
        throw openError(error);
    }
}

std::unique_ptr<ModelContext> ModelContext::openInMemory()
{
    try {
        auto database = std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE |
                                                                           SQLite::OPEN_CREATE);
        return openConnection(std::move(database), true, true);
    } catch (const SQLite::Exception &error) {
        throw openError(error);
    }
}

std::unique_ptr<ModelContext>
ModelContext::openConnection(std::unique_ptr<SQLite::Database> database, bool inMemory,
                             bool createSchema)
{
    std::unique_ptr<ModelContext> context(new ModelContext(std::move(database), inMemory));
    // Rows are read before the journal mode is set, because setting it writes
    // the file header; a store that cannot be read stays untouched.
    if (!createSchema)
        context->loadRows();
    context->m_database->exec("PRAGMA journal_mode = WAL");
    context->m_database->exec("PRAGMA synchronous = FULL");
    if (createSchema)
        context->createSchema();
    return context;
}

void ModelContext::createSchema()
{
    SQLite::Transaction transaction(*m_database, SQLite::TransactionBehavior::IMMEDIATE);
    for (const auto &table : m_tables)
        m_database->exec(table->createTableSql());
    m_database->exec("PRAGMA user_version = " + std::to_string(schemaVersion));
    transaction.commit();
}

void ModelContext::loadRows()
{
    for (const auto &table : m_tables)
        table->load(m_database->getHandle());
}

ModelKinds ModelContext::pendingModels() const
{
    ModelKinds models;
    for (const auto &table : m_tables) {
        if (table->hasChanges())
            models |= table->kind();
    }
    return models;
}

bool ModelContext::hasChanges() const
{
    return pendingModels() != ModelKinds();
}

void ModelContext::save()
{
    const ModelKinds models = pendingModels();
    try {
        SQLite::Transaction transaction(*m_database, SQLite::TransactionBehavior::IMMEDIATE);
        sqlite3 *connection = m_database->getHandle();
        for (const auto &table : m_tables)
            table->writeDeletes(connection);
        for (const auto &table : m_tables)
            table->writeUpdates(connection);
        for (const auto &table : m_tables)
            table->writeInserts(connection);
        if (m_nextSaveFailure)
            throw StoreError(*std::exchange(m_nextSaveFailure, std::nullopt));
        transaction.commit();
    } catch (const SQLite::Exception &error) {
        throw StoreError(u"ローカルデータを保存できませんでした: "_s +
                         QString::fromUtf8(error.what()));
    }
    if (!models)
        return;
    for (const auto &table : m_tables)
        table->saveSucceeded();
    Q_EMIT changed(models);
}

void ModelContext::rollback()
{
    const ModelKinds models = pendingModels();
    if (!models)
        return;
    for (const auto &table : m_tables)
        table->rollback();
    Q_EMIT changed(models);
}

void ModelContext::failNextSaveForTesting(const QString &description)
{
    m_nextSaveFailure = description;
}

void ModelContext::setFetchFailureForTesting(const std::optional<QString> &description)
{
    m_fetchFailure = description;
}

void ModelContext::throwIfFetchFails() const
{
    if (m_fetchFailure)
        throw StoreError(*m_fetchFailure);
}
