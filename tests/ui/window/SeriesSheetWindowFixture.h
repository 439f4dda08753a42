#pragma once

// A signed-in window over a store that holds a weekly series, synced from
// FakeGoogle before the window opens. The window stays inactive, so that it
// syncs nothing by itself: every request the fake then sees comes from a
// sheet.

#include "WindowFixture.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/PendingCalendarMutation.h"
#include "platform/HttpTransport.h"
#include "platform/SettingsKeys.h"
#include "sync/calendar/CalendarSnapshotApplier.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "ui/events/SeriesOperationSheet.h"
#include "ui/window/OperationSheetPresenter.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

struct SeriesSheetWindowFixture : WindowFixture
{
    using Case = GoogleSignInService::State::Case;
    using Mode = SeriesOperationSheet::Mode;

    // Weekly on Mondays at 10:00 in Tokyo from 3 March 2025, ten times; the
    // fourth falls on 24 March at 01:00 UTC.
    static inline const QString seriesTitle = QStringLiteral("週次の定例会議");
    static inline const QString fourthMonday = QStringLiteral("_20250324T010000Z");

    QString series;
    QString title = seriesTitle;

    SeriesSheetWindowFixture()
    {
        session->setApplicationActive(false);
        settings->setValue(SettingsKeys::cachedGoogleAccountEmail, accountA);
        context->insert(std::make_shared<CalendarRecord>(accountA, accountA, std::nullopt, true,
                                                         true, QStringLiteral("owner"), true, true,
                                                         std::nullopt, std::nullopt));
        context->save();
    }

    FakeCalendarStore &store() { return fake->calendar(accountA); }

    void seedWeekly()
    {
        QJsonObject body{
            {QStringLiteral("summary"), title},
            {QStringLiteral("recurrence"),
             QJsonArray{QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO")}},
            {QStringLiteral("start"),
             QJsonObject{{QStringLiteral("dateTime"), QStringLiteral("2025-03-03T10:00:00+09:00")},
                         {QStringLiteral("timeZone"), QStringLiteral("Asia/Tokyo")}}},
            {QStringLiteral("end"),
             QJsonObject{{QStringLiteral("dateTime"), QStringLiteral("2025-03-03T11:00:00+09:00")},
                         {QStringLiteral("timeZone"), QStringLiteral("Asia/Tokyo")}}}};
        series = insertAndSync(body);
    }

    // A plain event on Monday 3 March 2025 from 14:00 to 15:00 in Tokyo;
    // with `zone`, Google stores it with both ends.
    std::shared_ptr<CalendarEventRecord> seedPlain(const QString &eventTitle,
                                                   const std::optional<QString> &zone)
    {
        const auto time = [&](int hour) {
            QJsonObject object{{QStringLiteral("dateTime"),
                                QStringLiteral("2025-03-03T%1:00:00+09:00").arg(hour)}};
            if (zone)
                object.insert(QStringLiteral("timeZone"), *zone);
            return object;
        };
        const QString id = insertAndSync({{QStringLiteral("summary"), eventTitle},
                                          {QStringLiteral("start"), time(14)},
                                          {QStringLiteral("end"), time(15)}});
        return context->fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(accountA, id));
    }

    // Another calendar of account A, at Google and in the cache.
    void addCalendar(const QString &id, const QString &calendarTitle, const QString &accessRole)
    {
        FakeCalendar calendar;
        calendar.id = id;
        calendar.summary = calendarTitle;
        calendar.accessRole = accessRole;
        store().addCalendar(calendar);
        context->insert(std::make_shared<CalendarRecord>(id, calendarTitle, std::nullopt, false,
                                                         true, accessRole, false, true,
                                                         std::nullopt, std::nullopt));
        context->save();
    }

    // Inserts `body` into A's primary calendar at Google, reloads that
    // calendar into the cache and gives the new event's ID.
    QString insertAndSync(const QJsonObject &body)
    {
        const QString id =
            store().insertEvent(accountA, body).value(QStringLiteral("id")).toString();
        HttpTransport transport;
        CalendarSyncEngine engine(transport, *clock, calendarRoot());
        const auto snapshot = await(
            engine.syncEvents(accountA, std::nullopt, true, fake->issueAccessToken(accountA)));
        const auto *value = std::get_if<CalendarEventSnapshot>(&snapshot);
        [&] { QVERIFY(value); }();
        if (value) {
            CalendarSnapshotApplier(*context, *clock).apply(*value, {});
            context->save();
        }
        return id;
    }

    std::shared_ptr<CalendarEventRecord> selected() const
    {
        return context->fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(accountA, series + fourthMonday));
    }

    // Shown, signed in as A, the guard passed.
    ContentView &signedIn()
    {
        ContentView &shown = show();
        restore(accountA);
        [&] { QVERIFY(waitForState(Case::signedIn)); }();
        return shown;
    }

    // A restart: the window goes, and a new store reads the file.
    ContentView &restart()
    {
        view.reset();
        context.reset();
        openStore();
        return signedIn();
    }

    OperationSheetPresenter &sheets() { return view->operationSheets(); }

    QList<std::shared_ptr<PendingCalendarMutation>> rows() const
    {
        return context->fetch<PendingCalendarMutation>();
    }

    QWidget *bannerSlot() const { return find(QStringLiteral("seriesResultBannerSlot")); }
    bool bannerShown() const { return bannerSlot()->isVisibleTo(view.get()); }
    QString bannerText() const { return labelText(QStringLiteral("seriesResultBannerText")); }
    void pressBanner() const
    {
        QTest::mouseClick(find<QPushButton>(QStringLiteral("seriesResultBannerButton")),
                          Qt::LeftButton);
    }
};

// Runs the event loop until `done` holds, waking for every event; closed
// dialogs are deleted on the way, as the application's own loop would.
inline bool spinUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(20'000);
    QTimer waker;
    waker.start(100);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the event loop until the sheet is idle or gone.
inline bool waitUntilIdle(const QPointer<SeriesOperationSheet> &sheet)
{
    return spinUntil([&] { return !sheet || !sheet->isBusy(); });
}

inline QPushButton *sheetButton(const QWidget &sheet, const QString &name)
{
    return sheet.findChild<QPushButton *>(name);
}

inline bool canPress(const QWidget &sheet, const QString &name)
{
    const QPushButton *button = sheetButton(sheet, name);
    return button && button->isVisibleTo(&sheet) && button->isEnabled();
}

// The typed series title and the tick of the two deletions.
inline void confirmDeletion(QWidget &sheet, const QString &title)
{
    auto *field = sheet.findChild<QLineEdit *>(QStringLiteral("confirmationTitleField"));
    QVERIFY(field);
    field->setText(title);
    auto *box = sheet.findChild<QCheckBox *>(QStringLiteral("acknowledgedCheckBox"));
    QVERIFY(box);
    box->setChecked(true);
}
