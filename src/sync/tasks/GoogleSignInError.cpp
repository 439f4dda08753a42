/*
 * Gives each kind of sign-in failure its message line and carries that text inside the exception.
 */
#include "sync/tasks/GoogleSignInError.h"

using namespace Qt::Literals::StringLiterals;

static QString descriptionOf(GoogleSignInError::Case kind)
{
    switch (kind) {
    case GoogleSignInError::Case::notSignedIn:
        return u"Googleアカウントに接続されていません。"_s;
    case GoogleSignInError::Case::tokenUnavailable:
        return u"Google API用のアクセストークンを取得できませんでした。"_s;
    case GoogleSignInError::Case::sampleMode:
        return u"ダミーモードではGoogle APIに接続しません。"_s;
    }
    Q_UNREACHABLE();
    return {};
}

GoogleSignInError::GoogleSignInError(Case kind)
    : std::runtime_error(descriptionOf(kind).toStdString()), m_kind(kind)
{
}

QString GoogleSignInError::description() const
{
    // toStdString() and fromStdString() both use UTF-8, so the Japanese text comes back from
    // what() unchanged.
    return QString::fromStdString(what());
}
