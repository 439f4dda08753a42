#include "ui/settings/GeneralTab.h"

#include "model/ModelContext.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/account/GoogleSignInService.h"
#include "ui/settings/AppearanceSection.h"
#include "ui/settings/CalendarColorsSection.h"
#include "ui/settings/CalendarSection.h"
#include "ui/settings/CategorySection.h"
#include "ui/settings/DefaultWriteSection.h"
#include "ui/settings/ObservanceSection.h"
#include "ui/settings/RightPanelSection.h"
#include "ui/settings/SettingsForm.h"
#include "ui/settings/TaskRepeatSection.h"
#include "ui/settings/TaskScreenSection.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isSignedIn(const GoogleSignInService &signIn)
{
    return signIn.state().kind() == GoogleSignInService::State::Case::signedIn;
}

} // namespace

GeneralTab::GeneralTab(const SettingsViewContext &view, QWidget *parent)
    : QScrollArea(parent), m_view(view), m_wasSignedIn(isSignedIn(view.signIn))
{
    setObjectName(u"generalTab"_s);
    SettingsForm::makePage(*this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    m_appearance = new AppearanceSection(view.settings, content);
    m_calendar = new CalendarSection(view.settings, content);
    m_observance = new ObservanceSection(view.settings, content);
    // Made in the order shown: Tab follows the order in which controls are made.
    auto *taskRepeat = new TaskRepeatSection(content);
    m_calendarColors = new CalendarColorsSection(view.settings, view.context, content);
    m_rightPanel = new RightPanelSection(view.settings, content);
    m_taskScreen = new TaskScreenSection(view.settings, content);
    m_categories = new CategorySection(view.settings, content);
    m_defaultWrite = new DefaultWriteSection(view.context, content);
    for (QWidget *section :
         {static_cast<QWidget *>(m_appearance), static_cast<QWidget *>(m_calendar),
          static_cast<QWidget *>(m_observance), static_cast<QWidget *>(taskRepeat),
          static_cast<QWidget *>(m_calendarColors), static_cast<QWidget *>(m_rightPanel),
          static_cast<QWidget *>(m_taskScreen), static_cast<QWidget *>(m_categories),
          static_cast<QWidget *>(m_defaultWrite)})
        layout->addWidget(section);
    layout->addStretch(1);
    setWidget(content);
    m_calendarColors->setVisible(m_wasSignedIn);
    m_defaultWrite->setVisible(m_wasSignedIn);

    connect(&view.settings, &Settings::changed, this, &GeneralTab::settingChanged);
    connect(&view.context, &ModelContext::changed, this, [this](ModelKinds models) {
        if (models.testFlag(ModelKind::calendar))
            calendarsChanged();
    });
    connect(&view.signIn, &GoogleSignInService::stateChanged, this, &GeneralTab::signInChanged);
}

void GeneralTab::appear()
{
    if (isSignedIn(m_view.signIn))
        m_defaultWrite->load();
}

// Each section re-reads only on its own keys, so a colour drag repaints one row.
void GeneralTab::settingChanged(const QString &key)
{
    using namespace SettingsKeys;
    if (key == appearance || key == themeAccentMode || key == usesStandardThemeAccent ||
        key == themeAccentHex || key == themeGradientStartHex || key == themeGradientEndHex ||
        key == calendarEventDisplayStyle)
        m_appearance->refresh();
    else if (key == defaultEventTimeZoneID || key == showTasksInCalendar || key == firstWeekday)
        m_calendar->refresh();
    else if (key == calendarColorOverrides) {
        m_observance->refresh();
        m_calendarColors->refresh();
    } else if (key == rightPanelMode || key == showOverdueTasks)
        m_rightPanel->refresh();
    else if (key == taskBoardViewMode || key == taskBoardDensity)
        m_taskScreen->refresh();
    else if (key == taskBoardCategories || key == taskBoardCategoryColors)
        m_categories->refresh();
}

void GeneralTab::calendarsChanged()
{
    m_calendarColors->reload();
    m_defaultWrite->reload();
}

void GeneralTab::signInChanged()
{
    const bool signedIn = isSignedIn(m_view.signIn);
    m_calendarColors->setVisible(signedIn);
    m_defaultWrite->setVisible(signedIn);
    if (signedIn == std::exchange(m_wasSignedIn, signedIn))
        return;
    if (signedIn)
        m_defaultWrite->load();
}
