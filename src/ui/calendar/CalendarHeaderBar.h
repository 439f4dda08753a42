#pragma once

#include "ui/calendar/CalendarDisplayMode.h"

#include <QColor>
#include <QKeySequence>
#include <QWidget>

class CalendarHeaderTitle;
class DisplayModeControl;
class NavigationButton;
class QAction;
class QToolButton;

// The header row of the calendar screen: the title, the previous / today /
// next capsule, an empty stretch that maximises the window on a double click,
// the week/month switch, and the search button, the day panel's button (only
// in a compact window) and the add menu. It only reports what the user
// chose; the screen moves and the window acts.
//
// The navigation buttons carry Ctrl+Left, Ctrl+T and Ctrl+Right for the whole
// window, the search button Ctrl+F. The add menu shows the keys of the application's 追加 menu but
// registers none: two equal shortcuts would both stay silent.
class CalendarHeaderBar : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarHeaderBar(QWidget *parent = nullptr);

    void setTitle(const QStringList &parts, CalendarDisplayMode mode, bool compact);
    void setDisplayMode(CalendarDisplayMode mode);
    void setAccent(const QColor &accent);
    void setCompact(bool compact);
    // Under this button the compact window's day panel opens.
    QToolButton *panelButton() const { return m_panelButton; }
    void setAddMenu(bool canCreateEvent, bool canCreateTask, const QKeySequence &eventKeys,
                    const QKeySequence &taskKeys);

Q_SIGNALS:
    void previousRequested();
    void searchRequested();
    void compactPanelToggled();
    void todayRequested();
    void nextRequested();
    void displayModeChosen(CalendarDisplayMode mode);
    void createEventRequested();
    void createTaskRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void tintAddButton();

    QWidget *buildNavigation();
    QWidget *buildActions();
    // Sets up `button` (a new plain one when null) as one of the capsule's buttons.
    QToolButton *addActionButton(QWidget *capsule, const QString &name,
                                 const QString &accessibleName, const QString &help, QSize size,
                                 QToolButton *button = nullptr);
    NavigationButton *addNavigationButton(QWidget *capsule, const QString &name,
                                          const QKeySequence &keys, const QString &help);

    CalendarHeaderTitle *m_title = nullptr;
    QList<NavigationButton *> m_navigation;
    DisplayModeControl *m_modeControl = nullptr;
    QWidget *m_actionsFrame = nullptr;
    QToolButton *m_searchButton = nullptr;
    QToolButton *m_panelButton = nullptr;
    QToolButton *m_addButton = nullptr;
    QAction *m_addEvent = nullptr;
    QAction *m_addTask = nullptr;
    QColor m_accent;
};
