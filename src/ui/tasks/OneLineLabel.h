#pragma once

#include <QLabel>

// Plain text on one line, elided at the end to whatever width the layout
// gives it, with the full text in the tooltip.
class OneLineLabel : public QLabel
{
    Q_OBJECT

public:
    explicit OneLineLabel(const QString &text, QWidget *parent = nullptr);

    const QString &fullText() const { return m_fullText; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_fullText;
};
