#pragma once

#include <QCheckBox>

// A check box whose text wraps within the width its layout gives it,
// instead of running past the edge of a fixed-width sheet. The whole box,
// text included, takes the click; the text stays its accessible name.
class WrappingCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit WrappingCheckBox(const QString &text, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    QRect indicatorRect() const;
    // Where the text goes in a box `width` wide.
    int textLeft() const;
    QRect textBounds(int width) const;
};
