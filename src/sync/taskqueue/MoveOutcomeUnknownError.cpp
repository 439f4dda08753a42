/*
 * Supplies the Japanese text for a move whose task cannot be identified; a value outside the
 * enumeration yields a null string.
 */
#include "sync/taskqueue/MoveOutcomeUnknownError.h"

using namespace Qt::Literals::StringLiterals;

QString MoveOutcomeUnknownError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::movedTaskNotIdentified:
        return u"リスト移動の結果を確認できませんでした。移動先のリストでこのタスクを特定できない"
               u"ため、その後の変更は送信を保留しています。両方のリストを読み直して自動で再確認"
               u"します。"_s;
    }
    return {};
}
