#include "ui/tasks/CompletedCleanupSheet.h"

#include "sync/tasklists/CompletedCleanupController.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/SpokenMessage.h"
#include "ui/tasks/SheetText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

CompletedCleanupSheet::CompletedCleanupSheet(Services services, QWidget *parent)
    : BusyLockedDialog(parent), m_s(std::move(services)),
      m_controller(
          std::make_shared<CompletedCleanupController>(m_s.clock, m_s.tasksRoot, m_s.sampleMode))
{
    setObjectName(u"completedCleanupSheet"_s);
    setWindowTitle(u"完了済みタスクを整理"_s);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    buildLayout();
    for (const auto signal :
         {&CompletedCleanupController::isBusyChanged, &CompletedCleanupController::previewChanged,
          &CompletedCleanupController::errorMessageChanged,
          &CompletedCleanupController::resultMessageChanged})
        connect(m_controller.get(), signal, this, &CompletedCleanupSheet::showState);
    connect(m_acknowledged, &QCheckBox::toggled, this, &CompletedCleanupSheet::showState);
    connect(m_close, &QPushButton::clicked, this, &CompletedCleanupSheet::reject);
    connect(m_reload, &QPushButton::clicked, this, &CompletedCleanupSheet::startLoad);
    connect(m_run, &QPushButton::clicked, this, &CompletedCleanupSheet::startRun);
    showState();
    startLoad();
}

CompletedCleanupSheet::~CompletedCleanupSheet() = default;

void CompletedCleanupSheet::buildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    m_content = new QWidget(this);
    m_content->setFixedWidth(sheetWidth);
    outer->addWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    QLabel *title = sheetLabel(m_s.title, DorvikTheme::font(DorvikTheme::TextStyle::headline),
                               false, m_content);
    title->setObjectName(u"cleanupListTitle"_s);
    m_count = sheetLabel({}, DorvikTheme::font(DorvikTheme::TextStyle::headline), false, m_content);
    m_count->setObjectName(u"cleanupCount"_s);
    m_acknowledged = new QCheckBox(u"対象件数と非表示になることを確認しました"_s, m_content);
    m_acknowledged->setObjectName(u"cleanupAcknowledgement"_s);
    m_acknowledged->setFont(sheetFont(12));
    m_result = sheetLabel({}, sheetFont(12), true, m_content);
    m_result->setObjectName(u"cleanupResult"_s);
    m_error = sheetLabel({}, sheetFont(12), false, m_content);
    m_error->setObjectName(u"cleanupError"_s);
    makeErrorText(*m_error);
    m_progress = new QProgressBar(m_content);
    m_progress->setObjectName(u"cleanupProgress"_s);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(48, 8);

    const QList<QWidget *> rows{
        sheetLabel(u"完了済みタスクを整理"_s, sheetFont(20, QFont::DemiBold), false, m_content),
        title,
        sheetLabel(
            u"完了済みをGoogle側で非表示にし、Dorvikの完了済み一覧からも外します。削除ではありません。未完了タスクは変更しません。"_s,
            sheetFont(12), false, m_content),
        sheetLabel(
            u"Dorvikでは取り消せません。対象は実行直前にも再取得します。別の画面・端末で同時に編集しないでください。"_s,
            sheetFont(12), true, m_content),
        m_count,
        m_acknowledged,
        m_result,
        m_error,
        m_progress,
    };
    for (QWidget *row : rows)
        column->addWidget(row);

    auto *buttons = new QHBoxLayout;
    m_close = new QPushButton(u"閉じる"_s, m_content);
    m_close->setObjectName(u"closeCleanupButton"_s);
    m_reload = new QPushButton(u"整理を確認"_s, m_content);
    m_reload->setObjectName(u"reloadCleanupButton"_s);
    m_run = new QPushButton(u"完了済みを非表示にする"_s, m_content);
    m_run->setObjectName(u"runCleanupButton"_s);
    for (QPushButton *button : {m_close, m_reload, m_run})
        button->setAutoDefault(false);
    buttons->addWidget(m_close);
    buttons->addStretch();
    buttons->addWidget(m_reload);
    buttons->addWidget(m_run);
    column->addLayout(buttons);
}

void CompletedCleanupSheet::showState()
{
    const CompletedCleanupController &controller = *m_controller;
    const bool busy = controller.isBusy();
    setLocked(busy);
    m_content->setEnabled(!busy);
    m_progress->setVisible(busy);
    const auto &preview = controller.preview();
    const qsizetype count = preview ? preview->taskIDs.size() : 0;
    m_count->setVisible(preview.has_value());
    m_count->setText(u"整理対象："_s + QString::number(count) + u"件"_s);
    m_acknowledged->setVisible(preview && count > 0);
    m_result->setVisible(controller.resultMessage().has_value());
    m_result->setText(controller.resultMessage().value_or(QString()));
    SpokenMessage::show(*m_error, controller.errorMessage().value_or(QString()));
    m_run->setEnabled(!busy && m_acknowledged->isChecked() && count > 0);
}

void CompletedCleanupSheet::startLoad()
{
    m_acknowledged->setChecked(false);
    loadPreview(m_controller, m_s.listID, m_s.signIn, m_s.context);
}

void CompletedCleanupSheet::startRun()
{
    run(m_controller, m_s.signIn, m_s.context);
}

// Each holds the controller until it ends, whatever becomes of the sheet.
QCoro::Task<>
CompletedCleanupSheet::loadPreview(std::shared_ptr<CompletedCleanupController> controller,
                                   QString listID, GoogleSignInService &signIn,
                                   ModelContext &context)
{
    co_await controller->loadPreview(listID, signIn, context);
}

QCoro::Task<> CompletedCleanupSheet::run(std::shared_ptr<CompletedCleanupController> controller,
                                         GoogleSignInService &signIn, ModelContext &context)
{
    co_await controller->run(signIn, context);
}
