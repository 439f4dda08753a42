#include "ui/settings/AccountTab.h"

#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "sync/account/GoogleSignInService.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/StatusText.h"
#include "ui/settings/SettingsCalendars.h"
#include "ui/settings/SettingsForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

const QString AccountTab::notKeptText =
    u"キーリングに保存できなかったため、この接続はDorvikを終了するまで有効です。"
    u"次回の起動時にもう一度接続してください。"_s;

namespace {

using Case = GoogleSignInService::State::Case;
constexpr int titleWidth = 380;

QLabel *accessLabel(bool canWrite, QWidget *parent)
{
    auto *label = new QLabel(canWrite ? u"書き込み可"_s : u"読み取り専用"_s, parent);
    label->setObjectName(u"calendarAccess"_s);
    if (!canWrite) {
        DorvikTheme::makeSecondary(*label);
        return label;
    }
    StatusText::apply(*label, StatusText::Tone::success);
    return label;
}

} // namespace

AccountTab::AccountTab(GoogleSignInService &signIn, ModelContext &context, QWidget *parent)
    : QScrollArea(parent), m_signIn(signIn), m_context(context)
{
    setObjectName(u"accountTab"_s);
    SettingsForm::makePage(*this);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(buildAccountSection(*content));
    m_permissions = SettingsForm::section(u"カレンダー権限"_s, u"permissionsSection"_s, content);
    m_permissionRows = SettingsForm::sectionLayout(*m_permissions);
    layout->addWidget(m_permissions);
    layout->addStretch(1);
    setWidget(content);

    connect(&signIn, &GoogleSignInService::stateChanged, this, &AccountTab::refresh);
    connect(&context, &ModelContext::changed, this, [this](ModelKinds models) {
        if (models.testFlag(ModelKind::calendar))
            reloadCalendars();
    });
    reloadCalendars();
    refresh();
}

QWidget *AccountTab::buildAccountSection(QWidget &parent)
{
    auto *section = SettingsForm::section(u"Googleアカウント"_s, u"accountSection"_s, &parent);
    QVBoxLayout *layout = SettingsForm::sectionLayout(*section);

    m_signedInRows = new QWidget(section);
    auto *rows = new QVBoxLayout(m_signedInRows);
    rows->setContentsMargins(0, 0, 0, 0);
    m_address = new QLabel(m_signedInRows);
    m_address->setObjectName(u"accountAddress"_s);
    m_address->setTextFormat(Qt::PlainText);
    SettingsForm::addRow(*rows, u"接続中"_s, m_address);
    m_notKept = SettingsForm::warning(notKeptText, u"signInNotKept"_s, false, m_signedInRows);
    rows->addWidget(m_notKept);
    auto *switchButton = new QPushButton(u"別のアカウントに切り替える"_s, m_signedInRows);
    switchButton->setObjectName(u"switchAccountButton"_s);
    auto *disconnect = new QPushButton(u"接続を解除"_s, m_signedInRows);
    disconnect->setObjectName(u"disconnectButton"_s);
    StatusText::apply(*disconnect, StatusText::Tone::error, QPalette::ButtonText);
    rows->addWidget(switchButton, 0, Qt::AlignLeft);
    rows->addWidget(disconnect, 0, Qt::AlignLeft);
    layout->addWidget(m_signedInRows);

    m_progress = new QWidget(section);
    m_progress->setObjectName(u"signingInProgress"_s);
    auto *progressLayout = new QHBoxLayout(m_progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QProgressBar(m_progress);
    bar->setRange(0, 0);
    bar->setFixedWidth(120);
    progressLayout->addWidget(bar);
    progressLayout->addWidget(new QLabel(u"接続中…"_s, m_progress));
    progressLayout->addStretch(1);
    layout->addWidget(m_progress);

    m_add = new QPushButton(u"Googleアカウントを追加"_s, section);
    m_add->setObjectName(u"addAccountButton"_s);
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    layout->addWidget(SettingsForm::note(u"現在は1アカウントを保持します。"
                                         u"切り替えると接続中のアカウントが置き換わります。"_s,
                                         section));

    connect(m_add, &QPushButton::clicked, &m_signIn, &GoogleSignInService::signIn);
    connect(switchButton, &QPushButton::clicked, this, &AccountTab::switchAccount);
    connect(disconnect, &QPushButton::clicked, &m_signIn, &GoogleSignInService::signOut);
    return section;
}

void AccountTab::switchAccount()
{
    m_signIn.signOut();
    m_signIn.signIn();
}

void AccountTab::refresh()
{
    const GoogleSignInService::State &state = m_signIn.state();
    const bool signedIn = state.kind() == Case::signedIn;
    m_signedInRows->setVisible(signedIn);
    m_address->setText(state.email());
    m_notKept->setVisible(signedIn && !m_signIn.keepsSignInAfterQuit());
    m_progress->setVisible(state.kind() == Case::signingIn);
    m_add->setVisible(!signedIn && state.kind() != Case::signingIn);
    m_permissions->setVisible(signedIn);
}

void AccountTab::reloadCalendars()
{
    while (QLayoutItem *item = m_permissionRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto &calendar : settingsCalendars(m_context)) {
        auto *row = new QWidget(m_permissions);
        row->setObjectName(u"calendarAccessRow"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *title = new QLabel(row);
        DorvikTheme::setOneLineText(*title, calendar->title(), titleWidth);
        line->addWidget(title);
        line->addStretch(1);
        line->addWidget(accessLabel(calendar->canWrite(), row));
        m_permissionRows->addWidget(row);
    }
}
