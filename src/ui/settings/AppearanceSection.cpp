#include "ui/settings/AppearanceSection.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/HexColor.h"
#include "ui/settings/ColorSwatchButton.h"
#include "ui/settings/SegmentedPicker.h"
#include "ui/settings/SettingsForm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString defaultAccentHex = u"#1685FF"_s;
const QString defaultGradientEndHex = u"#5856D6"_s;

QString modeText(DorvikThemeAccentMode mode)
{
    switch (mode) {
    case DorvikThemeAccentMode::single:
        return u"single"_s;
    case DorvikThemeAccentMode::gradient:
        return u"gradient"_s;
    case DorvikThemeAccentMode::standard:
        break;
    }
    return u"standard"_s;
}

QComboBox *comboOf(const QList<std::pair<QString, QString>> &choices, const QString &name)
{
    auto *combo = new QComboBox;
    combo->setObjectName(name);
    for (const auto &[label, value] : choices)
        combo->addItem(label, value);
    return combo;
}

QColor storedColor(const Settings &settings, const QString &key, const QString &fallback)
{
    return HexColor::color(settings.string(key).value_or(fallback));
}

} // namespace

AppearanceSection::AppearanceSection(Settings &settings, QWidget *parent)
    : QGroupBox(u"外観"_s, parent), m_settings(settings)
{
    setObjectName(u"appearanceSection"_s);
    build();
    refresh();
}

DorvikThemeAccentMode AppearanceSection::themeAccentModeSelection(const Settings &settings)
{
    if (const auto mode = DorvikThemeAccent::modeFromText(
            settings.string(SettingsKeys::themeAccentMode).value_or(QString())))
        return *mode;
    return settings.boolean(SettingsKeys::usesStandardThemeAccent).value_or(true)
               ? DorvikThemeAccentMode::standard
               : DorvikThemeAccentMode::single;
}

QColor AppearanceSection::singleAccentColor(const Settings &settings)
{
    if (settings.boolean(SettingsKeys::usesStandardThemeAccent).value_or(true))
        return DorvikThemeAccent::standard().color;
    return storedColor(settings, SettingsKeys::themeAccentHex, defaultAccentHex);
}

void AppearanceSection::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    m_appearance = comboOf(
        {{u"システム設定"_s, u"system"_s}, {u"ライト"_s, u"light"_s}, {u"ダーク"_s, u"dark"_s}},
        u"appearancePicker"_s);
    SettingsForm::addRow(*layout, u"表示モード"_s, m_appearance);
    connect(m_appearance, &QComboBox::activated, this,
            [this] { m_settings.setValue(SettingsKeys::appearance, m_appearance->currentData()); });

    m_mode = new SegmentedPicker({{u"標準"_s, u"standard"_s},
                                  {u"単色"_s, u"single"_s},
                                  {u"グラデーション"_s, u"gradient"_s}});
    m_mode->setObjectName(u"themeModePicker"_s);
    SettingsForm::addRow(*layout, u"テーマカラー"_s, m_mode);
    connect(m_mode, &SegmentedPicker::picked, this, [this](const QVariant &value) {
        setThemeAccentMode(DorvikThemeAccent::modeFromText(value.toString())
                               .value_or(DorvikThemeAccentMode::standard));
    });

    m_single = new ColorSwatchButton(u"色"_s);
    m_single->setObjectName(u"singleAccentSwatch"_s);
    m_singleRow = new QWidget;
    auto *singleLayout = new QVBoxLayout(m_singleRow);
    singleLayout->setContentsMargins(0, 0, 0, 0);
    SettingsForm::addRow(*singleLayout, u"色"_s, m_single);
    layout->addWidget(m_singleRow);
    connect(m_single, &ColorSwatchButton::colorPicked, this,
            &AppearanceSection::setSingleAccentColor);

    m_gradientStart = new ColorSwatchButton(u"開始色"_s);
    m_gradientStart->setObjectName(u"gradientStartSwatch"_s);
    m_gradientEnd = new ColorSwatchButton(u"終了色"_s);
    m_gradientEnd->setObjectName(u"gradientEndSwatch"_s);
    m_gradientRows = new QWidget;
    auto *gradientLayout = new QVBoxLayout(m_gradientRows);
    gradientLayout->setContentsMargins(0, 0, 0, 0);
    SettingsForm::addRow(*gradientLayout, u"開始色"_s, m_gradientStart);
    SettingsForm::addRow(*gradientLayout, u"終了色"_s, m_gradientEnd);
    layout->addWidget(m_gradientRows);
    connect(m_gradientStart, &ColorSwatchButton::colorPicked, this, [this](const QColor &color) {
        setColorText(SettingsKeys::themeGradientStartHex, color);
    });
    connect(m_gradientEnd, &ColorSwatchButton::colorPicked, this, [this](const QColor &color) {
        setColorText(SettingsKeys::themeGradientEndHex, color);
    });

    m_reset = new QPushButton(u"標準のグラデーションに戻す"_s);
    m_reset->setObjectName(u"resetGradientButton"_s);
    layout->addWidget(m_reset, 0, Qt::AlignLeft);
    connect(m_reset, &QPushButton::clicked, this, &AppearanceSection::resetGradient);
    layout->addWidget(SettingsForm::note(
        u"ボタン、今日の表示、タスクの色を変更します。予定やマトリックス分類の色は変わりません。"_s,
        this));

    m_displayStyle = comboOf({{u"ミニマル"_s, u"minimal"_s},
                              {u"ソフト"_s, u"soft"_s},
                              {u"ドット"_s, u"dot"_s},
                              {u"カラー（従来）"_s, u"color"_s}},
                             u"displayStylePicker"_s);
    SettingsForm::addRow(*layout, u"予定の表示スタイル"_s, m_displayStyle);
    connect(m_displayStyle, &QComboBox::activated, this, [this] {
        m_settings.setValue(SettingsKeys::calendarEventDisplayStyle, m_displayStyle->currentData());
    });
}

void AppearanceSection::refresh()
{
    SettingsForm::selectData(*m_appearance,
                             m_settings.string(SettingsKeys::appearance).value_or(u"system"_s));
    const DorvikThemeAccentMode mode = themeAccentModeSelection(m_settings);
    m_mode->setValue(modeText(mode));
    m_singleRow->setVisible(mode == DorvikThemeAccentMode::single);
    m_gradientRows->setVisible(mode == DorvikThemeAccentMode::gradient);
    m_reset->setEnabled(mode != DorvikThemeAccentMode::standard);
    m_single->setColor(singleAccentColor(m_settings));
    m_gradientStart->setColor(
        storedColor(m_settings, SettingsKeys::themeGradientStartHex, defaultAccentHex));
    m_gradientEnd->setColor(
        storedColor(m_settings, SettingsKeys::themeGradientEndHex, defaultGradientEndHex));
    SettingsForm::selectData(
        *m_displayStyle,
        m_settings.string(SettingsKeys::calendarEventDisplayStyle).value_or(u"minimal"_s));
}

void AppearanceSection::setThemeAccentMode(DorvikThemeAccentMode mode)
{
    m_settings.setValue(SettingsKeys::themeAccentMode, modeText(mode));
    m_settings.setValue(SettingsKeys::usesStandardThemeAccent,
                        mode == DorvikThemeAccentMode::standard);
}

void AppearanceSection::setSingleAccentColor(const QColor &color)
{
    const std::optional<QString> text = HexColor::text(color);
    if (!text)
        return;
    m_settings.setValue(SettingsKeys::themeAccentHex, *text);
    m_settings.setValue(SettingsKeys::usesStandardThemeAccent, false);
    m_settings.setValue(SettingsKeys::themeAccentMode, u"single"_s);
}

void AppearanceSection::setColorText(const QString &key, const QColor &color)
{
    if (const std::optional<QString> text = HexColor::text(color))
        m_settings.setValue(key, *text);
}

void AppearanceSection::resetGradient()
{
    m_settings.setValue(SettingsKeys::themeAccentHex, defaultAccentHex);
    m_settings.setValue(SettingsKeys::themeGradientStartHex, defaultAccentHex);
    m_settings.setValue(SettingsKeys::themeGradientEndHex, defaultGradientEndHex);
    m_settings.setValue(SettingsKeys::usesStandardThemeAccent, true);
    m_settings.setValue(SettingsKeys::themeAccentMode, u"standard"_s);
}
