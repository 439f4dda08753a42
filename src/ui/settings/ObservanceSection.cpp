#include "ui/settings/ObservanceSection.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/HexColor.h"
#include "ui/settings/ColorSwatchButton.h"
#include "ui/settings/SettingsForm.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

ObservanceSection::ObservanceSection(Settings &settings, QWidget *parent)
    : QGroupBox(u"祝日と行事"_s, parent), m_settings(settings),
      m_swatch(new ColorSwatchButton(u"行事の色"_s))
{
    setObjectName(u"observanceSection"_s);
    m_swatch->setObjectName(u"observanceSwatch"_s);
    auto *layout = new QVBoxLayout(this);
    SettingsForm::addRow(*layout, u"行事の色"_s, m_swatch);
    layout->addWidget(
        SettingsForm::note(u"日本の祝日カレンダーの七五三・クリスマスなどに適用します。"
                           u"祝日の色は変わりません。Google側の予定や色は変更しません。"_s,
                           this));
    connect(m_swatch, &ColorSwatchButton::colorPicked, this,
            &ObservanceSection::setObservanceColor);
    refresh();
}

void ObservanceSection::refresh()
{
    const auto overrides = CalendarColorOverrides::decode(
        m_settings.string(SettingsKeys::calendarColorOverrides).value_or(u"{}"_s));
    m_swatch->setColor(
        HexColor::color(overrides.value(CalendarColorOverrides::observanceColorKey,
                                        CalendarColorOverrides::defaultObservanceColor)));
}

void ObservanceSection::setObservanceColor(const QColor &color)
{
    const std::optional<QString> text = HexColor::text(color);
    if (!text)
        return;
    auto overrides = CalendarColorOverrides::decode(
        m_settings.string(SettingsKeys::calendarColorOverrides).value_or(u"{}"_s));
    overrides.insert(CalendarColorOverrides::observanceColorKey, *text);
    m_settings.setValue(SettingsKeys::calendarColorOverrides,
                        CalendarColorOverrides::encode(overrides));
}
