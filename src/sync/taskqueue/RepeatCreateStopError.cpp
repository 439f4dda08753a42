/*
 * Supplies the Japanese text for a repeat create whose outcome stays open; a value outside the
 * enumeration yields a null string.
 */
#include "sync/taskqueue/RepeatCreateStopError.h"

using namespace Qt::Literals::StringLiterals;

QString RepeatCreateStopError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::outcomeUnsettled:
        return u"次回タスクがGoogleで作成されたかどうかを確認できませんでした。二重に作成しないよう"
               u"、"
               u"自動では送り直しません。「再試行」でGoogle側を確認し直し、見つからなければ送ります"
               u"。"
               u"Google側のメモにあるDorvik管理番号は消さないでください。"_s;
    }
    return {};
}
