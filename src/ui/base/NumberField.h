#pragma once

#include <QLineEdit>

#include <optional>

// A field for a whole number that the user may type freely, a wrong text
// included, and step with ↑ and ↓ (its owner does the steps). A reader
// meets it as a spin button: its value is the number it shows, and each
// step is told as a new value, which a reader speaks while the keys stay.
class NumberField : public QLineEdit
{
    Q_OBJECT

public:
    explicit NumberField(const QString &text, QWidget *parent = nullptr);

    // What it accepts, as a reader is told.
    void setRange(qint64 minimum, qint64 maximum);
    qint64 minimum() const { return m_minimum; }
    qint64 maximum() const { return m_maximum; }

    // The number shown, in the user's locale; none while the text is none.
    std::optional<qint64> value() const;
    // Shows `value`, without group separators, and tells a reader of the
    // new value when it is new.
    void showStep(qint64 value);

private:
    qint64 m_minimum = 0;
    qint64 m_maximum = 0;
};
