#pragma once

#include <QLabel>

// Plain text on one line where the layout gives it room for one, wrapped
// onto more lines where it gives less, so that a long text never widens its
// window and never loses words. Its height follows its width.
class NarrowWrappingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit NarrowWrappingLabel(const QString &text, QWidget *parent = nullptr);

    // The whole text on one line. A word-wrapped QLabel asks for a narrower,
    // taller box of its own choosing, and would wrap beside empty room.
    QSize sizeHint() const override;
};
