/*
 * Maps each reason for not creating a series to its Japanese message; a value outside the enum
 * gives an empty text.
 */
#include "model/CalendarSeriesCreationError.h"

using namespace Qt::Literals::StringLiterals;

QString CalendarSeriesCreationError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::invalid:
        return u"繰り返しの間隔・終了条件・曜日を確認してください。終了日は開始日以降、毎週の曜日には開始日の曜日を含めてください。"_s;
    case Case::conflict:
        return u"同じ作成IDの予定を確認できません。別の予定を変更せず停止しました。Googleカレンダーで確認してください。"_s;
    }
    return {};
}
