#include "ui/calendar/CalendarMessageBanner.h"

#include "platform/FailureDescription.h"
#include "ui/base/DetailDisclosure.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/SpokenMessage.h"
#include "ui/base/StatusText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int symbolSize = 14;
// A long message from Google keeps the calendar in view: the rest is in the tooltip.
constexpr int maximumLines = 3;

// `text` wrapped at `width` in `font`, ending in 「…」 on its last allowed
// line when it needs more: a cut line would hide that anything is missing.
QString withinLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (++lines == maximumLines)
            lastStart = line.textStart();
    }
    layout.endLayout();
    if (lines <= maximumLines)
        return text;
    const QString rest = QString(text.mid(lastStart)).replace(u'\n', u' ');
    return text.left(lastStart) + QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
}
} // namespace

CalendarMessageBanner::CalendarMessageBanner(const QString &name, const QString &buttonTitle,
                                             QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
    const QFont font = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 6, 20, 6);
    column->setSpacing(2);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_row);
    auto *row = m_row;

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
    StatusText::apply(*m_text, StatusText::Tone::warning);
    row->addWidget(m_text);

    m_button = new QPushButton(buttonTitle, this);
    m_button->setObjectName(name + QStringLiteral("Retry"));
    m_button->setFont(font);
    connect(m_button, &QPushButton::clicked, this, &CalendarMessageBanner::retryRequested);
    row->addWidget(m_button);
    m_openButton = new QPushButton(this);
    m_openButton->setObjectName(name + QStringLiteral("Open"));
    m_openButton->setFont(font);
    m_openButton->hide();
    connect(m_openButton, &QPushButton::clicked, this, &CalendarMessageBanner::openRequested);
    row->addWidget(m_openButton);
    row->addStretch(1);
    // A line of message is as tall with its button as without, so that the
    // banners below the calendar keep one height whichever shows.
    row->addStrut(m_button->sizeHint().height());

    m_details = new DetailDisclosure(name, font, this);
    column->addWidget(m_details);
    hide();
}

void CalendarMessageBanner::setMessage(const std::optional<QString> &message)
{
    m_message = message.value_or(QString());
    m_sentences = mainMessage(m_message);
    m_text->setText(m_sentences);
    m_text->setToolTip(m_sentences.toHtmlEscaped());
    m_details->setMessage(m_message);
    fitText();
    setVisible(message.has_value());
    SpokenMessage::announce(*this, objectName(), message ? m_sentences : QString());
}

void CalendarMessageBanner::setButtonTitle(const QString &title)
{
    if (m_button->text() == title)
        return;
    m_button->setText(title);
    fitText();
}

void CalendarMessageBanner::setOpenTitle(const QString &title)
{
    if (m_openButton->text() == title)
        return;
    m_openButton->setText(title);
    m_openButton->setVisible(!title.isEmpty());
    fitText();
}

void CalendarMessageBanner::setRetryOffered(bool offered)
{
    m_button->setVisible(offered);
    fitText();
}

void CalendarMessageBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitText();
}

// A message that fits stays on one line with its button right after it; a
// longer one wraps across the row, at most over its lines.
void CalendarMessageBanner::fitText()
{
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int retry = m_button->isVisibleTo(this) ? m_button->sizeHint().width() : 0;
    const int open =
        m_openButton->isVisibleTo(this) ? m_openButton->sizeHint().width() + m_row->spacing() : 0;
    const int room = width() - margins.left() - margins.right() - retry - open - symbolSize -
                     3 * m_row->spacing();
    const bool wraps = m_text->fontMetrics().horizontalAdvance(m_sentences) > room;
    const QString shown = wraps ? withinLines(m_sentences, m_text->font(), room) : m_sentences;
    if (m_text->text() != shown)
        m_text->setText(shown);
    // A wrapped label would settle for a narrow column of its own choosing:
    // it takes the whole row, so that its lines are the ones counted above.
    m_text->setMinimumWidth(wraps ? std::max(0, room) : 0);
    if (wraps == m_text->wordWrap())
        return;
    m_text->setWordWrap(wraps);
    m_text->setAlignment(Qt::AlignLeft | (wraps ? Qt::AlignTop : Qt::AlignVCenter));
    m_row->setStretchFactor(m_text, wraps ? 1 : 0);
    m_row->setStretch(m_row->count() - 1, wraps ? 0 : 1);
}
