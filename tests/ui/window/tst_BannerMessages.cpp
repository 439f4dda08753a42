// Every failure that reaches one of the calendar screen's banners speaks
// Japanese in the banner's own line; the technical words behind it (SQLite's,
// the JSON parser's, Google's) wait under 「詳細」.

#include "HeardEvents.h"
#include "SignedInWindowFixture.h"
#include "storefaults/StoreWriteFaults.h"

#include "model/CalendarEventRecord.h"
#include "model/StoreError.h"
#include "model/TaskListRecord.h"
#include "platform/FailureDescription.h"
#include "platform/SettingsKeys.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/base/DisclosureGroup.h"
#include "ui/calendar/CalendarMessageBanner.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/MonthGridLayout.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/window/ContentView.h"
#include "ui/window/EventActions.h"
#include "ui/window/SyncScheduler.h"
#include "ui/window/TaskActions.h"
#include "ui/window/UndoHistory.h"

#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

const QString &listID = SignedInWindowFixture::listID;
const QDateTime meetingStart(QDate(2026, 3, 9), QTime(0, 0), Qt::UTC); // 09:00 in Tokyo

// Where the failure happens.
enum class Path { taskSync, calendarSync, taskQueue, calendarQueue };

// What goes wrong on the way.
enum class Fault {
    googleServerError, // 503 with Google's English message
    googleRefusal,     // 400 with Google's English message
    malformedJson,
    invalidUtf8,
    illegalValue,
    illegalNumber,
    missingMember,
    badTime,
    diskFull,
    diskImageMalformed,
    diskIoError,
    listDeletedOnGoogle, // a new task's list, deleted on Google before the create
};

// What happens after a message has come, while it stays.
enum class Then { unrelatedCompletion, screensSwitched };

QString bannerOf(Path path)
{
    switch (path) {
    case Path::taskSync:
        return u"taskSyncBanner"_s;
    case Path::calendarSync:
        return u"calendarSyncBanner"_s;
    case Path::taskQueue:
        return u"taskMutationBanner"_s;
    case Path::calendarQueue:
        break;
    }
    return u"calendarMutationBanner"_s;
}

const QStringList bannerNames{u"taskMutationBanner"_s, u"taskSyncBanner"_s, u"calendarSyncBanner"_s,
                              u"calendarMutationBanner"_s};

// The sentences of `text`, cut at line ends, full stops and colons.
QStringList sentencesOf(const QString &text)
{
    static const QRegularExpression ends(u"\\n|。|：|: "_s);
    QStringList sentences;
    for (const QString &part : text.split(ends)) {
        if (!part.trimmed().isEmpty())
            sentences.append(part.trimmed());
    }
    return sentences;
}

bool isAsciiOnly(const QString &sentence)
{
    return std::all_of(sentence.cbegin(), sentence.cend(),
                       [](QChar c) { return c.unicode() < 0x80; });
}

// The route whose answer the fault replaces, for a read of `path`.
QString readRoute(Path path, Fault fault)
{
    if (path == Path::taskSync)
        return fault == Fault::badTime ? u"tasks.tasks.list"_s : u"tasks.tasklists.list"_s;
    return u"calendar.calendarList.list"_s;
}

QByteArray bodyOf(Path path, Fault fault)
{
    const bool tasks = path == Path::taskSync || path == Path::taskQueue;
    switch (fault) {
    case Fault::invalidUtf8:
        return "{\"items\": [{\"id\": \"x\", \"title\": \"\xff\xfe\"}]}";
    case Fault::illegalValue:
        return "{\"items\": [tru]}";
    case Fault::illegalNumber:
        return "{\"items\": [01]}";
    case Fault::missingMember:
        return tasks ? "{\"items\": [{\"id\": \"x\"}]}" : "{\"items\": [{\"summary\": \"x\"}]}";
    case Fault::badTime:
        return "{\"items\": [{\"id\": \"t\", \"title\": \"x\", \"due\": \"tomorrow\"}]}";
    default:
        return {};
    }
}

std::optional<FakeFault> googleFault(Path path, Fault fault)
{
    switch (fault) {
    case Fault::googleServerError:
        return FakeFault::googleError(503, u"backendError"_s, u"Backend Error"_s);
    case Fault::googleRefusal:
        return FakeFault::googleError(400, u"invalid"_s, u"Invalid value for: start"_s);
    case Fault::malformedJson:
        return FakeFault::malformedJson();
    case Fault::diskFull:
    case Fault::diskImageMalformed:
    case Fault::diskIoError:
        return std::nullopt;
    default:
        return FakeFault::textBody(200, bodyOf(path, fault));
    }
}

std::optional<int> sqliteFailure(Fault fault)
{
    switch (fault) {
    case Fault::diskFull:
        return SQLITE_FULL;
    case Fault::diskImageMalformed:
        return SQLITE_CORRUPT;
    case Fault::diskIoError:
        return SQLITE_IOERR_WRITE;
    default:
        return std::nullopt;
    }
}

} // namespace

class tst_BannerMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyBannerLineIsJapanese_data();
    void everyBannerLineIsJapanese();
    void retryOnlyWhereItCanHelp_data();
    void retryOnlyWhereItCanHelp();
    void readOnlyStoreOffersNoRetry();
    void pullTheDiskCannotKeepIsNotShown_data();
    void pullTheDiskCannotKeepIsNotShown();
    void retryComesBackOnceAWriteLands_data();
    void retryComesBackOnceAWriteLands();
    void refusedChangeKeepsItsOwnWords_data();
    void refusedChangeKeepsItsOwnWords();
    void undoNoticeLeavesTheRetryInReach_data();
    void undoNoticeLeavesTheRetryInReach();
    void aMessageIsHeardOnceAsItComes_data();
    void aMessageIsHeardOnceAsItComes();
    void deleteNoticeIsHeard();

private:
    void provoke(Path path, Fault fault);
    QStringList shownBanners() const;

    std::unique_ptr<SignedInWindowFixture> m_f;
};

void tst_BannerMessages::initTestCase()
{
    StoreWriteFaults::install();
    DorvikTheme::installApplicationLook();
}

void tst_BannerMessages::init()
{
    m_f = SignedInWindowFixture::start();
    m_f->cacheList();
}

void tst_BannerMessages::cleanup()
{
    StoreWriteFaults::setFailing(false);
    StoreWriteFaults::setFailureCode(SQLITE_FULL);
    m_f.reset();
}

QStringList tst_BannerMessages::shownBanners() const
{
    QStringList shown;
    for (const QString &name : bannerNames) {
        const auto *banner = m_f->find<CalendarMessageBanner>(name);
        if (banner && banner->isVisibleTo(&*m_f->view))
            shown.append(name);
    }
    return shown;
}

void tst_BannerMessages::everyBannerLineIsJapanese_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("hasDetail");

    const std::array reads{std::pair(Path::taskSync, "task sync"),
                           std::pair(Path::calendarSync, "calendar sync")};
    for (const auto &[path, name] : reads) {
        // The API's status text is for a report, not for the banner's line.
        QTest::addRow("%s: Google's server error", name)
            << path << Fault::googleServerError << true;
        QTest::addRow("%s: malformed JSON", name) << path << Fault::malformedJson << true;
        QTest::addRow("%s: invalid UTF-8", name) << path << Fault::invalidUtf8 << true;
        QTest::addRow("%s: illegal value", name) << path << Fault::illegalValue << true;
        QTest::addRow("%s: illegal number", name) << path << Fault::illegalNumber << true;
        QTest::addRow("%s: member missing", name) << path << Fault::missingMember << true;
        // An event whose times cannot be read is left out of the calendar.
        if (path == Path::taskSync)
            QTest::addRow("%s: time not RFC 3339", name) << path << Fault::badTime << true;
        QTest::addRow("%s: disk full", name) << path << Fault::diskFull << true;
        QTest::addRow("%s: disk image malformed", name)
            << path << Fault::diskImageMalformed << true;
        QTest::addRow("%s: disk I/O error", name) << path << Fault::diskIoError << true;
    }
    const std::array writes{std::pair(Path::taskQueue, "task queue"),
                            std::pair(Path::calendarQueue, "event queue")};
    for (const auto &[path, name] : writes) {
        QTest::addRow("%s: Google's server error", name)
            << path << Fault::googleServerError << false;
        // A refusal names what waits; Google's status and words wait behind
        // 「詳細」.
        QTest::addRow("%s: Google's refusal", name) << path << Fault::googleRefusal << true;
        QTest::addRow("%s: disk full", name) << path << Fault::diskFull << false;
        QTest::addRow("%s: disk image malformed", name)
            << path << Fault::diskImageMalformed << false;
    }
}

void tst_BannerMessages::provoke(Path path, Fault fault)
{
    ContentView &view = *m_f->view;
    std::shared_ptr<TaskRecord> task;
    std::shared_ptr<CalendarEventRecord> event;
    if (path == Path::taskQueue)
        task =
            m_f->addSyncedTask({{u"id"_s, u"task-1"_s}, {u"title"_s, u"買い物"_s}}, std::nullopt);
    if (path == Path::calendarQueue || path == Path::calendarSync)
        event = m_f->addSyncedEvent(SignedInWindowFixture::meeting(meetingStart));
    // Something new to store, so that a pass writes to the cache.
    if (path == Path::taskSync)
        m_f->tasksOnGoogle().seedTask(listID, {{u"id"_s, u"task-2"_s}, {u"title"_s, u"新着"_s}});
    if (path == Path::calendarSync) {
        QJsonObject another = SignedInWindowFixture::meeting(meetingStart.addDays(1));
        another.insert(u"id"_s, u"meeting02"_s);
        m_f->eventsOnGoogle().insertEvent(CalendarEditFixture::calendarID, another);
    }

    if (fault == Fault::listDeletedOnGoogle) {
        // Cached as a pull stored it, and gone from Google since.
        m_f->context->insert(std::make_shared<TaskListRecord>(u"list-gone"_s, u"買い物リスト"_s,
                                                              true, std::nullopt, std::nullopt));
        m_f->context->save();
        m_f->taskMutations->createTask(u"パン"_s, u"list-gone"_s, std::nullopt, std::nullopt,
                                       *m_f->signIn, *m_f->context);
        QTRY_VERIFY(!shownBanners().isEmpty());
        return;
    }
    if (const std::optional<FakeFault> answer = googleFault(path, fault)) {
        const bool reads = path == Path::taskSync || path == Path::calendarSync;
        const QString route = reads                     ? readRoute(path, fault)
                              : path == Path::taskQueue ? u"tasks.tasks.patch"_s
                                                        : u"calendar.events.patch"_s;
        m_f->fake->injectFault(route, *answer, 1, 0);
    }
    if (const std::optional<int> code = sqliteFailure(fault)) {
        StoreWriteFaults::setFailureCode(*code);
        StoreWriteFaults::setFailing(true);
    }

    m_f->clock->advance(std::chrono::seconds(3));
    switch (path) {
    case Path::taskSync:
        view.syncScheduler().taskSync().requestSync(m_f->signIn.get(), m_f->context.get());
        break;
    case Path::calendarSync:
        view.syncScheduler().calendarSync().syncNow(m_f->signIn.get(), m_f->context.get());
        break;
    case Path::taskQueue:
        m_f->taskMutations->updateTask(task, u"牛乳を買う"_s, std::nullopt, false, std::nullopt,
                                       std::nullopt, *m_f->signIn, *m_f->context);
        break;
    case Path::calendarQueue:
        m_f->calendarMutations->updateEvent(event, u"打ち合わせ"_s, *event->startAt(),
                                            *event->endAt(), false, *m_f->signIn, *m_f->context);
        break;
    }
    QTRY_VERIFY(!shownBanners().isEmpty());
}

// A banner's own line says in Japanese what happened and what to do; no
// sentence of it is English. What the user cannot act on stays under 「詳細」.
void tst_BannerMessages::everyBannerLineIsJapanese()
{
    QFETCH(Path, path);
    QFETCH(Fault, fault);
    QFETCH(bool, hasDetail);
    provoke(path, fault);
    QVERIFY(!QTest::currentTestFailed());

    const QStringList shown = shownBanners();
    QVERIFY2(shown.contains(bannerOf(path)), qPrintable(shown.join(u", "_s)));
    for (const QString &name : shown) {
        const auto *banner = m_f->find<CalendarMessageBanner>(name);
        const QString line = m_f->labelText(name + u"Text"_s);
        QVERIFY2(!line.isEmpty(), qPrintable(name));
        for (const QString &sentence : sentencesOf(line))
            QVERIFY2(!isAsciiOnly(sentence), qPrintable(name + u": "_s + line));
        QVERIFY2(!line.contains(u"API エラー"_s), qPrintable(name + u": "_s + line));
        const QString detail = messageDetail(banner->message());
        QCOMPARE(line, mainMessage(banner->message()));
        auto *details = m_f->find<DisclosureGroup>(name + u"Details"_s);
        QCOMPARE(details->isVisibleTo(banner), !detail.isEmpty());
        if (detail.isEmpty())
            continue;
        QVERIFY2(!line.contains(detail), qPrintable(line));
        auto *detailText = m_f->find<QLabel>(name + u"DetailText"_s);
        QCOMPARE(detailText->text(), detail);
        QVERIFY(!detailText->isVisibleTo(banner));
        QTest::mouseClick(details->toggleButton(), Qt::LeftButton);
        QVERIFY(detailText->isVisibleTo(banner));
    }
    const auto *origin = m_f->find<CalendarMessageBanner>(bannerOf(path));
    QCOMPARE(!messageDetail(origin->message()).isEmpty(), hasDetail);
    // A store that refused a write says what to do about it.
    if (const std::optional<int> code = sqliteFailure(fault);
        code && path != Path::taskQueue && path != Path::calendarQueue) {
        QVERIFY(!StoreError::remedy(*code).isEmpty());
        QVERIFY2(mainMessage(origin->message()).contains(StoreError::remedy(*code)),
                 qPrintable(origin->message()));
    }
}

void tst_BannerMessages::retryOnlyWhereItCanHelp_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("offered");
    const std::array paths{
        std::pair(Path::taskSync, "task sync"), std::pair(Path::calendarSync, "calendar sync"),
        std::pair(Path::taskQueue, "task queue"), std::pair(Path::calendarQueue, "event queue")};
    for (const auto &[path, name] : paths) {
        QTest::addRow("%s: Google's server error", name)
            << path << Fault::googleServerError << true;
        // Nothing can be recorded until the disk has room: the queues and
        // the syncs go on by themselves once it has.
        QTest::addRow("%s: disk full", name) << path << Fault::diskFull << false;
    }
}

// A retry button stands only where pressing it can change the outcome.
void tst_BannerMessages::retryOnlyWhereItCanHelp()
{
    QFETCH(Path, path);
    QFETCH(Fault, fault);
    QFETCH(bool, offered);
    provoke(path, fault);
    QVERIFY(!QTest::currentTestFailed());
    const QString name = bannerOf(path);
    QTRY_VERIFY(shownBanners().contains(name));
    QCOMPARE(m_f->find<QWidget>(name + u"Retry"_s)->isVisibleTo(&*m_f->view), offered);
    for (const QString &shown : shownBanners()) {
        if (!offered)
            QVERIFY2(!m_f->find<QWidget>(shown + u"Retry"_s)->isVisibleTo(&*m_f->view),
                     qPrintable(shown));
    }
}

// A store opened read-only shows what it holds: no pass pulls from Google,
// whose changes it could not keep, and one banner says that syncing waits
// until Dorvik opens again on a store it can write. No banner says that a
// sync failed or that sending goes on by itself, and none offers a retry,
// neither in the banners nor in the side panel; the status bar neither
// offers a sync nor says when the next one comes.
void tst_BannerMessages::readOnlyStoreOffersNoRetry()
{
    m_f.reset();
    SignedInWindowFixture::useTimeZone("Asia/Tokyo");
    auto f = std::make_unique<SignedInWindowFixture>();
    f->tasksOnGoogle().insertList(u"個人"_s, listID);
    f->context = ModelContext::openFileReadOnly(f->storePath());
    QVERIFY(f->context->isReadOnly());
    f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
    ContentView &view = f->show();
    f->restore(WindowFixture::accountA);
    QVERIFY(f->waitForState(SignedInWindowFixture::Case::signedIn));
    auto *held = f->find<QWidget>(u"syncHeldBanner"_s);
    QTRY_VERIFY(held->isVisibleTo(&view));
    QCOMPARE(f->labelText(u"syncHeldBanner"_s + u"Text"_s),
             SyncScheduler::waitsForWritableStoreText);
    f->clock->advance(std::chrono::minutes(2));
    QTest::qWait(50);
    QCOMPARE(f->listPulls(), 0);
    QCOMPARE(f->calendarPulls(), 0);
    QVERIFY(!view.syncScheduler().taskSync().errorMessage() &&
            !view.syncScheduler().calendarSync().errorMessage());
    for (const QString &name : bannerNames)
        QVERIFY2(!f->find<QWidget>(name)->isVisibleTo(&view), qPrintable(name));
    QVERIFY(!f->find<QWidget>(u"syncHeldBannerRetry"_s)->isVisibleTo(&view));
    QVERIFY(!f->find<QToolButton>(u"syncStatusButton"_s)->isVisibleTo(&view));
    QVERIFY(!f->find<QLabel>(u"syncIntervalsText"_s)->isVisibleTo(&view));
    view.setShowingVisibilityPanel(true);
    QTRY_VERIFY(f->find<QWidget>(u"sidePanelSyncError"_s));
    QCOMPARE(f->labelText(u"sidePanelSyncErrorMessage"_s),
             SyncScheduler::waitsForWritableStoreText);
    QVERIFY(!f->find<QWidget>(u"sidePanelRetryButton"_s));
    m_f = std::move(f);
}

void tst_BannerMessages::pullTheDiskCannotKeepIsNotShown_data()
{
    QTest::addColumn<Path>("path");
    QTest::newRow("a task renamed on Google") << Path::taskSync;
    QTest::newRow("an event renamed on Google") << Path::calendarSync;
}

// The window shows what the store holds: a rename that a pull brings while
// the disk is full stays unseen, and shows once a pull can keep it.
void tst_BannerMessages::pullTheDiskCannotKeepIsNotShown()
{
    QFETCH(Path, path);
    const QString renamed = u"別の端末で変更"_s;
    const QDate day = meetingStart.toTimeZone(QTimeZone("Asia/Tokyo")).date();
    QString before;
    if (path == Path::taskSync) {
        before = u"買い物"_s;
        m_f->addSyncedTask({{u"id"_s, u"task-1"_s},
                            {u"title"_s, before},
                            {u"due"_s, u"2026-03-09T00:00:00.000Z"_s}},
                           u"2026-03-09"_s);
        m_f->clock->advance(std::chrono::seconds(3));
        m_f->tasksOnGoogle().patchTask(listID, u"task-1"_s, {{u"title"_s, renamed}});
    } else {
        before = m_f->addSyncedEvent(SignedInWindowFixture::meeting(meetingStart))->title();
        m_f->clock->advance(std::chrono::seconds(3));
        m_f->eventsOnGoogle().patchEvent(CalendarEditFixture::calendarID,
                                         SignedInWindowFixture::eventID, {{u"summary"_s, renamed}});
    }
    WeekCalendarView &screen = *m_f->view->weekCalendarView();
    screen.setDisplayMode(CalendarDisplayMode::month);
    const QDate shown = screen.navigation().monthDate.date();
    screen.shiftPeriod(0, (day.year() - shown.year()) * 12 + day.month() - shown.month());
    const auto shownTitles = [&] {
        m_f->view->state().bumpCalendarDataRevision();
        QCoreApplication::processEvents();
        QStringList titles;
        for (const MonthGridLayout::Cell &cell : screen.monthGrid()->layout().cells()) {
            for (const MonthItemRow &row : cell.rows) {
                if (cell.day == day)
                    titles.append(row.toolTip());
            }
        }
        return titles;
    };
    QVERIFY2(shownTitles().contains(before), qPrintable(shownTitles().join(u", "_s)));
    const auto pull = [&] {
        m_f->clock->advance(std::chrono::seconds(3));
        SyncScheduler &syncs = m_f->view->syncScheduler();
        if (path == Path::taskSync)
            syncs.taskSync().requestSync(m_f->signIn.get(), m_f->context.get());
        else
            syncs.calendarSync().syncNow(m_f->signIn.get(), m_f->context.get());
    };

    StoreWriteFaults::setFailing(true);
    pull();
    QTRY_VERIFY(shownBanners().contains(bannerOf(path)));
    QCOMPARE(shownTitles(), QStringList{before});
    QVERIFY(!m_f->context->hasChanges());

    StoreWriteFaults::setFailing(false);
    pull();
    QTRY_VERIFY(!shownBanners().contains(bannerOf(path)));
    QCOMPARE(shownTitles(), QStringList{renamed});
}

void tst_BannerMessages::retryComesBackOnceAWriteLands_data()
{
    QTest::addColumn<bool>("diskHasRoom");
    QTest::addColumn<bool>("offered");
    QTest::newRow("the disk has room and a write lands") << true << true;
    // A save with nothing to write commits on a full disk too.
    QTest::newRow("the disk stays full, a save has nothing to write") << false << false;
}

// A full disk takes the retry away from a banner whose retry would help;
// it comes back once a write lands, and not before.
void tst_BannerMessages::retryComesBackOnceAWriteLands()
{
    QFETCH(bool, diskHasRoom);
    QFETCH(bool, offered);
    provoke(Path::calendarQueue, Fault::googleServerError);
    QVERIFY(!QTest::currentTestFailed());
    ContentView &view = *m_f->view;
    auto *retry = m_f->find<QWidget>(u"calendarMutationBannerRetry"_s);
    QTRY_VERIFY(retry->isVisibleTo(&view));
    auto task =
        m_f->addSyncedTask({{u"id"_s, u"task-1"_s}, {u"title"_s, u"買い物"_s}}, std::nullopt);

    StoreWriteFaults::setFailing(true);
    m_f->taskMutations->updateTask(task, u"牛乳を買う"_s, std::nullopt, false, std::nullopt,
                                   std::nullopt, *m_f->signIn, *m_f->context);
    QTRY_VERIFY(!retry->isVisibleTo(&view));

    StoreWriteFaults::setFailing(!diskHasRoom);
    if (diskHasRoom) {
        m_f->taskMutations->updateTask(task, u"牛乳を買う"_s, std::nullopt, false, std::nullopt,
                                       std::nullopt, *m_f->signIn, *m_f->context);
    } else {
        QVERIFY(!m_f->context->hasChanges());
        m_f->context->save();
    }
    // Whatever else the window shows anew, it asks the store again.
    view.setShowingVisibilityPanel(true);
    QTRY_COMPARE(retry->isVisibleTo(&view), offered);
    QTest::qWait(50);
    QCOMPARE(retry->isVisibleTo(&view), offered);
}

void tst_BannerMessages::refusedChangeKeepsItsOwnWords_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("words");
    QTest::newRow("an event dragged") << u"move event"_s << u"calendarMutationBanner"_s
                                      << CalendarMutationController::updateSaveFailedMessage;
    QTest::newRow("an event deleted") << u"delete event"_s << u"calendarMutationBanner"_s
                                      << CalendarMutationController::deleteSaveFailedPrefix;
    QTest::newRow("a task completed") << u"complete task"_s << u"taskMutationBanner"_s
                                      << TaskMutationController::localSaveFailureMessage;
    QTest::newRow("a task deleted") << u"delete task"_s << u"taskMutationBanner"_s
                                    << u"タスクの削除情報を端末へ保存できませんでした"_s;
}

// On a full disk a pass cannot store what it pulled. A change the user then
// makes is taken back: its banner says what was not kept, also after the
// queue has looked at the store again.
void tst_BannerMessages::refusedChangeKeepsItsOwnWords()
{
    QFETCH(QString, change);
    QFETCH(QString, banner);
    QFETCH(QString, words);
    ContentView &view = *m_f->view;
    auto task =
        m_f->addSyncedTask({{u"id"_s, u"task-1"_s}, {u"title"_s, u"買い物"_s}}, std::nullopt);
    auto event = m_f->addSyncedEvent(SignedInWindowFixture::meeting(meetingStart));
    m_f->tasksOnGoogle().seedTask(listID, {{u"id"_s, u"task-2"_s}, {u"title"_s, u"新着"_s}});
    StoreWriteFaults::setFailing(true);
    m_f->clock->advance(std::chrono::seconds(3));
    view.syncScheduler().taskSync().requestSync(m_f->signIn.get(), m_f->context.get());
    QTRY_VERIFY(view.syncScheduler().taskSync().errorMessage());
    QVERIFY(!view.syncScheduler().taskSync().isSynchronizing());

    if (change == u"move event")
        view.eventActions().moveEvent(event, meetingStart.addDays(1));
    else if (change == u"delete event")
        view.eventActions().deleteEvent(event);
    else if (change == u"complete task")
        view.taskActions().toggleTaskCompletion(task);
    else
        view.taskActions().deleteTask(task);
    QCOMPARE(task->status(), TaskRecord::statusNeedsAction);
    QVERIFY(!task->localDeletedAt() && !event->localDeletedAt());
    QCOMPARE(event->startAt(), std::optional(meetingStart));

    const auto line = [&] { return m_f->labelText(banner + u"Text"_s); };
    QTRY_VERIFY2(line().startsWith(words), qPrintable(line()));
    // The queues look at the store again after their wait.
    for (int wait = 0; wait < 3; ++wait) {
        m_f->clock->advance(std::chrono::seconds(70));
        QTest::qWait(20);
    }
    QVERIFY2(line().startsWith(words), qPrintable(line()));
}

void tst_BannerMessages::undoNoticeLeavesTheRetryInReach_data()
{
    QTest::addColumn<bool>("noticeFirst");
    QTest::newRow("banner first") << false;
    QTest::newRow("notice first") << true;
}

// The delete notice and a banner meet at the window's bottom: both stay in
// view, and each one's button takes its own click.
void tst_BannerMessages::undoNoticeLeavesTheRetryInReach()
{
    QFETCH(bool, noticeFirst);
    ContentView &view = *m_f->view;
    // The pointer rests on the sidebar, away from both.
    QTest::mouseMove(&view, QPoint(20, 300));
    if (noticeFirst)
        view.undoHistory().showUndoNotice(u"予定を削除しました"_s);
    provoke(Path::taskSync, Fault::googleServerError);
    QVERIFY(!QTest::currentTestFailed());
    if (!noticeFirst)
        view.undoHistory().showUndoNotice(u"予定を削除しました"_s);
    auto *retry = m_f->find<QWidget>(u"taskSyncBannerRetry"_s);
    auto *undo = m_f->find<QWidget>(u"undoNoticeUndoButton"_s);
    auto *notice = m_f->find<QWidget>(u"undoBannerSlot"_s);
    auto *banners = m_f->find<QWidget>(u"bannerOverlay"_s);
    const auto reachable = [&](QWidget *button) {
        const QPoint centre = button->mapTo(&view, button->rect().center());
        return button->isVisibleTo(&view) && view.childAt(centre) == button;
    };
    QTRY_VERIFY(reachable(retry));
    QVERIFY(reachable(undo));
    const QRect bannerArea(banners->mapTo(&view, QPoint(0, 0)), banners->size());
    QVERIFY(!notice->geometry().intersects(bannerArea));
    // Once the banner goes, the notice goes back to the bottom edge.
    const QRect raised = notice->geometry();
    m_f->fake->clearFaults();
    m_f->clock->advance(std::chrono::seconds(3));
    view.syncScheduler().taskSync().requestSync(m_f->signIn.get(), m_f->context.get());
    QTRY_VERIFY(!shownBanners().contains(u"taskSyncBanner"_s));
    QTRY_VERIFY(notice->geometry().top() > raised.top());
    QVERIFY(reachable(undo));
}

void tst_BannerMessages::aMessageIsHeardOnceAsItComes_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Then>("then");
    const std::array causes{
        std::tuple(Path::taskQueue, Fault::googleServerError, "task queue"),
        std::tuple(Path::taskQueue, Fault::listDeletedOnGoogle, "task queue, list deleted"),
        std::tuple(Path::calendarQueue, Fault::googleServerError, "event queue"),
        std::tuple(Path::taskSync, Fault::googleServerError, "task sync"),
        std::tuple(Path::calendarSync, Fault::googleServerError, "calendar sync")};
    for (const auto &[path, fault, name] : causes) {
        QTest::addRow("%s, then an unrelated completion", name)
            << path << fault << Then::unrelatedCompletion;
        QTest::addRow("%s, then to タスク and back", name)
            << path << fault << Then::screensSwitched;
    }
}

// A failure that comes to a banner is told to a reader as it comes, once,
// while the keys stay where they are: before, it was only a label's text.
// Completing an unrelated task refreshes the window (and a queue clears its
// message for that task's success before setting it again for the task
// that still waits); switching screens builds the banner again. Neither
// says it again.
void tst_BannerMessages::aMessageIsHeardOnceAsItComes()
{
    QFETCH(Path, path);
    QFETCH(Fault, fault);
    QFETCH(Then, then);
    auto other =
        m_f->addSyncedTask({{u"id"_s, u"task-9"_s}, {u"title"_s, u"洗濯"_s}}, std::nullopt);
    HeardEvents reader;
    provoke(path, fault);
    QVERIFY(!QTest::currentTestFailed());
    const QString line = m_f->labelText(bannerOf(path) + u"Text"_s);
    QVERIFY(!line.isEmpty());
    const auto saidTimes = [&] {
        int times = 0;
        for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
            if (event.type == QAccessible::ObjectShow && event.name == line)
                ++times;
        }
        return times;
    };
    QTRY_COMPARE(saidTimes(), 1);

    if (then == Then::unrelatedCompletion) {
        m_f->view->taskActions().toggleTaskCompletion(other);
        QTRY_COMPARE(other->status(), TaskRecord::statusCompleted);
        QTRY_VERIFY(!m_f->taskMutations->isProcessing());
    } else {
        m_f->view->setSelectedSection(AppSection::tasks);
        QTRY_VERIFY(m_f->view->taskBoard());
        m_f->view->setSelectedSection(AppSection::calendar);
    }
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    QTRY_VERIFY2(shownBanners().contains(bannerOf(path)), qPrintable(shownBanners().join(u", "_s)));
    QCOMPARE(saidTimes(), 1);
}

// The notice after a delete is told as it shows, with the keys left alone.
void tst_BannerMessages::deleteNoticeIsHeard()
{
    HeardEvents reader;
    m_f->view->undoHistory().showUndoNotice(EventActions::deletedNotice);
    QStringList said;
    for (const HeardEvents::Event &event : std::as_const(HeardEvents::events())) {
        if (event.type == QAccessible::ObjectShow)
            said.append(event.name);
    }
    QCOMPARE(said, QStringList{EventActions::deletedNotice});
}

QTEST_MAIN(tst_BannerMessages)
#include "tst_BannerMessages.moc"
