#pragma once

#include "ui/base/DorvikThemeAccent.h"

#include <QGroupBox>

class ColorSwatchButton;
class QComboBox;
class QPushButton;
class QWidget;
class SegmentedPicker;
class Settings;

// "外観": the window's light or dark look, the theme colour and how events
// are painted. The theme is kept twice, as a mode and as the older Boolean
// "standard or not"; the Boolean decides while the mode is unusable, and every
// choice of a mode rewrites both.
class AppearanceSection : public QGroupBox
{
    Q_OBJECT

public:
    explicit AppearanceSection(Settings &settings, QWidget *parent = nullptr);

    // The mode shown: the stored mode, else standard or single by the Boolean.
    static DorvikThemeAccentMode themeAccentModeSelection(const Settings &settings);
    // The single colour's picker shows system blue while the Boolean is true.
    static QColor singleAccentColor(const Settings &settings);

    void refresh();

private:
    void build();
    void setThemeAccentMode(DorvikThemeAccentMode mode);
    void setSingleAccentColor(const QColor &color);
    void setColorText(const QString &key, const QColor &color);
    void resetGradient();

    Settings &m_settings;
    QComboBox *m_appearance = nullptr;
    SegmentedPicker *m_mode = nullptr;
    QWidget *m_singleRow = nullptr;
    QWidget *m_gradientRows = nullptr;
    ColorSwatchButton *m_single = nullptr;
    ColorSwatchButton *m_gradientStart = nullptr;
    ColorSwatchButton *m_gradientEnd = nullptr;
    QPushButton *m_reset = nullptr;
    QComboBox *m_displayStyle = nullptr;
};
