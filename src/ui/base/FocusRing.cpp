#include "ui/base/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QFocusFrame>

namespace {

constexpr char drawsOwnRingProperty[] = "dorvikDrawsOwnFocusRing";

bool wantsRing(const QWidget &widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) && !widget.isWindow() &&
           !widget.property(drawsOwnRingProperty).toBool();
}

// Qt's focus frame hides for good when its control changes style, waiting
// for a platform style to put it back; ours never does, and a segment
// restyles itself each time it is chosen, so the frame stays.
class RingFrame : public QFocusFrame
{
public:
    using QFocusFrame::QFocusFrame;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::StyleChange)
            return false;
        return QFocusFrame::eventFilter(watched, event);
    }
};

} // namespace

FocusRing::FocusRing(QObject *parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow(now); });
}

void FocusRing::install()
{
    static QPointer<FocusRing> installed;
    if (!installed)
        installed = new FocusRing(qApp);
}

void FocusRing::drawsOwnRing(QWidget &widget)
{
    widget.setProperty(drawsOwnRingProperty, true);
}

void FocusRing::follow(QWidget *focus)
{
    if (!focus || !wantsRing(*focus)) {
        if (m_frame)
            m_frame->setWidget(nullptr);
        return;
    }
    // The frame lives in a window and dies with it; the next focus makes another.
    if (!m_frame)
        m_frame = new RingFrame(focus->window());
    m_frame->setWidget(focus);
}
