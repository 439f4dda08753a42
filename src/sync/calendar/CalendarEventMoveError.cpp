#include "sync/calendar/CalendarEventMoveError.h"

using namespace Qt::Literals::StringLiterals;

QString CalendarEventMoveError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::unsupported:
        return u"主催する通常の単発予定のみ移動できます。ゲスト付き・繰り返し・特殊な予定は対象外です。"_s;
    case Case::outcomeUnknown:
        return u"移動結果を確認できません。重複操作を避けるため、再実行せず移動元と移動先を再同期してください。"_s;
    }
    return {};
}
