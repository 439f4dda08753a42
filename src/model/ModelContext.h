#pragma once

#include "model/FetchDescriptor.h"
#include "model/ModelKind.h"
#include "model/ModelTable.h"
#include "model/RecordObserver.h"
#include "model/StoreError.h"
#include "model/StoreMigrations.h"

#include <QObject>
#include <QString>

#include <SQLiteCpp/Database.h>

#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

class TaskListRecord;
class TaskRecord;
class PendingTaskMutation;
class CalendarRecord;
class CalendarEventRecord;
class PendingCalendarMutation;

// The stored models in the order of their ModelKind bits, which is also the
// order of the context's tables and of the tables in the file.
using StoredModels = std::tuple<TaskListRecord, TaskRecord, PendingTaskMutation, CalendarRecord,
                                CalendarEventRecord, PendingCalendarMutation>;

// The one unit of work over the local cache, used on the GUI thread.
//
// - Every stored row is loaded at open into an identity map: one shared object
//   per row, so two fetches of a row give the same object.
// - fetch() filters in memory and sees unsaved inserts, changes and deletes.
// - save() writes every pending change in one SQLite transaction. When it fails
//   the transaction is rolled back and the changes stay pending for the next save.
// - rollback() drops the pending changes and restores the last saved values:
//   all of them, also edits that an earlier failed save left for the next one.
//   An operation that must take back only its own changes uses saveOrUndo().
// - Each save or rollback that had changes emits changed() once, naming the models.
// - An observer (addObserver) hears of each change to a live row as it is made.
//
// Fetches and saves raise StoreError.
class ModelContext : public QObject
{
    Q_OBJECT

public:
    // The version of the tables that the records' columns describe. Every
    // change to a stored table raises it, adds its step to the migration ladder
    // (StoreMigrations.cpp) and comes with a fixture test of the old version.
    static constexpr int schemaVersion = 10;

    // Opens the store file at `path`, creating it (folder 0700, file 0600) when
    // absent, and brings an older store up to this version. A file that is
    // not a readable store, is newer than this build, or whose migration fails
    // is reported with StoreError and left byte-for-byte as it was.
    static std::unique_ptr<ModelContext> openFile(const QString &path);
    // The same with another ladder: tests register steps this build lacks.
    static std::unique_ptr<ModelContext> openFile(const QString &path,
                                                  const StoreMigrations &migrations);
    // Opens the existing store at `path` without the right to write, as a
    // read-only file system or file leaves it: it reads, and every save fails.
    static std::unique_ptr<ModelContext> openFileReadOnly(const QString &path);
    // A store that lives in memory only, for when the file cannot be used.
    static std::unique_ptr<ModelContext> openInMemory();
    // Where the application keeps its store.
    static QString defaultStorePath();

    ~ModelContext() override;

    bool isInMemory() const { return m_inMemory; }
    // Whether the file could be opened for reading only (a read-only file,
    // folder or file system): every save then fails.
    bool isReadOnly() const;

    template<typename R> void insert(const std::shared_ptr<R> &record)
    {
        table<R>().insert(record);
    }

    // Deletes the record's row at the next save; it disappears from fetches at once.
    template<typename R> void remove(const std::shared_ptr<R> &record)
    {
        table<R>().remove(record);
    }

    template<typename R>
    QList<std::shared_ptr<R>> fetch(const FetchDescriptor<R> &descriptor = {}) const
    {
        throwIfFetchFails(R::modelKind);
        return table<R>().fetch(descriptor);
    }

    // The record whose unique key (remoteID, remoteKey or id) is `key`, or null.
    template<typename R> std::shared_ptr<R> fetchByKey(const typename R::Key &key) const
    {
        throwIfFetchFails(R::modelKind);
        return table<R>().byKey(key);
    }

    template<typename R> qsizetype count() const
    {
        throwIfFetchFails(R::modelKind);
        return table<R>().count();
    }

    // `observer` hears of every change to the live rows of R from now on,
    // saved or not, until it is removed; see RecordObserver.
    template<typename R> void addObserver(RecordObserver<R> &observer)
    {
        table<R>().addObserver(&observer);
    }
    template<typename R> void removeObserver(RecordObserver<R> &observer)
    {
        table<R>().removeObserver(&observer);
    }

    bool hasChanges() const;
    void save();
    // How many saves have failed since the store opened: an operation that
    // compares it before and after knows whether the store refused its work.
    quint64 failedSaveCount() const { return m_failedSaveCount; }
    // Whether the store takes writes, as far as is known: it is not read-only
    // and its latest save did not fail. While it does not, no retry can be
    // recorded.
    bool takesWrites() const { return !m_lastSaveFailed && !isReadOnly(); }
    void rollback();
    // Makes `changes` and stores them in a save of their own. Changes left
    // pending by an earlier failed save are stored first, so that when
    // `changes` or its save fails, the rollback takes back only what `changes`
    // did before the error is raised. When that first save fails, `changes`
    // is not made.
    void saveOrUndo(const std::function<void()> &changes);

    // Test hooks: the next save fails with `description` after writing its
    // statements; while a save failure is set, every save fails so; while a
    // fetch failure is set, every fetch of `models` raises it.
    void failNextSaveForTesting(const QString &description);
    void setSaveFailureForTesting(const std::optional<QString> &description);
    void setFetchFailureForTesting(const std::optional<QString> &description,
                                   ModelKinds models = allModelKinds);

Q_SIGNALS:
    void changed(ModelKinds models);

private:
    ModelContext(std::unique_ptr<SQLite::Database> database, bool inMemory);
    static std::unique_ptr<ModelContext> openFile(const QString &path,
                                                  const StoreMigrations &migrations, int access);

    template<typename R> ModelTable<R> &table() const
    {
        constexpr int index = std::countr_zero(unsigned(R::modelKind));
        static_assert(std::is_same_v<std::tuple_element_t<index, StoredModels>, R>,
                      "a model's ModelKind bit gives the place of its table");
        return static_cast<ModelTable<R> &>(*m_tables[index]);
    }

    // Readies a connection to a store of `storedVersion` (0: a new, empty file).
    void open(int storedVersion, const StoreMigrations &migrations);
    void useWriteAheadLog();
    void createSchema(const StoreMigrations &migrations);
    void migrateAndLoad(int storedVersion, const StoreMigrations &migrations);
    void loadRows();
    ModelKinds pendingModels() const;
    void throwIfFetchFails(ModelKind model) const;
    void writePendingChanges();

    std::unique_ptr<SQLite::Database> m_database;
    std::array<std::unique_ptr<AbstractModelTable>, std::tuple_size_v<StoredModels>> m_tables;
    bool m_inMemory;
    std::optional<QString> m_nextSaveFailure;
    std::optional<QString> m_saveFailure;
    std::optional<QString> m_fetchFailure;
    ModelKinds m_fetchFailureModels;
    quint64 m_failedSaveCount = 0;
    bool m_lastSaveFailed = false;
};
