#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include "ui/capture/CapturePanel.h"

class QLineEdit;
class QWidget;

// Shows quick-capture panels over one window: dims the window, places the
// panel centred at its content's size in the part of the window on its
// screen, gives the first text field the
// keyboard on the next turn, and keeps the panel's top edge while its
// content grows or shrinks (CapturePanelGeometry). The shade and the panel
// stay above everything else the window shows, whatever the window raises
// meanwhile (its side panel, its banners). One panel at a time: a new one
// closes the previous. A panel that closed is forgotten only while it is
// still the one shown, so that a late close of an older panel changes
// nothing. When the last panel closes, the keyboard goes back to the control
// that had it before the first one opened.
class TopAnchoredCapturePresenter : public QObject
{
    Q_OBJECT

public:
    // `mount` is the window's root widget; it must outlive the presenter.
    explicit TopAnchoredCapturePresenter(QWidget &mount, QObject *parent = nullptr);

    // Shows `panel`, which becomes the mount's child.
    void present(CapturePanel *panel);
    CapturePanel *panel() const { return m_panel; }

    // Resizes the panel to a reported content size (ignored when unusable).
    void applyContentSize(const QSizeF &size);

    // The first visible, enabled, editable line edit under `root`, depth
    // first in child order; the children of a hidden widget are not searched.
    static QLineEdit *firstEditableTextField(QWidget *root);
    // Gives the keyboard to the panel's first text field, when it has one.
    static void focusFirstTextField(CapturePanel &panel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRectF visibleRoom() const;
    void place();
    void keepOnTop();
    void watchStacking(QObject *child);
    void panelDidClose(CapturePanel *panel);
    void giveFocusBack(const CapturePanel &panel);

    QWidget &m_mount;
    QPointer<CapturePanel> m_panel;
    QPointer<QWidget> m_returnFocus;
};
