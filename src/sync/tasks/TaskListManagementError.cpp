/*
 * Gives each reason for refusing a task-list operation the Japanese sentence that explains it.
 */
#include "sync/tasks/TaskListManagementError.h"

using namespace Qt::Literals::StringLiterals;

QString TaskListManagementError::sentence(Case errorCase)
{
    // With no default branch, a compiler that checks enum switches can warn when a new case has no
    // sentence.
    switch (errorCase) {
    case Case::invalidName:
        return u"リスト名は1〜1,024文字で入力してください。"_s;
    case Case::lastList:
        return u"最後のリストは削除できません。"_s;
    case Case::defaultList:
        return u"Googleの標準リストは削除できません。名前変更は可能です。"_s;
    case Case::defaultUnverified:
        return u"標準リストを確認できないため、安全のため削除を中止しました。"_s;
    case Case::assignedTasks:
        return u"割り当てタスクを含むため、この一括操作はできません。DocsやChatの元タスクへの影響を避けるためです。"_s;
    case Case::changedSincePreview:
        return u"確認後にリストが変更されています。内容を再確認してから操作してください。"_s;
    case Case::pendingWrites:
        return u"このリストに未送信の変更や移動があります。同期が完了してから操作してください。"_s;
    case Case::listMissing:
        return u"このリストはGoogle側に見つかりません。一覧を更新してください。"_s;
    case Case::accountChanged:
        return u"Googleアカウントの状態が変わったため、操作を中止しました。再接続後に一覧を更新してください。"_s;
    }
    // Reached only by a value outside the enumerators, which gets an empty text.
    return {};
}
