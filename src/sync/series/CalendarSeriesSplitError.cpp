/*
 * Turns the reasons a split stops into the Japanese sentences the user reads. A refusal from the
 * trim's checks travels as the split's `unsupported` case but keeps a more specific text where
 * this file has one.
 */
#include "sync/series/CalendarSeriesSplitError.h"

using namespace Qt::Literals::StringLiterals;

CalendarSeriesSplitError
CalendarSeriesSplitError::trimRefusal(CalendarSeriesTrimError::Case refusal)
{
    return CalendarSeriesSplitError(Case::unsupported, trimRefusalSentence(refusal));
}

QString CalendarSeriesSplitError::trimRefusalSentence(CalendarSeriesTrimError::Case refusal)
{
    using TrimCase = CalendarSeriesTrimError::Case;
    switch (refusal) {
    case TrimCase::unsupported:
        return u"今回以降の編集は、ゲスト・個別変更のない通常シリーズのみ対応しています。複数ルールや追加日・除外日のある予定はGoogleカレンダーから操作してください。"_s;
    case TrimCase::firstOccurrence:
        return u"今回以降の編集は、最初の回では使えません。シリーズ全体の題名・メモ・場所は「シリーズ全体の基本情報を編集…」で変更できます。すべて削除する場合は「シリーズ全体を削除」を使ってください。"_s;
    // These two cases have no edit wording, so they leave the switch and get the split's general
    // `unsupported` sentence.
    case TrimCase::rejected:
    case TrimCase::uncertain:
        break;
    }
    return sentence(Case::unsupported);
}

QString CalendarSeriesSplitError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::unsupported:
        return u"今回以降の編集は、この予定の設定を安全に引き継げません。Googleカレンダーから操作してください。"_s;
    case Case::changed:
        return u"分割の確認中に予定が変更されました。保存せずに画面を開き直してください。"_s;
    case Case::tooManyInstances:
        return u"過去の回数が多いため、安全な分割確認の上限を超えました。Googleカレンダーから操作してください。"_s;
    }
    // Reached only by a value outside the enum.
    return {};
}
