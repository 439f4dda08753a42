/*
 * Each input makes one pass: decodedOrRefused turns the body into a snapshot or nothing,
 * seededStore builds a new in-memory store, TaskSnapshotApplier applies the snapshot to it, and
 * the save and the remote IDs are then checked. The store is built after decoding, so a refused
 * body never pays for one. The settings and the application object last for the whole process,
 * while the store belongs to a single input.
 */
#include "FuzzCheck.h"
#include "StoreUnderTest.h"

#include "model/PendingTaskKind.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/JsonReader.h"
#include "platform/Settings.h"
#include "sync/tasks/RemoteTask.h"
#include "sync/tasks/RemoteTaskList.h"
#include "sync/tasks/TaskPage.h"
#include "sync/tasks/TaskSnapshotApplier.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <stdexcept>

// Google's answers about task lists and tasks, read and written into a
// cache that already holds a list, a task and a pending edit. The first byte
// chooses the reader; the rest is the body. A body the reader refuses fails
// with JsonDecodeError and nothing else; a body it takes is applied and saved.

namespace {

using namespace Qt::Literals::StringLiterals;

const QString cachedListID = u"list-cached"_s;
const QDateTime fetchedAt = QDateTime::fromString(u"2025-03-01T09:00:00Z"_s, Qt::ISODate);

const Settings &settings()
{
    // The folder is declared before the settings that point into it, so it is destroyed after
    // them.
    static QTemporaryDir folder;
    static Settings settings(folder.filePath(u"settings.ini"_s));
    return settings;
}

std::unique_ptr<ModelContext> seededStore()
{
    auto context = ModelContext::openInMemory();
    context->insert(std::make_shared<TaskListRecord>(cachedListID, u"仕事"_s, true, std::nullopt,
                                                     std::nullopt));
    for (const QString &id : {u"task-cached"_s, u"task-pending"_s}) {
        context->insert(std::make_shared<TaskRecord>(
            id, cachedListID, u"キャッシュ"_s, std::nullopt, TaskRecord::statusNeedsAction,
            std::nullopt, u"2025-03-01T08:00:00.000Z"_s, false, std::nullopt, std::nullopt));
    }
    // The edit is made 600 seconds before fetchedAt, at 08:50 against 09:00, so the snapshot is
    // newer than the pending change it meets.
    context->insert(std::make_shared<PendingTaskMutation>(
        PendingTaskKind::patch, u"task-pending"_s, cachedListID, u"保留中"_s, std::nullopt,
        std::nullopt, false, std::nullopt, std::nullopt, fetchedAt.addSecs(-600)));
    context->save();
    return context;
}

QJsonObject bodyObject(const QByteArray &body)
{
    return JsonReader::parse(body).object();
}

// Decodes the body with the chosen reader into a snapshot; raises what the
// reader raises.
TaskSyncSnapshot decoded(char selector, const QByteArray &body)
{
    TaskSyncSnapshot snapshot{{}, {}, fetchedAt};
    // Where char is signed, bytes from 0x80 up give a remainder of zero or less: 0x80 is -128 and
    // takes case 0, while 0xFD is -3 and takes the default branch.
    switch (selector % 4) {
    case 0:
        snapshot.taskLists = TaskListResponse::decode(body).items.value_or(QList<RemoteTaskList>());
        break;
    case 1:
        snapshot.tasks = TaskResponse::decode(body).items.value_or(QList<RemoteTask>());
        break;
    case 2:
        snapshot.tasks.append(RemoteTask::fromJson(bodyObject(body)));
        break;
    default:
        snapshot.taskLists.append(RemoteTaskList::fromJson(bodyObject(body)));
        break;
    }
    // Task bodies carry no list, so they get the seeded one and can meet the cached rows. This
    // also keeps first() below from running on an empty list.
    if (snapshot.taskLists.isEmpty())
        snapshot.taskLists.append({cachedListID, u"仕事"_s, std::nullopt});
    for (RemoteTask &task : snapshot.tasks)
        task.taskListID = snapshot.taskLists.first().id;
    // The planted error is not a JsonDecodeError, so it ends in the catch-all of decodedOrRefused
    // and fails the check of the same name.
    if (fuzz::planted("documented-errors"))
        throw std::logic_error("planted");
    return snapshot;
}

std::optional<TaskSyncSnapshot> decodedOrRefused(char selector, const QByteArray &body)
{
    bool documented = true;
    try {
        return decoded(selector, body);
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    } catch (...) {
        documented = false;
    }
    FUZZ_CHECK(documented, "documented-errors");
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::pinLocaleAndZone();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without a first byte there is no selector, and size - 1 would wrap around. A single byte is
    // enough and gives an empty body.
    if (size == 0)
        return 0;
    const QByteArray body = fuzz::bytes(data + 1, size - 1);
    const std::optional<TaskSyncSnapshot> snapshot = decodedOrRefused(char(data[0]), body);
    if (!snapshot)
        return 0;
    const std::unique_ptr<ModelContext> context = seededStore();
    TaskSnapshotApplier(*context, settings()).apply(*snapshot);
    fuzz::checkSave(*context);
    fuzz::checkUniqueKeys<TaskListRecord>(*context, [](const auto &row) { return row.remoteID(); });
    fuzz::checkUniqueKeys<TaskRecord>(*context, [](const auto &row) { return row.remoteID(); });
    return 0;
}
