#include "DorvikThemeAccent.h"

#include "HexColor.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

namespace {

QString stringOr(const Settings &settings, const QString &key, const QString &fallback)
{
    return settings.string(key).value_or(fallback);
}

DorvikThemeAccent singleAccent(const Settings &settings)
{
    const QColor color = HexColor::color(
        stringOr(settings, SettingsKeys::themeAccentHex, QStringLiteral("#1685FF")));
    QColor faded = color;
    faded.setAlphaF(0.82f);
    return {color, {color, faded}};
}

} // namespace

const DorvikThemeAccent &DorvikThemeAccent::standard()
{
    static const DorvikThemeAccent accent{
        QColor::fromRgb(0, 122, 255), {QColor::fromRgb(0, 122, 255), QColor::fromRgb(88, 86, 214)}};
    return accent;
}

std::optional<DorvikThemeAccentMode> DorvikThemeAccent::modeFromText(const QString &text)
{
    if (text == u"standard")
        return DorvikThemeAccentMode::standard;
    if (text == u"single")
        return DorvikThemeAccentMode::single;
    if (text == u"gradient")
        return DorvikThemeAccentMode::gradient;
    return std::nullopt;
}

bool DorvikThemeAccent::isSettingsKey(const QString &key)
{
    return key == SettingsKeys::themeAccentMode || key == SettingsKeys::usesStandardThemeAccent ||
           key == SettingsKeys::themeAccentHex || key == SettingsKeys::themeGradientStartHex ||
           key == SettingsKeys::themeGradientEndHex;
}

DorvikThemeAccent DorvikThemeAccent::fromSettings(const Settings &settings)
{
    const bool usesStandard =
        settings.boolean(SettingsKeys::usesStandardThemeAccent).value_or(true);
    const auto mode =
        modeFromText(settings.string(SettingsKeys::themeAccentMode).value_or(QString()));
    switch (mode.value_or(usesStandard ? DorvikThemeAccentMode::standard
                                       : DorvikThemeAccentMode::single)) {
    case DorvikThemeAccentMode::standard:
        return standard();
    case DorvikThemeAccentMode::single:
        return singleAccent(settings);
    case DorvikThemeAccentMode::gradient: {
        const QColor start = HexColor::color(
            stringOr(settings, SettingsKeys::themeGradientStartHex, QStringLiteral("#1685FF")));
        const QColor end = HexColor::color(
            stringOr(settings, SettingsKeys::themeGradientEndHex, QStringLiteral("#5856D6")));
        return {start, {start, end}};
    }
    }
    return standard();
}
