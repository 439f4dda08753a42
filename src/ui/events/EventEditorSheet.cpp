/*
 * Builds and runs the dialog in which an event is created or edited. User input goes through the
 * setters, or through the popovers, into one shared m_state; a refresh queued for the next turn of
 * the event loop then brings buttons, notices and locks in line with it. m_opening keeps the state
 * as it was at the start, for comparison on Escape and on save. Rows of unsent calendar mutations
 * are read into an EventEditorPending, which decides what is locked, hidden or still reachable.
 * Saving runs from submit through EventEditorSubmission to a callback in the state, and the dialog
 * is accepted only when that callback returns no refusal.
 */
#include "ui/events/EventEditorSheet.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarMutation.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorEscape.h"
#include "ui/base/FocusRing.h"
#include "ui/base/RoundedPanel.h"
#include "ui/base/ScreenFittedScroll.h"
#include "ui/base/SpokenValue.h"
#include "ui/base/StatusText.h"
#include "ui/base/TitleCapsule.h"
#include "ui/events/CompositionKeyGuard.h"
#include "ui/events/EventColorDot.h"
#include "ui/events/EventColorPalettePanel.h"
#include "ui/events/EventDateField.h"
#include "ui/events/EventDateSection.h"
#include "ui/events/EventEditorChanges.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventEditorSubmission.h"
#include "ui/events/EventFormParts.h"
#include "ui/events/EventRepeatSummary.h"
#include "ui/events/EventRichNotesEditor.h"
#include "ui/events/EventSeriesBanner.h"
#include "ui/events/QuickCaptureTabs.h"
#include "ui/events/SeriesNotesField.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace EventFormParts;

namespace {

// Shown when edits are stopped without a refused write; updateNotices swaps it with the next text
// on the same label. Both warn that cancelling drops the event's whole unsent edit, not just one
// field.
const QString accessReviewNotice =
    u"Google側の状態を確認できないため、公開範囲・空き時間を含む編集を停止しています。入力は端末に保持しています。取り消す場合、この予定の未送信の編集全体を破棄し、Googleの現在値を再取得します。"_s;
const QString refusedWriteNotice =
    u"Googleがこの予定の変更を受け付けなかったため、送信を停止しています。入力は端末に保持しています。取り消す場合、この予定の未送信の編集全体を破棄し、Googleの現在値を再取得します。"_s;
// The space the style leaves beside a button's icon, with some slack.
constexpr int repeatIconGap = 12;
// Used by the outer layout and by the scrolled form alike, so the gaps around the scroll area
// match those between the form's rows.
constexpr int formSpacing = 16;

// `text` broken where the script allows into at most two lines of `width`,
// the second elided: a button's text does not wrap by itself.
QString inTwoLines(const QString &text, const QFont &font, int width)
{
    // Line breaking is left to QTextLayout, which also finds breaks in Japanese text that has no
    // spaces.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    // This line needs no width: only its start is read. It is invalid when the first line took all
    // the text, and then the text goes back unchanged, which lets a caller tell by comparison that
    // nothing was broken.
    QTextLine second = layout.createLine();
    layout.endLayout();
    if (!second.isValid())
        return text;
    // Everything after the first break counts as the second line, however long, and elidedText
    // cuts it to the width. A text three lines long thus becomes one full line and one ending in
    // an ellipsis.
    const QString rest = text.mid(second.textStart());
    return text.mid(first.textStart(), first.textLength()).trimmed() + u'\n' +
           QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
}

QPushButton *plainButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    // A push button inside a QDialog is auto-default unless told otherwise, and would then take
    // Return as a click while it has the focus.
    button->setAutoDefault(false);
    button->setStyleSheet(u"QPushButton { text-align: left; padding: 2px 0; }"_s);
    return button;
}

const QString calendarButtonPurpose = QStringLiteral("書き込み先");
const QString colorButtonPurpose = QStringLiteral("予定の色を選択");

// A small button that keeps to the size of its content, so the row's stretch takes the spare
// width. With an empty accessibleName no name is set, and a reader falls back on the button's
// text.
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

// m_opening is copied from m_state and not from the parameter, which has been moved from by then.
// This relies on m_state being declared before m_opening in the class, since members are
// initialised in declaration order.
EventEditorSheet::EventEditorSheet(EventEditorState state, Services services, QWidget *parent)
    : QDialog(parent), m_state(std::move(state)), m_opening(m_state), m_s(std::move(services))
{
    setObjectName(u"eventEditorSheet"_s);
    setWindowTitle(m_state.existingEvent ? u"予定を編集"_s : u"予定"_s);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // A focused control's ring reaches past the column; the scrolling form
    // keeps room for it on both sides, taken from the padding.
    const int ring = FocusRing::margin();
    // The ring's room is taken from the outer margin here and given back as the inner margin of
    // each row. With a ring of 3, padding - 3 outside and 3 inside still put the content at
    // padding.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding - ring, padding, padding - ring, padding);
    outer->setSpacing(formSpacing);
    // Ties the dialog to its layout's size hint, so it grows and shrinks as notices appear and
    // vanish, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Must come before the other build steps: they connect their buttons to m_options and
    // m_operations, which are created here.
    buildParts();
    buildHeader(outer);
    // The form scrolls between the header and the buttons, which stay in
    // sight however small the screen.
    auto *form = new QWidget;
    form->setObjectName(u"eventEditorForm"_s);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(ring, 0, ring, 0);
    layout->setSpacing(formSpacing);
    // The order of these calls is the order on screen, and also the order in which notices() lists
    // the texts.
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
    StatusText::apply(*m_validation, StatusText::Tone::error);
    buildFooter(outer);
    // Possible only now that the buttons exist. The repeat button is built just for a new event
    // that can be saved as a series.
    m_options->setAnchors({m_repeatButton, m_colorButton, m_remindersButton, m_accessButton});
    const int column = sheetWidth - 2 * padding;
    // The rows were created with the dialog as parent, but adding them to the form's layout moved
    // them into the form, which has no parent yet. So the header and the footer are met here and
    // the form's rows are not; popovers that are windows keep their own width.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        // Replaces the zero margins the header and the footer were built with, so that their
        // content lines up with the form's.
        if (QLayout *rows = child->layout())
            rows->setContentsMargins(ring, 0, ring, 0);
        child->setFixedWidth(column + 2 * ring);
    }
    // These get the bare column width, because the form's own layout already carries the ring's
    // margin on both sides.
    for (QWidget *child : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setFixedWidth(column);
    auto *scroll = new ScreenFittedScroll(*this);
    scroll->setObjectName(u"eventEditorScroll"_s);
    scroll->setFixedWidth(column + 2 * ring);
    // Tab goes from field to field; the area itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setContent(form);
    // The outer layout holds the header at 0 and the footer at 1, so inserting at 1 puts the
    // scroll area between them.
    outer->insertWidget(1, scroll);
    // Rows changed elsewhere, such as a pending mutation that was sent, can lock or free controls
    // while the sheet is open.
    connect(&m_s.context, &ModelContext::changed, this, &EventEditorSheet::scheduleUpdate);
    // Called directly, not queued, because fit() below has to measure the form with its final
    // texts and hidden rows.
    updateControls();
    // Measured once the form shows what it opens with.
    scroll->fit();
}

EventEditorSheet::~EventEditorSheet() = default;

// What opens over the form edits its state; the form follows once per turn.
void EventEditorSheet::buildParts()
{
    m_datePopover = new EventDatePopover(m_state, m_s.firstWeekday, *this);
    m_calendarChoices = new EventCalendarChoices(m_state, *this);
    // The pending rows are handed over as a function, so they are fetched when the question is
    // asked and not frozen at the time the sheet was built.
    m_options = new EventOptionPopovers(
        m_state, m_s.firstWeekday, [this] { return pending(); }, *this);
    m_operations = new EventEditorOperations(
        m_state, {m_s.discardAccessReview, [this] { return pending().hasRefusedWrite(); }}, *this);
    // A day or a calendar chosen shows on its button before the popover
    // gives the keys back there, so that a reader hears the new value.
    connect(m_datePopover, &EventDatePopover::edited, this, &EventEditorSheet::refresh);
    connect(m_calendarChoices, &EventCalendarChoices::edited, this, &EventEditorSheet::refresh);
    connect(m_options, &EventOptionPopovers::edited, this, &EventEditorSheet::scheduleUpdate);
}

// --- Building ------------------------------------------------------------------------

void EventEditorSheet::buildHeader(QVBoxLayout *layout)
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    tight(row, 6);
    // A state with a creationKind belongs to quick capture, where tabs to switch the kind take the
    // place of the plain title.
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
    // Keeps the cross out of the Tab order; from the keyboard the cancel button leads to the same
    // reject.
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
    // Setting the text leaves the cursor at its end, which would scroll a long title so that its
    // start is out of sight.
    m_title->setCursorPosition(0);
    CompositionKeyGuard::install(m_title);
    // Fires for setText as well as for typing, so the write in updateControls also comes back
    // through setTitle.
    connect(m_title, &QLineEdit::textChanged, this, &EventEditorSheet::setTitle);
    connect(m_title, &QLineEdit::returnPressed, this, &EventEditorSheet::submit);
    column->addWidget(m_title);
    column->addWidget(rule(box, sheetWidth - 2 * padding, 1, 0.12f));
    layout->addWidget(box);
}

// Has four outcomes: a new event gets nothing, an event whose recurrence is not loaded gets only
// the syncing notice, a single event gets nothing, and an event of a series gets the banner.
// m_banner therefore has to be tested before use.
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
    // An occurrence is known by its recurringEventID, the series itself by its recurrenceJSON;
    // either one is enough for the banner.
    if (!event->recurringEventID() && !event->recurrenceJSON())
        return;
    m_banner = new EventSeriesBanner(*event, this);
    connect(m_banner, &EventSeriesBanner::seriesMetadataRequested, this,
            &EventEditorSheet::openSeriesMetadata);
    connect(m_banner, &EventSeriesBanner::seriesSplitRequested, this,
            &EventEditorSheet::openSeriesSplit);
    layout->addWidget(m_banner);
}

void EventEditorSheet::buildDateSection(QVBoxLayout *layout)
{
    m_dates = new EventDateSection(m_state, m_s.accent.color, this, this);
    connect(m_dates, &EventDateSection::dateFieldOpened, this, &EventEditorSheet::openDateField);
    // Changed times come back to the sheet, whose setters pass them to EventEditorDates instead of
    // writing the state's start and end directly.
    connect(m_dates, &EventDateSection::startEdited, this, &EventEditorSheet::setStart);
    connect(m_dates, &EventDateSection::endEdited, this, &EventEditorSheet::setEnd);
    connect(m_dates, &EventDateSection::edited, this, &EventEditorSheet::scheduleUpdate);
    layout->addWidget(m_dates);
}

void EventEditorSheet::buildCalendarRow(QVBoxLayout *layout)
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    tight(row, 8);
    m_allDay = new QCheckBox(u"終日"_s, box);
    m_allDay->setObjectName(u"eventEditorAllDay"_s);
    // Set before the signal is connected, so that showing the opening value does not run
    // setAllDay.
    m_allDay->setChecked(m_state.isAllDay);
    connect(m_allDay, &QCheckBox::toggled, this, &EventEditorSheet::setAllDay);
    row->addWidget(m_allDay);
    row->addStretch();
    m_calendarButton = new QPushButton(box);
    m_calendarButton->setObjectName(u"eventEditorCalendarButton"_s);
    m_calendarButton->setFlat(true);
    m_calendarButton->setAutoDefault(false);
    m_calendarButton->setAccessibleName(calendarButtonPurpose);
    // Keeps the colour dot to the left of the title and the arrow at the far end, whatever
    // direction the application uses.
    m_calendarButton->setLayoutDirection(Qt::LeftToRight);
    connect(m_calendarButton, &QPushButton::clicked, this,
            &EventEditorSheet::openCalendarDestination);
    row->addWidget(m_calendarButton);
    layout->addWidget(box);
}

// Only an existing event can have a stored zone under change. The button is built regardless of
// whether one is pending, and updateControls shows or hides it.
void EventEditorSheet::buildStoredTimeZone(QVBoxLayout *layout)
{
    if (!m_state.existingEvent)
        return;
    m_storedTimeZoneButton = plainButton(u"保存タイムゾーンの変更結果を確認してください…"_s,
                                         u"eventEditorStoredTimeZoneButton"_s, this);
    m_storedTimeZoneButton->setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    StatusText::apply(*m_storedTimeZoneButton, StatusText::Tone::warning, QPalette::ButtonText);
    connect(m_storedTimeZoneButton, &QPushButton::clicked, this,
            &EventEditorSheet::openStoredTimeZones);
    layout->addWidget(m_storedTimeZoneButton);
}

void EventEditorSheet::buildRepeatRow(QVBoxLayout *layout)
{
    // A repeating event is handed to saveSeries on save, so without that callback the row that
    // opens the series settings is left out.
    if (m_state.existingEvent || !m_state.saveSeries)
        return;
    m_repeatButton = plainButton(QString(), u"eventEditorRepeatButton"_s, this);
    m_repeatButton->setIcon(DorvikTheme::icon(u"repeat"_s));
    m_repeatButton->setFont(sizedFont(12));
    DorvikTheme::makeSecondary(*m_repeatButton);
    connect(m_repeatButton, &QPushButton::clicked, m_options,
            &EventOptionPopovers::openSeriesSettings);
    layout->addWidget(m_repeatButton);
}

void EventEditorSheet::buildNotesCard(QVBoxLayout *layout)
{
    auto *card = new RoundedPanel(faintInk(palette(), 0.025f), 10, this);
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
    // The 20 is the card's own left and right margin of 10 each, so the rule ends where the fields
    // end.
    column->addWidget(rule(card, sheetWidth - 2 * padding - 20, 1, 0.12f));
    m_notes = new SeriesNotesField(notesHeight, u"予定のメモ"_s, card);
    m_notes->setObjectName(u"eventEditorNotes"_s);
    // Quick capture may share one notes text between its forms; when it does, the shared text is
    // used and m_state.notes is passed over.
    m_notes->setNotes(m_state.sharedNotes ? m_state.sharedNotes->get() : m_state.notes);
    // Until the stored notes have arrived the rich editor stays closed; buildMessages tells the
    // user why.
    m_notes->setRichEditingEnabled(m_state.detailsWereLoaded);
    // The rich editor takes the keys; the title must not take them back.
    m_notes->setBeforeEditing([this] { m_state.titleIsFocused = false; });
    // Read when asked for, so the notes field gets the title as it is typed now, not the one the
    // sheet opened with.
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
    connect(m_colorButton, &QPushButton::clicked, m_options,
            &EventOptionPopovers::openColorPalette);
    // No separate name: the text set in updateSections already says that this is about
    // notifications and how many there are.
    m_remindersButton = optionButton(u"eventEditorRemindersButton"_s, QString(), box);
    m_remindersButton->setIcon(DorvikTheme::icon(u"bell"_s));
    connect(m_remindersButton, &QPushButton::clicked, m_options,
            &EventOptionPopovers::openReminders);
    m_accessButton = optionButton(u"eventEditorAccessButton"_s, u"公開範囲・空き時間を設定"_s, box);
    m_accessButton->setIcon(DorvikTheme::icon(u"lock.shield"_s));
    m_accessButton->setText(u"公開・空き時間"_s);
    connect(m_accessButton, &QPushButton::clicked, m_options, &EventOptionPopovers::openAccess);
    row->addWidget(m_colorButton);
    row->addWidget(m_remindersButton);
    row->addWidget(m_accessButton);
    row->addStretch();
    layout->addWidget(box);
}

// Leaves m_moveRow unset for a new event, and updateFooter stops early on that.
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
    // The label tells how far the save reaches: a new event is created, an occurrence of a series
    // is saved for this one time only, and anything else, a series' own event included, is simply
    // saved.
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
    connect(m_discardButton, &QPushButton::clicked, m_operations,
            &EventEditorOperations::askToDiscardAccessReview);
    column->addWidget(m_discardButton, 0, Qt::AlignLeft);
    layout->addWidget(m_accessReview);
    // This label sits inside the review box and so does not go through addNotice; without this
    // line notices() would leave its text out.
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

// These notices stay for as long as the sheet is open, so no member keeps them. Both can show at
// once, since options and details have separate flags.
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

// Adds a caption line and records it in m_noticeOrder, which notices() walks. A label that comes
// and goes is kept in a member by the caller and toggled in updateNotices.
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

// Each call fetches the rows again. updateControls and submit take one snapshot and pass it on, so
// that all the decisions of one pass rest on the same rows.
EventEditorPending EventEditorSheet::pending() const
{
    return EventEditorPending(m_state.existingEvent, pendingRows());
}

bool EventEditorSheet::hasUnsavedChanges() const
{
    return EventEditorChanges::hasUnsavedChanges(m_state);
}

// Compares what the user can enter, for the Escape key. Focus, open sheets, didSubmit and the
// validation message are left out, as they are not input. The two validity flags count, so a time
// field that turned invalid makes the form differ even if start and end are unchanged. The locks
// use hasUnsavedChanges instead.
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
    // isVisibleTo asks whether the label would show if the dialog did. It thus works before the
    // dialog is on screen, and it leaves out the stopped notice when the review box around it is
    // hidden.
    for (const QLabel *label : m_noticeOrder) {
        if (label->isVisibleTo(this))
            texts.append(label->text());
    }
    return texts;
}

void EventEditorSheet::scheduleUpdate()
{
    // Gathers all changes of one turn: a title edit that triggers three calls queues a single
    // refresh.
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    QMetaObject::invokeMethod(this, &EventEditorSheet::refresh, Qt::QueuedConnection);
}

void EventEditorSheet::refresh()
{
    // Cleared before the update, so that a change made while the controls are being updated can
    // queue another pass. A direct call does not cancel a queued one; that one merely repeats the
    // work.
    m_updateQueued = false;
    updateControls();
}

void EventEditorSheet::updateControls()
{
    const EventEditorPending pending = this->pending();
    // A shared title may have changed in the other form of a quick capture.
    if (m_title->text() != m_state.visibleTitle())
        m_title->setText(m_state.visibleTitle());
    m_dates->showState();
    updateCalendarButton(pending);
    // A zone matters only to a timed event, so the button also goes away as soon as the user ticks
    // all-day.
    if (m_storedTimeZoneButton)
        m_storedTimeZoneButton->setVisible(!m_state.isAllDay && pending.hasPendingTimeZoneChange());
    if (m_repeatButton) {
        const QString summary = EventRepeatSummary::text(m_state);
        // The icon and its gap take part of the row.
        const int textWidth =
            m_repeatButton->width() - m_repeatButton->iconSize().width() - repeatIconGap;
        const QString shown = inTwoLines(summary, m_repeatButton->font(), textWidth);
        // A single & in a button's text marks a shortcut key, so it is doubled for display. That
        // is done on a copy and after measuring, because the added signs are not drawn and the
        // next line still compares the plain text.
        m_repeatButton->setText(QString(shown).replace(u'&', u"&&"_s));
        // The full summary appears as a tooltip once the text had to be broken, even if the second
        // line was not cut.
        m_repeatButton->setToolTip(shown == summary ? QString() : summary);
        SpokenValue::name(*m_repeatButton, u"繰り返し設定: "_s + summary);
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
    // The event's own colour wins. An ID the palette does not hold falls back to the colour of the
    // selected calendar, and if that is not found either, hex stays empty for the dot.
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
    m_colorButton->setIcon(QIcon(EventColorDot::pixmap(hex, 10)));
    m_colorButton->setIconSize(QSize(10, 10));
    const QString colorName = EventColorPalettePanel::summaryText(m_state.selectedColorID);
    SpokenValue::nameButton(*m_colorButton, colorButtonPurpose, colorName);
    m_colorButton->setText(QString(colorName).replace(u'&', u"&&"_s));
    // Colour and reminders stay locked until the stored values are loaded, which the options
    // notice explains.
    m_colorButton->setEnabled(m_state.optionsWereLoaded);
    const EventReminders &reminders = m_state.reminders;
    // Missing overrides count as none: with useDefault off, two overrides read 通知 2件 and no list
    // reads 通知 0件.
    m_remindersButton->setText(
        reminders.useDefault
            ? u"標準の通知"_s
            : u"通知 %1件"_s.arg(reminders.overrides ? reminders.overrides->size() : 0));
    m_remindersButton->setEnabled(m_state.optionsWereLoaded);
    m_options->refresh(pending);
    // Shared notes may have been changed in the other form of a quick capture, so the field is set
    // from the state on every refresh.
    m_notes->setNotes(m_state.sharedNotes ? m_state.sharedNotes->get() : m_state.notes);
}

void EventEditorSheet::updateFooter(const EventEditorPending &pending)
{
    // A button turned disabled hands the keys on to the next stop, which a
    // reader hears before the sheet closes, and which keeps them when the
    // save is refused. Holding the keys, it stays as it is: the didSubmit
    // guard alone keeps a second press out.
    const bool submitted = m_state.didSubmit && focusWidget() != m_primary;
    // After Return in the title the focus is in the title, so the button goes grey; after a click
    // that gave the button the focus it stays enabled until the sheet closes.
    m_primary->setEnabled(EventEditorSubmission::canSave(m_state, pending) && !submitted);
    if (!m_moveRow)
        return;
    // While edits are stopped, the review box with its discard button is shown instead of the move
    // row.
    m_moveRow->setVisible(!pending.hasStoppedEdits());
    m_moveButton->setText(pending.hasPendingMove() ? u"移動結果を確認…"_s
                                                   : u"別のカレンダーへ移動…"_s);
    m_moveButton->setEnabled(isCalendarButtonEnabled(pending));
}

// The order of the tests decides. A pending zone change or series operation locks the button even
// if a move is pending too, and a pending move keeps it open even with unsaved changes. With
// nothing pending, an existing event can be moved only once its changes are saved.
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
    // Stays null when the selected calendar is not in the list; the button then shows its purpose
    // as the title and a dot without a calendar colour.
    std::shared_ptr<CalendarRecord> selected;
    for (const auto &calendar : m_state.calendars) {
        if (calendar->remoteID() == m_state.selectedCalendarID) {
            selected = calendar;
            break;
        }
    }
    QString title = selected ? selected->title() : u"書き込み先"_s;
    m_calendarButton->setIcon(
        QIcon(EventColorDot::pixmap(selected ? selected->colorHex() : std::nullopt)));
    m_calendarButton->setIconSize(QSize(9, 9));
    const QFontMetrics metrics(m_calendarButton->font());
    // The spoken name takes the calendar's full title, because the visible text may be cut at 200
    // pixels and carries the arrow.
    SpokenValue::nameButton(*m_calendarButton, calendarButtonPurpose,
                            selected ? selected->title() : QString());
    m_calendarButton->setText(
        metrics.elidedText(title.replace(u'&', u"&&"_s), Qt::ElideRight, 200) + u"  ⌄"_s);
    m_calendarButton->setEnabled(isCalendarButtonEnabled(pending));
    // The tooltip follows the same unsaved test as the lock, so a button greyed out by unsaved
    // changes says what to do first.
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
    // The review box stands for the whole group: buildExistingGroup creates all the labels used
    // here together, so one test covers them.
    if (m_accessReview) {
        m_accessReview->setVisible(pending.hasStoppedEdits());
        m_stoppedNotice->setText(pending.hasRefusedWrite() ? refusedWriteNotice
                                                           : accessReviewNotice);
        // Discarding concerns the edit that is waiting to be sent, so it is held back while the
        // form has changes of its own.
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
    // In quick capture the title takes the keys only when the event tab is the one in front;
    // otherwise another kind's form is showing.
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
    // Runs when the user returns from another window as well as when a sheet over the editor
    // closes; refocusTitle tells these apart.
    if (event->type() == QEvent::WindowActivate)
        refocusTitle();
    return QDialog::event(event);
}

void EventEditorSheet::refocusTitle()
{
    // With the task tab in front or the stored zones open, the keys belong elsewhere and the state
    // is left untouched.
    if ((m_state.creationKind && m_state.creationKind->get() == QuickCaptureKind::task) ||
        m_state.showingStoredTimeZones)
        return;
    m_state.titleIsFocused = false;
    // Deferred one turn: the window's own focus restore runs first. Keys it
    // gave back to a control of the editor stay there: back from a sheet or
    // a popover, they return to the button that opened it.
    QTimer::singleShot(0, this, [view = QPointer<EventEditorSheet>(this)] {
        // Tested again because a sheet may have opened, or the focus may have been restored, in
        // the turn between.
        if (!view || view->m_state.showingStoredTimeZones || view->keepsItsKeys())
            return;
        view->m_state.titleIsFocused = true;
        view->m_title->setFocus(Qt::ActiveWindowFocusReason);
    });
}

bool EventEditorSheet::keepsItsKeys() const
{
    // The editor's own focus child, not the application's: by the time this
    // runs a sheet of the editor may already be active, and the keys the
    // editor gives back when it is active again are still its own.
    const QWidget *focus = focusWidget();
    // The title itself does not count as keeping the keys, so refocusTitle goes on and sets
    // titleIsFocused back to true for it.
    return focus && focus != m_title && isAncestorOf(focus);
}

void EventEditorSheet::keyPressEvent(QKeyEvent *event)
{
    // Escape is offered first, together with whether the form still equals its opening; a true
    // result means the key has been dealt with.
    if (EditorEscape::handle(*this, *event, formEqualsOpening()))
        return;
    // A QLineEdit emits returnPressed and then lets the key travel on to the dialog. The save has
    // already been started by that signal, so the key ends here and does not reach QDialog's
    // search for a default button.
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
    // With a shared title the other form sees the new text at once, and visibleTitle() reads it
    // back from there.
    if (m_state.sharedTitle)
        m_state.sharedTitle->set(title);
    else
        m_state.title = title;
    // Setting equal text is skipped, because setText would move the cursor to the end while the
    // user types in the middle.
    if (m_title->text() != title)
        m_title->setText(title);
    scheduleUpdate();
}

void EventEditorSheet::setLocation(const QString &location)
{
    m_state.location = location;
    // updateControls does not write the location field, so a value that did not come from the
    // field itself reaches it here.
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
    // Stored before the box is set: setChecked emits toggled and enters this method again, where
    // box and value agree and the round ends.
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
    m_datePopover->open(title, m_dates->visibleField(title));
}

// A new event just takes another calendar as its target, while an existing one has to be moved by
// an operation of its own, so its button opens the move sheet.
void EventEditorSheet::openCalendarDestination()
{
    if (m_state.existingEvent)
        openMove();
    else
        m_calendarChoices->open(*m_calendarButton, calendarButtonPurpose);
}

void EventEditorSheet::openMove()
{
    m_operations->present(Operation::move, m_state.showingMove);
}

// --- Save ------------------------------------------------------------------------------

bool EventEditorSheet::canSave() const
{
    // Reads the pending rows afresh, so the answer can differ from the button's state until the
    // next refresh.
    return EventEditorSubmission::canSave(m_state, pending());
}

void EventEditorSheet::submit()
{
    // One snapshot serves both the permission test and prepare, so they cannot disagree about what
    // is pending.
    const EventEditorPending pending = this->pending();
    if (!EventEditorSubmission::canSave(m_state, pending))
        return;
    const EventEditorSubmission::Outcome outcome =
        EventEditorSubmission::prepare(m_state, m_opening, pending);
    // A refusal hands nothing over and leaves didSubmit unset, so the user can correct the input
    // and try again. When the access settings are the cause, their popover opens at once.
    if (outcome.refusal) {
        m_state.validationMessage = outcome.refusal;
        if (outcome.opensAccess)
            m_options->openAccess();
        refresh();
        return;
    }
    if (m_state.didSubmit)
        return;
    // Set before the callback runs, so that a second press arriving during the save stops at the
    // test above.
    m_state.didSubmit = true;
    refresh();
    // An empty result means success. didSubmit then stays true and the dialog closes as accepted.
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
    // A draft is present when the event is to be saved as a series, and then the values go to
    // saveSeries together with it. Otherwise they go to the plain save.
    if (outcome.draft)
        return m_state.saveSeries(outcome.values, *outcome.draft);
    // Without a save callback there is no refusal to report, so submit goes on and closes the
    // sheet.
    if (!m_state.save)
        return std::nullopt;
    return m_state.save(outcome.values);
}

void EventEditorSheet::openStoredTimeZones()
{
    // refocusTitle reads this same flag and leaves the keys alone while it is set.
    m_operations->present(Operation::storedTimeZones, m_state.showingStoredTimeZones);
}

void EventEditorSheet::openSeriesMetadata()
{
    // Reached from the banner, whose buttons setLocks holds back while the form has unsaved
    // changes or the event has a pending mutation.
    m_operations->present(Operation::seriesMetadata, m_state.showingSeriesMetadata);
}

void EventEditorSheet::openSeriesSplit()
{
    m_operations->present(Operation::seriesSplit, m_state.showingSeriesSplit);
}
