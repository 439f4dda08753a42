#pragma once

#include "ui/settings/SettingsForm.h"

#include <QScrollArea>

class AppearanceSection;
class CalendarColorsSection;
class CalendarSection;
class CategorySection;
class DefaultWriteSection;
class ObservanceSection;
class RightPanelSection;
class TaskScreenSection;

// "一般": nine sections in one scrolling column. "Dorvikでのカレンダー色" and
// "既定の書き込み先" exist only while signed in.
class GeneralTab : public QScrollArea
{
    Q_OBJECT

public:
    explicit GeneralTab(const SettingsViewContext &view, QWidget *parent = nullptr);

    // The window appeared: loads the default write calendar when signed in.
    void appear();

private:
    void settingChanged(const QString &key);
    void calendarsChanged();
    void signInChanged();

    SettingsViewContext m_view;
    bool m_wasSignedIn;
    AppearanceSection *m_appearance;
    CalendarSection *m_calendar;
    ObservanceSection *m_observance;
    CalendarColorsSection *m_calendarColors;
    RightPanelSection *m_rightPanel;
    TaskScreenSection *m_taskScreen;
    CategorySection *m_categories;
    DefaultWriteSection *m_defaultWrite;
};
