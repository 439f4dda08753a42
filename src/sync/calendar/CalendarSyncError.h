#pragma once

#include "platform/CaseError.h"
#include "platform/HttpStatusError.h"

#include <QString>

enum class CalendarSyncErrorCase {
    // A listing page answered outside 200 to 299; the status alone.
    http,
    // A single-event request answered outside 200 to 299; the status and Google's message.
    api,
    invalidURL,
    // Google answered a page token that the same listing had already sent;
    // following it would page forever.
    repeatedPageToken,
};

// A failure that the Google Calendar client itself raises. Transport and
// decoding errors are not wrapped in it.
class CalendarSyncError : public CaseError<CalendarSyncError, CalendarSyncErrorCase>,
                          public HttpStatusError
{
public:
    // `invalidURL` and `repeatedPageToken`.
    explicit CalendarSyncError(Case errorCase);
    static CalendarSyncError http(int status);
    // `rateLimited`: Google gave a rate or quota limit as the reason.
    static CalendarSyncError api(int status, const QString &message, bool rateLimited = false);

    // The status of `http` and `api` (-1 when no HTTP answer came); 0 otherwise.
    int status() const { return m_status; }
    const QString &message() const { return m_message; }
    int httpStatus() const override { return m_status > 0 ? m_status : 0; }
    bool isRateLimited() const override { return m_rateLimited; }
    bool isHttp(int status) const { return errorCase() == Case::http && m_status == status; }
    bool isApi(int status) const { return errorCase() == Case::api && m_status == status; }

    static QString sentence(Case errorCase, int status = 0, const QString &message = {});

private:
    CalendarSyncError(Case errorCase, int status, const QString &message);

    int m_status;
    QString m_message;
    bool m_rateLimited = false;
};
