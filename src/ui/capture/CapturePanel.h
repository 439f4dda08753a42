#pragma once

#include <QDialog>
#include <QPointer>
#include <QSizeF>

#include "ui/capture/CaptureDimming.h"

#include <functional>

class DorvikOverlayScrollView;
class QKeyEvent;

// The frameless, rounded panel in which a quick-capture form shows, as a
// child of the window it is modal to (CaptureModality), over the window's
// dimming. It is opened without a nested event loop. Escape, Ctrl+. and the
// form's own dismissal close it; closing runs once whatever asked for it,
// takes the dimming away and reports `finished` exactly once. Tab and
// Shift+Tab move the focus among its own fields only. A panel is never
// reused.
class CapturePanel : public QDialog
{
    Q_OBJECT

public:
    static constexpr int cornerRadius = 24;

    // Takes `content`; its width is the panel's.
    explicit CapturePanel(QWidget *content, QWidget *parent = nullptr);
    ~CapturePanel() override;

    QWidget *content() const { return m_content; }
    DorvikOverlayScrollView *scrollView() const { return m_scroll; }
    // The size the content asks for, as last taken by the presenter.
    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF &size) { m_contentSize = size; }
    // The panel's top edge, kept while its height changes.
    double anchoredTop() const { return m_anchoredTop; }
    void setAnchoredTop(double top) { m_anchoredTop = top; }
    void setDimming(CaptureDimming *dimming);
    CaptureDimming *dimming() const { return m_dimming; }
    bool isClosing() const { return m_closing; }

    // Escape and Ctrl+., the keys that cancel.
    static bool isCancelKey(const QKeyEvent &event);
    // While `keeps` answers true, the cancel keys leave the panel open: a
    // form keeps what the user typed. Other ways of closing still close.
    void setKeepsOnCancel(std::function<bool()> keeps) { m_keepsOnCancel = std::move(keeps); }

    // Closes the panel; later calls do nothing.
    void closeCapture();
    void done(int result) override;

Q_SIGNALS:
    // The content's size hint changed; sent on the next turn of the event loop.
    void contentSizeReported(const QSizeF &size);
    // The panel is about to hide: the keys can still leave it for where
    // they belong, before Qt moves them on from a hidden field by itself.
    void closing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void queueSizeReport();

    QWidget *m_content;
    DorvikOverlayScrollView *m_scroll;
    QPointer<CaptureDimming> m_dimming;
    std::function<bool()> m_keepsOnCancel;
    QSizeF m_contentSize;
    double m_anchoredTop = 0;
    bool m_closing = false;
    bool m_reportQueued = false;
};
