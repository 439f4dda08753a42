#include "ui/settings/CalendarSettingsView.h"

#include "platform/Settings.h"
#include "ui/base/DorvikTheme.h"
#include "ui/settings/AccountTab.h"
#include "ui/settings/GeneralTab.h"
#include "ui/settings/ShortcutsTab.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

const QString CalendarSettingsView::damagedFileText =
    u"設定ファイルの一部を読み込めませんでした。既定値を使用しています。"_s;
const QString CalendarSettingsView::unsavedText =
    u"設定を保存できませんでした。変更はこの起動中だけ有効です。"_s;

CalendarSettingsView::CalendarSettingsView(const SettingsViewContext &view, QWidget *parent)
    : QWidget(parent), m_view(view),
      m_damaged(SettingsForm::warning(damagedFileText, u"damagedFileMessage"_s, false, this)),
      m_unsaved(SettingsForm::warning(unsavedText, u"unsavedSettingsMessage"_s, true, this)),
      m_tabs(new QTabWidget(this)), m_general(new GeneralTab(view))
{
    setObjectName(u"calendarSettingsView"_s);
    setFixedSize(contentSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_damaged);
    layout->addWidget(m_unsaved);
    layout->addWidget(m_tabs, 1);
    m_tabs->setObjectName(u"settingsTabs"_s);
    m_tabs->addTab(m_general, DorvikTheme::icon(u"gearshape"_s), u"一般"_s);
    m_tabs->addTab(new ShortcutsTab(view.settings), DorvikTheme::icon(u"keyboard"_s),
                   u"ショートカット"_s);
    m_tabs->addTab(new AccountTab(view.signIn, view.context),
                   DorvikTheme::icon(u"person.crop.circle"_s), u"アカウント"_s);
    // A reader meets each page by itself too: it reads as its tab.
    for (int index = 0; index < m_tabs->count(); ++index)
        m_tabs->widget(index)->setAccessibleName(m_tabs->tabText(index));
    connect(&view.settings, &Settings::writeFailed, this, &CalendarSettingsView::showFileProblems);
    showFileProblems();
}

void CalendarSettingsView::showFileProblems()
{
    m_damaged->setVisible(m_view.settings.wasDamagedAtOpen());
    m_unsaved->setVisible(m_view.settings.hasUnsavedChanges());
}

// No field starts with the keyboard focus: the tab bar takes it instead.
void CalendarSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_tabs->tabBar()->setFocus(Qt::OtherFocusReason);
    m_general->appear();
}
