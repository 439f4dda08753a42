#pragma once

#include <QColor>
#include <QList>

#include <optional>

class Settings;

// How the user chose the accent; any other stored text is no mode.
enum class DorvikThemeAccentMode { standard, single, gradient };

// The accent of the whole window: one colour for tints and marks, and the
// two-colour gradient of accented surfaces such as primary buttons.
struct DorvikThemeAccent
{
    QColor color;
    QList<QColor> gradient;

    // The colours an accented surface runs through: the gradient, or the one
    // colour where there is none.
    QList<QColor> stops() const { return gradient.isEmpty() ? QList<QColor>{color} : gradient; }

    // System blue, with a gradient from system blue to system indigo.
    static const DorvikThemeAccent &standard();
    // Resolves the five theme settings; unusable colour text gives purple.
    static DorvikThemeAccent fromSettings(const Settings &settings);
    // Whether `key` is one of the settings fromSettings reads.
    static bool isSettingsKey(const QString &key);
    // Exact, case-sensitive: "standard", "single", "gradient".
    static std::optional<DorvikThemeAccentMode> modeFromText(const QString &text);

    friend bool operator==(const DorvikThemeAccent &, const DorvikThemeAccent &) = default;
};
