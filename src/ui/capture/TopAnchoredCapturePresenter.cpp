#include "ui/capture/TopAnchoredCapturePresenter.h"

#include "ui/capture/CaptureDimming.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/CapturePanelGeometry.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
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
    panel->setAnchoredTop(CapturePanelGeometry::centredTop(size, QSizeF(m_mount.size())));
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

void TopAnchoredCapturePresenter::place()
{
    if (!m_panel)
        return;
    const QRectF frame = CapturePanelGeometry::frame(m_panel->contentSize(), m_panel->anchoredTop(),
                                                     QSizeF(m_mount.size()));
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
    if (watched == &m_mount) {
        // After the window's own handling, which raises its overlays.
        if (event->type() == QEvent::Resize && m_panel)
            QTimer::singleShot(0, this, &TopAnchoredCapturePresenter::place);
        // A new child lies on top of its siblings.
        if (event->type() == QEvent::ChildAdded) {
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
