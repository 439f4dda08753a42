/*
 * Pairs each stop reason with the sentence shown for it. A rejection also keeps its detail apart,
 * so callers can read the detail alone or as part of the description.
 */
#include "sync/series/CalendarSeriesTrimError.h"

using namespace Qt::Literals::StringLiterals;

CalendarSeriesTrimError CalendarSeriesTrimError::rejected(const QString &detail)
{
    return {detail, sentence(Case::rejected) + u'\n' + detail};
}

QString CalendarSeriesTrimError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::rejected:
        return u"今回以降の削除は受け付けられませんでした。画面を開き直してください。"_s;
    case Case::unsupported:
        return u"今回以降の削除は、ゲスト・個別変更のない通常シリーズのみ対応しています。複数ルールや追加日・除外日のある予定はGoogleカレンダーから操作してください。"_s;
    case Case::firstOccurrence:
        return u"最初の回が選択されています。すべて削除する場合は「シリーズ全体を削除」を使ってください。"_s;
    case Case::uncertain:
        return u"今回以降の削除結果を確認できません。再送せずに変更を保護しています。「結果を確認」でGoogle上の状態を取得してください。"_s;
    }
    // Reached only by a value outside the enumeration, which yields an empty sentence.
    return {};
}
