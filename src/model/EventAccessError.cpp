#include "model/EventAccessError.h"

using namespace Qt::Literals::StringLiterals;

QString EventAccessError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::invalid:
        return u"公開範囲・空き時間の設定を確認できません。変更せず停止しました。"_s;
    case Case::unsupported:
        return u"公開範囲・空き時間の変更は、自分が主催するゲストなしの通常の単発予定のみ対応しています。Google側の状態を同期して確認してください。"_s;
    }
    return {};
}
