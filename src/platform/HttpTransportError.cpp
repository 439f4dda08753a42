#include "platform/HttpTransportError.h"

using namespace Qt::Literals::StringLiterals;

static QString descriptionOf(HttpTransportError::Kind kind)
{
    switch (kind) {
    case HttpTransportError::Kind::NoAnswer:
        return u"サーバーから応答がありませんでした。ネットワーク接続を確認してください。"_s;
    case HttpTransportError::Kind::TimedOut:
        return u"サーバーの応答がタイムアウトしました。"_s;
    case HttpTransportError::Kind::Cancelled:
        return u"通信はキャンセルされました。"_s;
    case HttpTransportError::Kind::OutcomeUnknown:
        return u"通信が途中で切れたため、送信結果を確認できません。"_s;
    }
    return {};
}

HttpTransportError::HttpTransportError(Kind kind)
    : std::runtime_error(descriptionOf(kind).toStdString()), m_kind(kind)
{}

QString HttpTransportError::description() const
{
    return QString::fromStdString(what());
}
