#include "app/StoreStatusWindow.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

static QLabel *plainLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

StoreStatusWindow::StoreStatusWindow(const ModelContext &context, const QString &openError,
                                     QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(u"Dorvik"_s);
    auto *layout = new QFormLayout(this);
    if (!openError.isEmpty())
        layout->addRow(plainLabel(openError));
    const QLocale locale;
    const auto addCount = [&](const QString &name, qsizetype count) {
        layout->addRow(plainLabel(name), plainLabel(locale.toString(count)));
    };
    addCount(u"タスクリスト"_s, context.count<TaskListRecord>());
    addCount(u"タスク"_s, context.count<TaskRecord>());
    addCount(u"未送信のタスク変更"_s, context.count<PendingTaskMutation>());
    addCount(u"カレンダー"_s, context.count<CalendarRecord>());
    addCount(u"予定"_s, context.count<CalendarEventRecord>());
    addCount(u"未送信の予定変更"_s, context.count<PendingCalendarMutation>());
    layout->addRow(plainLabel(context.isInMemory() ? u"一時データ領域（メモリー上）"_s
                                                   : ModelContext::defaultStorePath()));
}
