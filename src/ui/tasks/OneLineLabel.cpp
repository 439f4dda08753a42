#include "ui/tasks/OneLineLabel.h"

#include "ui/base/DorvikTheme.h"

OneLineLabel::OneLineLabel(const QString &text, QWidget *parent) : QLabel(parent), m_fullText(text)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    elide();
}

QSize OneLineLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void OneLineLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void OneLineLabel::elide()
{
    DorvikTheme::setOneLineText(*this, m_fullText, width());
}
