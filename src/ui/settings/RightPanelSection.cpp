#include "ui/settings/RightPanelSection.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/settings/SegmentedPicker.h"
#include "ui/settings/SettingsForm.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

RightPanelSection::RightPanelSection(Settings &settings, QWidget *parent)
    : QGroupBox(u"右パネル"_s, parent), m_settings(settings),
      m_mode(new SegmentedPicker({{u"選択日"_s, 0}, {u"タスク一覧"_s, 1}})),
      m_showOverdue(new QCheckBox(u"保留中のタスクを表示"_s))
{
    setObjectName(u"rightPanelSection"_s);
    m_mode->setObjectName(u"rightPanelModePicker"_s);
    m_showOverdue->setObjectName(u"showOverdueTasksToggle"_s);
    auto *layout = new QVBoxLayout(this);
    SettingsForm::addRow(*layout, u"起動時の表示"_s, m_mode);
    layout->addWidget(m_showOverdue);
    connect(m_mode, &SegmentedPicker::picked, this, [this](const QVariant &value) {
        m_settings.setValue(SettingsKeys::rightPanelMode, value);
    });
    connect(m_showOverdue, &QCheckBox::clicked, this,
            [this](bool checked) { m_settings.setValue(SettingsKeys::showOverdueTasks, checked); });
    refresh();
}

void RightPanelSection::refresh()
{
    const auto mode = m_settings.integer(SettingsKeys::rightPanelMode).value_or(0);
    m_mode->setValue(mode == 0 || mode == 1 ? QVariant(int(mode)) : QVariant());
    const QSignalBlocker blocker(m_showOverdue);
    m_showOverdue->setChecked(m_settings.boolean(SettingsKeys::showOverdueTasks).value_or(true));
}
