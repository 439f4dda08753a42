#pragma once

#include <QObject>

// Keeps Return and Escape inside an input method's composition: while a
// Japanese text is being composed in `field`, those keys commit or cancel
// the composition and must not also close, submit or leave anything.
class CompositionKeyGuard : public QObject
{
    Q_OBJECT

public:
    // The guard lives as long as `field`.
    static void install(QObject *field);

    bool isComposing() const { return m_composing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CompositionKeyGuard(QObject *field);

    bool m_composing = false;
};
