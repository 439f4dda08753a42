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
#include <QUrl>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

using Tables = std::array<std::unique_ptr<AbstractModelTable>, std::tuple_size_v<StoredModels>>;

static_assert(std::tuple_size_v<StoredModels> == modelKindCount, "one table per model kind");

template<size_t... Index> constexpr bool kindsFollowTableOrder(std::index_sequence<Index...>)
{
    return ((unsigned(std::tuple_element_t<Index, StoredModels>::modelKind) == 1u << Index) && ...);
}
static_assert(kindsFollowTableOrder(std::make_index_sequence<std::tuple_size_v<StoredModels>>()),
              "the n-th stored model has the n-th ModelKind bit");

template<typename... R> Tables makeTablesOf(std::tuple<R...> *)
{
    return {std::make_unique<ModelTable<R>>()...};
}

// The tables in the order the store registers them.
Tables makeTables()
{
    return makeTablesOf(static_cast<StoredModels *>(nullptr));
}

// The store lives on the GUI thread alone, so its connections go without
// SQLite's lock around every call: reading each column of 60,000 rows at
// open took it twice per value.
const int singleThreadOpen = SQLite::OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

StoreError openError(const std::exception &error)
{
    return StoreError(StoreError::Case::openFailed, QString::fromUtf8(error.what()));
}

void makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw StoreError(StoreError::Case::folderNotCreated, folder);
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
        throw StoreError(StoreError::Case::fileNotCreated, path);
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
            throw StoreError(StoreError::Case::schemaMismatch);
    }
}

// What SQLite opens for the store at `path`: the file itself, or, when it is
// to be read as a file nothing changes, a URI that says so.
struct StoreLocation
{
    std::string name;
    int flags;
};

// A store closed cleanly leaves no log beside it, and SQLite cannot read a
// store in WAL mode without making its log and index there: where nothing
// can be made (a read-only folder or file system), every read would fail.
// With no log, the file alone holds every committed change, so it is read
// as immutable, without log, index or locks. Nothing writes it meanwhile:
// a Dorvik writes only while it holds the store's lock, which keeps this
// one out.
StoreLocation readOnlyLocation(const QString &path, int access)
{
    if (QFileInfo(path + u"-wal"_s).size() > 0)
        return {path.toStdString(), access};
    const QByteArray file = QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/");
    return {"file:" + file.toStdString() + "?immutable=1", access | SQLITE_OPEN_URI};
}

// The version of the existing store at `location`, 0 for an empty SQLite
// file. Only a read-only connection looks, so that nothing is written
// before the file has proven to be a store this build can use.
int inspectStoredVersion(const StoreLocation &location, const StoreMigrations &migrations)
{
    // Read-write where writing is allowed, though it only reads: a process
    // killed while writing can leave a journal that SQLite must roll back
    // before anyone may read, and a read-only connection could never open the
    // store again. Rolling back restores the last committed state; nothing
    // else is written here.
    SQLite::Database reader(location.name, location.flags);
    const int version = reader.execAndGet("PRAGMA user_version").getInt();
    const int tableCount = reader.execAndGet("SELECT count(*) FROM sqlite_master").getInt();
    if (version > migrations.latestVersion())
        throw StoreError(StoreError::Case::newerVersion);
    if (version < 0 || (version == 0 && tableCount > 0))
        throw StoreError(StoreError::Case::notDorvikFile);
    // An older store is checked once its steps have run.
    if (version == migrations.latestVersion())
        verifySchema(reader, makeTables());
    return version;
}

} // namespace

ModelContext::ModelContext(std::unique_ptr<SQLite::Database> database, bool inMemory)
    : m_database(std::move(database)), m_tables(makeTables()), m_inMemory(inMemory)
{}

ModelContext::~ModelContext() = default;

bool ModelContext::isReadOnly() const
{
    return sqlite3_db_readonly(m_database->getHandle(), "main") == 1;
}

QString ModelContext::defaultStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/Dorvik.sqlite"_s;
}

std::unique_ptr<ModelContext> ModelContext::openFile(const QString &path)
{
    return openFile(path, StoreMigrations::builtIn());
}

std::unique_ptr<ModelContext> ModelContext::openFile(const QString &path,
                                                     const StoreMigrations &migrations)
{
    return openFile(path, migrations, singleThreadOpen);
}

std::unique_ptr<ModelContext> ModelContext::openFileReadOnly(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw StoreError(StoreError::Case::openFailed, path);
    return openFile(path, StoreMigrations::builtIn(), SQLite::OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

std::unique_ptr<ModelContext> ModelContext::openFile(const QString &path,
                                                     const StoreMigrations &migrations, int access)
{
    makePrivateFolder(QFileInfo(path).absolutePath());
    try {
        const bool readOnly = (access & SQLite::OPEN_READWRITE) == 0;
        const StoreLocation location =
            readOnly ? readOnlyLocation(path, access) : StoreLocation{path.toStdString(), access};
        int storedVersion = 0;
        if (QFileInfo::exists(path))
            storedVersion = inspectStoredVersion(location, migrations);
        else
            createPrivateFile(path);
        auto database = std::make_unique<SQLite::Database>(location.name, location.flags);
        std::unique_ptr<ModelContext> context(new ModelContext(std::move(database), false));
        context->open(storedVersion, migrations);
        makePrivateFiles(path);
        return context;
    } catch (const SQLite::Exception &error) {
        throw openError(error);
    }
}

std::unique_ptr<ModelContext> ModelContext::openInMemory()
{
    try {
        auto database =
            std::make_unique<SQLite::Database>(":memory:", singleThreadOpen | SQLite::OPEN_CREATE);
        std::unique_ptr<ModelContext> context(new ModelContext(std::move(database), true));
        context->open(0, StoreMigrations::builtIn());
        return context;
    } catch (const SQLite::Exception &error) {
        throw openError(error);
    }
}

void ModelContext::open(int storedVersion, const StoreMigrations &migrations)
{
    // A setting of the connection, not of the file: it also makes a
    // migration's commit durable.
    m_database->exec("PRAGMA synchronous = FULL");
    if (storedVersion == 0) {
        useWriteAheadLog();
        createSchema(migrations);
        return;
    }
    // The journal mode is set only after the steps and the rows have been
    // read, because setting it writes the file header: a store that cannot be
    // migrated or read stays untouched.
    migrateAndLoad(storedVersion, migrations);
    // Setting it would be a write; a store that can only be read keeps its mode.
    if (!isReadOnly())
        useWriteAheadLog();
}

void ModelContext::useWriteAheadLog()
{
    m_database->exec("PRAGMA journal_mode = WAL");
}

// A new store gets the tables of this build's schema, then whatever steps a
// test ladder adds beyond it.
void ModelContext::createSchema(const StoreMigrations &migrations)
{
    SQLite::Transaction transaction(*m_database, SQLite::TransactionBehavior::IMMEDIATE);
    for (const auto &table : m_tables)
        m_database->exec(table->createTableSql());
    migrations.migrate(*m_database, schemaVersion);
    transaction.commit();
}

// Every step and the loading of the rows share one transaction, so that the
// file is committed only once the migrated store has been read in full.
void ModelContext::migrateAndLoad(int storedVersion, const StoreMigrations &migrations)
{
    const bool migrating = storedVersion < migrations.latestVersion();
    SQLite::Transaction transaction(*m_database, migrating ? SQLite::TransactionBehavior::IMMEDIATE
                                                           : SQLite::TransactionBehavior::DEFERRED);
    if (migrating) {
        migrations.migrate(*m_database, storedVersion);
        verifySchema(*m_database, m_tables);
    }
    loadRows();
    transaction.commit();
}

// Each page is read once, into rows kept in memory: SQLite's page cache
// would only hold pages nobody reads again, so it stays small meanwhile.
void ModelContext::loadRows()
{
    const int cacheSize = m_database->execAndGet("PRAGMA cache_size").getInt();
    m_database->exec("PRAGMA cache_size = -256");
    for (const auto &table : m_tables)
        table->load(m_database->getHandle());
    m_database->exec("PRAGMA cache_size = " + std::to_string(cacheSize));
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
        writePendingChanges();
    } catch (...) {
        ++m_failedSaveCount;
        m_lastSaveFailed = true;
        throw;
    }
    // An empty transaction commits even on a full disk: it proves nothing.
    if (!models)
        return;
    m_lastSaveFailed = false;
    for (const auto &table : m_tables)
        table->saveSucceeded();
    Q_EMIT changed(models);
}

void ModelContext::writePendingChanges()
{
    try {
        SQLite::Transaction transaction(*m_database, SQLite::TransactionBehavior::IMMEDIATE);
        sqlite3 *connection = m_database->getHandle();
        for (const auto &table : m_tables)
            table->writeDeletes(connection);
        for (const auto &table : m_tables)
            table->freeMovingKeys(connection);
        for (const auto &table : m_tables)
            table->writeUpdates(connection);
        for (const auto &table : m_tables)
            table->writeInserts(connection);
        if (m_nextSaveFailure)
            throw StoreError::injectedForTesting(*std::exchange(m_nextSaveFailure, std::nullopt));
        if (m_saveFailure)
            throw StoreError::injectedForTesting(*m_saveFailure);
        transaction.commit();
    } catch (const SQLite::Exception &error) {
        throw StoreError(StoreError::Case::saveFailed, error.getErrorCode(),
                         QString::fromUtf8(error.what()));
    }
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

void ModelContext::saveOrUndo(const std::function<void()> &changes)
{
    if (hasChanges())
        save();
    try {
        changes();
        save();
    } catch (...) {
        rollback();
        throw;
    }
}

void ModelContext::failNextSaveForTesting(const QString &description)
{
    m_nextSaveFailure = description;
}

void ModelContext::setSaveFailureForTesting(const std::optional<QString> &description)
{
    m_saveFailure = description;
}

void ModelContext::setFetchFailureForTesting(const std::optional<QString> &description,
                                             ModelKinds models)
{
    m_fetchFailure = description;
    m_fetchFailureModels = models;
}

void ModelContext::throwIfFetchFails(ModelKind model) const
{
    if (m_fetchFailure && m_fetchFailureModels.testFlag(model))
        throw StoreError::injectedForTesting(*m_fetchFailure);
}
