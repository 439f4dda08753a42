#include "SidePanel.h"

#include "platform/FailureDescription.h"
#include "ui/base/DetailDisclosure.h"

#include "model/CalendarRecord.h"
#include "model/TaskListRecord.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EmptyContentView.h"
#include "ui/base/HexColor.h"
#include "ui/base/StatusText.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Style = DorvikTheme::TextStyle;

constexpr int padding = 16;
// What the rows may take: the panel less its padding and the scroller.
constexpr int contentWidth = SidePanel::fixedWidth - 2 * padding - DorvikTaskScroller::fixedWidth;

QLabel *styledLabel(const QString &text, Style style, QWidget *parent, bool secondary)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DorvikTheme::font(style));
    if (secondary)
        DorvikTheme::makeSecondary(*label);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// An icon and a caption in semibold secondary text, as section labels are.
QWidget *sectionLabel(const QString &symbol, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *icon = new QLabel(row);
    DorvikTheme::setSymbol(*icon, symbol, 12);
    layout->addWidget(icon);
    QFont font = DorvikTheme::font(Style::caption);
    font.setWeight(QFont::DemiBold);
    auto *label = styledLabel(text, Style::caption, row, true);
    label->setFont(font);
    layout->addWidget(label);
    layout->addStretch();
    return row;
}

// A 9-point dot in the calendar's colour.
class ColorDot : public QWidget
{
public:
    ColorDot(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color)
    {
        setFixedSize(9, 9);
    }
    const QColor &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// Check box text doubles "&": a title must not become a mnemonic.
QString plainButtonText(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped;
}

// What the panel shows of `contents`, line by line: the same lines make the
// same panel.
QStringList shownLines(const SidePanel::Contents &contents)
{
    QStringList lines{contents.email.value_or(QString()), contents.syncError.value_or(QString()),
                      QString::number(contents.hasFinishedSync),
                      QString::number(contents.storeTakesWrites)};
    for (const auto &list : contents.taskLists)
        lines << list->remoteID() << list->title() << QString::number(list->isVisible());
    for (const auto &calendar : contents.calendars) {
        const auto colorText =
            contents.dotColor ? contents.dotColor(*calendar) : calendar->colorHex();
        lines << calendar->remoteID() << calendar->title() << QString::number(calendar->isVisible())
              << colorText.value_or(QString());
    }
    return lines;
}

} // namespace

SidePanel::SidePanel(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_email(nullptr),
      m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("sidePanel"));
    setFixedWidth(fixedWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(divider(this));
    m_scroll->setWidgetResizable(true);
    m_scroll->setObjectName(QStringLiteral("sidePanelScroll"));
    DorvikTaskScroller::configure(*m_scroll);
    column->addWidget(m_scroll, 1);
}

QWidget *SidePanel::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(padding, padding, padding, padding);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(styledLabel(QStringLiteral("表示する項目"), Style::headline, header, false));
    m_email = styledLabel(QString(), Style::caption, header, true);
    m_email->setObjectName(QStringLiteral("sidePanelEmail"));
    texts->addWidget(m_email);
    texts->addWidget(styledLabel(QStringLiteral("カレンダーに表示する内容を選択"), Style::caption,
                                 header, true));
    row->addLayout(texts, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("sidePanelClose"));
    close->setAutoRaise(true);
    close->setIcon(DorvikTheme::icon(QStringLiteral("xmark.circle.fill")));
    close->setToolTip(QStringLiteral("閉じる"));
    close->setAccessibleName(QStringLiteral("閉じる"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

void SidePanel::setContents(const Contents &contents)
{
    m_email->setVisible(contents.email.has_value());
    if (contents.email) {
        DorvikTheme::setOneLineText(*m_email, *contents.email, fixedWidth - 2 * padding - 30);
    }
    // Built anew, the same boxes and labels would be told to a reader again
    // on every sync pass, and the keys on a box would be lost.
    QStringList lines = shownLines(contents);
    if (m_scroll->widget() && lines == m_shownLines)
        return;
    m_shownLines = std::move(lines);
    // The old content goes later: one of its check boxes may be the sender
    // whose change led here.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(buildContent(contents));
}

QWidget *SidePanel::buildContent(const Contents &contents)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sidePanelContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(18);
    if (!contents.email) {
        auto *label = styledLabel(QStringLiteral("Googleアカウントを接続してください"),
                                  Style::caption, content, true);
        label->setObjectName(QStringLiteral("sidePanelNotConnected"));
        column->addWidget(label);
    } else if (contents.taskLists.isEmpty() && contents.calendars.isEmpty()) {
        column->addWidget(buildStatus(contents, content));
    } else {
        addTaskListSection(contents, content);
        column->addWidget(divider(content));
        addCalendarSection(contents, content);
    }
    column->addStretch();
    return content;
}

QWidget *SidePanel::buildStatus(const Contents &contents, QWidget *parent)
{
    if (contents.syncError) {
        auto *status = new QWidget(parent);
        status->setObjectName(QStringLiteral("sidePanelSyncError"));
        auto *column = new QVBoxLayout(status);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto *titleRow = new QHBoxLayout;
        auto *icon = new QLabel(status);
        DorvikTheme::setSymbol(*icon, QStringLiteral("exclamationmark.triangle.fill"), 16);
        titleRow->addWidget(icon);
        auto *title =
            styledLabel(QStringLiteral("同期できませんでした"), Style::body, status, false);
        title->setObjectName(QStringLiteral("sidePanelSyncErrorTitle"));
        StatusText::apply(*title, StatusText::Tone::warning);
        titleRow->addWidget(title, 1);
        column->addLayout(titleRow);
        auto *message = styledLabel(mainMessage(*contents.syncError), Style::caption, status, true);
        message->setObjectName(QStringLiteral("sidePanelSyncErrorMessage"));
        message->setWordWrap(true);
        column->addWidget(message);
        auto *details = new DetailDisclosure(QStringLiteral("sidePanelSyncError"),
                                             DorvikTheme::font(Style::caption), status);
        details->setMessage(*contents.syncError);
        column->addWidget(details);
        // A retry that the store cannot record would only fail the same way.
        if (contents.storeTakesWrites) {
            auto *retry = new QPushButton(QStringLiteral("再試行"), status);
            retry->setObjectName(QStringLiteral("sidePanelRetryButton"));
            connect(retry, &QPushButton::clicked, this, [this] {
                if (m_actions.retry)
                    m_actions.retry();
            });
            column->addWidget(retry, 0, Qt::AlignLeft);
        }
        return status;
    }
    if (!contents.hasFinishedSync) {
        auto *row = new QWidget(parent);
        row->setObjectName(QStringLiteral("sidePanelSyncing"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto *indicator = new QProgressBar(row);
        indicator->setRange(0, 0);
        indicator->setTextVisible(false);
        indicator->setFixedSize(28, 8);
        layout->addWidget(indicator);
        auto *text = styledLabel(QStringLiteral("Googleのデータを同期しています…"), Style::caption,
                                 row, false);
        text->setObjectName(QStringLiteral("sidePanelSyncingText"));
        layout->addWidget(text, 1);
        return row;
    }
    auto *empty =
        new EmptyContentView(QStringLiteral("tray"), QStringLiteral("項目がありません"), parent);
    empty->setObjectName(QStringLiteral("sidePanelEmpty"));
    return empty;
}

void SidePanel::addTaskListSection(const Contents &contents, QWidget *content)
{
    auto *section = new QWidget(content);
    section->setObjectName(QStringLiteral("sidePanelTaskLists"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(sectionLabel(QStringLiteral("checklist"), QStringLiteral("タスク"), section));
    for (const auto &list : contents.taskLists) {
        auto *box = new QCheckBox(section);
        box->setObjectName(QStringLiteral("taskListToggle"));
        const int indicator =
            box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
            box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        box->setText(plainButtonText(box->fontMetrics().elidedText(list->title(), Qt::ElideRight,
                                                                   contentWidth - indicator - 4)));
        box->setProperty("remoteID", list->remoteID());
        box->setChecked(list->isVisible());
        box->setToolTip(list->title().toHtmlEscaped());
        connect(box, &QCheckBox::toggled, this, [this, list](bool visible) {
            if (m_actions.setTaskListVisible)
                m_actions.setTaskListVisible(list, visible);
        });
        column->addWidget(box);
    }
    content->layout()->addWidget(section);
}

void SidePanel::addCalendarSection(const Contents &contents, QWidget *content)
{
    auto *section = new QWidget(content);
    section->setObjectName(QStringLiteral("sidePanelCalendars"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        sectionLabel(QStringLiteral("calendar"), QStringLiteral("カレンダー"), section));
    for (const auto &calendar : contents.calendars) {
        auto *row = new QWidget(section);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("calendarToggle"));
        box->setProperty("remoteID", calendar->remoteID());
        box->setChecked(calendar->isVisible());
        box->setAccessibleName(calendar->title());
        connect(box, &QCheckBox::toggled, this, [this, calendar](bool visible) {
            if (m_actions.setCalendarVisible)
                m_actions.setCalendarVisible(calendar, visible);
        });
        layout->addWidget(box);
        const auto colorText =
            contents.dotColor ? contents.dotColor(*calendar) : calendar->colorHex();
        auto *dot = new ColorDot(HexColor::color(colorText), row);
        dot->setObjectName(QStringLiteral("calendarColorDot"));
        layout->addWidget(dot);
        auto *title = new QLabel(row);
        title->setObjectName(QStringLiteral("calendarTitle"));
        DorvikTheme::setOneLineText(*title, calendar->title(), contentWidth - 40);
        layout->addWidget(title, 1);
        column->addWidget(row);
    }
    auto *note =
        styledLabel(QStringLiteral("チェックは表示／非表示の設定です。新規予定の書き込み先は入"
                                   "力画面で選べます。編集は各カレンダーの権限に従います。"),
                    Style::caption2, section, true);
    note->setWordWrap(true);
    column->addWidget(note);
    content->layout()->addWidget(section);
}

void SidePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DorvikPalette::windowBackground(palette()));
}
