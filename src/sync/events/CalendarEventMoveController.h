#pragma once

#include "platform/ApiRoot.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/events/OperationSheetClosures.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class CalendarEventRecord;
class Clock;
class HttpTransport;
class ModelContext;
class PendingCalendarMutation;
class Settings;

// Behind the move sheet: moves one plain event to another of the account's
// calendars with Google's move request, which is never sent twice.
//
// Every check runs before anything is stored. The move is recorded as a
// "move" row and saved before the request, Google's answer is saved in the
// row before the cache changes, and the cache changes in one save. A move
// whose answer was lost stays recorded; the next move() of the event checks
// Google's state read-only instead of sending again. While the row exists
// the queue and sync leave both calendars alone.
//
// move() never throws: it answers false and sets errorMessage. A call while
// busy answers false and changes nothing. The controller owns its transport;
// stop() or its destruction ends a running move without touching anything.
// The settings and the clock must outlive it.
class CalendarEventMoveController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    // In sample mode nothing reaches Google: the cache stands in for its
    // calendar list and its copy of the event, and the move is applied locally.
    CalendarEventMoveController(const Settings &settings, const Clock &clock,
                                bool sampleMode = false, ApiRoot root = ApiRoot::googleCalendar(),
                                QObject *parent = nullptr);
    ~CalendarEventMoveController() override;

    HttpTransport &transport() { return *m_transport; }
    bool sampleMode() const { return m_sampleMode; }
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Moves `event` to `destinationID`, or checks the event's recorded move.
    // True when the move is applied to the cache.
    QCoro::Task<bool> move(std::shared_ptr<CalendarEventRecord> event, QString destinationID,
                           ModelContext &context, AccessTokenProvider tokenProvider,
                           SameAccountCheck isSameAccount);

    // Settles a recorded move from Google's present state, without writing to
    // Google: a stored answer is applied at once; else the move counts as made
    // when the source is gone and the destination holds exactly one copy of
    // it. A source still confirmed with no copy anywhere in the destination
    // means it never happened: the row is removed and the refusal "state
    // changed" raised. Anything else raises CalendarEventMoveError
    // (outcomeUnknown) and leaves the row.
    QCoro::Task<> confirmResult(std::shared_ptr<PendingCalendarMutation> row,
                                std::shared_ptr<CalendarEventRecord> record, QString accessToken,
                                ModelContext &context, SameAccountCheck isSameAccount);

    // Ends a running move where it waits; rows and records stay as they are.
    void stop();

Q_SIGNALS:
    void isBusyChanged();
    void errorMessageChanged();

private:
    struct Run
    {
        QPointer<CalendarEventMoveController> controller;
        qint64 generation = 0;
        ModelContext *context = nullptr;
        AccessTokenProvider tokenProvider;
        SameAccountCheck isSameAccount;
    };
    // What move() learns of Google before it records anything.
    struct GoogleView
    {
        QString accessToken;
        QList<RemoteCalendar> calendars;
        RemoteCalendarEvent event;
    };

    static void ensureCurrent(const QPointer<CalendarEventMoveController> &controller,
                              qint64 generation);

    QCoro::Task<> performMove(Run run, std::shared_ptr<CalendarEventRecord> event,
                              QString destinationID);
    QCoro::Task<> checkRecordedMove(Run run, std::shared_ptr<PendingCalendarMutation> row,
                                    std::shared_ptr<CalendarEventRecord> event);
    QCoro::Task<GoogleView> gatherGoogleView(Run run, std::shared_ptr<CalendarEventRecord> event);
    QCoro::Task<> refuseDuplicate(Run run, QString destinationID, QString iCalUID,
                                  QString accessToken);
    QCoro::Task<RemoteCalendarEvent> send(Run run, std::shared_ptr<PendingCalendarMutation> row,
                                          RemoteCalendarEvent event, QString accessToken);
    void storeAnswerAndApply(const std::shared_ptr<PendingCalendarMutation> &row,
                             const std::shared_ptr<CalendarEventRecord> &event,
                             const RemoteCalendarEvent &answer, ModelContext &context) const;
    std::shared_ptr<PendingCalendarMutation> record(const CalendarEventRecord &event,
                                                    const QString &destinationID,
                                                    const QString &iCalUID,
                                                    ModelContext &context) const;
    void forget(const std::shared_ptr<PendingCalendarMutation> &row, ModelContext &context) const;

    void setBusy(bool value);
    void setErrorMessage(const std::optional<QString> &value);

    const Settings &m_settings;
    const Clock &m_clock;
    bool m_sampleMode;
    HttpTransport *m_transport;
    CalendarSyncEngine m_engine;
    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
    qint64 m_generation = 0;
};
