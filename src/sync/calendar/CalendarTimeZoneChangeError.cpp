#include "sync/calendar/CalendarTimeZoneChangeError.h"

#include "platform/FailureDescription.h"

using namespace Qt::Literals::StringLiterals;

QString CalendarTimeZoneChangeError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::changed:
        return u"予定・権限が変わったか、対象外の予定です。自分が主催するゲストなし・単発の通常予定だけが対象です。画面を開き直してください。"_s;
    case Case::uncertain:
        return u"変更結果を確認できません。自動再送はしません。「結果を確認」でGoogleの現在値を取得してください。"_s;
    case Case::pending:
        return u"未送信・結果確認待ちの処理があります。先に同期・結果確認を行ってください。"_s;
    case Case::notSent:
        return u"Googleへ送信する前に止まったため、地域は変更されていません。もう一度保存できます。"_s;
    }
    return {};
}

CalendarTimeZoneChangeError CalendarTimeZoneChangeError::notSentBecause(const QString &causeMessage)
{
    return CalendarTimeZoneChangeError(Case::notSent,
                                       joinMessages(sentence(Case::notSent), causeMessage));
}
