/*
 * Builds the message for a list write with an unknown result: a sentence picked by the kind of
 * write, then the description of the caught failure.
 */
#include "sync/tasklists/UnknownOutcome.h"

#include "platform/FailureDescription.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString prefix(TaskListWrite write)
{
    switch (write) {
    case TaskListWrite::create:
        return u"作成結果を確認できませんでした。重複を防ぐため、一覧を更新して作成済みでないか確認してください。"_s;
    case TaskListWrite::rename:
        return u"変更結果を確認できません。一覧を更新してください。"_s;
    case TaskListWrite::remove:
        return u"削除結果を確認できません。自動再試行はしません。一覧を更新して状態をご確認ください。"_s;
    case TaskListWrite::cleanup:
        return u"整理結果を確認できません。自動再送はしません。「整理を確認」から再取得してください。"_s;
    }
    // Reached only by a value outside the enumerators; the message then begins with the line feed.
    return {};
}

} // namespace

QString unknownOutcomeMessage(TaskListWrite write, const std::exception_ptr &failure)
{
    return prefix(write) + u'\n' + describeFailure(failure);
}
