#include "ui/base/CompletionMarkName.h"

using namespace Qt::Literals::StringLiterals;

namespace CompletionMarkName {

QString of(const QString &title, bool completed)
{
    return title + (completed ? u"を未完了に戻す"_s : u"を完了にする"_s);
}

} // namespace CompletionMarkName
