#include "ui/capture/TopAnchoredCapturePresenter.h"

#include "ui/capture/CaptureDimming.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/CapturePanelGeometry.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

TopAnchoredCapturePresenter::TopAnchoredCapturePresenter(QWidget &mount, QObject *parent)
    : QObject(parent), m_mount(mount)
{
    m_mount.installEventFilter(this);
    for (QObject *child : m_mount.children())
        watchStacking(child);
}

void TopAnchoredCapturePresenter::watchStacking(QObject *child)
{
    if (child->isWidgetType())
        child->installEventFilter(this);
}

void TopAnchoredCapturePresenter::present(CapturePanel *panel)
{
    // A panel that replaces another returns the keyboard to where the first
    // one found it: the first one, no longer the one shown, closes without
    // giving it back.
    const QPointer<CapturePanel> previous = m_panel;
    if (!previous)
        m_returnFocus = QApplication::focusWidget();
    m_panel = panel;
    if (previous && previous != panel)
        previous->closeCapture();
    auto *dimming = new CaptureDimming(m_mount);
    panel->setDimming(dimming);
    panel->setParent(&m_mount, Qt::Widget);
    connect(panel, &CapturePanel::closing, this, [this, panel] {
        if (panel == m_panel)
            giveFocusBack(*panel);
    });
    connect(panel, &QDialog::finished, this, [this, panel] { panelDidClose(panel); });
    connect(panel, &CapturePanel::contentSizeReported, this, [this, panel](const QSizeF &size) {
        if (panel == m_panel)
            applyContentSize(size);
    });
    const QSizeF size = CapturePanelGeometry::openingSize(QSizeF(panel->content()->sizeHint()));
    panel->setContentSize(size);
    panel->setAnchoredTop(CapturePanelGeometry::centredTop(size, visibleRoom()));
    // Moved partly off its screen, the window would take the panel along.
    m_mount.window()->installEventFilter(this);
    place();
    dimming->show();
    panel->show();
    // Queued: the window's own focus handling after the show runs first.
    QMetaObject::invokeMethod(
        panel,
        [panel] {
            if (!panel->isClosing())
                focusFirstTextField(*panel);
        },
        Qt::QueuedConnection);
}

void TopAnchoredCapturePresenter::applyContentSize(const QSizeF &size)
{
    if (!m_panel || m_panel->isClosing())
        return;
    if (!CapturePanelGeometry::isUsableReport(m_panel->contentSize(), size))
        return;
    m_panel->setContentSize({CapturePanelGeometry::panelWidth, size.height()});
    place();
}

// The band of the mount a user can see, top to bottom: inside its window
// and on its screen. A window taller than its screen, or moved partly off
// it, has its bottom out of sight, and a panel as tall as the window had its
// form's last rows and buttons there, where no scrolling brought them. Across,
// the panel stays centred on the window.
QRectF TopAnchoredCapturePresenter::visibleRoom() const
{
    const QWidget *window = m_mount.window();
    QRect room = m_mount.rect() & QRect(m_mount.mapFrom(window, QPoint()), window->size());
    if (const QScreen *screen = m_mount.screen()) {
        const QRect available = screen->availableGeometry();
        room &= QRect(m_mount.mapFromGlobal(available.topLeft()), available.size());
    }
    if (room.isEmpty())
        return QRectF(m_mount.rect());
    return QRectF(0, room.top(), m_mount.width(), room.height());
}

void TopAnchoredCapturePresenter::place()
{
    if (!m_panel)
        return;
    const QRectF frame =
        CapturePanelGeometry::frame(m_panel->contentSize(), m_panel->anchoredTop(), visibleRoom());
    m_panel->setGeometry(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()),
                         qRound(frame.height()));
    keepOnTop();
}

void TopAnchoredCapturePresenter::keepOnTop()
{
    if (!m_panel)
        return;
    if (CaptureDimming *dimming = m_panel->dimming())
        dimming->raise();
    m_panel->raise();
}

bool TopAnchoredCapturePresenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_mount || watched == m_mount.window()) {
        // After the window's own handling, which raises its overlays. A
        // move changes how much of the mount is on the screen.
        const bool reshaped = event->type() == QEvent::Resize || event->type() == QEvent::Move;
        if (reshaped && m_panel)
            QTimer::singleShot(0, this, &TopAnchoredCapturePresenter::place);
        // A new child lies on top of its siblings.
        if (watched == &m_mount && event->type() == QEvent::ChildAdded) {
            watchStacking(static_cast<QChildEvent *>(event)->child());
            if (m_panel)
                QTimer::singleShot(0, this, &TopAnchoredCapturePresenter::keepOnTop);
        }
    } else if (event->type() == QEvent::ZOrderChange && m_panel && watched != m_panel &&
               watched != m_panel->dimming()) {
        // Another child of the window was raised above the shade.
        keepOnTop();
    }
    return QObject::eventFilter(watched, event);
}

void TopAnchoredCapturePresenter::panelDidClose(CapturePanel *panel)
{
    if (panel != m_panel)
        return;
    m_panel = nullptr;
    giveFocusBack(*panel);
    m_returnFocus = nullptr;
}

// Before the panel hides: hiding a field with the keys moves them on to
// the next stop, which a reader hears on its way back to the control.
void TopAnchoredCapturePresenter::giveFocusBack(const CapturePanel &panel)
{
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled() &&
        !panel.isAncestorOf(m_returnFocus))
        m_returnFocus->setFocus(Qt::OtherFocusReason);
}

QLineEdit *TopAnchoredCapturePresenter::firstEditableTextField(QWidget *root)
{
    if (!root || root->isHidden())
        return nullptr;
    if (auto *field = qobject_cast<QLineEdit *>(root)) {
        if (field->isEnabled() && !field->isReadOnly())
            return field;
    }
    for (QObject *child : root->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        if (QLineEdit *field = firstEditableTextField(widget))
            return field;
    }
    return nullptr;
}

void TopAnchoredCapturePresenter::focusFirstTextField(CapturePanel &panel)
{
    if (QLineEdit *field = firstEditableTextField(panel.content()))
        field->setFocus(Qt::OtherFocusReason);
}
