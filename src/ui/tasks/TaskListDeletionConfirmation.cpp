#include "ui/tasks/TaskListDeletionConfirmation.h"

#include "platform/TextOrder.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/StatusText.h"
#include "ui/tasks/SheetText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QColor warningFill()
{
    QColor fill = DorvikPalette::errorRed();
    fill.setAlphaF(0.045F);
    return fill;
}

} // namespace

TaskListDeletionConfirmation::TaskListDeletionConfirmation(QWidget *parent)
    : RoundedPanel(warningFill(), 10, parent)
{
    setObjectName(u"deletionConfirmation"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    m_heading = sheetLabel({}, sheetFont(14, QFont::DemiBold), false, this);
    m_heading->setObjectName(u"deletionTitle"_s);
    m_counts = sheetLabel({}, sheetFont(12), false, this);
    m_counts->setObjectName(u"deletionCounts"_s);
    QLabel *caution =
        sheetLabel(u"別端末で同時に編集しないでください。削除直前にも内容を再確認します。"_s,
                   sheetFont(11), true, this);
    m_typedName = new QLineEdit(this);
    m_typedName->setObjectName(u"confirmNameField"_s);
    m_typedName->setPlaceholderText(u"確認のためリスト名を入力"_s);
    m_typedName->setAccessibleName(u"削除するリスト名の確認"_s);
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_heading, m_counts, caution, m_typedName})
        column->addWidget(widget);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(u"削除しない"_s, this);
    cancel->setObjectName(u"cancelDeletionButton"_s);
    m_delete = new QPushButton(u"リストとタスクを削除"_s, this);
    m_delete->setObjectName(u"confirmDeletionButton"_s);
    for (QPushButton *button : {cancel, m_delete})
        button->setAutoDefault(false);
    StatusText::apply(*m_delete, StatusText::Tone::error, QPalette::ButtonText);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    connect(m_typedName, &QLineEdit::textChanged, this,
            &TaskListDeletionConfirmation::updateDeleteButton);
    connect(cancel, &QPushButton::clicked, this, &TaskListDeletionConfirmation::cancelRequested);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (canDelete())
            Q_EMIT deleteRequested();
    });
    updateDeleteButton();
}

void TaskListDeletionConfirmation::showPreview(const TaskListDeletionPreview &preview)
{
    m_title = preview.title;
    m_heading->setText(u"「"_s + preview.title + u"」を削除しますか？"_s);
    m_counts->setText(
        u"未完了 "_s + QString::number(preview.openCount) + u"件・完了済み "_s +
        QString::number(preview.completedCount) +
        u"件を含むリストを、Googleと接続端末から削除します。この操作はDorvikでは取り消せません。"_s);
    updateDeleteButton();
}

void TaskListDeletionConfirmation::clearTypedName()
{
    m_typedName->clear();
}

bool TaskListDeletionConfirmation::canDelete() const
{
    return canonicallyEqual(m_typedName->text(), m_title);
}

void TaskListDeletionConfirmation::updateDeleteButton()
{
    m_delete->setEnabled(canDelete());
}
