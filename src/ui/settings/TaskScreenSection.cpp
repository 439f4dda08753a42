#include "ui/settings/TaskScreenSection.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/settings/SegmentedPicker.h"
#include "ui/settings/SettingsForm.h"
#include "ui/tasks/TaskBoardSettings.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TaskScreenSection::TaskScreenSection(Settings &settings, QWidget *parent)
    : QGroupBox(u"タスク画面"_s, parent), m_settings(settings),
      m_viewMode(new SegmentedPicker({{u"リスト"_s, TaskBoardSettings::listMode},
                                      {u"マトリックス"_s, TaskBoardSettings::matrixMode}})),
      m_density(new SegmentedPicker({{u"標準"_s, u"standard"_s}, {u"コンパクト"_s, u"compact"_s}}))
{
    setObjectName(u"taskScreenSection"_s);
    m_viewMode->setObjectName(u"taskViewModePicker"_s);
    m_density->setObjectName(u"taskDensityPicker"_s);
    auto *layout = new QVBoxLayout(this);
    SettingsForm::addRow(*layout, u"表示"_s, m_viewMode);
    SettingsForm::addRow(*layout, u"カード密度"_s, m_density);
    layout->addWidget(SettingsForm::note(u"表示はタスク画面上でも切り替えられます。"
                                         u"カード密度はマトリックス表示に適用されます。"_s,
                                         this));
    connect(m_viewMode, &SegmentedPicker::picked, this, [this](const QVariant &value) {
        m_settings.setValue(SettingsKeys::taskBoardViewMode, value);
    });
    connect(m_density, &SegmentedPicker::picked, this, [this](const QVariant &value) {
        m_settings.setValue(SettingsKeys::taskBoardDensity, value);
    });
    refresh();
}

void TaskScreenSection::refresh()
{
    m_viewMode->setValue(TaskBoardSettings::viewMode(m_settings));
    m_density->setValue(m_settings.string(SettingsKeys::taskBoardDensity).value_or(u"standard"_s));
}
