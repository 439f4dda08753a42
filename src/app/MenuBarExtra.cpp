#include "app/MenuBarExtra.h"

#include "app/AppCommands.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/ScreenPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::Literals::StringLiterals;

MenuBarExtra::MenuBarExtra(const DorvikMenuBarView::Services &services, AppCommands &commands,
                           std::function<void()> openApp, bool trayAvailable, QObject *parent)
    : QObject(parent), m_services(services), m_openApp(openApp), m_trayAvailable(trayAvailable)
{
    commands.setQuickAddAvailable(!trayAvailable);
    connect(commands.quickAdd(), &QAction::triggered, this, &MenuBarExtra::open);
    if (!trayAvailable)
        return;

    m_trayMenu = std::make_unique<QMenu>();
    m_trayMenu->setObjectName(u"trayMenu"_s);
    connect(m_trayMenu->addAction(u"クイック追加"_s), &QAction::triggered, this,
            &MenuBarExtra::open);
    connect(m_trayMenu->addAction(DorvikMenuBarView::openAppText), &QAction::triggered, this,
            [openApp] {
                if (openApp)
                    openApp();
            });

    m_trayIcon = std::make_unique<QSystemTrayIcon>(DorvikTheme::icon(iconSymbol));
    m_trayIcon->setToolTip(toolTip);
    m_trayIcon->setContextMenu(m_trayMenu.get());
    connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    toggle();
            });
    m_trayIcon->show();
}

MenuBarExtra::~MenuBarExtra() = default;

// Made when first opened or read: the start-up shows the main window first,
// and the window lists today's items of the whole cache.
DorvikMenuBarView &MenuBarExtra::view() const
{
    if (!m_view) {
        m_view = std::make_unique<DorvikMenuBarView>(m_services, m_openApp);
        if (m_trayAvailable) {
            m_view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
            m_view->installEventFilter(const_cast<MenuBarExtra *>(this));
        }
    }
    return *m_view;
}

void MenuBarExtra::toggle()
{
    if (view().isVisible())
        view().hide();
    else
        open();
}

void MenuBarExtra::open()
{
    if (!view().isVisible()) {
        if (m_trayIcon)
            placeAtPointer();
        else
            ScreenPlacement::centreWindowOn(view(), QApplication::activeWindow());
    }
    view().show();
    view().raise();
    view().activateWindow();
}

void MenuBarExtra::placeAtPointer()
{
    if (QGuiApplication::platformName() != u"xcb")
        return;
    view().adjustSize();
    const QPoint pointer = QCursor::pos();
    const std::optional<QRect> available = ScreenPlacement::availableAt(pointer);
    if (!available)
        return;
    const QSize size = view().size();
    const QRect frame(QPoint(pointer.x() - size.width() / 2, pointer.y()), size);
    view().move(ScreenPlacement::shiftedInto(frame, *available).topLeft());
}

// A popover of the window (a date, a list) takes activation for a moment;
// the window stays for it.
bool MenuBarExtra::ownsActivePopup() const
{
    const QWidget *popup = QApplication::activePopupWidget();
    return popup && view().isAncestorOf(popup);
}

bool MenuBarExtra::eventFilter(QObject *watched, QEvent *event)
{
    if (m_view && watched == m_view.get() && event->type() == QEvent::WindowDeactivate &&
        !ownsActivePopup())
        view().hide();
    return QObject::eventFilter(watched, event);
}
