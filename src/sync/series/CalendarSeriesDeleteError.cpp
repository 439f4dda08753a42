/*
 * Maps each reason for stopping a series operation to its Japanese sentence for the user; a value
 * outside the enum falls through the switch and gives an empty string.
 */
#include "sync/series/CalendarSeriesDeleteError.h"

using namespace Qt::Literals::StringLiterals;

QString CalendarSeriesDeleteError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::unsafe:
        return u"全体操作は、自分が主催するゲストなし・通常の繰り返し予定だけが対象です。Googleカレンダーで確認してください。"_s;
    case Case::changed:
        return u"確認後に予定またはアカウントが変更されたため、操作を中止しました。画面を開き直してください。"_s;
    case Case::pending:
        return u"このシリーズには未送信処理または結果確認待ちがあります。先に同期・結果確認を行ってください。"_s;
    case Case::uncertain:
        return u"削除結果を確認できません。自動で再送しません。「結果を確認」で再取得するかGoogleカレンダーで確認してください。"_s;
    }
    return {};
}
