#include "CompactSidebar.h"

#include "SidebarIcon.h"

#include "ui/base/DorvikPalette.h"

#include <QPainter>
#include <QVBoxLayout>

CompactSidebar::CompactSidebar(QWidget *parent)
    : QWidget(parent),
      m_panelToggle(new SidebarIcon(QStringLiteral("line.3.horizontal"),
                                    QStringLiteral("表示項目を開く／閉じる"), this)),
      m_calendar(new SidebarIcon(QStringLiteral("calendar"), QStringLiteral("カレンダー"), this)),
      m_tasks(new SidebarIcon(QStringLiteral("checklist"), QStringLiteral("Googleタスク"), this)),
      m_settings(new SidebarIcon(QStringLiteral("gearshape"), QStringLiteral("設定"), this))
{
    setObjectName(QStringLiteral("compactSidebar"));
    setFixedWidth(fixedWidth);
    m_panelToggle->setObjectName(QStringLiteral("sidebarPanelToggle"));
    m_calendar->setObjectName(QStringLiteral("sidebarCalendar"));
    m_tasks->setObjectName(QStringLiteral("sidebarTasks"));
    m_settings->setObjectName(QStringLiteral("sidebarSettings"));
    m_settings->setDrawsBackground(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 18, 0, 18);
    column->setSpacing(10);
    for (SidebarIcon *icon : {m_panelToggle, m_calendar, m_tasks})
        column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addStretch();
    column->addWidget(m_settings, 0, Qt::AlignHCenter);

    connect(m_panelToggle, &QToolButton::clicked, this, &CompactSidebar::panelToggleRequested);
    connect(m_calendar, &QToolButton::clicked, this,
            [this] { Q_EMIT sectionRequested(AppSection::calendar); });
    connect(m_tasks, &QToolButton::clicked, this,
            [this] { Q_EMIT sectionRequested(AppSection::tasks); });
    connect(m_settings, &QToolButton::clicked, this, &CompactSidebar::settingsRequested);
    setSelectedSection(AppSection::calendar);
    setConnected(false);
}

void CompactSidebar::setSelectedSection(AppSection section)
{
    m_calendar->setSelected(section == AppSection::calendar);
    m_tasks->setSelected(section == AppSection::tasks);
}

void CompactSidebar::setConnected(bool connected)
{
    m_panelToggle->setEnabled(connected);
}

void CompactSidebar::setThemeAccent(const DorvikThemeAccent &accent)
{
    for (SidebarIcon *icon : {m_panelToggle, m_calendar, m_tasks, m_settings})
        icon->setThemeAccent(accent);
}

void CompactSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DorvikPalette::surface(palette()));
}
