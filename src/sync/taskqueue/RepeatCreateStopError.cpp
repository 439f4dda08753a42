#include "sync/taskqueue/RepeatCreateStopError.h"

using namespace Qt::Literals::StringLiterals;

QString RepeatCreateStopError::sentence(Case errorCase)
{
    switch (errorCase) {
    case Case::outcomeUnsettled:
        return u"次回タスクの作成結果を確認中です。二重作成を防ぐため再送していません。"
               u"通信復旧後に再試行してください。Google側のメモにあるDorvik管理番号は消さないでください。"_s;
    }
    return {};
}
