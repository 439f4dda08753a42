#include "sync/account/GoogleSignInError.h"

using namespace Qt::Literals::StringLiterals;

QString GoogleSignInError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::notSignedIn:
        return u"Googleアカウントに接続されていません。"_s;
    case Case::tokenUnavailable:
        return u"Google API用のアクセストークンを取得できませんでした。"_s;
    case Case::sampleMode:
        return u"ダミーモードではGoogle APIに接続しません。"_s;
    }
    return {};
}
