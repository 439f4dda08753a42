/*
 * Supplies the Japanese text for the error's single case; a value outside the enumeration yields a
 * null string.
 */
#include "sync/taskqueue/CreateOutcomeUnknownError.h"

using namespace Qt::Literals::StringLiterals;

QString CreateOutcomeUnknownError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::copyUnreadable:
        return u"タスクの作成結果を確認できませんでした。Googleの一覧に読み取れないタスクがあるため"
               u"、"
               u"二重に作成しないよう送信を保留しています。あとで自動で確認し直します。"_s;
    }
    return {};
}
