#include "ui/capture/CapturePanel.h"

#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/EditorEscape.h"
#include "ui/base/SpokenMessage.h"
#include "ui/capture/CaptureDimming.h"
#include "ui/capture/CaptureModality.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

CapturePanel::CapturePanel(QWidget *content, QWidget *parent)
    : QDialog(parent), m_content(content), m_scroll(new DorvikOverlayScrollView(0, this))
{
    setObjectName(QStringLiteral("capturePanel"));
    // A child of the window, not a window of its own: placement is then
    // exact on every platform, and no window manager can move it away.
    setWindowFlags(Qt::Widget);
    setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setObjectName(QStringLiteral("capturePanelScroll"));
    // The panel and its scrolled form are read by name. The frame is no Tab
    // stop: the form's fields scroll into view as Tab reaches them.
    setAccessibleName(QStringLiteral("クイック追加"));
    m_scroll->setAccessibleName(accessibleName());
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setContent(content);
    layout->addWidget(m_scroll);
    content->installEventFilter(this);
    new CaptureModality(*this);
}

CapturePanel::~CapturePanel()
{
    delete m_dimming;
}

void CapturePanel::setDimming(CaptureDimming *dimming)
{
    m_dimming = dimming;
}

void CapturePanel::closeCapture()
{
    done(QDialog::Rejected);
}

void CapturePanel::done(int result)
{
    if (m_closing)
        return;
    m_closing = true;
    Q_EMIT closing();
    delete m_dimming;
    QDialog::done(result);
}

bool CapturePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        queueSizeReport();
    return QDialog::eventFilter(watched, event);
}

// Reported a turn later, when the content's layout has settled.
void CapturePanel::queueSizeReport()
{
    if (m_reportQueued)
        return;
    m_reportQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reportQueued = false;
            if (!m_closing)
                Q_EMIT contentSizeReported(QSizeF(m_content->sizeHint()));
        },
        Qt::QueuedConnection);
}

bool CapturePanel::isCancelKey(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Escape ||
           (event.key() == Qt::Key_Period && event.modifiers() == Qt::ControlModifier);
}

void CapturePanel::keyPressEvent(QKeyEvent *event)
{
    if (isCancelKey(*event)) {
        event->accept();
        // As in the editors: what was typed stays, and a reader hears why.
        if (m_keepsOnCancel && m_keepsOnCancel())
            SpokenMessage::say(*this, EditorEscape::refusedText);
        else
            closeCapture();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CapturePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

// The form's own backgrounds are square; the mask rounds them with the panel.
void CapturePanel::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

bool CapturePanel::focusNextPrevChild(bool next)
{
    QWidget *start = QApplication::focusWidget();
    if (!start || !isAncestorOf(start))
        start = this;
    QWidget *candidate = start;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        const bool takesTab = (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        if (candidate != this && isAncestorOf(candidate) && candidate->isVisibleTo(this) &&
            candidate->isEnabled() && takesTab) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != start);
    return true;
}
