#include "ui/settings/SegmentedPicker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

SegmentedPicker::SegmentedPicker(const QList<Choice> &choices, QWidget *parent)
    : QWidget(parent), m_choices(choices), m_group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int index = 0; index < choices.size(); ++index) {
        auto *button = new QToolButton(this);
        button->setObjectName(u"segment%1"_s.arg(index));
        button->setText(QString(choices[index].label).replace(u'&', u"&&"_s));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(button, index);
        layout->addWidget(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this,
            [this](int index) { Q_EMIT picked(m_choices.at(index).value); });
}

void SegmentedPicker::setValue(const QVariant &value)
{
    const QSignalBlocker blocker(m_group);
    // An exclusive group keeps one button checked; none needs it relaxed.
    m_group->setExclusive(false);
    for (int index = 0; index < m_choices.size(); ++index)
        m_group->button(index)->setChecked(value.isValid() && m_choices[index].value == value);
    m_group->setExclusive(true);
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
