/*
 * Builds the banner for one recurring event and locks its edit buttons on request. The event is
 * read only in the constructor, so a different event needs a new banner. The buttons edit nothing
 * themselves: their clicks go out as the two signals, and the owner acts on them. The constructor
 * sets no lock state, so the owner has to call setLocks for the buttons and the refusal line to
 * match the form.
 */
#include "ui/events/EventSeriesBanner.h"

#include "model/CalendarEventRecord.h"
#include "ui/base/DetailLinkButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/events/CalendarWebLink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QFont sizedFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    // Starts from the theme's body font to keep its family; the pixel size then replaces whatever
    // size the theme gave.
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QWidget *bannerLabel(bool isSeries, QWidget *parent)
{
    auto *label = new QWidget(parent);
    auto *row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *icon = new QLabel(label);
    DorvikTheme::setSymbol(*icon, u"repeat"_s, 14);
    row->addWidget(icon);
    auto *title = new QLabel(
        isSeries ? EventSeriesBanner::seriesText : EventSeriesBanner::occurrenceText, label);
    title->setObjectName(u"eventSeriesBannerTitle"_s);
    title->setFont(sizedFont(12, QFont::Medium));
    row->addWidget(title);
    row->addStretch();
    return label;
}

QPushButton *plainButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    // Keeps Return in a field of a surrounding dialog from clicking a banner button.
    button->setAutoDefault(false);
    button->setFont(sizedFont(12));
    button->setStyleSheet(u"QPushButton { text-align: left; padding: 2px 0; }"_s);
    return button;
}

} // namespace

EventSeriesBanner::EventSeriesBanner(const CalendarEventRecord &event, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"eventSeriesBanner"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // An event with both marks is the series itself.
    const bool isSeries = event.recurrenceJSON().has_value();
    column->addWidget(bannerLabel(isSeries, this));
    m_wholeSeries =
        plainButton(u"シリーズ全体の基本情報を編集…"_s, u"eventSeriesWholeButton"_s, this);
    connect(m_wholeSeries, &QPushButton::clicked, this,
            &EventSeriesBanner::seriesMetadataRequested);
    column->addWidget(m_wholeSeries, 0, Qt::AlignLeft);
    // Asked separately from isSeries: an event with both marks gets the series title and this
    // button as well. Without the ID, m_following stays null.
    if (event.recurringEventID()) {
        m_following =
            plainButton(u"今回以降の基本情報を編集…"_s, u"eventSeriesFollowingButton"_s, this);
        connect(m_following, &QPushButton::clicked, this, &EventSeriesBanner::seriesSplitRequested);
        column->addWidget(m_following, 0, Qt::AlignLeft);
    }
    m_refusal = DorvikTheme::plainLabel(refusalText, DorvikTheme::TextStyle::caption, true, this);
    m_refusal->setObjectName(u"eventSeriesRefusal"_s);
    // The first change of the form shows it: its line is kept so that the
    // dates and the all-day box below do not move under the pointer.
    QSizePolicy keepsRoom = m_refusal->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    // sizePolicy() returned a copy, so the changed policy takes effect only when it is set back on
    // the label.
    m_refusal->setSizePolicy(keepsRoom);
    column->addWidget(m_refusal);
    auto *hint = DorvikTheme::plainLabel(
        u"日時・繰り返し設定の全体／今回以降の変更はGoogleカレンダーから行ってください。"_s,
        DorvikTheme::TextStyle::caption, true, this);
    hint->setObjectName(u"eventSeriesWebHint"_s);
    column->addWidget(hint);
    auto *link = new DetailLinkButton(
        u"Googleカレンダーで開く"_s, event.webURL().value_or(QString()),
        [](const QString &raw) -> std::optional<QUrl> {
            // An event without a web address arrives here as an empty string, because the button
            // is given a plain string. It is turned back into nullopt, so that editorLink is told
            // there is no address and is not handed an empty one.
            return CalendarWebLink::editorLink(raw.isEmpty() ? std::nullopt
                                                             : std::optional<QString>(raw));
        },
        this);
    link->setObjectName(u"eventSeriesWebLink"_s);
    link->setFont(sizedFont(12));
    column->addWidget(link, 0, Qt::AlignLeft);
}

// Works from the two arguments alone and remembers no earlier call, so passing false twice unlocks
// the buttons again. Each call must therefore give both current values, not just the one that
// changed.
void EventSeriesBanner::setLocks(bool hasUnsavedChanges, bool hasPendingWork)
{
    const bool locked = hasUnsavedChanges || hasPendingWork;
    m_wholeSeries->setEnabled(!locked);
    // Null for an event that has no recurring event ID.
    if (m_following)
        m_following->setEnabled(!locked);
    // Follows unsaved edits alone, since the text asks the user to save: with only pending work
    // the buttons are locked and this line stays hidden.
    m_refusal->setVisible(hasUnsavedChanges);
}
