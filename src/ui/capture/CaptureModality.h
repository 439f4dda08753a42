#pragma once

#include <QEvent>
#include <QObject>

class CapturePanel;
class QWidget;

// Makes a capture panel modal to the window it shows in. While the panel is
// up, nothing else in that window takes a click, a key or a shortcut: no
// undo, search or menu can act under the shade, and nothing can take a form
// away from under the user's typing. A key aimed elsewhere in the window
// goes to the panel instead, so that Escape still reaches it. Other windows
// (a question the window asks, the drop-downs of the panel's own fields)
// work as usual.
class CaptureModality : public QObject
{
    Q_OBJECT

public:
    // Becomes a child of `panel` and guards for as long as it shows.
    explicit CaptureModality(CapturePanel &panel);
    ~CaptureModality() override;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override;

private:
    bool isGuarding() const;
    // Whether `widget` belongs to the panel: inside it, or in a popup or
    // dialog opened from inside it.
    bool isInPanel(const QWidget *widget) const;
    // Whether input for `receiver` must not reach it.
    bool isBlocked(QObject *receiver, QEvent::Type type) const;
    bool isBlockedWidget(const QWidget *widget) const;

    CapturePanel &m_panel;
    bool m_forwardingKey = false;
};
