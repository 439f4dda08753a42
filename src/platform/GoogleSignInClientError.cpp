#include "platform/GoogleSignInClientError.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

using Case = GoogleSignInClientErrorCase;

// The codes of the client's own domain, in the order of the cases: -1, -2, ...
constexpr int firstOwnCode = -1;
constexpr int ownCodeCount = int(Case::cancelled) + 1;

int codeOf(Case errorCase)
{
    return firstOwnCode - int(errorCase);
}

Case caseOf(const QString &domain, int code)
{
    if (domain == GoogleSignInClientError::tokenErrorDomain)
        return Case::tokenEndpointRefusal;
    const int index = firstOwnCode - code;
    if (domain == GoogleSignInClientError::signInDomain && index >= 0 && index < ownCodeCount)
        return Case(index);
    return Case::other;
}

} // namespace

GoogleSignInClientError::GoogleSignInClientError(Case errorCase)
    : CaseError(errorCase, sentence(errorCase)), m_domain(signInDomain), m_code(codeOf(errorCase))
{}

GoogleSignInClientError::GoogleSignInClientError(QString domain, int code, QVariantMap userInfo,
                                                 QString description)
    : CaseError(caseOf(domain, code), description), m_domain(std::move(domain)), m_code(code),
      m_userInfo(std::move(userInfo))
{}

QString GoogleSignInClientError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::notConfigured:
        return u"Google OAuth Client IDが設定されていません。"_s;
    case Case::missingClientSecret:
        return u"Google OAuth Client Secretが設定されていません。"_s;
    case Case::browserUnavailable:
        return u"ログイン画面をブラウザで開けませんでした。"_s;
    case Case::listenerUnavailable:
        return u"ブラウザからのログイン結果を受け取る準備ができませんでした。"_s;
    case Case::authorizationDenied:
        return u"Googleへのログインが許可されませんでした。"_s;
    case Case::timedOut:
        return u"Googleへのログインが時間内に完了しませんでした。"_s;
    case Case::network:
        return u"Googleの認証サーバーに接続できませんでした。"_s;
    case Case::invalidResponse:
        return u"Googleの認証サーバーから予期しない応答がありました。"_s;
    case Case::storeUnreadable:
        return u"保存されたGoogle接続情報を読み取れませんでした。"_s;
    case Case::serverError:
        return u"Googleの認証サーバーでエラーが発生しました。"_s;
    case Case::authorizationLost:
        return u"Googleアカウントへの接続の許可が失われました。"_s;
    case Case::cancelled:
        return u"Googleへのログインが中止されました。"_s;
    case Case::tokenEndpointRefusal:
        return u"Googleの認証サーバーが要求を拒否しました。"_s;
    case Case::other:
        break;
    }
    return u"Googleへのログインに失敗しました。"_s;
}

GoogleSignInClientError GoogleSignInClientError::fromTokenEndpoint(int httpStatus,
                                                                   const QVariantMap &errorResponse)
{
    // Only a plain OAuth error code is echoed; free text from the server is not.
    static const QRegularExpression plainCode(u"^[a-z_]{1,40}$"_s);
    const QVariant error = errorResponse.value(u"error"_s);
    QString description = u"Googleの認証サーバーが要求を拒否しました"_s;
    if (error.typeId() == QMetaType::QString && plainCode.match(error.toString()).hasMatch())
        description += u"（"_s + error.toString() + u"）"_s;
    description += u"。"_s;
    return GoogleSignInClientError(tokenErrorDomain, httpStatus,
                                   {{errorResponseKey, errorResponse}}, description);
}
