#include "ui/events/EventEditorSheet.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/LocalTimeResolver.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorEscape.h"
#include "ui/base/EditorPopup.h"
#include "ui/base/HexColor.h"
#include "ui/base/RoundedPanel.h"
#include "ui/base/SpokenValue.h"
#include "ui/base/TitleCapsule.h"
#include "ui/events/CompositionKeyGuard.h"
#include "ui/events/EventAccessPanel.h"
#include "ui/events/EventAccessRules.h"
#include "ui/events/EventColorPalettePanel.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventDateField.h"
#include "ui/events/EventEditorChanges.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventEditorSubmission.h"
#include "ui/events/EventRecurrencePanel.h"
#include "ui/events/EventRemindersPanel.h"
#include "ui/events/EventRepeatSummary.h"
#include "ui/events/EventRichNotesEditor.h"
#include "ui/events/EventSeriesBanner.h"
#include "ui/events/EventTimeInput.h"
#include "ui/events/QuickCaptureTabs.h"
#include "ui/events/SeriesNotesField.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString discardTitle = u"この予定の未送信の編集全体を破棄しますか？"_s;
const QString discardMessage =
    u"公開範囲だけでなく、タイトル・日時・メモなど同時に保存した未送信の変更も取り消します。Googleへの書き込みは行いません。"_s;
const QString accessReviewNotice =
    u"Google側の状態を確認できないため、公開範囲・空き時間を含む編集を停止しています。入力は端末に保持しています。取り消す場合、この予定の未送信の編集全体を破棄し、Googleの現在値を再取得します。"_s;
const QString refusedWriteNotice =
    u"Googleがこの予定の変更を受け付けなかったため、送信を停止しています。入力は端末に保持しています。取り消す場合、この予定の未送信の編集全体を破棄し、Googleの現在値を再取得します。"_s;
const QString refusedDiscardMessage =
    u"タイトル・日時・メモなど、この予定の未送信の変更をすべて取り消します。Googleにまだ作成されていない予定は、この端末からも削除されます。Googleへの書き込みは行いません。"_s;

QFont sizedFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor primary(const QPalette &palette, float opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    return color;
}

QWidget *rule(QWidget *parent, int width, int height, float opacity)
{
    auto *line = new RoundedPanel(primary(parent->palette(), opacity), 0, parent);
    line->setFixedSize(width, height);
    return line;
}

QLabel *iconLabel(const QString &symbol, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    DorvikTheme::setSymbol(*label, symbol, size);
    return label;
}

// The space the style leaves beside a button's icon, with some slack.
constexpr int repeatIconGap = 12;

// `text` broken where the script allows into at most two lines of `width`,
// the second elided: a button's text does not wrap by itself.
QString inTwoLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    QTextLine second = layout.createLine();
    layout.endLayout();
    if (!second.isValid())
        return text;
    const QString rest = text.mid(second.textStart());
    return text.mid(first.textStart(), first.textLength()).trimmed() + u'\n' +
           QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
}

QPushButton *plainButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setStyleSheet(u"QPushButton { text-align: left; padding: 2px 0; }"_s);
    return button;
}

void tight(QBoxLayout *layout, int spacing)
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
}

// A dot in a calendar's or an event's colour.
QPixmap colorDot(const std::optional<QString> &hex, int size = 9)
{
    QPixmap dot(size, size);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(HexColor::color(hex));
    painter.drawEllipse(QRectF(0, 0, size, size));
    return dot;
}

QPushButton *choiceButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setFixedHeight(EventEditorSheet::calendarRowHeight - 4);
    return button;
}

bool isWritable(const CalendarRecord &calendar)
{
    return calendar.accessRole() == u"owner" || calendar.accessRole() == u"writer";
}

const QString calendarButtonPurpose = QStringLiteral("書き込み先");
const QString colorButtonPurpose = QStringLiteral("予定の色を選択");

QPushButton *optionButton(const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setFont(sizedFont(12));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!accessibleName.isEmpty())
        button->setAccessibleName(accessibleName);
    return button;
}

} // namespace

EventEditorSheet::EventEditorSheet(EventEditorState state, Services services, QWidget *parent)
    : QDialog(parent), m_state(std::move(state)), m_opening(m_state), m_s(std::move(services))
{
    setObjectName(u"eventEditorSheet"_s);
    setWindowTitle(m_state.existingEvent ? u"予定を編集"_s : u"予定"_s);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(16);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buildHeader(layout);
    buildTitle(layout);
    buildRecurrenceNotice(layout);
    buildDateSection(layout);
    buildCalendarRow(layout);
    buildStoredTimeZone(layout);
    buildRepeatRow(layout);
    buildNotesCard(layout);
    buildOptionRow(layout);
    if (m_state.existingEvent)
        buildExistingGroup(layout);
    buildMessages(layout);
    m_validation = addNotice(QString(), u"eventEditorValidation"_s, layout);
    // Notices are secondary text; this line alone says what went wrong.
    m_validation->setForegroundRole(QPalette::WindowText);
    QPalette red = m_validation->palette();
    red.setColor(QPalette::WindowText, DorvikPalette::errorRed());
    m_validation->setPalette(red);
    buildFooter(layout);
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            child->setFixedWidth(sheetWidth - 2 * padding);
    }
    connect(&m_s.context, &ModelContext::changed, this, &EventEditorSheet::scheduleUpdate);
    updateControls();
}

EventEditorSheet::~EventEditorSheet() = default;

// --- Building ------------------------------------------------------------------------

void EventEditorSheet::buildHeader(QVBoxLayout *layout)
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    tight(row, 6);
    if (m_state.creationKind)
        row->addWidget(new QuickCaptureTabs(*m_state.creationKind, m_s.accent, header));
    else
        row->addWidget(TitleCapsule::create(m_state.existingEvent ? u"予定を編集"_s : u"予定"_s,
                                            u"eventEditorHeaderTitle"_s, m_s.accent, header));
    row->addStretch();
    auto *close = new QToolButton(header);
    close->setObjectName(u"eventEditorClose"_s);
    close->setAutoRaise(true);
    close->setIcon(DorvikTheme::icon(u"xmark"_s));
    close->setIconSize(QSize(14, 14));
    close->setAccessibleName(u"閉じる"_s);
    close->setToolTip(u"閉じる"_s);
    close->setFocusPolicy(Qt::NoFocus);
    // Closing never saves and never asks.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    layout->addWidget(header);
}

void EventEditorSheet::buildTitle(QVBoxLayout *layout)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    tight(column, 8);
    m_title = new QLineEdit(m_state.visibleTitle(), box);
    m_title->setObjectName(u"eventEditorTitle"_s);
    m_title->setFrame(false);
    m_title->setPlaceholderText(u"どんな予定ですか？"_s);
    m_title->setFont(sizedFont(18, QFont::Medium));
    m_title->setFixedHeight(30);
    m_title->setAccessibleName(u"予定のタイトル"_s);
    m_title->setCursorPosition(0);
    CompositionKeyGuard::install(m_title);
    connect(m_title, &QLineEdit::textChanged, this, &EventEditorSheet::setTitle);
    connect(m_title, &QLineEdit::returnPressed, this, &EventEditorSheet::submit);
    column->addWidget(m_title);
    column->addWidget(rule(box, sheetWidth - 2 * padding, 1, 0.12f));
    layout->addWidget(box);
}

void EventEditorSheet::buildRecurrenceNotice(QVBoxLayout *layout)
{
    const auto &event = m_state.existingEvent;
    if (!event)
        return;
    if (!m_state.recurrenceWasLoaded) {
        addNotice(u"繰り返し情報を同期中です。同期後に開き直してください。"_s,
                  u"eventEditorRecurrenceSyncing"_s, layout);
        return;
    }
    if (!event->recurringEventID() && !event->recurrenceJSON())
        return;
    m_banner = new EventSeriesBanner(*event, this);
    connect(m_banner, &EventSeriesBanner::seriesMetadataRequested, this,
            &EventEditorSheet::openSeriesMetadata);
    connect(m_banner, &EventSeriesBanner::seriesSplitRequested, this,
            &EventEditorSheet::openSeriesSplit);
    layout->addWidget(m_banner);
}

EventDateField *EventEditorSheet::addDateField(const QString &title, bool labelled, QWidget *parent)
{
    auto *field = new EventDateField(title, labelled, parent);
    field->setObjectName(u"eventDateField"_s + (labelled ? u"Labelled"_s : QString()));
    connect(field, &QAbstractButton::clicked, this, [this, title] { openDateField(title); });
    connect(field, &EventDateField::hoverChanged, this, [this, title](bool hovered) {
        if (hovered)
            m_state.hoveredDateField = title;
        else if (m_state.hoveredDateField == title)
            m_state.hoveredDateField.reset();
        scheduleUpdate();
    });
    m_dateFields.append(field);
    return field;
}

void EventEditorSheet::buildDateSection(QVBoxLayout *layout)
{
    auto *section = new QWidget(this);
    section->setObjectName(u"eventEditorDateSection"_s);
    auto *column = new QVBoxLayout(section);
    tight(column, 6);
    m_dateTitle = DorvikTheme::plainLabel(QString(), DorvikTheme::TextStyle::body, true, section);
    m_dateTitle->setFont(sizedFont(12));
    column->addWidget(m_dateTitle);
    m_dateRow = new RoundedPanel(primary(palette(), 0.025f), 12, section);
    m_dateRow->setObjectName(u"eventEditorDateRow"_s);
    // One height for both rows, so that 終日 never moves what lies below,
    // its own check box included.
    auto *stack = new QStackedLayout(m_dateRow);
    stack->setContentsMargins(0, 0, 0, 0);
    m_allDayRow = buildAllDayRow(m_dateRow);
    m_timedRow = buildTimedRow(m_dateRow);
    stack->addWidget(m_allDayRow);
    stack->addWidget(m_timedRow);
    column->addWidget(m_dateRow);

    auto *footer = new QWidget(section);
    auto *footerRow = new QHBoxLayout(footer);
    tight(footerRow, 8);
    m_footerEnd = new QWidget(footer);
    m_footerEnd->setObjectName(u"eventEditorFooterEnd"_s);
    auto *endRow = new QHBoxLayout(m_footerEnd);
    tight(endRow, 8);
    endRow->addWidget(DorvikTheme::plainLabel(EventEditorState::endFieldTitle,
                                              DorvikTheme::TextStyle::caption, true, m_footerEnd));
    EventDateField *footerField = addDateField(EventEditorState::endFieldTitle, false, m_footerEnd);
    footerField->setObjectName(u"eventDateFieldFooterEnd"_s);
    footerField->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    endRow->addWidget(footerField);
    footerRow->addWidget(m_footerEnd);
    footerRow->addStretch();
    m_duration = DorvikTheme::plainLabel(QString(), DorvikTheme::TextStyle::caption, true, footer);
    m_duration->setObjectName(u"eventEditorDuration"_s);
    m_duration->setWordWrap(false);
    footerRow->addWidget(m_duration);
    // The end's day shows only for a timed event over several days: its
    // height is kept either way.
    footer->setMinimumHeight(m_footerEnd->sizeHint().height());
    column->addWidget(footer);
    layout->addWidget(section);
}

QWidget *EventEditorSheet::buildAllDayRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(8);
    line->addWidget(addDateField(EventEditorState::startFieldTitle, true, row), 1);
    line->addWidget(rule(row, 1, 28, 0.08f));
    line->addWidget(iconLabel(u"arrow.right"_s, 14, row));
    line->addWidget(addDateField(EventEditorState::endFieldTitle, true, row), 1);
    return row;
}

QWidget *EventEditorSheet::buildTimedRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(8);
    line->addWidget(addDateField(EventEditorState::startFieldTitle, false, row), 1);
    line->addWidget(rule(row, 1, 18, 0.08f));
    const QString zone = QString::fromUtf8(m_state.seriesCalendar().id());
    m_startTime = new EventTimeInput(m_state.start, true, zone, this, row);
    m_startTime->setObjectName(u"eventStartTime"_s);
    m_startTime->setAccessibleName(u"開始時刻"_s);
    m_endTime = new EventTimeInput(m_state.end, true, zone, this, row);
    m_endTime->setObjectName(u"eventEndTime"_s);
    m_endTime->setAccessibleName(u"終了時刻"_s);
    for (EventTimeInput *input : {m_startTime, m_endTime})
        CompositionKeyGuard::install(input);
    connect(m_startTime, &EventTimeInput::dateEdited, this, &EventEditorSheet::setStart);
    connect(m_endTime, &EventTimeInput::dateEdited, this, &EventEditorSheet::setEnd);
    connect(m_startTime, &EventTimeInput::validityChanged, this, [this](bool valid) {
        m_state.startTimeIsValid = valid;
        scheduleUpdate();
    });
    connect(m_endTime, &EventTimeInput::validityChanged, this, [this](bool valid) {
        m_state.endTimeIsValid = valid;
        scheduleUpdate();
    });
    for (EventTimeInput *input : {m_startTime, m_endTime}) {
        connect(input, &EventTimeInput::skippedTimeChanged, this, [this] {
            EventEditorDates::showSkippedTime(m_state, m_startTime->isSkippedTime() ||
                                                           m_endTime->isSkippedTime());
            scheduleUpdate();
        });
    }
    line->addWidget(m_startTime);
    line->addWidget(iconLabel(u"arrow.right"_s, 12, row));
    line->addWidget(m_endTime);
    return row;
}

void EventEditorSheet::buildCalendarRow(QVBoxLayout *layout)
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    tight(row, 8);
    m_allDay = new QCheckBox(u"終日"_s, box);
    m_allDay->setObjectName(u"eventEditorAllDay"_s);
    m_allDay->setChecked(m_state.isAllDay);
    connect(m_allDay, &QCheckBox::toggled, this, &EventEditorSheet::setAllDay);
    row->addWidget(m_allDay);
    row->addStretch();
    m_calendarButton = new QPushButton(box);
    m_calendarButton->setObjectName(u"eventEditorCalendarButton"_s);
    m_calendarButton->setFlat(true);
    m_calendarButton->setAutoDefault(false);
    m_calendarButton->setAccessibleName(calendarButtonPurpose);
    m_calendarButton->setLayoutDirection(Qt::LeftToRight);
    connect(m_calendarButton, &QPushButton::clicked, this,
            &EventEditorSheet::openCalendarDestination);
    row->addWidget(m_calendarButton);
    layout->addWidget(box);
}

void EventEditorSheet::buildStoredTimeZone(QVBoxLayout *layout)
{
    if (!m_state.existingEvent)
        return;
    m_storedTimeZoneButton = plainButton(u"保存タイムゾーンの変更結果を確認してください…"_s,
                                         u"eventEditorStoredTimeZoneButton"_s, this);
    m_storedTimeZoneButton->setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    QPalette orange = m_storedTimeZoneButton->palette();
    orange.setColor(QPalette::ButtonText, DorvikPalette::warningOrange());
    m_storedTimeZoneButton->setPalette(orange);
    connect(m_storedTimeZoneButton, &QPushButton::clicked, this,
            &EventEditorSheet::openStoredTimeZones);
    layout->addWidget(m_storedTimeZoneButton);
}

void EventEditorSheet::buildRepeatRow(QVBoxLayout *layout)
{
    if (m_state.existingEvent || !m_state.saveSeries)
        return;
    m_repeatButton = plainButton(QString(), u"eventEditorRepeatButton"_s, this);
    m_repeatButton->setIcon(DorvikTheme::icon(u"repeat"_s));
    m_repeatButton->setFont(sizedFont(12));
    DorvikTheme::makeSecondary(*m_repeatButton);
    connect(m_repeatButton, &QPushButton::clicked, this, &EventEditorSheet::openSeriesSettings);
    layout->addWidget(m_repeatButton);
}

void EventEditorSheet::buildNotesCard(QVBoxLayout *layout)
{
    auto *card = new RoundedPanel(primary(palette(), 0.025f), 10, this);
    card->setObjectName(u"eventEditorNotesCard"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignTop);
    m_location = new QLineEdit(m_state.location, card);
    m_location->setObjectName(u"eventEditorLocation"_s);
    m_location->setFrame(false);
    m_location->setPlaceholderText(u"場所を追加"_s);
    m_location->setAccessibleName(u"場所"_s);
    m_location->setCursorPosition(0);
    CompositionKeyGuard::install(m_location);
    connect(m_location, &QLineEdit::textChanged, this, &EventEditorSheet::setLocation);
    connect(m_location, &QLineEdit::returnPressed, this, &EventEditorSheet::submit);
    column->addWidget(m_location);
    column->addWidget(rule(card, sheetWidth - 2 * padding - 20, 1, 0.12f));
    m_notes = new SeriesNotesField(notesHeight, u"予定のメモ"_s, card);
    m_notes->setObjectName(u"eventEditorNotes"_s);
    m_notes->setNotes(m_state.sharedNotes ? m_state.sharedNotes->get() : m_state.notes);
    m_notes->setRichEditingEnabled(m_state.detailsWereLoaded);
    // The rich editor takes the keys; the title must not take them back.
    m_notes->setBeforeEditing([this] { m_state.titleIsFocused = false; });
    m_notes->setTitleSource([this] { return m_title->text(); });
    connect(m_notes, &SeriesNotesField::notesEdited, this, &EventEditorSheet::setNotes);
    column->addWidget(m_notes);
    layout->addWidget(card);
}

void EventEditorSheet::buildOptionRow(QVBoxLayout *layout)
{
    auto *box = new QWidget(this);
    box->setObjectName(u"eventEditorOptions"_s);
    auto *row = new QHBoxLayout(box);
    tight(row, 16);
    m_colorButton = optionButton(u"eventEditorColorButton"_s, colorButtonPurpose, box);
    connect(m_colorButton, &QPushButton::clicked, this, &EventEditorSheet::openColorPalette);
    m_remindersButton = optionButton(u"eventEditorRemindersButton"_s, QString(), box);
    m_remindersButton->setIcon(DorvikTheme::icon(u"bell"_s));
    connect(m_remindersButton, &QPushButton::clicked, this, &EventEditorSheet::openReminders);
    m_accessButton = optionButton(u"eventEditorAccessButton"_s, u"公開範囲・空き時間を設定"_s, box);
    m_accessButton->setIcon(DorvikTheme::icon(u"lock.shield"_s));
    m_accessButton->setText(u"公開・空き時間"_s);
    connect(m_accessButton, &QPushButton::clicked, this, &EventEditorSheet::openAccess);
    row->addWidget(m_colorButton);
    row->addWidget(m_remindersButton);
    row->addWidget(m_accessButton);
    row->addStretch();
    layout->addWidget(box);
}

void EventEditorSheet::buildMoveRow(QVBoxLayout *layout)
{
    if (!m_state.existingEvent)
        return;
    m_moveRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_moveRow);
    tight(row, 8);
    m_moveButton = plainButton(QString(), u"eventEditorMoveButton"_s, m_moveRow);
    DorvikTheme::makeSecondary(*m_moveButton);
    connect(m_moveButton, &QPushButton::clicked, this, &EventEditorSheet::openMove);
    row->addWidget(m_moveButton);
    row->addStretch();
    layout->addWidget(m_moveRow);
}

void EventEditorSheet::buildFooter(QVBoxLayout *layout)
{
    auto *footer = new QWidget(this);
    footer->setObjectName(u"eventEditorFooter"_s);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    m_cancel = new QPushButton(u"キャンセル"_s, footer);
    m_cancel->setObjectName(u"eventEditorCancel"_s);
    m_cancel->setFlat(true);
    m_cancel->setAutoDefault(false);
    m_cancel->setStyleSheet(u"QPushButton { padding: 4px 8px; }"_s);
    DorvikTheme::makeSecondary(*m_cancel);
    // Cancelling never saves and never asks.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_cancel);
    const auto &event = m_state.existingEvent;
    m_primary = new DorvikPrimaryButton(
        !event ? u"作成"_s : (event->recurringEventID() ? u"今回だけ保存"_s : u"保存"_s), footer);
    m_primary->setObjectName(u"eventEditorPrimary"_s);
    m_primary->setThemeAccent(m_s.accent);
    connect(m_primary, &QPushButton::clicked, this, &EventEditorSheet::submit);
    row->addWidget(m_primary);
    layout->addWidget(footer);
}

void EventEditorSheet::buildExistingGroup(QVBoxLayout *layout)
{
    m_accessReview = new QWidget(this);
    m_accessReview->setObjectName(u"eventEditorAccessReview"_s);
    auto *column = new QVBoxLayout(m_accessReview);
    tight(column, 6);
    m_stoppedNotice = DorvikTheme::plainLabel(accessReviewNotice, DorvikTheme::TextStyle::caption,
                                              true, m_accessReview);
    m_stoppedNotice->setObjectName(u"eventEditorAccessReviewNotice"_s);
    column->addWidget(m_stoppedNotice);
    m_discardButton = plainButton(u"停止中の編集全体を取り消す…"_s,
                                  u"eventEditorDiscardAccessReview"_s, m_accessReview);
    connect(m_discardButton, &QPushButton::clicked, this,
            &EventEditorSheet::askToDiscardAccessReview);
    column->addWidget(m_discardButton, 0, Qt::AlignLeft);
    layout->addWidget(m_accessReview);
    m_noticeOrder.append(m_stoppedNotice);
    buildMoveRow(layout);
    m_unsavedNotice = addNotice(u"移動する前に、編集中の内容を保存してください。"_s,
                                u"eventEditorUnsavedNotice"_s, layout);
    // The first change shows it: its line is kept so that the footer the
    // user is about to click does not move.
    QSizePolicy keepsRoom = m_unsavedNotice->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    m_unsavedNotice->setSizePolicy(keepsRoom);
    m_moveNotice = addNotice(u"移動結果を確認するまで、この予定の編集・削除は停止しています。"_s,
                             u"eventEditorMoveNotice"_s, layout);
    m_seriesNotice = addNotice(
        u"シリーズ全体操作の結果を先に確認してください。画面を閉じると上部に結果確認が表示されます。"_s,
        u"eventEditorSeriesNotice"_s, layout);
}

void EventEditorSheet::buildMessages(QVBoxLayout *layout)
{
    // The load flags are those of the opening: reopening shows the synced event.
    if (!m_state.optionsWereLoaded)
        addNotice(
            u"色・通知を同期中です。変更する場合は同期後に開き直してください。未変更の設定は保持します。"_s,
            u"eventEditorOptionsSyncing"_s, layout);
    if (!m_state.detailsWereLoaded)
        addNotice(u"既存のメモ・場所を同期中です。一度閉じ、同期後に開き直してください。"_s,
                  u"eventEditorDetailsSyncing"_s, layout);
}

QLabel *EventEditorSheet::addNotice(const QString &text, const QString &name, QVBoxLayout *layout)
{
    QLabel *label = DorvikTheme::plainLabel(text, DorvikTheme::TextStyle::caption, true, this);
    label->setObjectName(name);
    layout->addWidget(label);
    m_noticeOrder.append(label);
    return label;
}

// --- State ---------------------------------------------------------------------------

EventEditorPending::Rows EventEditorSheet::pendingRows() const
{
    try {
        return m_s.context.fetch<PendingCalendarMutation>();
    } catch (...) {
        // Unreadable rows lock the series buttons through their own test.
        return {};
    }
}

EventEditorPending EventEditorSheet::pending() const
{
    return EventEditorPending(m_state.existingEvent, pendingRows());
}

bool EventEditorSheet::hasUnsavedChanges() const
{
    return EventEditorChanges::hasUnsavedChanges(m_state);
}

bool EventEditorSheet::formEqualsOpening() const
{
    const EventEditorState &a = m_state;
    const EventEditorState &b = m_opening;
    return a.visibleTitle() == b.visibleTitle() && a.notes == b.notes && a.location == b.location &&
           a.start == b.start && a.end == b.end && a.isAllDay == b.isAllDay &&
           a.selectedCalendarID == b.selectedCalendarID && a.selectedColorID == b.selectedColorID &&
           a.reminders == b.reminders && a.access == b.access && a.repeats == b.repeats &&
           a.seriesTimeZoneID == b.seriesTimeZoneID && a.startTimeIsValid == b.startTimeIsValid &&
           a.endTimeIsValid == b.endTimeIsValid;
}

QStringList EventEditorSheet::notices() const
{
    QStringList texts;
    for (const QLabel *label : m_noticeOrder) {
        if (label->isVisibleTo(this))
            texts.append(label->text());
    }
    return texts;
}

void EventEditorSheet::scheduleUpdate()
{
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    QMetaObject::invokeMethod(this, &EventEditorSheet::refresh, Qt::QueuedConnection);
}

void EventEditorSheet::refresh()
{
    m_updateQueued = false;
    updateControls();
}

void EventEditorSheet::updateControls()
{
    const EventEditorPending pending = this->pending();
    // A shared title may have changed in the other form of a quick capture.
    if (m_title->text() != m_state.visibleTitle())
        m_title->setText(m_state.visibleTitle());
    updateDates();
    updateCalendarButton(pending);
    if (m_storedTimeZoneButton)
        m_storedTimeZoneButton->setVisible(!m_state.isAllDay && pending.hasPendingTimeZoneChange());
    if (m_repeatButton) {
        const QString summary = EventRepeatSummary::text(m_state);
        // The icon and its gap take part of the row.
        const int textWidth =
            m_repeatButton->width() - m_repeatButton->iconSize().width() - repeatIconGap;
        const QString shown = inTwoLines(summary, m_repeatButton->font(), textWidth);
        m_repeatButton->setText(QString(shown).replace(u'&', u"&&"_s));
        m_repeatButton->setToolTip(shown == summary ? QString() : summary);
        m_repeatButton->setAccessibleName(u"繰り返し設定: "_s + summary);
    }
    if (m_banner && m_state.existingEvent)
        m_banner->setLocks(hasUnsavedChanges(), CalendarRecordOperations::hasPendingMutation(
                                                    *m_state.existingEvent, m_s.context));
    updateSections(pending);
    updateNotices(pending);
    updateFooter(pending);
}

void EventEditorSheet::updateSections(const EventEditorPending &pending)
{
    const QHash<QString, QString> palette = m_state.palette();
    std::optional<QString> hex;
    if (palette.contains(m_state.selectedColorID)) {
        hex = palette.value(m_state.selectedColorID);
    } else {
        for (const auto &calendar : m_state.calendars) {
            if (calendar->remoteID() == m_state.selectedCalendarID) {
                hex = calendar->colorHex();
                break;
            }
        }
    }
    m_colorButton->setIcon(QIcon(colorDot(hex, 10)));
    m_colorButton->setIconSize(QSize(10, 10));
    const QString colorName = EventColorPalettePanel::summaryText(m_state.selectedColorID);
    SpokenValue::nameButton(*m_colorButton, colorButtonPurpose, colorName);
    m_colorButton->setText(QString(colorName).replace(u'&', u"&&"_s));
    m_colorButton->setEnabled(m_state.optionsWereLoaded);
    const EventReminders &reminders = m_state.reminders;
    m_remindersButton->setText(
        reminders.useDefault
            ? u"標準の通知"_s
            : u"通知 %1件"_s.arg(reminders.overrides ? reminders.overrides->size() : 0));
    m_remindersButton->setEnabled(m_state.optionsWereLoaded);
    if (EventAccessPanel *panel = accessPanel())
        panel->setValues(EventAccessRules::mode(m_state, pending), m_state.access,
                         m_state.accessAcknowledged);
    if (EventRecurrencePanel *panel = recurrencePanel())
        panel->refresh();
    m_notes->setNotes(m_state.sharedNotes ? m_state.sharedNotes->get() : m_state.notes);
}

void EventEditorSheet::updateFooter(const EventEditorPending &pending)
{
    m_primary->setEnabled(EventEditorSubmission::canSave(m_state, pending) && !m_state.didSubmit);
    if (!m_moveRow)
        return;
    m_moveRow->setVisible(!pending.hasStoppedEdits());
    m_moveButton->setText(pending.hasPendingMove() ? u"移動結果を確認…"_s
                                                   : u"別のカレンダーへ移動…"_s);
    m_moveButton->setEnabled(isCalendarButtonEnabled(pending));
}

void EventEditorSheet::updateDates()
{
    const QTimeZone zone = m_state.seriesCalendar();
    m_dateTitle->setText(m_state.isAllDay ? u"日程"_s : u"日時"_s);
    static_cast<QStackedLayout *>(m_dateRow->layout())
        ->setCurrentWidget(m_state.isAllDay ? m_allDayRow : m_timedRow);
    for (EventDateField *field : std::as_const(m_dateFields)) {
        const QDateTime &date =
            field->title() == EventEditorState::endFieldTitle ? m_state.end : m_state.start;
        field->setDateText(EventEditorDates::dateLabel(date, false, zone),
                           EventEditorDates::dateLabel(date, true, zone));
        field->setHighlight(m_state.hoveredDateField == field->title(),
                            m_state.activeDateField == field->title(), m_s.accent.color);
    }
    m_startTime->setDate(m_state.start);
    m_endTime->setDate(m_state.end);
    m_footerEnd->setVisible(!m_state.isAllDay && LocalTimeResolver::dateIn(m_state.start, zone) !=
                                                     LocalTimeResolver::dateIn(m_state.end, zone));
    m_duration->setText(EventEditorDates::durationText(m_state));
}

bool EventEditorSheet::isCalendarButtonEnabled(const EventEditorPending &pending) const
{
    if (!m_state.existingEvent)
        return true;
    if (pending.hasPendingTimeZoneChange() || pending.hasPendingSeriesOperation())
        return false;
    // A pending move stays reachable: its sheet checks the result.
    if (pending.hasPendingMove())
        return true;
    return !hasUnsavedChanges();
}

void EventEditorSheet::updateCalendarButton(const EventEditorPending &pending)
{
    std::shared_ptr<CalendarRecord> selected;
    for (const auto &calendar : m_state.calendars) {
        if (calendar->remoteID() == m_state.selectedCalendarID) {
            selected = calendar;
            break;
        }
    }
    QString title = selected ? selected->title() : u"書き込み先"_s;
    m_calendarButton->setIcon(QIcon(colorDot(selected ? selected->colorHex() : std::nullopt)));
    m_calendarButton->setIconSize(QSize(9, 9));
    const QFontMetrics metrics(m_calendarButton->font());
    SpokenValue::nameButton(*m_calendarButton, calendarButtonPurpose,
                            selected ? selected->title() : QString());
    m_calendarButton->setText(
        metrics.elidedText(title.replace(u'&', u"&&"_s), Qt::ElideRight, 200) + u"  ⌄"_s);
    m_calendarButton->setEnabled(isCalendarButtonEnabled(pending));
    if (!m_state.existingEvent)
        m_calendarButton->setToolTip(u"この予定の保存先を選択。既定設定は変更しません"_s);
    else if (hasUnsavedChanges())
        m_calendarButton->setToolTip(u"編集中の内容を保存してから、カレンダーを移動できます"_s);
    else
        m_calendarButton->setToolTip(u"別のカレンダーへの移動画面を開きます"_s);
}

void EventEditorSheet::updateNotices(const EventEditorPending &pending)
{
    const bool unsaved = hasUnsavedChanges();
    if (m_accessReview) {
        m_accessReview->setVisible(pending.hasStoppedEdits());
        m_stoppedNotice->setText(pending.hasRefusedWrite() ? refusedWriteNotice
                                                           : accessReviewNotice);
        m_discardButton->setEnabled(!unsaved);
        m_unsavedNotice->setVisible(unsaved);
        m_moveNotice->setVisible(pending.hasPendingMove());
        m_seriesNotice->setVisible(pending.hasPendingSeriesOperation());
    }
    m_validation->setVisible(m_state.validationMessage.has_value());
    m_validation->setText(m_state.validationMessage.value_or(QString()));
}

// --- Focus and keys ----------------------------------------------------------------------

void EventEditorSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const bool focus =
        !m_state.creationKind || m_state.creationKind->get() == QuickCaptureKind::event;
    m_state.titleIsFocused = focus;
    if (focus)
        focusTitle();
}

void EventEditorSheet::focusTitle()
{
    m_title->setFocus(Qt::OtherFocusReason);
    // After the dialog's own first focus, which selects the whole title: a
    // long title shows from its start, and a first key does not replace it.
    QTimer::singleShot(0, this, [view = QPointer<EventEditorSheet>(this)] {
        if (!view)
            return;
        view->m_title->deselect();
        view->m_title->setCursorPosition(0);
    });
}

bool EventEditorSheet::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        refocusTitle();
    return QDialog::event(event);
}

void EventEditorSheet::refocusTitle()
{
    if ((m_state.creationKind && m_state.creationKind->get() == QuickCaptureKind::task) ||
        m_state.showingStoredTimeZones)
        return;
    m_state.titleIsFocused = false;
    // Deferred one turn: the window's own focus restore runs first.
    QTimer::singleShot(0, this, [view = QPointer<EventEditorSheet>(this)] {
        if (!view || view->m_state.showingStoredTimeZones)
            return;
        view->m_state.titleIsFocused = true;
        view->m_title->setFocus(Qt::ActiveWindowFocusReason);
    });
}

void EventEditorSheet::keyPressEvent(QKeyEvent *event)
{
    if (EditorEscape::handle(*this, *event, formEqualsOpening()))
        return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Nothing here saves on Return, and no button is the default.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// --- Actions ---------------------------------------------------------------------------

void EventEditorSheet::setTitle(const QString &title)
{
    if (m_state.sharedTitle)
        m_state.sharedTitle->set(title);
    else
        m_state.title = title;
    if (m_title->text() != title)
        m_title->setText(title);
    scheduleUpdate();
}

void EventEditorSheet::setLocation(const QString &location)
{
    m_state.location = location;
    if (m_location->text() != location)
        m_location->setText(location);
    scheduleUpdate();
}

void EventEditorSheet::setNotes(const QString &notes)
{
    if (m_state.sharedNotes)
        m_state.sharedNotes->set(notes);
    else
        m_state.notes = notes;
    m_notes->setNotes(notes);
    scheduleUpdate();
}

void EventEditorSheet::setAllDay(bool isAllDay)
{
    m_state.isAllDay = isAllDay;
    if (m_allDay->isChecked() != isAllDay)
        m_allDay->setChecked(isAllDay);
    scheduleUpdate();
}

void EventEditorSheet::setStart(const QDateTime &start)
{
    EventEditorDates::setStart(m_state, start);
    scheduleUpdate();
}

void EventEditorSheet::setEnd(const QDateTime &end)
{
    EventEditorDates::setEnd(m_state, end);
    scheduleUpdate();
}

void EventEditorSheet::openDateField(const QString &title)
{
    m_state.datePickerSelection = title == EventEditorState::endFieldTitle ? 1 : 0;
    m_state.activeDateField = title;
    delete m_datePopup;
    m_datePopup = new EditorPopup(this);
    m_datePopup->setObjectName(u"eventDatePopup"_s);
    auto *column = new QVBoxLayout(m_datePopup);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    if (!m_state.isAllDay) {
        auto *segments = new QWidget(m_datePopup);
        segments->setAccessibleName(u"変更する日付"_s);
        auto *row = new QHBoxLayout(segments);
        row->setContentsMargins(16, 12, 16, 0);
        row->setSpacing(0);
        auto *group = new QButtonGroup(segments);
        group->setObjectName(u"eventDatePickerSegments"_s);
        for (const auto &[id, text] : {std::pair{0, EventEditorState::startFieldTitle},
                                       std::pair{1, EventEditorState::endFieldTitle}}) {
            auto *segment = new QToolButton(segments);
            segment->setText(text);
            segment->setCheckable(true);
            segment->setChecked(id == m_state.datePickerSelection);
            segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            group->addButton(segment, id);
            row->addWidget(segment);
        }
        connect(group, &QButtonGroup::idClicked, this, &EventEditorSheet::setDatePickerSelection);
        column->addWidget(segments);
    }
    m_datePopup->setProperty("calendarSlot", column->count());
    setDatePickerSelection(m_state.datePickerSelection);
    connect(m_datePopup, &EditorPopup::closed, this, [this, title] {
        if (m_state.activeDateField == title)
            m_state.activeDateField.reset();
        scheduleUpdate();
    });
    EventDateField *anchor = nullptr;
    for (EventDateField *field : std::as_const(m_dateFields)) {
        if (field->title() == title && field->isVisibleTo(this))
            anchor = field;
    }
    if (anchor && isVisible()) {
        m_datePopup->showUnder(*anchor);
        // The keys start on the day the field holds, not on the segments.
        datePicker()->focusDay();
    }
    scheduleUpdate();
}

void EventEditorSheet::setDatePickerSelection(int selection)
{
    m_state.datePickerSelection = selection;
    if (!m_datePopup)
        return;
    // The grid starts at the month of the date it edits.
    delete datePicker();
    const QDateTime &edited = selection != 0 ? m_state.end : m_state.start;
    const QDate day = LocalTimeResolver::dateIn(edited, m_state.seriesCalendar());
    auto *picker = new EventDateCalendar(
        day, [this](const QDate &picked) { pickDay(picked); }, day, m_s.firstWeekday, m_datePopup);
    static_cast<QVBoxLayout *>(m_datePopup->layout())->addWidget(picker);
    m_datePopup->adjustSize();
}

EventDateCalendar *EventEditorSheet::datePicker() const
{
    return m_datePopup ? m_datePopup->findChild<EventDateCalendar *>() : nullptr;
}

void EventEditorSheet::pickDay(const QDate &day)
{
    if (EventEditorDates::applyPickedDay(m_state, day))
        closeDatePopup();
    scheduleUpdate();
}

void EventEditorSheet::closeDatePopup()
{
    if (m_datePopup)
        m_datePopup->close();
}

void EventEditorSheet::openCalendarDestination()
{
    if (m_state.existingEvent) {
        openMove();
        return;
    }
    m_state.showingCalendarChoices = true;
    delete m_calendarPopup;
    m_calendarPopup = new EditorPopup(this);
    m_calendarPopup->setObjectName(u"eventCalendarChoices"_s);
    auto *outer = new QVBoxLayout(m_calendarPopup);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(m_calendarPopup);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    int count = 0;
    for (const auto &calendar : m_state.calendars) {
        if (!isWritable(*calendar))
            continue;
        ++count;
        column->addWidget(calendarChoiceRow(*calendar, list));
    }
    column->addStretch();
    scroll->setWidget(list);
    outer->addWidget(scroll);
    m_calendarPopup->setFixedSize(
        calendarChoicesWidth, std::min(calendarRowHeight * count + 16, calendarChoicesMaxHeight));
    connect(m_calendarPopup, &EditorPopup::closed, this, [this] {
        m_state.showingCalendarChoices = false;
        scheduleUpdate();
    });
    if (isVisible())
        m_calendarPopup->showUnder(*m_calendarButton);
}

QWidget *EventEditorSheet::calendarChoiceRow(const CalendarRecord &calendar, QWidget *parent)
{
    QPushButton *row = choiceButton(parent);
    row->setObjectName(u"eventCalendarChoice"_s);
    row->setProperty("calendarID", calendar.remoteID());
    row->setAccessibleName(calendar.title());
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(8);
    auto *dot = new QLabel(row);
    dot->setPixmap(colorDot(calendar.colorHex()));
    line->addWidget(dot);
    auto *title = new QLabel(row);
    title->setObjectName(u"eventCalendarChoiceTitle"_s);
    DorvikTheme::setOneLineText(*title, calendar.title(), calendarChoicesWidth - 80);
    line->addWidget(title);
    line->addStretch();
    if (calendar.remoteID() == m_state.selectedCalendarID) {
        QLabel *check = iconLabel(u"checkmark"_s, 12, row);
        check->setObjectName(u"eventCalendarChoiceCheck"_s);
        line->addWidget(check);
    }
    connect(row, &QPushButton::clicked, this,
            [this, id = calendar.remoteID()] { chooseCalendar(id); });
    return row;
}

void EventEditorSheet::chooseCalendar(const QString &calendarID)
{
    m_state.selectedCalendarID = calendarID;
    m_state.showingCalendarChoices = false;
    if (m_calendarPopup)
        m_calendarPopup->close();
    scheduleUpdate();
}

void EventEditorSheet::openSeriesSettings()
{
    delete m_seriesPopup;
    m_seriesPopup = newPopover(u"eventSeriesSettings"_s, m_state.showingSeriesSettings);
    auto *panel = new EventRecurrencePanel(m_state, m_s.firstWeekday, m_seriesPopup);
    connect(panel, &EventRecurrencePanel::edited, this, &EventEditorSheet::scheduleUpdate);
    connect(panel, &EventRecurrencePanel::closeRequested, m_seriesPopup, &QWidget::close);
    m_seriesPopup->layout()->addWidget(panel);
    if (isVisible())
        m_seriesPopup->showUnder(*m_repeatButton);
}

EventRecurrencePanel *EventEditorSheet::recurrencePanel() const
{
    return m_seriesPopup ? m_seriesPopup->findChild<EventRecurrencePanel *>() : nullptr;
}

EditorPopup *EventEditorSheet::newPopover(const QString &name, bool &flag)
{
    flag = true;
    auto *popover = new EditorPopup(this);
    popover->setObjectName(name);
    auto *column = new QVBoxLayout(popover);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    connect(popover, &EditorPopup::closed, this, [this, &flag] {
        flag = false;
        scheduleUpdate();
    });
    return popover;
}

void EventEditorSheet::openColorPalette()
{
    if (!m_state.optionsWereLoaded)
        return;
    delete m_colorPopup;
    m_colorPopup = newPopover(u"eventColorPopover"_s, m_state.showsColorPalette);
    auto *panel =
        new EventColorPalettePanel(m_state.palette(), m_state.selectedColorID, m_colorPopup);
    connect(panel, &EventColorPalettePanel::chosen, this, &EventEditorSheet::chooseColor);
    m_colorPopup->layout()->addWidget(panel);
    if (isVisible())
        m_colorPopup->showUnder(*m_colorButton);
}

void EventEditorSheet::chooseColor(const QString &colorID)
{
    m_state.selectedColorID = colorID;
    if (m_colorPopup)
        m_colorPopup->close();
    m_state.showsColorPalette = false;
    scheduleUpdate();
}

void EventEditorSheet::openReminders()
{
    if (!m_state.optionsWereLoaded)
        return;
    delete m_remindersPopup;
    m_remindersPopup = newPopover(u"eventRemindersPopover"_s, m_state.showsOptions);
    auto *panel = new EventRemindersPanel(m_state.reminders, m_remindersPopup);
    connect(panel, &EventRemindersPanel::remindersEdited, this, &EventEditorSheet::setReminders);
    connect(panel, &EventRemindersPanel::doneRequested, m_remindersPopup, &QWidget::close);
    m_remindersPopup->layout()->addWidget(panel);
    if (isVisible())
        m_remindersPopup->showUnder(*m_remindersButton);
}

EventRemindersPanel *EventEditorSheet::remindersPanel() const
{
    return m_remindersPopup ? m_remindersPopup->findChild<EventRemindersPanel *>() : nullptr;
}

void EventEditorSheet::setReminders(const EventReminders &reminders)
{
    m_state.reminders = reminders;
    scheduleUpdate();
}

void EventEditorSheet::openAccess()
{
    if (m_accessPopup) {
        m_state.showsAccess = true;
        return;
    }
    m_accessPopup = newPopover(u"eventAccessPopover"_s, m_state.showsAccess);
    auto *panel = new EventAccessPanel(m_state.initialAccess, m_accessPopup);
    panel->setValues(EventAccessRules::mode(m_state, pending()), m_state.access,
                     m_state.accessAcknowledged);
    connect(panel, &EventAccessPanel::accessEdited, this, &EventEditorSheet::setAccess);
    connect(panel, &EventAccessPanel::acknowledgedEdited, this,
            &EventEditorSheet::setAccessAcknowledged);
    connect(panel, &EventAccessPanel::closeRequested, m_accessPopup, &QWidget::close);
    m_accessPopup->layout()->addWidget(panel);
    if (isVisible())
        m_accessPopup->showUnder(*m_accessButton);
}

EventAccessPanel *EventEditorSheet::accessPanel() const
{
    return m_accessPopup ? m_accessPopup->findChild<EventAccessPanel *>() : nullptr;
}

void EventEditorSheet::setAccess(const EventAccessSettings &access)
{
    // An acknowledgement covers the values it was given for, no others.
    if (access != m_state.access)
        m_state.accessAcknowledged = false;
    m_state.access = access;
    if (EventAccessPanel *panel = accessPanel())
        panel->setValues(EventAccessRules::mode(m_state, pending()), m_state.access,
                         m_state.accessAcknowledged);
    scheduleUpdate();
}

void EventEditorSheet::setAccessAcknowledged(bool acknowledged)
{
    m_state.accessAcknowledged = acknowledged;
    scheduleUpdate();
}

void EventEditorSheet::openMove()
{
    presentOperation(Operation::move, m_state.showingMove);
}

// --- Save ------------------------------------------------------------------------------

bool EventEditorSheet::canSave() const
{
    return EventEditorSubmission::canSave(m_state, pending());
}

void EventEditorSheet::submit()
{
    const EventEditorPending pending = this->pending();
    if (!EventEditorSubmission::canSave(m_state, pending))
        return;
    const EventEditorSubmission::Outcome outcome =
        EventEditorSubmission::prepare(m_state, m_opening, pending);
    if (outcome.refusal) {
        m_state.validationMessage = outcome.refusal;
        if (outcome.opensAccess)
            openAccess();
        refresh();
        return;
    }
    if (m_state.didSubmit)
        return;
    m_state.didSubmit = true;
    refresh();
    if (const std::optional<QString> refusal = handOver(outcome)) {
        // Nothing was stored: the input stays for another try.
        m_state.didSubmit = false;
        m_state.validationMessage = refusal;
        refresh();
        return;
    }
    accept();
}

std::optional<QString> EventEditorSheet::handOver(const EventEditorSubmission::Outcome &outcome)
{
    if (outcome.draft)
        return m_state.saveSeries(outcome.values, *outcome.draft);
    if (!m_state.save)
        return std::nullopt;
    return m_state.save(outcome.values);
}

void EventEditorSheet::openStoredTimeZones()
{
    presentOperation(Operation::storedTimeZones, m_state.showingStoredTimeZones);
}

void EventEditorSheet::openSeriesMetadata()
{
    presentOperation(Operation::seriesMetadata, m_state.showingSeriesMetadata);
}

void EventEditorSheet::openSeriesSplit()
{
    presentOperation(Operation::seriesSplit, m_state.showingSeriesSplit);
}

void EventEditorSheet::presentOperation(Operation operation, bool &showing)
{
    showing = true;
    if (!m_operationSheetFactory || m_operationSheet)
        return;
    QDialog *sheet = m_operationSheetFactory(operation, [this] { finishOperation(); });
    if (!sheet)
        return;
    m_operationSheet = sheet;
    sheet->setParent(this, sheet->windowFlags() | Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [&showing] { showing = false; });
    // A child window outlives its parent's hiding: the editor takes the sheet
    // with it however it closes, a sign-out's forced close included.
    connect(this, &QDialog::finished, sheet, [sheet] { sheet->done(QDialog::Rejected); });
    sheet->open();
}

void EventEditorSheet::finishOperation()
{
    if (m_state.didMove)
        m_state.didMove();
    accept();
}

void EventEditorSheet::askToDiscardAccessReview()
{
    m_state.confirmsAccessDiscard = true;
    delete m_discardBox;
    m_discardBox = new QMessageBox(this);
    m_discardBox->setObjectName(u"eventEditorDiscardQuestion"_s);
    m_discardBox->setTextFormat(Qt::PlainText);
    m_discardBox->setText(discardTitle);
    m_discardBox->setInformativeText(pending().hasRefusedWrite() ? refusedDiscardMessage
                                                                 : discardMessage);
    m_discardBox->setIcon(QMessageBox::Warning);
    // Return must keep the edits: discarding them takes a deliberate click.
    m_discardBox->setDefaultButton(
        m_discardBox->addButton(u"入力を残す"_s, QMessageBox::RejectRole));
    QPushButton *discard =
        m_discardBox->addButton(u"未送信の編集を破棄"_s, QMessageBox::DestructiveRole);
    connect(discard, &QPushButton::clicked, this, &EventEditorSheet::discardAccessReview);
    connect(m_discardBox, &QDialog::finished, this, [this] {
        m_state.confirmsAccessDiscard = false;
        m_discardBox->deleteLater();
    });
    m_discardBox->open();
}

void EventEditorSheet::discardAccessReview()
{
    if (!m_s.discardAccessReview || !m_s.discardAccessReview())
        return;
    if (m_state.didMove)
        m_state.didMove();
    accept();
}
