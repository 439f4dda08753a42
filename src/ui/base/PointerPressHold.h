#pragma once

#include <QObject>

#include <functional>

// Holds back a change of layout while a mouse button is down anywhere in the
// application, so that what the pointer pressed stays under it until the
// release: a click or a drag ends on the item it started on. The change then
// runs once the last button is up; a later change replaces a waiting one.
class PointerPressHold : public QObject
{
    Q_OBJECT

public:
    explicit PointerPressHold(QObject *parent = nullptr);

    // Runs `change` now, or after the release when a button is down.
    void apply(std::function<void()> change);
    bool isHolding() const { return m_pressed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runWaiting();

    bool m_pressed;
    std::function<void()> m_waiting;
};
