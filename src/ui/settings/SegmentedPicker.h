#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// A row of checkable buttons of which at most one is checked. A value that is
// none of the choices checks none, so a stored value outside them shows as
// such instead of as a guess.
class SegmentedPicker : public QWidget
{
    Q_OBJECT

public:
    struct Choice
    {
        QString label;
        QVariant value;
    };

    explicit SegmentedPicker(const QList<Choice> &choices, QWidget *parent = nullptr);

    // Checks the choice of `value`, or none; emits nothing.
    void setValue(const QVariant &value);
    // The checked choice's value; invalid while none is checked.
    QVariant value() const;
    QAbstractButton *button(int index) const;

Q_SIGNALS:
    // A click of the user; never a setValue().
    void picked(const QVariant &value);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showChosen();

    QList<Choice> m_choices;
    QButtonGroup *m_group;
};
