#include "ui/settings/SegmentedPicker.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikSegment.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// The row of segments is one group to a reader, named after its row: each
// segment is then read by its own text within it.
QAccessibleInterface *pickerFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("SegmentedPicker") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
    return nullptr;
}

} // namespace

SegmentedPicker::SegmentedPicker(const QList<Choice> &choices, QWidget *parent)
    : QWidget(parent), m_choices(choices), m_group(new QButtonGroup(this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pickerFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    auto *layout = new QHBoxLayout(this);
    // Room around each segment for its raised plate.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    for (int index = 0; index < choices.size(); ++index) {
        auto *button = new QToolButton(this);
        button->setObjectName(u"segment%1"_s.arg(index));
        button->setText(QString(choices[index].label).replace(u'&', u"&&"_s));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumWidth(button->sizeHint().width() + 12);
        m_group->addButton(button, index);
        layout->addWidget(button);
    }
    // Toggled, not clicked: a screen reader's toggle action checks a segment
    // without clicking it. setValue() blocks the group, so only a user's
    // choice gets here.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (!checked)
            return;
        showChosen();
        Q_EMIT picked(m_choices.at(index).value);
    });
    showChosen();
}

void SegmentedPicker::setValue(const QVariant &value)
{
    const QSignalBlocker blocker(m_group);
    // An exclusive group keeps one button checked; none needs it relaxed.
    m_group->setExclusive(false);
    for (int index = 0; index < m_choices.size(); ++index)
        m_group->button(index)->setChecked(value.isValid() && m_choices[index].value == value);
    m_group->setExclusive(true);
    showChosen();
}

QVariant SegmentedPicker::value() const
{
    const int index = m_group->checkedId();
    return index < 0 ? QVariant() : m_choices.at(index).value;
}

QAbstractButton *SegmentedPicker::button(int index) const
{
    return m_group->button(index);
}

void SegmentedPicker::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        showChosen();
        update();
    }
}

void SegmentedPicker::paintEvent(QPaintEvent *)
{
    // The segments sit on a shaded plate, as the window's switches do.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DorvikPalette::headerShade(palette()));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

// The chosen segment raised in the accent colour; with none chosen, no
// segment looks chosen.
void SegmentedPicker::showChosen()
{
    for (QAbstractButton *segment : m_group->buttons())
        DorvikSegment::setChosen(*static_cast<QToolButton *>(segment), segment->isChecked(),
                                 palette().color(QPalette::Highlight));
}
