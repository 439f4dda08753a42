#include "sync/calendar/CalendarSyncError.h"

#include "platform/FailureDescription.h"

using namespace Qt::Literals::StringLiterals;

CalendarSyncError::CalendarSyncError(Case errorCase) : CalendarSyncError(errorCase, 0, {})
{}

CalendarSyncError::CalendarSyncError(Case errorCase, int status, const QString &message)
    : CaseError(errorCase, sentence(errorCase, status, message)), m_status(status),
      m_message(message)
{}

CalendarSyncError CalendarSyncError::http(int status)
{
    return CalendarSyncError(Case::http, status, {});
}

CalendarSyncError CalendarSyncError::api(int status, const QString &message, bool rateLimited)
{
    CalendarSyncError error(Case::api, status, message);
    error.m_rateLimited = rateLimited;
    return error;
}

QString CalendarSyncError::sentence(Case errorCase, int status, const QString &message)
{
    const QString statusText =
        u"Google Calendar API エラー (HTTP "_s + QString::number(status) + u')';
    switch (errorCase) {
    case Case::http:
        return statusText;
    case Case::api:
        return withDetail(statusText, message);
    case Case::invalidURL:
        return u"Google Calendar APIのURLを作成できませんでした。"_s;
    case Case::repeatedPageToken:
        return u"Google Calendar APIが同じページを繰り返し返したため、読み込みを中止しました。"_s;
    }
    return {};
}
