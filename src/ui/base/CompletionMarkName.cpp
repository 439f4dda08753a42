#include "ui/base/CompletionMarkName.h"

#include "model/DisplayTitle.h"

using namespace Qt::Literals::StringLiterals;

namespace CompletionMarkName {

QString of(const QString &title, bool completed)
{
    return DisplayTitle::of(title) + (completed ? u"を未完了に戻す"_s : u"を完了にする"_s);
}

} // namespace CompletionMarkName
