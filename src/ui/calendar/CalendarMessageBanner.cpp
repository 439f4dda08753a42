#include "ui/calendar/CalendarMessageBanner.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace {
constexpr int symbolSize = 14;
// A long message from Google keeps the calendar in view: the rest is in the tooltip.
constexpr int maximumLines = 3;
} // namespace

CalendarMessageBanner::CalendarMessageBanner(const QString &name, const QString &buttonTitle,
                                             QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
    const QFont font = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 6, 20, 6);

    auto *symbol = new QLabel(this);
    DorvikTheme::setSymbol(*symbol, QStringLiteral("exclamationmark.triangle"), symbolSize);
    row->addWidget(symbol);

    m_text = new QLabel(this);
    m_text->setObjectName(name + QStringLiteral("Text"));
    // Error texts come from Google and the sync: never rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setFont(font);
    m_text->setMaximumHeight(QFontMetrics(font).lineSpacing() * maximumLines);
    QPalette orange = m_text->palette();
    orange.setColor(QPalette::WindowText, DorvikPalette::warningOrange());
    m_text->setPalette(orange);
    row->addWidget(m_text);

    m_button = new QPushButton(buttonTitle, this);
    m_button->setObjectName(name + QStringLiteral("Retry"));
    m_button->setFont(font);
    connect(m_button, &QPushButton::clicked, this, &CalendarMessageBanner::retryRequested);
    row->addWidget(m_button);
    row->addStretch(1);
    hide();
}

void CalendarMessageBanner::setMessage(const std::optional<QString> &message)
{
    m_text->setText(message.value_or(QString()));
    m_text->setToolTip(message.value_or(QString()).toHtmlEscaped());
    fitText();
    setVisible(message.has_value());
}

QString CalendarMessageBanner::message() const
{
    return m_text->text();
}

void CalendarMessageBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitText();
}

// A message that fits stays on one line with its button right after it; a
// longer one wraps across the row.
void CalendarMessageBanner::fitText()
{
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right() - m_button->sizeHint().width() -
                     symbolSize - 3 * layout()->spacing();
    const bool wraps = m_text->fontMetrics().horizontalAdvance(m_text->text()) > room;
    if (wraps == m_text->wordWrap())
        return;
    m_text->setWordWrap(wraps);
    m_text->setAlignment(Qt::AlignLeft | (wraps ? Qt::AlignTop : Qt::AlignVCenter));
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->setStretchFactor(m_text, wraps ? 1 : 0);
    row->setStretch(row->count() - 1, wraps ? 0 : 1);
}
