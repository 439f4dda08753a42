#include "sync/series/CalendarSeriesSplitError.h"

using namespace Qt::Literals::StringLiterals;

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
    return {};
}
