/*
 * Draws and edits the repeat rule held in EventEditorState, keeping no copy of its own. The
 * constructor builds the rows once, and refresh() then fills, shows and hides them from the state.
 * A control's handler writes its field and calls changed(), which redraws the panel and emits
 * edited(). Rows that are hidden keep their values in the state, so switching the frequency or the
 * ending back brings them up again.
 */
#include "ui/events/EventRecurrencePanel.h"

#include "model/LocalTimeResolver.h"
#include "model/Weekday.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorPopup.h"
#include "ui/base/SpokenValue.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventEditorState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

using namespace Qt::Literals::StringLiterals;
using TextStyle = DorvikTheme::TextStyle;
using Frequency = CalendarSeriesDraft::Frequency;
using Ending = CalendarSeriesDraft::Ending;

namespace {

// Indexed by weekday number less one, with Sunday first: 1 gives 日 at index 0, and 7 gives 土 at
// index 6.
const std::array<QString, 7> weekdayLabels{u"日"_s, u"月"_s, u"火"_s, u"水"_s,
                                           u"木"_s, u"金"_s, u"土"_s};

QString frequencyLabel(Frequency frequency)
{
    switch (frequency) {
    case Frequency::daily:
        return u"毎日"_s;
    case Frequency::weekly:
        return u"毎週"_s;
    case Frequency::monthly:
        return u"毎月"_s;
    case Frequency::yearly:
        return u"毎年"_s;
    }
    // A value outside the four cases gets an empty label.
    return {};
}

QString endingLabel(Ending ending)
{
    switch (ending) {
    case Ending::count:
        return u"回数で指定"_s;
    case Ending::until:
        return u"終了日まで"_s;
    case Ending::never:
        return u"終了しない"_s;
    }
    return {};
}

// The layout installs itself on `row`, which then owns it. A caller that wants margins sets them
// afterwards, as the end-date button does.
QHBoxLayout *tightRow(QWidget *row)
{
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    return line;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    return DorvikTheme::plainLabel(text, TextStyle::caption, true, parent);
}

} // namespace

// The build methods fill the member pointers that refresh() reads without a null test, so
// refresh() has to stay the last step.
EventRecurrencePanel::EventRecurrencePanel(EventEditorState &state, Qt::DayOfWeek firstWeekday,
                                           QWidget *parent)
    : QWidget(parent), m_state(state), m_firstWeekday(firstWeekday)
{
    setObjectName(u"eventRecurrencePanel"_s);
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(DorvikTheme::plainLabel(title, TextStyle::headline, false, this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"eventRecurrenceScroll"_s);
    // Tab stops on the scrolled rows too; a reader reads them by the panel's title.
    m_scroll->setAccessibleName(title);
    // Lets the rows take the width of the viewport; with the horizontal bar off, anything wider
    // could not be scrolled to.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *rows = new QWidget(m_scroll);
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(2, 2, 2, 2);
    rowColumn->setSpacing(14);
    rowColumn->setAlignment(Qt::AlignTop);
    m_repeats = new QCheckBox(u"繰り返す"_s, rows);
    m_repeats->setObjectName(u"eventRecurrenceRepeats"_s);
    // clicked comes from the user and not from setChecked(), so refresh() can set the box without
    // coming back here. The acknowledgement box relies on the same.
    connect(m_repeats, &QCheckBox::clicked, this, &EventRecurrencePanel::setRepeats);
    rowColumn->addWidget(m_repeats);

    // Holds everything below the switch, so that refresh() can hide it in one step.
    m_details = new QWidget(rows);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(14);
    details->addWidget(buildFrequencyRow(m_details));
    details->addWidget(buildWeekdayRow(m_details));
    details->addWidget(buildEndingRows(m_details));
    m_zoneCaption = caption(QString(), m_details);
    m_zoneCaption->setObjectName(u"eventRecurrenceZone"_s);
    details->addWidget(m_zoneCaption);
    details->addWidget(caption(
        u"月末やうるう日は、該当日がない月・年を飛ばします。シリーズ作成のUndoは未対応です。全体／今回以降の日時・ルール変更や、ゲスト付きの操作はGoogleカレンダーで行ってください。"_s,
        m_details));
    m_acknowledged = new QCheckBox(u"上記の制限を確認しました"_s, m_details);
    m_acknowledged->setObjectName(u"eventRecurrenceAcknowledged"_s);
    m_acknowledged->setFont(DorvikTheme::font(TextStyle::caption));
    connect(m_acknowledged, &QCheckBox::clicked, this, [this](bool checked) {
        m_state.seriesAcknowledged = checked;
        changed();
    });
    details->addWidget(m_acknowledged);
    rowColumn->addWidget(m_details);
    m_scroll->setWidget(rows);
    column->addWidget(m_scroll);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    auto *close = new QPushButton(u"設定を閉じる"_s, this);
    close->setObjectName(u"eventRecurrenceClose"_s);
    // Inside a QDialog an auto-default button could answer an Enter meant for another control.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &EventRecurrencePanel::closeRequested);
    closeRow->addWidget(close);
    column->addLayout(closeRow);
    refresh();
}

QWidget *EventRecurrencePanel::buildFrequencyRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    QHBoxLayout *line = tightRow(row);
    line->addWidget(new QLabel(u"頻度"_s, row));
    m_frequency = new QComboBox(row);
    m_frequency->setObjectName(u"eventRecurrenceFrequency"_s);
    m_frequency->setAccessibleName(u"頻度"_s);
    for (const Frequency frequency : CalendarSeriesDraft::allFrequencies)
        m_frequency->addItem(frequencyLabel(frequency), int(frequency));
    // activated reports the user's choice alone, so the setCurrentIndex() in refresh() needs no
    // signal blocker.
    connect(m_frequency, &QComboBox::activated, this, [this](int index) {
        m_state.seriesFrequency = Frequency(m_frequency->itemData(index).toInt());
        changed();
    });
    line->addWidget(m_frequency);
    line->addSpacing(8);
    m_interval = new QSpinBox(row);
    m_interval->setObjectName(u"eventRecurrenceInterval"_s);
    m_interval->setAccessibleName(u"間隔"_s);
    // The same limits hold for each frequency: 1 to 52 days, weeks, months or years.
    m_interval->setRange(1, 52);
    m_interval->setPrefix(u"間隔 "_s);
    // Unlike activated, valueChanged also fires for setValue() from code, which is why refresh()
    // blocks the signals of both spin boxes.
    connect(m_interval, &QSpinBox::valueChanged, this, [this](int value) {
        m_state.seriesInterval = value;
        changed();
    });
    line->addWidget(m_interval);
    line->addStretch();
    return row;
}

QWidget *EventRecurrencePanel::buildWeekdayRow(QWidget *parent)
{
    m_weekdayRow = new QWidget(parent);
    m_weekdayRow->setObjectName(u"eventRecurrenceWeekdays"_s);
    auto *column = new QVBoxLayout(m_weekdayRow);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    column->addWidget(caption(u"曜日（開始日の曜日は必須）"_s, m_weekdayRow));
    auto *line = new QHBoxLayout;
    line->setSpacing(5);
    // Equal stretches at both ends centre the buttons.
    line->addStretch();
    QFont font = DorvikTheme::font(TextStyle::body);
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        auto *button = new QToolButton(m_weekdayRow);
        button->setObjectName(u"eventRecurrenceWeekday"_s);
        // refresh() reads the number back from this property, while the click handler captures its
        // own copy.
        button->setProperty("weekday", weekday);
        button->setText(weekdayLabels[std::size_t(weekday - 1)]);
        button->setFont(font);
        // Seven buttons of 32 with six gaps of 5 take 254 pixels. The panel's 320 less margins of
        // 16 and 2 on each side leaves 284, so the row fits with 30 to spare.
        button->setFixedSize(weekdayWidth, weekdayHeight);
        // A click flips the button by itself; the refresh() that follows sets it again from the
        // state, which has the last word.
        button->setCheckable(true);
        connect(button, &QToolButton::clicked, this, [this, weekday] { pressWeekday(weekday); });
        m_weekdays.append(button);
        line->addWidget(button);
    }
    line->addStretch();
    column->addLayout(line);
    return m_weekdayRow;
}

// Builds the rows for both the count and the end date. refresh() shows the one the ending calls
// for, or neither when the series never ends.
QWidget *EventRecurrencePanel::buildEndingRows(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *endingRow = new QWidget(box);
    QHBoxLayout *line = tightRow(endingRow);
    line->addWidget(new QLabel(u"終了"_s, endingRow));
    m_ending = new QComboBox(endingRow);
    m_ending->setObjectName(u"eventRecurrenceEnding"_s);
    m_ending->setAccessibleName(u"終了"_s);
    for (const Ending ending : CalendarSeriesDraft::allEndings)
        m_ending->addItem(endingLabel(ending), int(ending));
    connect(m_ending, &QComboBox::activated, this, [this](int index) {
        m_state.seriesEnding = Ending(m_ending->itemData(index).toInt());
        changed();
    });
    line->addWidget(m_ending);
    line->addStretch();
    column->addWidget(endingRow);

    m_countRow = new QWidget(box);
    QHBoxLayout *countLine = tightRow(m_countRow);
    m_count = new QSpinBox(m_countRow);
    m_count->setObjectName(u"eventRecurrenceCount"_s);
    m_count->setAccessibleName(u"回数"_s);
    // The first event counts, as the prefix says, so 1 means that event alone.
    m_count->setRange(1, 365);
    m_count->setPrefix(u"初回を含めて "_s);
    m_count->setSuffix(u" 回"_s);
    connect(m_count, &QSpinBox::valueChanged, this, [this](int value) {
        m_state.seriesCount = value;
        changed();
    });
    countLine->addWidget(m_count);
    countLine->addStretch();
    column->addWidget(m_countRow);

    m_untilRows = new QWidget(box);
    auto *untilColumn = new QVBoxLayout(m_untilRows);
    untilColumn->setContentsMargins(0, 0, 0, 0);
    untilColumn->setSpacing(14);
    m_untilButton = new QPushButton(m_untilRows);
    m_untilButton->setObjectName(u"eventRecurrenceUntil"_s);
    // The button has no text of its own, only labels laid over it, so a reader needs the name from
    // here.
    m_untilButton->setAccessibleName(u"繰り返しの終了日"_s);
    m_untilButton->setFlat(true);
    m_untilButton->setAutoDefault(false);
    // QPushButton takes its size from its own text and icon, not from a layout put on it, so the
    // height for the labels is set by hand.
    m_untilButton->setMinimumHeight(34);
    QHBoxLayout *buttonLine = tightRow(m_untilButton);
    buttonLine->setContentsMargins(9, 9, 9, 9);
    // Plain labels let the mouse through, so a click on the text still presses the button.
    buttonLine->addWidget(new QLabel(u"終了日"_s, m_untilButton));
    buttonLine->addStretch();
    m_untilDate = new QLabel(m_untilButton);
    m_untilDate->setObjectName(u"eventRecurrenceUntilDate"_s);
    buttonLine->addWidget(m_untilDate);
    connect(m_untilButton, &QPushButton::clicked, this, &EventRecurrencePanel::openUntilCalendar);
    untilColumn->addWidget(m_untilButton);
    untilColumn->addWidget(caption(u"終了日に始まる予定も含みます。"_s, m_untilRows));
    column->addWidget(m_untilRows);
    return box;
}

// The start is an instant, and its weekday depends on the zone. Monday 23:00 in UTC is already
// Tuesday in Tokyo, so a series in Tokyo time gets 3 here, not 2.
int EventRecurrencePanel::startWeekday() const
{
    return sundayFirstWeekday(LocalTimeResolver::dateIn(m_state.start, m_state.seriesCalendar()));
}

// An empty set stands for the start's own weekday. With a start on Wednesday (4), an empty set
// shows 4 alone, while {2, 4} shows Monday and Wednesday.
bool EventRecurrencePanel::isWeekdayShown(int weekday) const
{
    return m_state.seriesWeekdays.isEmpty() ? weekday == startWeekday()
                                            : m_state.seriesWeekdays.contains(weekday);
}

// Emits nothing, so the owner may call it whenever the form changes, the start date and zone
// included.
void EventRecurrencePanel::refresh()
{
    m_repeats->setChecked(m_state.repeats);
    m_details->setVisible(m_state.repeats);
    // The scroll area has a fixed height in either state, so rows that appear or vanish below the
    // switch scroll instead of resizing the popover.
    m_scroll->setFixedHeight(m_state.repeats ? expandedHeight : collapsedHeight);
    m_frequency->setCurrentIndex(m_frequency->findData(int(m_state.seriesFrequency)));
    {
        // Without the blocker setValue() would run the handler, which calls changed() and so
        // reports an edit nobody made. A stored value outside the range would also be written back
        // clamped.
        const QSignalBlocker blocker(m_interval);
        m_interval->setValue(m_state.seriesInterval);
    }
    m_weekdayRow->setVisible(m_state.seriesFrequency == Frequency::weekly);
    const int start = startWeekday();
    for (QToolButton *button : std::as_const(m_weekdays)) {
        const int weekday = button->property("weekday").toInt();
        const bool selected = isWeekdayShown(weekday);
        button->setChecked(selected);
        // The start's weekday is a required part of the series, so its button cannot be pressed.
        button->setEnabled(weekday != start);
        // Every change redraws all seven: a reader hears only a day whose
        // choice changed.
        SpokenValue::name(*button, weekdayLabels[std::size_t(weekday - 1)] + u"曜日"_s +
                                       (selected ? u" 選択済み"_s : QString()));
        // The style sheet holds fixed colour values, so they are taken from the palette anew at
        // each refresh. The unselected background is the text colour at an alpha of 13 in 255,
        // about 5%.
        QPalette palette = button->palette();
        button->setStyleSheet(
            selected ? u"QToolButton { color: %1; background: %2; border-radius: 8px; }"_s.arg(
                           palette.color(QPalette::HighlightedText).name(),
                           palette.color(QPalette::Highlight).name())
                     : u"QToolButton { border-radius: 8px; background: rgba(%1, %2, %3, 13); }"_s
                           .arg(palette.color(QPalette::WindowText).red())
                           .arg(palette.color(QPalette::WindowText).green())
                           .arg(palette.color(QPalette::WindowText).blue()));
    }
    m_ending->setCurrentIndex(m_ending->findData(int(m_state.seriesEnding)));
    m_countRow->setVisible(m_state.seriesEnding == Ending::count);
    {
        const QSignalBlocker blocker(m_count);
        m_count->setValue(m_state.seriesCount);
    }
    m_untilRows->setVisible(m_state.seriesEnding == Ending::until);
    // The stored end is an instant too, so the label needs the series' calendar to name the right
    // day.
    m_untilDate->setText(
        EventEditorDates::dateLabel(m_state.seriesUntil, true, m_state.seriesCalendar()));
    m_zoneCaption->setText(m_state.isAllDay ? u"終日予定は日付で保存します"_s
                                            : u"タイムゾーン: "_s + m_state.seriesTimeZoneID);
    m_acknowledged->setChecked(m_state.seriesAcknowledged);
}

// Call it after the state is written. The panel is redrawn before the signal, so listeners find it
// already matching the state.
void EventRecurrencePanel::changed()
{
    refresh();
    Q_EMIT edited();
}

void EventRecurrencePanel::setRepeats(bool repeats)
{
    m_state.repeats = repeats;
    changed();
    // refresh() has just changed the scroll area's height, so the window round the panel is fitted
    // again. A panel with no parent is its own window and is left alone.
    if (QWidget *popover = window(); popover != this)
        popover->adjustSize();
}

// Turns one weekday on or off, never the start's. With a start on Wednesday (4) and an empty set,
// pressing Friday (6) first writes the implied 4 and then adds 6, giving {4, 6}; pressing Friday
// again leaves {4}.
void EventRecurrencePanel::pressWeekday(int weekday)
{
    const int start = startWeekday();
    if (weekday == start)
        return;
    QSet<int> weekdays = m_state.seriesWeekdays;
    const bool selected = isWeekdayShown(weekday);
    // Once another day joins, the set is no longer empty and the start's day would stop being
    // implied, so it is put in by name.
    if (weekdays.isEmpty())
        weekdays.insert(start);
    if (selected)
        weekdays.remove(weekday);
    else
        weekdays.insert(weekday);
    m_state.seriesWeekdays = weekdays;
    changed();
}

void EventRecurrencePanel::openUntilCalendar()
{
    m_state.showingSeriesUntilCalendar = true;
    delete m_untilPopup;
    m_untilPopup = new EditorPopup(this);
    m_untilPopup->setObjectName(u"eventRecurrenceUntilCalendar"_s);
    m_untilPopup->setAccessibleName(m_untilButton->accessibleName());
    auto *column = new QVBoxLayout(m_untilPopup);
    column->setContentsMargins(1, 1, 1, 1);
    // The end is turned into a day in the series' zone, the same zone pickUntilDay() uses to turn
    // a day back into an instant.
    const QDate day = LocalTimeResolver::dateIn(m_state.seriesUntil, m_state.seriesCalendar());
    column->addWidget(new EventDateCalendar(
        day, [this](const QDate &picked) { pickUntilDay(picked); }, day, m_firstWeekday,
        m_untilPopup));
    // Closing without a pick also ends here, so the flag does not stay set.
    connect(m_untilPopup, &EditorPopup::closed, this, [this] {
        m_state.showingSeriesUntilCalendar = false;
        changed();
    });
    // With the panel hidden there is no button on screen to hang under; the calendar is still made
    // and can be reached through untilCalendar().
    if (isVisible()) {
        m_untilPopup->showUnder(*m_untilButton);
        m_untilPopup->findChild<EventDateCalendar *>()->focusDay();
    }
}

// Stores the start of the picked day in the series' zone. It works with no calendar open as well,
// so it clears the flag itself and calls changed() in any case.
void EventRecurrencePanel::pickUntilDay(const QDate &day)
{
    const QDateTime start = LocalTimeResolver::startOfDay(day, m_state.seriesCalendar());
    // A day that gives no valid start leaves the earlier end date in place.
    if (start.isValid())
        m_state.seriesUntil = start;
    m_state.showingSeriesUntilCalendar = false;
    if (m_untilPopup)
        m_untilPopup->close();
    changed();
}
