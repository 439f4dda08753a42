// fake-google-seeds: writes what the emulator answers for its sample data as
// seed inputs of the task and calendar answer fuzzers: every page of every
// listing (a few items to a page, so that paging shows), one task list, one
// task, one event, a series, the colours and error envelopes. Each file is the
// reader's selector byte followed by the body, named after its content.
//
//   fake-google-seeds <corpus folder>
//
// writes <corpus folder>/tasks_json/seed-* and <corpus folder>/calendar_json/seed-*.

#include "FakeSampleData.h"

#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeWireClient.h"
#include "platform/ManualClock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTextStream>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString account = u"sample@example.com"_s;
// A fixed day and clock, so that the same sample gives the same files.
const QDate sampleToday(2026, 3, 2);
// Kept as text because it goes straight into the query. The sample's default list has six tasks,
// one more than fits a page.
const QByteArray pageSize = "5";

// The selector bytes of the fuzzers' readers.
namespace TasksReader {
// Raw byte values, not digit characters, and they must match the numbers the fuzzer's reader
// switches on. A changed number would send a body to the wrong reader.
constexpr char listPage = 0, taskPage = 1, task = 2, list = 3;
}
namespace CalendarReader {
// These numbers overlap with those of the task readers: 2 is a task there and a series page here.
// The folder a file lies in decides which set applies.
constexpr char listPage = 0, eventPage = 1, seriesPage = 2, event = 3, colors = 4,
               deletedSeries = 5, errorEnvelope = 6;
}

// Makes an ID fit for one path segment or query value. The '@' of a calendar ID becomes %40 and
// the '#' of the holiday calendar becomes %23.
QByteArray encoded(const QString &identifier)
{
    return QUrl::toPercentEncoding(identifier);
}

// Fetches answers and stores each as one seed file. savePages() repeats save() along a listing,
// and save() hands the selector byte and body to write(). The client is held by reference and must
// outlive the writer. Failures are thrown as std::runtime_error and end the run in main().
class SeedWriter
{
public:
    SeedWriter(const FakeWireClient &client, const QDir &corpus)
        : m_client(client), m_corpus(corpus)
    {}

    // Answers a GET; a listing is followed through all its pages, each saved.
    QList<QJsonObject> savePages(const QString &target, char selector, const QByteArray &path)
    {
        QList<QJsonObject> pages;
        QByteArray token;
        do {
            // Joins with '&' when the path already has a query and with '?' otherwise: a bare path
            // ends in ?maxResults=5, one with ?showCompleted=true goes on with &maxResults=5.
            QByteArray query = path + (path.contains('?') ? "&" : "?") + "maxResults=" + pageSize;
            if (!token.isEmpty())
                query += "&pageToken=" + QUrl::toPercentEncoding(QString::fromUtf8(token));
            const QJsonObject page = save(target, selector, query).json();
            pages.append(page);
            // A missing nextPageToken reads as an empty string and ends the loop, so an answer
            // without one is saved once as a single page.
            token = page.value(u"nextPageToken"_s).toString().toUtf8();
        } while (!token.isEmpty());
        return pages;
    }

    FakeWireExchange::Reply save(const QString &target, char selector, const QByteArray &path)
    {
        const FakeWireExchange::Reply reply = m_client.get(path);
        // Only a missing answer is a failure. An HTTP error status is not checked, because error
        // bodies are wanted as seeds too.
        if (!reply.answered)
            throw std::runtime_error("no answer to " + path.toStdString());
        write(target, selector + reply.body);
        return reply;
    }

    // Counts writes, not distinct files: two identical inputs would share a name and still count
    // twice.
    int written() const { return m_written; }

private:
    void write(const QString &target, const QByteArray &input)
    {
        // Creates the target folder and any missing parents, and does nothing if they exist.
        m_corpus.mkpath(target);
        // The hash covers the selector too, so the same body for two readers gives two files.
        // Names depend only on content, so a repeated run with the same answers overwrites its
        // files instead of adding more.
        const QByteArray hash = QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex();
        QFile file(m_corpus.filePath(target + u"/seed-"_s + QString::fromLatin1(hash.left(12))));
        // A short write counts as a failure, so a truncated seed does not pass as written.
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
            throw std::runtime_error("cannot write " + file.fileName().toStdString());
        ++m_written;
    }

    const FakeWireClient &m_client;
    QDir m_corpus;
    int m_written = 0;
};

// Collects the item IDs over all pages in the order listed. A page without items adds none.
QStringList idsOf(const QList<QJsonObject> &pages)
{
    QStringList ids;
    for (const QJsonObject &page : pages) {
        for (const QJsonValue &item : page.value(u"items"_s).toArray())
            ids.append(item.toObject().value(u"id"_s).toString());
    }
    return ids;
}

// Searches the pages in order and returns an empty object if nothing matches, which callers test
// with isEmpty().
QJsonObject firstItem(const QList<QJsonObject> &pages,
                      const std::function<bool(const QJsonObject &)> &wanted)
{
    for (const QJsonObject &page : pages) {
        for (const QJsonValue &item : page.value(u"items"_s).toArray()) {
            if (wanted(item.toObject()))
                return item.toObject();
        }
    }
    return {};
}

// Walks from the listing of lists to the tasks of each, so the IDs come from the answers
// themselves and not from the sample code.
void saveTasks(SeedWriter &seeds)
{
    const QString target = u"tasks_json"_s;
    const QStringList lists =
        idsOf(seeds.savePages(target, TasksReader::listPage, "/tasks/v1/users/@me/lists"));
    for (const QString &list : lists) {
        const QByteArray tasksPath = "/tasks/v1/lists/" + encoded(list) + "/tasks";
        // Completed tasks are asked for explicitly, so that both states appear among the seeds.
        const QStringList tasks = idsOf(seeds.savePages(
            target, TasksReader::taskPage, tasksPath + "?showCompleted=true&showHidden=true"));
        // first() must not be called on an empty list, so a list without tasks yields only its
        // page.
        if (!tasks.isEmpty())
            seeds.save(target, TasksReader::task, tasksPath + '/' + encoded(tasks.first()));
    }
    // Relies on at least one list being returned; addSample() adds two beside the default one.
    seeds.save(target, TasksReader::list, "/tasks/v1/users/@me/lists/" + encoded(lists.first()));
    // Asks for an ID that is not in the sample, so the reader of a single task also gets an error
    // body. The next request does the same for the reader of a single list.
    seeds.save(target, TasksReader::task,
               "/tasks/v1/lists/" + encoded(lists.first()) + "/tasks/missing");
    seeds.save(target, TasksReader::list, "/tasks/v1/users/@me/lists/missing");
}

void saveCalendars(SeedWriter &seeds)
{
    const QString target = u"calendar_json"_s;
    const QStringList calendars = idsOf(
        seeds.savePages(target, CalendarReader::listPage, "/calendar/v3/users/me/calendarList"));
    for (const QString &calendar : calendars) {
        const QByteArray eventsPath = "/calendar/v3/calendars/" + encoded(calendar) + "/events";
        // singleEvents=true returns each occurrence of a series as an event of its own. The
        // sample's series end by COUNT, after 10 and 6 occurrences, so the expansion is finite.
        const QList<QJsonObject> expanded = seeds.savePages(
            target, CalendarReader::eventPage, eventsPath + "?singleEvents=true&showDeleted=true");
        // The same events unexpanded: a series appears as one item that carries its recurrence
        // rule.
        const QList<QJsonObject> series =
            seeds.savePages(target, CalendarReader::seriesPage,
                            eventsPath + "?singleEvents=false&showDeleted=true");
        const QJsonObject event = firstItem(expanded, [](const QJsonObject &) { return true; });
        if (!event.isEmpty())
            seeds.save(target, CalendarReader::event,
                       eventsPath + '/' + encoded(event.value(u"id"_s).toString()));
        // An item with `recurrence` is the master of a series. In the sample only the primary
        // calendar has any, so for the other two the result is empty and nothing is saved.
        const QJsonObject master = firstItem(
            series, [](const QJsonObject &item) { return item.contains(u"recurrence"_s); });
        if (!master.isEmpty())
            seeds.save(target, CalendarReader::deletedSeries,
                       eventsPath + '/' + encoded(master.value(u"id"_s).toString()));
    }
    seeds.save(target, CalendarReader::colors, "/calendar/v3/colors");
    // An unknown event in an existing calendar, then an unknown calendar, so that errors from both
    // levels are kept.
    seeds.save(target, CalendarReader::errorEnvelope,
               "/calendar/v3/calendars/" + encoded(calendars.first()) + "/events/missing");
    seeds.save(target, CalendarReader::errorEnvelope, "/calendar/v3/calendars/missing/events");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The program name counts as an argument, so exactly one folder must follow it.
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: fake-google-seeds <corpus folder>" << Qt::endl;
        return 2;
    }
    // Declared before the emulator, which gets a pointer to it, so the clock is destroyed after
    // its user.
    ManualClock clock(QDateTime(sampleToday, QTime(9, 0), Qt::UTC));
    // Port 0 takes any free port, so runs do not collide; the client asks for the actual one
    // below.
    FakeGoogle fake(FakeGoogle::Options{0, &clock});
    fake.addAccount(account);
    // A temporary is enough, since the data ends up in `fake`. It is complete before the first
    // request is sent.
    FakeSampleData(fake, account, sampleToday).addSample();
    FakeWireClient client(fake.port());
    client.setBearer(fake.issueAccessToken(account));

    SeedWriter seeds(client, QDir(arguments[1]));
    // Turns a failed request or write into exit status 1, while wrong usage gives 2. Files written
    // before the failure stay in place.
    try {
        saveTasks(seeds);
        saveCalendars(seeds);
    } catch (const std::exception &error) {
        QTextStream(stderr) << "fake-google-seeds: " << error.what() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << seeds.written() << " answers written" << Qt::endl;
    return 0;
}
