#include "platform/GoogleSignInClientError.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

GoogleSignInClientError::GoogleSignInClientError(QString domain, int code, QVariantMap userInfo,
                                                 QString description)
    : std::runtime_error(description.toStdString()), m_domain(std::move(domain)), m_code(code),
      m_userInfo(std::move(userInfo)), m_description(std::move(description))
{}

static QString descriptionOf(GoogleSignInClientError::Code code)
{
    using Error = GoogleSignInClientError;
    switch (code) {
    case Error::notConfigured:
        return u"Google OAuth Client IDが設定されていません。"_s;
    case Error::missingClientSecret:
        return u"Google OAuth Client Secretが設定されていません。"_s;
    case Error::browserUnavailable:
        return u"ログイン画面をブラウザで開けませんでした。"_s;
    case Error::listenerUnavailable:
        return u"ブラウザからのログイン結果を受け取る準備ができませんでした。"_s;
    case Error::authorizationDenied:
        return u"Googleへのログインが許可されませんでした。"_s;
    case Error::timedOut:
        return u"Googleへのログインが時間内に完了しませんでした。"_s;
    case Error::network:
        return u"Googleの認証サーバーに接続できませんでした。"_s;
    case Error::invalidResponse:
        return u"Googleの認証サーバーから予期しない応答がありました。"_s;
    case Error::storeUnreadable:
        return u"保存されたGoogle接続情報を読み取れませんでした。"_s;
    case Error::serverError:
        return u"Googleの認証サーバーでエラーが発生しました。"_s;
    case Error::authorizationLost:
        return u"Googleアカウントへの接続の許可が失われました。"_s;
    case Error::cancelled:
        return u"Googleへのログインが中止されました。"_s;
    }
    return u"Googleへのログインに失敗しました。"_s;
}

GoogleSignInClientError GoogleSignInClientError::ofCode(Code code)
{
    return GoogleSignInClientError(signInDomain, code, {}, descriptionOf(code));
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
