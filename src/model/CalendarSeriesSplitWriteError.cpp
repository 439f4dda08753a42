#include "model/CalendarSeriesSplitWriteError.h"

using namespace Qt::Literals::StringLiterals;

CalendarSeriesSplitWriteError CalendarSeriesSplitWriteError::rejected(const QString &detail)
{
    return {detail, sentence(Case::rejected) + u'\n' + detail};
}

QString CalendarSeriesSplitWriteError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::rejected:
        return u"将来分の作成は受け付けられませんでした。"_s;
    case Case::uncertain:
        return u"分割が途中の可能性があります。自動再送はしません。「結果を確認」で状態を確認してください。完了前はGoogle上で将来分が一時的に重複する場合があります。"_s;
    }
    return {};
}
