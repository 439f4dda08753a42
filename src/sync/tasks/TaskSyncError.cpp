#include "sync/tasks/TaskSyncError.h"

using namespace Qt::Literals::StringLiterals;

TaskSyncError::TaskSyncError(Case errorCase) : TaskSyncError(errorCase, 0)
{}

TaskSyncError::TaskSyncError(Case errorCase, int status)
    : CaseError(errorCase, sentence(errorCase, status)), m_status(status)
{}

TaskSyncError TaskSyncError::http(int status, bool rateLimited)
{
    TaskSyncError error(Case::http, status);
    error.m_rateLimited = rateLimited;
    return error;
}

QString TaskSyncError::sentence(Case errorCase, int status)
{
    switch (errorCase) {
    case Case::http:
        return u"Google Tasks API エラー (HTTP "_s + QString::number(status) + u')';
    case Case::invalidURL:
        return u"Google Tasks APIのURLを作成できませんでした。"_s;
    case Case::moveUnavailable:
        return u"移動元のタスクを確認できません。Google側の状態をご確認ください。コピーや削除は行っていません。"_s;
    case Case::moveHierarchy:
        return u"子タスクを持つタスク・子タスク・割り当てタスクは、この移動操作の対象外です。"_s;
    case Case::parentHasChildren:
        return u"子タスクを持つタスクは削除できません。先に子タスクの親を変更するか、個別に削除してください。"_s;
    case Case::parentHasOpenChildren:
        return u"先に子タスクを完了してください。まとめて完了する操作は現在準備中です。"_s;
    case Case::assignedTask:
        return u"割り当て元にも影響するため削除していません。元のDocs／Chatで内容を確認してください。"_s;
    case Case::listDeleted:
        return u"作成先のリストはGoogleで削除されています。"_s;
    case Case::repeatedPageToken:
        return u"Google Tasks APIが同じページを繰り返し返したため、読み込みを中止しました。"_s;
    }
    return {};
}
