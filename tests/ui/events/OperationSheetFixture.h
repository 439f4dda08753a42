#pragma once

// A signed-in FakeGoogle account with a weekly series synced into a real
// store, a window to present sheets on, and helpers to drive a sheet.

#include "GoogleSignInTesting.h"
#include "SignedInFakeGoogle.h"
#include "fakegoogle/FakeCalendar.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeFault.h"
#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelKind.h"
#include "model/PendingCalendarMutation.h"
#include "platform/HttpTransport.h"
#include "sync/calendar/CalendarSnapshotApplier.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "ui/events/OperationSheet.h"
#include "ui/events/OperationSheetServices.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <memory>

inline bool spinUntil(const std::function<bool()> &done);
inline bool waitUntilIdle(const OperationSheet &sheet);

struct OperationSheetFixture : SignedInFakeGoogle
{
    // Weekly on Mondays at 10:00 in Tokyo from 3 March 2025, ten times; the
    // fourth falls on 24 March at 01:00 UTC.
    static inline const QString weeklyRule = QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO");
    static inline const QString fourthMonday = QStringLiteral("_20250324T010000Z");
    static inline const QString seriesTitle = QStringLiteral("週次の定例会議");

    std::unique_ptr<HttpTransport> transport = std::make_unique<HttpTransport>();
    std::unique_ptr<CalendarSyncEngine> client =
        std::make_unique<CalendarSyncEngine>(*transport, *clock, root());
    QString token = fake->issueAccessToken(account);
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QString series;
    int completions = 0;

    OperationSheetFixture()
    {
        context->insert(std::make_shared<CalendarRecord>(account, account, std::nullopt, true, true,
                                                         QStringLiteral("owner"), true, true,
                                                         std::nullopt, std::nullopt));
        context->save();
        window->resize(800, 600);
        window->show();
    }

    FakeCalendarStore &store() { return fake->calendar(account); }

    QString seedWeekly(const QString &title = seriesTitle, const QString &description = {})
    {
        QJsonObject body{{QStringLiteral("summary"), title},
                         {QStringLiteral("recurrence"), QJsonArray{weeklyRule}}};
        if (!description.isEmpty())
            body.insert(QStringLiteral("description"), description);
        body.insert(
            QStringLiteral("start"),
            QJsonObject{{QStringLiteral("dateTime"), QStringLiteral("2025-03-03T10:00:00+09:00")},
                        {QStringLiteral("timeZone"), QStringLiteral("Asia/Tokyo")}});
        body.insert(
            QStringLiteral("end"),
            QJsonObject{{QStringLiteral("dateTime"), QStringLiteral("2025-03-03T11:00:00+09:00")},
                        {QStringLiteral("timeZone"), QStringLiteral("Asia/Tokyo")}});
        series = store().insertEvent(account, body).value(QStringLiteral("id")).toString();
        syncCache();
        return series;
    }

    // Another calendar of the account, on Google and in the cache.
    std::shared_ptr<CalendarRecord> addCalendar(const QString &id, const QString &title,
                                                const QString &accessRole)
    {
        FakeCalendar calendar;
        calendar.id = id;
        calendar.summary = title;
        calendar.accessRole = accessRole;
        store().addCalendar(calendar);
        auto record =
            std::make_shared<CalendarRecord>(id, title, std::nullopt, false, true, accessRole,
                                             false, true, std::nullopt, std::nullopt);
        context->insert(record);
        context->save();
        return record;
    }

    // A plain event of the primary calendar from 10:00 to 11:00 in Tokyo on
    // 3 March 2025, synced into the cache; with `zone`, Google stores it with
    // both ends.
    std::shared_ptr<CalendarEventRecord> seedSingle(const QString &title,
                                                    const std::optional<QString> &zone)
    {
        const auto time = [&](int hour) {
            QJsonObject object{{QStringLiteral("dateTime"),
                                QStringLiteral("2025-03-03T%1:00:00+09:00").arg(hour)}};
            if (zone)
                object.insert(QStringLiteral("timeZone"), *zone);
            return object;
        };
        const QJsonObject body{{QStringLiteral("summary"), title},
                               {QStringLiteral("start"), time(10)},
                               {QStringLiteral("end"), time(11)}};
        const QString id =
            store().insertEvent(account, body).value(QStringLiteral("id")).toString();
        syncCache();
        return context->fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(account, id));
    }

    // One full reload of the primary calendar, as the sync pass does it.
    void syncCache()
    {
        const auto snapshot = await(client->syncEvents(account, std::nullopt, true, token));
        const auto *value = std::get_if<CalendarEventSnapshot>(&snapshot);
        QVERIFY(value);
        CalendarSnapshotApplier(*context, *clock).apply(*value, {});
        context->save();
    }

    std::shared_ptr<CalendarEventRecord> selected() const
    {
        return context->fetchByKey<CalendarEventRecord>(
            CalendarEventRecord::remoteKeyFor(account, series + fourthMonday));
    }

    OperationSheetServices services() { return {*context, *signIn, *clock, root(), false}; }
    std::function<void()> countCompletion()
    {
        return [this] { ++completions; };
    }

    QList<std::shared_ptr<PendingCalendarMutation>> rows() const
    {
        return context->fetch<PendingCalendarMutation>();
    }

    // A restart: the store as a new context reads it from the file.
    void reopenStore()
    {
        context.reset();
        context = ModelContext::openFile(folder->filePath(QStringLiteral("store.sqlite")));
    }

    // Runs `action` once when a request of `route` reaches FakeGoogle.
    template<typename Action> void onRequest(const QString &route, Action action)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection =
            QObject::connect(fake.get(), &FakeGoogle::requestReceived, fake.get(),
                             [route, action, connection](const QString &received) mutable {
                                 if (received != route)
                                     return;
                                 QObject::disconnect(*connection);
                                 action();
                             });
    }

    // From now on, or from when a request of `route` reaches FakeGoogle,
    // the store cannot read its pending rows.
    void failLookups()
    {
        context->setFetchFailureForTesting(QStringLiteral("disk I/O error"),
                                           ModelKind::pendingCalendar);
    }
    void failLookupsOnRequest(const QString &route)
    {
        onRequest(route, [this] { failLookups(); });
    }

    // Presses `action` with Return and twice with the mouse; returns once
    // FakeGoogle holds the request they made.
    void pressEveryWayUntilHeld(QPushButton &action)
    {
        action.setFocus();
        QTest::keyClick(&action, Qt::Key_Return);
        QTest::mouseClick(&action, Qt::LeftButton);
        QTest::mouseClick(&action, Qt::LeftButton);
        QVERIFY(spinUntil([this] { return fake->heldCount() == 1; }));
    }

    // Lets the held write of `route` go: the sheet completes once, on one
    // request.
    void releaseAndExpectOneWrite(const OperationSheet &sheet, const QString &route)
    {
        fake->releaseHeld();
        QVERIFY(waitUntilIdle(sheet));
        QCOMPARE(completions, 1);
        QCOMPARE(fake->requestCount(route), 1);
    }

    // Deletes the sheet while FakeGoogle holds its write of `route`: the
    // write ends without its sheet and settles its row.
    void deleteWhileHeld(OperationSheet *sheet, const QString &route)
    {
        QVERIFY(spinUntil([this] { return fake->heldCount() == 1; }));
        delete sheet;
        fake->releaseHeld();
        QVERIFY(spinUntil([this] { return rows().isEmpty(); }));
        QCOMPARE(completions, 0);
        QCOMPARE(fake->requestCount(route), 1);
    }
};

inline const QString sheetCloseButton = QStringLiteral("operationSheetCloseButton");

inline QPushButton *sheetButton(const QWidget &sheet, const QString &name)
{
    return sheet.findChild<QPushButton *>(name);
}

// Whether `name` is a button the user can see and press.
inline bool canPress(const QWidget &sheet, const QString &name)
{
    const QPushButton *button = sheetButton(sheet, name);
    return button && button->isVisibleTo(&sheet) && button->isEnabled();
}

inline QString errorLine(const OperationSheet &sheet)
{
    return sheet.errorText().value_or(QString());
}

// The text of the label `name` while the user can see it, else nothing.
inline QString shownLabel(const QWidget &sheet, const QString &name)
{
    const auto *label = sheet.findChild<QLabel *>(name);
    return label && label->isVisibleTo(&sheet) ? label->text() : QString();
}

// Presses the button `name` and returns once the sheet is idle again.
inline void pressAndWait(OperationSheet &sheet, const QString &name)
{
    QVERIFY(canPress(sheet, name));
    QTest::mouseClick(sheetButton(sheet, name), Qt::LeftButton);
    QVERIFY(waitUntilIdle(sheet));
}

// Return never presses a button by itself.
inline void expectNoDefaultButton(const QWidget &sheet)
{
    for (const QPushButton *button : sheet.findChildren<QPushButton *>())
        QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->objectName()));
}

// Escape leaves the sheet open; "閉じる" closes it without completing.
inline void expectEscapeIgnored(const OperationSheetFixture &f, OperationSheet &sheet)
{
    expectNoDefaultButton(sheet);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QVERIFY(sheet.isVisible());
    pressAndWait(sheet, sheetCloseButton);
    QVERIFY(!sheet.isVisible());
    QCOMPARE(f.completions, 0);
}

// Neither Escape nor closing the window dismisses the busy sheet.
inline void expectUndismissable(OperationSheet &sheet)
{
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QVERIFY(!sheet.close());
    sheet.reject();
    QVERIFY(sheet.isVisible());
}

// After a failed lookup of the recorded row only "閉じる" acts.
template<typename Sheet> void expectOnlyClose(const Sheet &sheet, const QStringList &actions)
{
    QCOMPARE(sheet.mode(), OperationSheet::Mode::unavailable);
    QCOMPARE(errorLine(sheet), Sheet::lookupFailedText);
    for (const QString &name : actions)
        QVERIFY2(!canPress(sheet, name), qPrintable(name));
    QVERIFY(canPress(sheet, sheetCloseButton));
}

// Runs the event loop until `done` holds, waking for every event rather
// than polling with pauses: a split makes many requests.
inline bool spinUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(20'000);
    // Wakes the loop now and then, so that the deadline is seen.
    QTimer waker;
    waker.start(100);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop until the sheet's controller is idle.
inline bool waitUntilIdle(const OperationSheet &sheet)
{
    QPointer<const OperationSheet> guard(&sheet);
    return spinUntil([&] { return !guard || !guard->isBusy(); });
}

inline void typeConfirmation(QWidget &sheet, const QString &text)
{
    auto *field = sheet.findChild<QLineEdit *>(QStringLiteral("confirmationTitleField"));
    QVERIFY(field);
    field->setText(text);
}

inline void tick(QWidget &sheet, bool ticked)
{
    auto *box = sheet.findChild<QCheckBox *>(QStringLiteral("acknowledgedCheckBox"));
    QVERIFY(box);
    box->setChecked(ticked);
}
