#include "ui/base/FocusRing.h"

#include "ui/base/DorvikStyle.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTextEdit>

namespace {

constexpr char drawsOwnRingProperty[] = "dorvikDrawsOwnFocusRing";

QPointer<FocusRing> installed;

bool wantsRing(const QWidget &widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) && !widget.isWindow() &&
           !widget.property(drawsOwnRingProperty).toBool();
}

// Where typed keys go, whatever put the focus there.
bool takesText(const QWidget &widget)
{
    if (qobject_cast<const QLineEdit *>(&widget) || qobject_cast<const QAbstractSpinBox *>(&widget))
        return true;
    if (const auto *combo = qobject_cast<const QComboBox *>(&widget))
        return combo->isEditable();
    if (const auto *text = qobject_cast<const QTextEdit *>(&widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(&widget))
        return !plain->isReadOnly();
    return false;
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
    qApp->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        // Before the key moves the focus, so that the next control rings.
        if (watched->isWidgetType())
            setKeyboardDriven(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (watched->isWidgetType())
            setKeyboardDriven(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FocusRing::setKeyboardDriven(bool keyboardDriven)
{
    if (keyboardDriven == m_keyboardDriven)
        return;
    m_keyboardDriven = keyboardDriven;
    QWidget *focus = QApplication::focusWidget();
    follow(focus);
    // A view that rings its own item shows or hides it too.
    if (focus && focus->property(drawsOwnRingProperty).toBool()) {
        focus->update();
        if (auto *area = qobject_cast<QAbstractScrollArea *>(focus))
            area->viewport()->update();
    }
}

void FocusRing::install()
{
    if (!installed)
        installed = new FocusRing(qApp);
}

bool FocusRing::showsOn(const QWidget &view)
{
    return view.hasFocus() && (!installed || installed->m_keyboardDriven || takesText(view));
}

void FocusRing::paint(QPainter &painter, const QRect &outer)
{
    QStyleOption option;
    option.rect = outer;
    DorvikStyle::drawFocusFrame(option, painter);
}

int FocusRing::margin()
{
    return QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
}

void FocusRing::drawsOwnRing(QWidget &widget)
{
    widget.setProperty(drawsOwnRingProperty, true);
}

void FocusRing::follow(QWidget *focus)
{
    if (!focus || !wantsRing(*focus) || !(m_keyboardDriven || takesText(*focus))) {
        if (m_frame)
            m_frame->setWidget(nullptr);
        return;
    }
    // The frame lives in a window and dies with it; the next focus makes another.
    if (!m_frame)
        m_frame = new RingFrame(focus->window());
    m_frame->setWidget(focus);
}
