#include "platform/HttpTransportError.h"

using namespace Qt::Literals::StringLiterals;

QString HttpTransportError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::unreachable:
        return u"サーバーに接続できませんでした。ネットワーク接続を確認してください。"_s;
    case Case::noAnswer:
        return u"サーバーから応答がありませんでした。ネットワーク接続を確認してください。"_s;
    case Case::timedOut:
        return u"サーバーの応答がタイムアウトしました。"_s;
    case Case::cancelled:
        return u"通信はキャンセルされました。"_s;
    case Case::outcomeUnknown:
        return u"通信が途中で切れたため、送信結果を確認できません。"_s;
    }
    return {};
}
