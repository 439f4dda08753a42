#pragma once

#include <QFrame>

// A small popup of the task editor, opened under the control it belongs to
// and kept on the screen; a click outside or Escape closes it.
class TaskEditorPopup : public QFrame
{
    Q_OBJECT

public:
    explicit TaskEditorPopup(QWidget *owner);

    // Opens under `anchor`, left edges level, or above it when there is no
    // room below.
    void showUnder(const QWidget &anchor);

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
