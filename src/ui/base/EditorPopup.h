#pragma once

#include <QFrame>
#include <QPointer>

// A popover of an editor sheet (a date picker, a list of choices), opened
// under the control it belongs to and kept on the screen. A click outside or
// Escape closes it, and closing, however it happens, is reported once. Its
// buttons answer Return as Space, as every popover's do.
class EditorPopup : public QFrame
{
    Q_OBJECT

public:
    explicit EditorPopup(QWidget *owner);

    // Opens under `anchor`, left edges level, or above it when there is no
    // room below, inside the anchor's window where it fits; placed anew
    // whenever its size changes.
    void showUnder(const QWidget &anchor);
    // Gives the keys to the first control Tab reaches inside; a reader then
    // hears the popover, by its name, and that control.
    void focusFirstControl();

Q_SIGNALS:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QPointer<const QWidget> m_anchor;
};
