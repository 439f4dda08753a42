#pragma once

#include "model/CalendarSeriesDeletePreview.h"
#include "model/CalendarSeriesMetadataPlan.h"
#include "model/CalendarSeriesSplitPlan.h"
#include "model/CalendarSeriesTrimPlan.h"
#include "sync/series/CalendarSeriesSplitStatus.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class CalendarSyncEngine;
struct HttpResponse;

// Google's side of the whole-series delete, the trim (this and the following
// occurrences) and the split (editing this and the following occurrences),
// over the Calendar client's requests.
//
// Every write rests on a fresh snapshot taken right before it and on the
// entity tag the plan recorded; nothing is retried. Read-only checks settle an
// unknown outcome. Failures: the series errors named below, CalendarSyncError,
// JsonDecodeError, and transport errors passed on unchanged.
//
// Operations take their arguments by value; the client must outlive them.
class CalendarSeriesEngine
{
public:
    // Awaited once right before a write; false stops it with nothing sent.
    using ProceedCheck = std::function<QCoro::Task<bool>()>;

    explicit CalendarSeriesEngine(CalendarSyncEngine &client);

    CalendarSyncEngine &client() { return m_client; }

    // --- Whole series ------------------------------------------------------------------

    // The snapshot of a series the user may touch as a whole. Raises
    // CalendarSeriesDeleteError `unsafe` or `changed`.
    QCoro::Task<CalendarSeriesDeletePreview> seriesPreview(QString calendarID, QString seriesID,
                                                           QString selectedID, QString accessToken);
    // Deletes the master, conditional on the preview's etag, once a fresh
    // preview equals `preview` and `proceed` agrees (else `changed`). Every
    // failed answer is CalendarSyncError `api`: its outcome is unknown.
    QCoro::Task<> deleteSeries(CalendarSeriesDeletePreview preview, QString accessToken,
                               ProceedCheck proceed);
    // True when Google shows the series deleted (410, or cancelled), false when
    // it still exists. Raises CalendarSeriesDeleteError `uncertain` without an
    // HTTP answer and CalendarSyncError `api` for any other status, 404 included.
    QCoro::Task<bool> seriesDeleteStatus(QString calendarID, QString seriesID, QString accessToken);

    // --- Whole-series edit -----------------------------------------------------------

    // A plan to give the whole series these texts (an absent one stays), from a
    // fresh preview equal to `expected` and a fresh, eligible master with its
    // etag; only texts that differ from the master's enter `changes`, which may
    // end up empty. Raises CalendarSeriesDeleteError `changed` or `unsafe`.
    QCoro::Task<CalendarSeriesMetadataPlan>
    seriesMetadataPreview(CalendarSeriesDeletePreview expected, std::optional<QString> title,
                          std::optional<QString> notes, std::optional<QString> location,
                          QString accessToken);
    // One PATCH of the master with the changed texts and the operation's
    // marker, conditional on the preview's etag, once a fresh preview equals
    // the plan's and `proceed` agrees (else `changed`). A plan without changes,
    // with a foreign field or without an operation ID is `unsafe`. A client
    // error other than 408 and 429 is CalendarSeriesMetadataWriteError
    // `rejected`; any other failure leaves the outcome unknown.
    QCoro::Task<> updateSeriesMetadata(CalendarSeriesMetadataPlan plan, QString accessToken,
                                       ProceedCheck proceed);
    // Whether Google's master shows this very edit (texts and marker).
    QCoro::Task<bool> confirmSeriesMetadata(CalendarSeriesMetadataPlan plan, QString accessToken);

    // --- Trim ------------------------------------------------------------------------------

    // Ends the series before the selected occurrence with one PATCH of the
    // master, once a rebuilt plan equals `plan` and `proceed` agrees (else
    // CalendarSeriesDeleteError `changed`). A client error other than 408 and
    // 429 is CalendarSeriesTrimError `rejected`; any other failure leaves the
    // outcome unknown.
    QCoro::Task<> trimSeries(CalendarSeriesTrimPlan plan, QString accessToken,
                             ProceedCheck proceed);
    // Whether Google's master shows this very trim (rule and marker).
    QCoro::Task<bool> confirmSeriesTrim(CalendarSeriesTrimPlan plan, QString accessToken);

    // --- Split ----------------------------------------------------------------------------

    // One event as Google's raw JSON object; CalendarSeriesSplitError
    // `unsupported` when the body is JSON but no object.
    QCoro::Task<QJsonObject> fetchEventObject(QString calendarID, QString eventID,
                                              QString accessToken);
    // Plans a split at `selectedID` from Google's current data, with the exact
    // count of earlier occurrences. Raises CalendarSeriesSplitError and the
    // errors of the preview and the trim rewrite.
    QCoro::Task<CalendarSeriesSplitPlan>
    prepareSeriesSplit(QString calendarID, QString seriesID, QString selectedID,
                       std::optional<QString> title, std::optional<QString> notes,
                       std::optional<QString> location, QString accessToken);
    // Returns when Google's data still yields exactly `plan`, the future body's
    // text included; raises CalendarSeriesSplitError `changed` otherwise.
    QCoro::Task<> revalidateSeriesSplit(CalendarSeriesSplitPlan plan, QString accessToken);
    // Google's state of a recorded split. Read-only.
    QCoro::Task<CalendarSeriesSplitStatus> seriesSplitStatus(CalendarSeriesSplitPlan plan,
                                                             QString accessToken);
    // Creates the future series while nothing of the split exists on Google;
    // returns without a write when it already exists as planned. Raises
    // CalendarSeriesSplitWriteError `rejected` for a refused create; other
    // failures of the POST leave the outcome unknown.
    QCoro::Task<> createFutureSeries(CalendarSeriesSplitPlan plan, QString accessToken,
                                     ProceedCheck proceed);
    // The proceed-check for the source trim of a split: true only when
    // `proceed` agrees before and after a status read that shows the future
    // series alone. It never throws.
    ProceedCheck splitTrimCheck(ProceedCheck proceed, CalendarSeriesSplitPlan plan,
                                QString accessToken);

private:
    QCoro::Task<HttpResponse> get(QString encodedPath, QString accessToken,
                                  QList<std::pair<QString, QString>> query = {});
    // A trim plan from a fresh preview and fresh reads of the two events.
    QCoro::Task<CalendarSeriesTrimPlan> freshTrimPlan(QString calendarID, QString seriesID,
                                                      QString selectedID, QString accessToken);
    // freshTrimPlan for a split: a plan the trim refuses is a split that is
    // unsupported, for the trim's reason.
    QCoro::Task<CalendarSeriesTrimPlan> splitTrimPlan(QString calendarID, QString seriesID,
                                                      QString selectedID, QString accessToken);
    QCoro::Task<qint64> precedingCount(QString calendarID, CalendarSeriesTrimPlan trim,
                                       QString accessToken);
    QCoro::Task<bool> futureAloneCheck(ProceedCheck proceed, CalendarSeriesSplitPlan plan,
                                       QString accessToken);
    QCoro::Task<CalendarSeriesSplitStatus> futureSeriesStatus(CalendarSeriesSplitPlan plan,
                                                              QJsonObject future, bool trimmed,
                                                              QString accessToken);

    CalendarSyncEngine &m_client;
};
