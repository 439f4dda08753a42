#include "ui/settings/CalendarSection.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/settings/SegmentedPicker.h"
#include "ui/settings/SettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString tokyo = u"Asia/Tokyo"_s;

} // namespace

CalendarSection::CalendarSection(Settings &settings, QWidget *parent)
    : QGroupBox(u"カレンダー"_s, parent), m_settings(settings), m_zone(new QComboBox),
      m_showTasks(new QCheckBox(u"日付付きの未完了タスクをカレンダーに表示"_s)),
      m_firstWeekday(new SegmentedPicker({{u"日曜日"_s, 1}, {u"月曜日"_s, 2}}))
{
    setObjectName(u"calendarSection"_s);
    m_zone->setObjectName(u"timeZonePicker"_s);
    m_showTasks->setObjectName(u"showTasksInCalendarToggle"_s);
    m_firstWeekday->setObjectName(u"firstWeekdayPicker"_s);
    auto *layout = new QVBoxLayout(this);
    SettingsForm::addRow(*layout, u"新規予定の標準地域"_s, m_zone);
    layout->addWidget(
        SettingsForm::note(u"これから作成する予定に適用します。"
                           u"既存の予定の日時やGoogleに保存済みの地域は変更しません。"_s,
                           this));
    layout->addWidget(m_showTasks);
    SettingsForm::addRow(*layout, u"週の開始曜日"_s, m_firstWeekday);

    connect(m_zone, &QComboBox::activated, this, [this] {
        m_settings.setValue(SettingsKeys::defaultEventTimeZoneID, m_zone->currentData());
    });
    connect(m_showTasks, &QCheckBox::clicked, this, [this](bool checked) {
        m_settings.setValue(SettingsKeys::showTasksInCalendar, checked);
    });
    connect(m_firstWeekday, &SegmentedPicker::picked, this, [this](const QVariant &value) {
        m_settings.setValue(SettingsKeys::firstWeekday, value);
    });
    refresh();
}

void CalendarSection::refresh()
{
    fillZones(m_settings.string(SettingsKeys::defaultEventTimeZoneID).value_or(QString()));
    {
        const QSignalBlocker blocker(m_showTasks);
        m_showTasks->setChecked(
            m_settings.boolean(SettingsKeys::showTasksInCalendar).value_or(true));
    }
    const auto firstWeekday = m_settings.integer(SettingsKeys::firstWeekday).value_or(1);
    m_firstWeekday->setValue(firstWeekday == 1 || firstWeekday == 2 ? QVariant(int(firstWeekday))
                                                                    : QVariant());
}

void CalendarSection::fillZones(const QString &stored)
{
    const QSignalBlocker blocker(m_zone);
    m_zone->clear();
    m_zone->addItem(u"システムの設定に合わせる"_s, QString(u""_s));
    m_zone->addItem(u"日本（東京）"_s, tokyo);
    // An identifier is plain text; QComboBox never reads item text as markup.
    if (!stored.isEmpty() && stored != tokyo)
        m_zone->addItem(stored, stored);
    m_zone->setCurrentIndex(m_zone->findData(stored));
}
