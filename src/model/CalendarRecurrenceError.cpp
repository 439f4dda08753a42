/*
 * Maps the recurrence error case to its Japanese message; a value outside the enum gives an empty
 * text.
 */
#include "model/CalendarRecurrenceError.h"

using namespace Qt::Literals::StringLiterals;

QString CalendarRecurrenceError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::invalidScope:
        return u"繰り返し予定の対象を確認できません。シリーズ全体は変更せず停止しました。同期後に確認してください。"_s;
    }
    return {};
}
