#pragma once

#include "platform/ApiRoot.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/events/OperationSheetClosures.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class CalendarEventRecord;
struct CalendarTimeZoneChange;
class Clock;
class HttpTransport;
class ModelContext;
class PendingCalendarMutation;

// Behind the stored-time-zone sheet: changes the zones Google keeps for one
// plain timed event, checks a change whose outcome was lost, or drops it.
//
// A change is recorded as a "timeZoneChange" row and saved before anything is
// sent, and is never sent twice. A failure before its write left is a plain
// failure: nothing changed on Google, so the row goes and the user may try
// again. Once the write may have left, the row goes only when Google's copy
// proves the change or by an explicit discard; until then the queue holds
// back the event's other rows.
//
// Operations never throw: they answer false and set errorMessage, except when
// the account changed, which the sheet reports itself. A call while busy
// answers false and changes nothing. The controller owns its transport; stop()
// or its destruction ends a running operation without touching anything.
class CalendarTimeZoneChangeController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    // In sample mode a change is applied to the cache only; nothing is sent.
    CalendarTimeZoneChangeController(const Clock &clock, bool sampleMode = false,
                                     ApiRoot root = ApiRoot::googleCalendar(),
                                     QObject *parent = nullptr);
    ~CalendarTimeZoneChangeController() override;

    HttpTransport &transport() { return *m_transport; }
    bool sampleMode() const { return m_sampleMode; }
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Records and sends the change of `event` to `startZone` and `endZone`;
    // true once Google proved it (or it was applied in sample mode).
    QCoro::Task<bool> applyChange(std::shared_ptr<CalendarEventRecord> event, QString startZone,
                                  QString endZone, ModelContext &context,
                                  AccessTokenProvider tokenProvider,
                                  SameAccountCheck isSameAccount);
    // Settles the event's recorded change by reading Google's copy; never writes.
    QCoro::Task<bool> confirmResult(std::shared_ptr<CalendarEventRecord> event,
                                    ModelContext &context, AccessTokenProvider tokenProvider,
                                    SameAccountCheck isSameAccount);
    // Drops the recorded change unsent and has the next sync reload the
    // event's calendar in full; false when there was none or it failed.
    bool discardPendingChange(const std::shared_ptr<CalendarEventRecord> &event,
                              ModelContext &context);

    // Ends a running operation where it waits; rows and records stay as they are.
    void stop();

Q_SIGNALS:
    void isBusyChanged();
    void errorMessageChanged();

private:
    // One operation's call: what it was handed and the generation it runs in.
    struct Run
    {
        QPointer<CalendarTimeZoneChangeController> controller;
        qint64 generation = 0;
        ModelContext *context = nullptr;
        AccessTokenProvider tokenProvider;
        SameAccountCheck isSameAccount;
    };

    // What the write needs once the reads before it held.
    struct Target
    {
        QString accessToken;
        // Google's copy, read just now; its etag conditions the write.
        RemoteCalendarEvent current;
    };

    Run beginRun(ModelContext &context, AccessTokenProvider tokenProvider,
                 SameAccountCheck isSameAccount);
    // Ends the run with its outcome; a run that was stopped ends silently.
    bool endRun(const Run &run, const std::exception_ptr &failure);
    // Raises when the controller is gone or stopped since the run began.
    static void ensureCurrent(const Run &run);

    QCoro::Task<> performChange(Run run, std::shared_ptr<CalendarEventRecord> event,
                                QString startZone, QString endZone);
    QCoro::Task<> performCheck(Run run, std::shared_ptr<CalendarEventRecord> event);
    void checkEligible(const Run &run, const CalendarEventRecord &event) const;
    // Everything before the write: the token, the account and Google's
    // reads. Nothing has left yet, so a failure withdraws the record: there
    // is no outcome to check, and the user may try again.
    QCoro::Task<Target> readBeforeWrite(Run run, std::shared_ptr<CalendarEventRecord> event,
                                        CalendarTimeZoneChange change,
                                        std::shared_ptr<PendingCalendarMutation> row);
    QCoro::Task<Target> readTarget(Run run, std::shared_ptr<CalendarEventRecord> event,
                                   CalendarTimeZoneChange change);
    std::shared_ptr<PendingCalendarMutation> record(const CalendarEventRecord &event,
                                                    const CalendarTimeZoneChange &change,
                                                    ModelContext &context) const;
    void withdraw(const std::shared_ptr<PendingCalendarMutation> &row, ModelContext &context) const;
    void applySampleChange(CalendarEventRecord &event, const CalendarTimeZoneChange &change,
                           const std::shared_ptr<PendingCalendarMutation> &row,
                           ModelContext &context) const;
    void settle(CalendarEventRecord &event, const RemoteCalendarEvent &proof,
                const std::shared_ptr<PendingCalendarMutation> &row, ModelContext &context) const;
    void setBusy(bool value);
    void setErrorMessage(const std::optional<QString> &value);

    const Clock &m_clock;
    bool m_sampleMode;
    HttpTransport *m_transport;
    CalendarSyncEngine m_engine;
    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
    qint64 m_generation = 0;
};
