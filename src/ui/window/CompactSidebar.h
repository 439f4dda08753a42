#pragma once

#include "AppSection.h"

#include "ui/base/DorvikThemeAccent.h"

#include <QWidget>

class SidebarIcon;

// The 58-point column of icons at the window's leading edge: the side panel
// toggle, the two sections and, at the bottom, the settings link. It holds
// no state of its own; the window gives it the section and the panel flag.
class CompactSidebar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 58;

    explicit CompactSidebar(QWidget *parent = nullptr);

    void setSelectedSection(AppSection section);
    void setConnected(bool connected);
    void setThemeAccent(const DorvikThemeAccent &accent);

Q_SIGNALS:
    void panelToggleRequested();
    void sectionRequested(AppSection section);
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SidebarIcon *m_panelToggle;
    SidebarIcon *m_calendar;
    SidebarIcon *m_tasks;
    SidebarIcon *m_settings;
};
