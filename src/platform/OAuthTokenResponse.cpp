#include "platform/OAuthTokenResponse.h"

#include "platform/GoogleSignInClientError.h"
#include "platform/JsonReader.h"

#include <QNetworkReply>

using namespace Qt::Literals::StringLiterals;

OAuthTokenResponse OAuthTokenResponse::fromReply(QNetworkReply &reply)
{
    // The status decides, not reply.error(): an HTTP 400 is an answer to read.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return fromAnswer(status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt,
                      reply.readAll());
}

OAuthTokenResponse OAuthTokenResponse::fromAnswer(std::optional<int> httpStatus,
                                                  const QByteArray &body)
{
    using Error = GoogleSignInClientError;
    if (!httpStatus)
        throw Error(Error::Case::network);

    if (*httpStatus < 200 || *httpStatus > 299) {
        try {
            const JsonReader answer = JsonReader::parse(body);
            if (answer.optionalString(u"error"_s))
                throw Error::fromTokenEndpoint(*httpStatus, answer.object().toVariantMap());
        } catch (const JsonDecodeError &) {
        }
        throw Error(Error::Case::serverError);
    }

    try {
        const JsonReader answer = JsonReader::parse(body);
        OAuthTokenResponse response;
        response.accessToken = answer.string(u"access_token"_s);
        if (response.accessToken.isEmpty())
            throw Error(Error::Case::invalidResponse);
        response.expiresInSeconds = answer.optionalInteger(u"expires_in"_s);
        response.refreshToken = answer.optionalString(u"refresh_token"_s).value_or(QString());
        if (const auto idToken = answer.optionalString(u"id_token"_s))
            response.email = emailOfIdToken(*idToken);
        return response;
    } catch (const JsonDecodeError &) {
        throw Error(Error::Case::invalidResponse);
    }
}

std::optional<QString> OAuthTokenResponse::emailOfIdToken(const QString &idToken)
{
    const QStringList parts = idToken.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    try {
        const auto email = JsonReader::parse(*decoded).optionalString(u"email"_s);
        if (!email || email->isEmpty())
            return std::nullopt;
        return email;
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}
