#include "ui/settings/SettingsForm.h"

#include "ui/base/DorvikTheme.h"
#include "ui/base/StatusText.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>

namespace SettingsForm {

QGroupBox *section(const QString &title, const QString &objectName, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(objectName);
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(8);
    return box;
}

QVBoxLayout *sectionLayout(QGroupBox &section)
{
    return static_cast<QVBoxLayout *>(section.layout());
}

QLabel *note(const QString &text, QWidget *parent)
{
    return DorvikTheme::plainLabel(text, DorvikTheme::TextStyle::caption, true, parent);
}

// The row is a widget of its own: a reader labels a control by every label
// beside it and by the titled section it stands in, so that a control
// directly in its section was labelled twice, by its row and its section.
void addRow(QBoxLayout &layout, const QString &label, QWidget *control, bool fillsRow)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(layout.spacing());
    auto *title = new QLabel(label, line);
    title->setTextFormat(Qt::PlainText);
    // A reader names the control after the row, not after the value it
    // shows or the section around it. A text is read as itself.
    title->setBuddy(control);
    if (control->accessibleName().isEmpty() && !qobject_cast<QLabel *>(control))
        control->setAccessibleName(label);
    row->addWidget(title);
    if (fillsRow) {
        row->addWidget(control, 1);
    } else {
        row->addStretch(1);
        row->addWidget(control);
    }
    layout.addWidget(line);
}

// The page itself is no Tab stop: it does nothing with the keys that its
// controls do not, and each control scrolls into view as Tab reaches it.
void makePage(QScrollArea &page)
{
    page.setWidgetResizable(true);
    page.setFrameShape(QFrame::NoFrame);
    page.setFocusPolicy(Qt::NoFocus);
}

void selectData(QComboBox &combo, const QVariant &value)
{
    const int index = value.isValid() ? combo.findData(value) : -1;
    if (index == combo.currentIndex())
        return;
    // Blocked signals still let Qt tell a reader the new value, which the
    // desktop's bridge reads out as the drop-down's new name.
    const QSignalBlocker blocker(&combo);
    combo.setCurrentIndex(index);
}

QLabel *warning(const QString &text, const QString &objectName, bool isError, QWidget *parent)
{
    auto *label = DorvikTheme::plainLabel(text, DorvikTheme::TextStyle::caption, false, parent);
    label->setObjectName(objectName);
    StatusText::apply(*label, isError ? StatusText::Tone::error : StatusText::Tone::warning);
    label->setVisible(false);
    return label;
}

} // namespace SettingsForm
