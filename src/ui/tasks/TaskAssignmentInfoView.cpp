#include "ui/tasks/TaskAssignmentInfoView.h"

#include "ui/base/DetailLinkButton.h"
#include "ui/base/DisclosureGroup.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/RoundedPanel.h"

#include "model/TaskAssignmentDetails.h"
#include "model/TaskRecord.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel *smallLabel(const QString &text, int pixelSize, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setWordWrap(true);
    if (secondary)
        DorvikTheme::makeSecondary(*label);
    return label;
}

QString labelForSurface(const std::optional<QString> &surface)
{
    TaskAssignmentDetails details;
    details.surfaceType = surface;
    return details.sourceLabel();
}

QColor faint(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.025f);
    return color;
}

} // namespace

TaskAssignmentInfoView::TaskAssignmentInfoView(std::shared_ptr<TaskRecord> task, QWidget *parent)
    : QWidget(parent), m_task(std::move(task))
{
    setObjectName(u"taskAssignmentInfo"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new RoundedPanel(faint(palette()), 8, this);
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    auto *sourceRow = new QHBoxLayout;
    auto *icon = new QLabel(panel);
    DorvikTheme::setSymbol(*icon, u"person.crop.circle.badge.checkmark"_s, 12);
    sourceRow->addWidget(icon);
    auto *source = smallLabel(sourceLabel(*m_task) + u"からの割り当て"_s, 12, false, panel);
    source->setObjectName(u"assignmentSource"_s);
    QFont medium = source->font();
    medium.setWeight(QFont::Medium);
    source->setFont(medium);
    sourceRow->addWidget(source, 1);
    const std::optional<QString> link = sourceLink(*m_task);
    if (TaskAssignmentDetails::trustedSourceURL(link)) {
        auto *open = new DetailLinkButton(
            u"割り当て元を開く"_s, *link,
            [](const QString &raw) { return TaskAssignmentDetails::trustedSourceURL(raw); }, panel);
        open->setObjectName(u"assignmentSourceLink"_s);
        sourceRow->addWidget(open);
    }
    layout->addLayout(sourceRow);
    layout->addWidget(smallLabel(
        u"削除すると割り当て元のタスクにも影響します。Dorvikでは削除・移動・階層変更を保護しています。割り当ての解除は元のDocs／Chatで行ってください。"_s,
        11, true, panel));

    auto *group = new DisclosureGroup(u"割り当て情報"_s, panel);
    group->setObjectName(u"assignmentDetailsGroup"_s);
    group->contentLayout()->setContentsMargins(0, 5, 0, 0);
    group->contentLayout()->setSpacing(5);
    for (const QString &line : detailLines(*m_task)) {
        auto *label = smallLabel(line, 11, true, group);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        group->contentLayout()->addWidget(label);
    }
    layout->addWidget(group);
}

QString TaskAssignmentInfoView::sourceLabel(const TaskRecord &task)
{
    if (const auto details = TaskAssignmentDetails::decode(task.assignmentDetailsJSON()))
        return details->sourceLabel();
    return labelForSurface(task.assignmentSurface());
}

std::optional<QString> TaskAssignmentInfoView::sourceLink(const TaskRecord &task)
{
    const auto details = TaskAssignmentDetails::decode(task.assignmentDetailsJSON());
    if (details && details->linkToTask)
        return details->linkToTask;
    return task.assignmentLink();
}

QStringList TaskAssignmentInfoView::detailLines(const TaskRecord &task)
{
    QStringList lines;
    if (const auto details = TaskAssignmentDetails::decode(task.assignmentDetailsJSON())) {
        const auto &drive = details->driveResourceInfo;
        if (drive && drive->driveFileId && !drive->driveFileId->isEmpty())
            lines.append(u"ドキュメントID："_s + *drive->driveFileId);
        const auto &space = details->spaceInfo;
        if (space && space->space && !space->space->isEmpty())
            lines.append(u"スペース："_s + *space->space);
        if (drive && drive->resourceKey && !drive->resourceKey->isEmpty())
            lines.append(u"共有リンクのアクセス情報あり（値は表示しません）"_s);
    }
    if (!TaskAssignmentDetails::trustedSourceURL(sourceLink(task)))
        lines.append(
            u"安全に開ける割り当て元リンクを取得できません。Google Tasksで確認してください。"_s);
    lines.append(u"読み取り専用の情報です。割り当て先・割り当て元の変更には対応していません。"_s);
    return lines;
}
