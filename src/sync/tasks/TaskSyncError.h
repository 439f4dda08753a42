#pragma once

#include "platform/CaseError.h"
#include "platform/HttpStatusError.h"

enum class TaskSyncErrorCase {
    http,
    invalidURL,
    moveUnavailable,
    moveHierarchy,
    parentHasChildren,
    parentHasOpenChildren,
    assignedTask,
    // A subtask's list is gone from Google, its parent with it.
    listDeleted,
    // Google answered a page token that the same listing had already sent;
    // following it would page forever.
    repeatedPageToken,
};

// A failure that the Google Tasks client itself raises: a response outside
// 200 to 299 (`http`, with its status), or a guarded write that refused to send.
//
// It carries only the case, the status and whether Google named a rate limit
// as the reason, never Google's error body. Callers tell errors apart by case
// and, for `http`, by the status.
class TaskSyncError : public CaseError<TaskSyncError, TaskSyncErrorCase>, public HttpStatusError
{
public:
    // Every case but `http`, which needs its status.
    explicit TaskSyncError(Case errorCase);
    // `rateLimited`: Google's reason was a rate or quota limit, which Google
    // answers with 403 as well as 429 and which passes with time.
    static TaskSyncError http(int status, bool rateLimited = false);

    // The HTTP status of an `http` error; 0 for every other case.
    int httpStatus() const override { return m_status; }
    bool isHttp(int status) const { return errorCase() == Case::http && m_status == status; }
    bool isRateLimited() const override { return m_rateLimited; }

    static QString sentence(Case errorCase, int status = 0);

private:
    TaskSyncError(Case errorCase, int status);

    int m_status;
    bool m_rateLimited = false;
};
