#pragma once

#include <QString>

#include <stdexcept>

// A failure that the Google Tasks client itself raises: a response outside
// 200 to 299 (`http`, with its status; -1 when there was no HTTP response),
// or a guarded write that refused to send.
//
// It carries only the case and the status, never Google's error body.
// Callers tell errors apart by case and, for `http`, by the status.
class TaskSyncError : public std::runtime_error
{
public:
    enum class Case {
        http,
        invalidURL,
        moveUnavailable,
        moveHierarchy,
        parentHasChildren,
        parentHasOpenChildren,
        assignedTask,
        // Google answered a page token that the same listing had already
        // sent; following it would page forever.
        repeatedPageToken,
    };

    explicit TaskSyncError(Case errorCase);
    static TaskSyncError http(int status);

    Case errorCase() const { return m_case; }
    // The HTTP status of an `http` error; 0 for every other case.
    int status() const { return m_status; }
    bool isHttp(int status) const { return m_case == Case::http && m_status == status; }

    // The fixed sentence shown to the user.
    QString description() const;
    static QString description(Case errorCase, int status = 0);

private:
    TaskSyncError(Case errorCase, int status);

    Case m_case;
    int m_status;
};
