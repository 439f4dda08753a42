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
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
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
// It also decides whether the control is in sight only when the focus
// arrives; a scrolled page brings a control below its fold into sight just
// after that, so the frame looks again whenever the control or a page
// around it moves.
// Where the ring has no room outside its control, as round a page that
// fills its popover, it runs just inside the control's edges instead.
class RingFrame : public QFocusFrame
{
public:
    using QFocusFrame::QFocusFrame;

    void fitInRoom()
    {
        const QWidget *ringed = widget();
        if (!ringed || !parentWidget())
            return;
        const QMargins margins = ringMargins();
        const QRect control(ringed->mapTo(parentWidget(), QPoint()), ringed->size());
        const QRect room = parentWidget()->rect();
        m_inside = !room.contains(control + margins) && room.contains(control);
        const QRect band = m_inside ? rect() - margins : rect();
        setMask(QRegion(band) - QRegion(band - margins));
        update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::StyleChange)
            return false;
        const bool filtered = QFocusFrame::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            fitInRoom();
            showIfInSight();
            break;
        default:
            break;
        }
        return filtered;
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!widget())
            return;
        QStylePainter painter(this);
        QStyleOption option;
        initStyleOption(&option);
        const QMargins margins = ringMargins();
        // Round the part of the control its pages show, not beyond.
        painter.setClipRect(shownPart().translated(-pos()) + margins);
        if (m_inside)
            option.rect -= margins;
        painter.drawControl(QStyle::CE_FocusFrame, option);
    }

private:
    // The part of the control in sight in this frame's parent, in its coordinates.
    QRect shownPart() const
    {
        QRect part = widget()->rect();
        for (const QWidget *inner = widget(); inner != parentWidget() && inner->parentWidget();
             inner = inner->parentWidget())
            part = part.translated(inner->pos()).intersected(inner->parentWidget()->rect());
        return part;
    }

    QMargins ringMargins() const
    {
        const int horizontal = style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
        const int vertical = style()->pixelMetric(QStyle::PM_FocusFrameVMargin);
        return {horizontal, vertical, horizontal, vertical};
    }

    void showIfInSight()
    {
        const QWidget *ringed = widget();
        if (!ringed || !parentWidget())
            return;
        const bool inSight = ringed->isVisible() && parentWidget()->rect().intersects(geometry());
        if (inSight && isHidden()) {
            raise();
            show();
        } else if (!inSight && !isHidden()) {
            hide();
        }
    }

    bool m_inside = false;
};

// A page that scrolls shows the whole ring of a control near its edge, not
// only the control, which is all that it brings into sight itself.
void bringRingIntoSight(QWidget &focus)
{
    for (QWidget *parent = focus.parentWidget(); parent; parent = parent->parentWidget()) {
        auto *page = qobject_cast<QScrollArea *>(parent);
        if (!page)
            continue;
        if (!page->widget() || !page->widget()->isAncestorOf(&focus))
            return;
        // One pixel more for the rounding of an odd size's centre.
        const int horizontal = focus.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        const int vertical = focus.style()->pixelMetric(QStyle::PM_FocusFrameVMargin) + 1;
        const QPoint centre = focus.mapTo(page->widget(), focus.rect().center());
        page->ensureVisible(centre.x(), centre.y(), focus.width() / 2 + horizontal,
                            focus.height() / 2 + vertical);
        return;
    }
}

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
    static_cast<RingFrame *>(m_frame.data())->fitInRoom();
    if (m_keyboardDriven)
        bringRingIntoSight(*focus);
}
