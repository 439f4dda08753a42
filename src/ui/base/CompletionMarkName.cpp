#include "ui/base/CompletionMarkName.h"

#include "model/DisplayTitle.h"
#include "model/ShownText.h"

using namespace Qt::Literals::StringLiterals;

namespace CompletionMarkName {

QString of(const QString &title, bool completed)
{
    return DisplayTitle::of(title) + (completed ? u"を未完了に戻す"_s : u"を完了にする"_s);
}

QString toggled(const QString &title, bool completed)
{
    return u"「"_s + ShownText::quotedTitle(title) +
           (completed ? u"」を完了にしました"_s : u"」を未完了に戻しました"_s);
}

} // namespace CompletionMarkName
