#include "ui/calendar/CalendarMessageBanner.h"

#include "ui/window/base/DorvikPalette.h"
#include "ui/window/base/DorvikTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int symbolSize = 14;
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
    symbol->setPixmap(
        DorvikTheme::icon(QStringLiteral("exclamationmark.triangle")).pixmap(symbolSize));
    row->addWidget(symbol);

    m_text = new QLabel(this);
    m_text->setObjectName(name + QStringLiteral("Text"));
    // Error texts come from Google and the sync: never rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(font);
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QPalette orange = m_text->palette();
    orange.setColor(QPalette::WindowText, DorvikPalette::warningOrange());
    m_text->setPalette(orange);
    row->addWidget(m_text, 1);

    m_button = new QPushButton(buttonTitle, this);
    m_button->setObjectName(name + QStringLiteral("Retry"));
    m_button->setFont(font);
    connect(m_button, &QPushButton::clicked, this, &CalendarMessageBanner::retryRequested);
    row->addWidget(m_button);
    row->addStretch();
    hide();
}

void CalendarMessageBanner::setMessage(const std::optional<QString> &message)
{
    m_text->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

QString CalendarMessageBanner::message() const
{
    return m_text->text();
}
