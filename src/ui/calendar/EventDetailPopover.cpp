/*
 * Builds one event's detail card in full in the constructor, from the inputs handed over, and
 * later changes only its height. The body is filled from top to bottom by the add functions, each
 * of which leaves its part out when the event has nothing for it; the footer is added below only
 * when showsFooter allows. Every layout request of the body leads through measureBody to
 * applyMeasuredHeight, which keeps the measured height and resizes the scroll view and the frame.
 * The buttons for editing, deleting and reading whole notes all go through closeThen with a
 * callback.
 */
#include "ui/calendar/EventDetailPopover.h"

#include "ui/base/DetailBodyHeight.h"
#include "ui/base/DetailFooterButtons.h"
#include "ui/base/DetailLinkButton.h"
#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/HexColor.h"
#include "ui/base/RoundedPanel.h"
#include "ui/calendar/EventCollaborationDetails.h"
#include "ui/calendar/GridHelpers.h"
#include "ui/events/CalendarWebLink.h"
#include "ui/events/EventNotesReadOnlyView.h"
#include "ui/events/EventNotesWindow.h"
#include "ui/events/EventSeriesBanner.h"
#include "ui/events/NotesLinkSafety.h"

#include "model/CalendarEventRecord.h"
#include "platform/JsonReader.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

using Style = DorvikTheme::TextStyle;
constexpr int bodyPadding = 18;
// 420 less 18 on each side leaves 384. The notes view is fixed to this width, so it has to follow
// the margins that buildBody sets from the same padding.
constexpr int contentWidth = EventDetailPopover::popoverWidth - 2 * bodyPadding;

QFont semibold(Style style)
{
    QFont font = DorvikTheme::font(style);
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QPixmap swatch(const QColor &color)
{
    const QSize size(7, 42);
    QPixmap pixmap(size);
    // A new pixmap holds undefined pixels and the painter does not touch the corners outside the
    // rounding, so without this fill they would show whatever was in memory.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 4, 4);
    return pixmap;
}

QLabel *symbolLabel(const QString &symbol, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    DorvikTheme::setSymbol(*icon, symbol, 12);
    return icon;
}

// A symbol and its text on one line.
QHBoxLayout *labelled(const QString &symbol, QLabel *text, QWidget *parent)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    // Held to the top so that the symbol stays beside the first line when the text takes several.
    line->addWidget(symbolLabel(symbol, parent), 0, Qt::AlignTop);
    line->addWidget(text, 1);
    return line;
}

// Absent text, text that is not a JSON object and an object that fromJson rejects all give
// nothing, so the caller has a single case for "no details" and a bad record cannot stop the
// popover from being built.
std::optional<EventCollaboration> decodeCollaboration(const std::optional<QString> &json)
{
    if (!json)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    try {
        return EventCollaboration::fromJson(document.object());
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

// The check handed to DetailLinkOpener for links in notes, both in the popover and in the window
// with the whole notes. It gives the address back only when isSafeLink accepts it, otherwise
// nothing.
std::optional<QUrl> notesLink(const QString &raw)
{
    const QUrl url(raw);
    return isSafeLink(url) ? std::optional<QUrl>(url) : std::nullopt;
}

} // namespace

// Inputs are stored first, since every build step reads them. The scroll view and the body must
// both exist before measureBody runs, because it reads the body's layout and may resize the scroll
// view. The width is fixed because the measuring assumes popoverWidth.
EventDetailPopover::EventDetailPopover(Inputs inputs, QWidget *owner)
    : DetailPopoverFrame(owner), m_inputs(std::move(inputs)),
      m_measuredBodyHeight(DetailBodyHeight::initial)
{
    setObjectName(u"eventDetailPopover"_s);
    setFixedWidth(popoverWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new DorvikOverlayScrollView(0, this);
    m_scroll->setObjectName(u"eventDetailBody"_s);
    // The keys stop on the body to scroll long details, and only then.
    m_scroll->setAccessibleName(u"予定の詳細"_s);
    m_body = buildBody();
    m_scroll->setContent(m_body);
    showGroundThrough(*m_scroll);
    layout->addWidget(m_scroll);
    if (showsFooter())
        layout->addWidget(buildFooter());
    m_body->installEventFilter(this);
    // Sets the starting height explicitly: applyMeasuredHeight does nothing when the first
    // measurement leaves the stored height as it was, and the scroll view would then never have
    // been given one.
    setBodyHeight(*m_scroll, bodyHeight(), m_measuredBodyHeight);
    measureBody();
}

// The text is made on the first call and lives until the program ends, so the returned reference
// stays valid. The next two functions do the same.
const QString &EventDetailPopover::pendingDetailsHint()
{
    static const QString text = u"参加者・会議情報は同期後に表示されます"_s;
    return text;
}

const QString &EventDetailPopover::seriesFootnote()
{
    static const QString text =
        u"繰り返し予定を同期中です。各回の表示は同期後に更新されます。シリーズ全体の管理はGoogleカレンダーで行ってください。"_s;
    return text;
}

const QString &EventDetailPopover::readOnlyFootnote()
{
    static const QString text = u"このカレンダーは読み取り専用です"_s;
    return text;
}

// An occurrence says that it repeats; where "編集" is offered, also that it
// changes this occurrence only, in the editor's own words.
QString EventDetailPopover::occurrenceNote(bool isEditable)
{
    return isEditable ? EventSeriesBanner::occurrenceText : u"繰り返し予定"_s;
}

double EventDetailPopover::bodyCap() const
{
    return DetailBodyHeight::cap(m_inputs.screenHeight, m_inputs.isEditable);
}

// Rounds up so that a fraction does not cut the last line of pixels: a measured 240.3 under a cap
// of 500 gives 241, while a measured 800 gives 500 and the rest scrolls.
int EventDetailPopover::bodyHeight() const
{
    return int(std::ceil(std::min(bodyCap(), m_measuredBodyHeight)));
}

// A record that carries a recurrence rule gets no buttons even in a writable calendar. A single
// occurrence has only recurringEventID and no rule of its own, so it keeps them.
bool EventDetailPopover::showsFooter() const
{
    return m_inputs.isEditable && !m_inputs.event->recurrenceJSON();
}

// DetailBodyHeight::next decides from the old and the new height what to keep. When that is the
// height already stored, the work ends here; resizing can itself cause layout requests, and this
// exit keeps them from going round again. Otherwise the new height is stored before bodyHeight is
// read, since bodyHeight works from the stored value.
void EventDetailPopover::applyMeasuredHeight(double height)
{
    const double next = DetailBodyHeight::next(m_measuredBodyHeight, height);
    if (next == m_measuredBodyHeight)
        return;
    m_measuredBodyHeight = next;
    setBodyHeight(*m_scroll, bodyHeight(), m_measuredBodyHeight);
    refit();
}

// The filter sees the request before the body handles it, so the body's current size may still be
// the old one; measureBody therefore asks the layout. The event is passed on afterwards, as the
// body still needs it to lay itself out.
bool EventDetailPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::LayoutRequest)
        measureBody();
    return DetailPopoverFrame::eventFilter(watched, event);
}

// The padded content's height at the popover's width, as the body would lay
// it out; a disclosure group opening or rows added make it grow.
void EventDetailPopover::measureBody()
{
    QLayout *layout = m_body->layout();
    // Asks for popoverWidth and not contentWidth, because the total height of a layout includes
    // its margins and the width has to include them too. Without height-for-width items the plain
    // size hint is enough.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(popoverWidth)
                                                   : layout->totalSizeHint().height();
    applyMeasuredHeight(height);
}

QWidget *EventDetailPopover::buildBody()
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(bodyPadding, bodyPadding, bodyPadding, bodyPadding);
    layout->setSpacing(16);
    layout->setAlignment(Qt::AlignTop);
    // An override in the map can replace the event's own colour. It is worked out once, so that
    // the swatch and the tint of the time box agree.
    const QColor color = HexColor::color(
        CalendarColorOverrides::displayColorHex(*m_inputs.event, m_inputs.colorOverrides));
    addTitle(layout, color);
    addTimes(layout, color);
    addCollaboration(layout);
    addLocation(layout);
    addNotes(layout);
    addFootnote(layout);
    return body;
}

void EventDetailPopover::addTitle(QVBoxLayout *layout, const QColor &color)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *mark = new QLabel;
    mark->setObjectName(u"eventColorSwatch"_s);
    mark->setPixmap(swatch(color));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto *title = DorvikTheme::plainLabel(m_inputs.event->title(), Style::title3, false, nullptr);
    title->setObjectName(u"eventTitle"_s);
    title->setFont(semibold(Style::title3));
    // Where the keyboard and a reader start: a text, which Space cannot act on.
    title->setFocusPolicy(Qt::TabFocus);
    setInitialFocus(title);
    // Names the popover itself after the event, so that a screen reader announces which one has
    // opened.
    setAccessibleName(title->text());
    row->addWidget(title, 1, Qt::AlignTop);
    layout->addLayout(row);
}

// An all-day event gets one row and returns early, without an end. Any other event gets a start
// and an end row with a divider between them, even when one of the two times is missing.
void EventDetailPopover::addTimes(QVBoxLayout *layout, const QColor &color)
{
    auto *box = new RoundedPanel(withAlpha(color, 0.12), 10);
    box->setObjectName(u"eventTimeBox"_s);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(10);
    QFont medium = DorvikTheme::font(Style::callout);
    medium.setWeight(QFont::Medium);
    const CalendarEventRecord &event = *m_inputs.event;
    if (event.isAllDay()) {
        // The date key is shown as it stands, without the locale formatting used for timed events;
        // without a key the row reads "終日".
        auto *day = DorvikTheme::plainLabel(event.startDateKey().value_or(u"終日"_s),
                                            Style::callout, false, box);
        day->setFont(medium);
        day->setObjectName(u"eventAllDay"_s);
        rows->addLayout(labelled(u"sun.max.fill"_s, day, box));
        layout->addWidget(box);
        return;
    }
    // Captures by reference, which holds because the lambda is called only inside this function.
    // Both exits return the same layout type, as the deduced return type requires.
    const auto timeRow = [&](const QString &caption, const std::optional<QDateTime> &instant) {
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        auto *label = DorvikTheme::plainLabel(caption, Style::caption, true, box);
        // The same width for both captions, so that the start and end values line up below each
        // other.
        label->setFixedWidth(34);
        line->addWidget(label, 0, Qt::AlignTop);
        if (!instant) {
            line->addWidget(DorvikTheme::plainLabel(u"未設定"_s, Style::callout, true, box), 1);
            return line;
        }
        static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        // The date and the clock time must come from the same zone. An instant of 23:30 UTC on 4
        // May is 08:30 on 5 May in Tokyo, so taking the date before converting would show the
        // wrong day.
        const QTimeZone zone = QTimeZone::systemTimeZone();
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *date = DorvikTheme::plainLabel(
            japanese.toString(instant->toTimeZone(zone).date(), QLocale::LongFormat),
            Style::callout, false, box);
        date->setFont(medium);
        texts->addWidget(date);
        auto *time = DorvikTheme::plainLabel(GridHelpers::formatTimeHM(*instant, zone),
                                             Style::title3, false, box);
        time->setFont(semibold(Style::title3));
        texts->addWidget(time);
        line->addLayout(texts, 1);
        return line;
    };
    rows->addLayout(timeRow(u"開始"_s, event.startAt()));
    auto *divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    rows->addWidget(divider);
    rows->addLayout(timeRow(u"終了"_s, event.endAt()));
    layout->addWidget(box);
}

// Details that decode and are not empty are shown whether or not the event is marked as synced.
// Otherwise the hint appears only while the sync is still to come; a synced event without details
// adds nothing.
void EventDetailPopover::addCollaboration(QVBoxLayout *layout)
{
    const CalendarEventRecord &event = *m_inputs.event;
    const std::optional<EventCollaboration> info = decodeCollaboration(event.collaborationJSON());
    if (info && info->hasDetails()) {
        layout->addWidget(new EventCollaborationDetails(*info));
        return;
    }
    // An event made here and not yet confirmed has no guests to wait for.
    if (!event.collaborationSynced() && !event.remoteID().startsWith(u"local-"_s)) {
        auto *hint = DorvikTheme::plainLabel(pendingDetailsHint(), Style::caption, true, nullptr);
        hint->setObjectName(u"pendingDetailsHint"_s);
        layout->addWidget(hint);
    }
}

void EventDetailPopover::addLocation(QVBoxLayout *layout)
{
    const std::optional<QString> &location = m_inputs.event->location();
    if (!location || location->isEmpty())
        return;
    auto *text = DorvikTheme::plainLabel(*location, Style::body, false, nullptr);
    text->setObjectName(u"eventLocation"_s);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Leaves room for two lines: with a line spacing of 17 the limit is 36. A longer location is
    // cut off here, and the tooltip carries the whole text.
    text->setMaximumHeight(2 * text->fontMetrics().lineSpacing() + 2);
    // Tooltips can take their text for rich text, so it is escaped to keep tags in a location from
    // being rendered.
    text->setToolTip(location->toHtmlEscaped());
    layout->addLayout(labelled(u"mappin.and.ellipse"_s, text, nullptr));
}

void EventDetailPopover::addNotes(QVBoxLayout *layout)
{
    const std::optional<QString> &notes = m_inputs.event->notes();
    if (!notes || notes->isEmpty())
        return;
    // Only the beginning is laid out, up to shownLength, which bounds the work for very long
    // notes. The document remembers whether it was cut, and that decides below whether the button
    // appears.
    const EventNotesDocument document =
        EventNotesDocument::beginningOf(*notes, EventNotesReadOnlyView::shownLength);
    auto *view = new EventNotesReadOnlyView;
    view->setAccessibleName(u"予定のメモ"_s);
    view->setLinkOpener([](const QUrl &url) {
        DetailLinkOpener::open(url.toString(QUrl::FullyEncoded), notesLink);
    });
    view->setNotes(document);
    // The height is computed for exactly this width, so both must use contentWidth; a different
    // width would wrap the lines differently and leave a gap or cut text.
    view->setFixedSize(contentWidth, document.height(contentWidth));
    layout->addWidget(view);
    if (document.isCut())
        layout->addWidget(wholeNotesButton(*notes), 0, Qt::AlignLeft);
}

// Cut notes are read whole in a window of their own; the popover closes, as
// it does for its other actions.
QToolButton *EventDetailPopover::wholeNotesButton(const QString &notes)
{
    auto *button = EventNotesWindow::makeOpenButton();
    // Notes and title are copied into the lambda: the parameter is a reference, and the click
    // comes long after this function has returned.
    connect(button, &QToolButton::clicked, this, [this, notes, title = m_inputs.event->title()] {
        // The window is tied to the popover's owner, not to the popover, which is closing. The
        // pointer is taken before the close and turns null by itself if the owner is destroyed
        // before the callback runs.
        const QPointer<QWidget> owner = parentWidget();
        closeThen([owner, notes, title] {
            EventNotesWindow::open(notes, title, owner, [](const QUrl &url) {
                DetailLinkOpener::open(url.toString(QUrl::FullyEncoded), notesLink);
            });
        });
    });
    return button;
}

// A series shows its own footnote, with a link where the address passes, and returns, so the other
// two lines never join it. For other events the occurrence line and the read-only line are
// independent and may both appear.
void EventDetailPopover::addFootnote(QVBoxLayout *layout)
{
    const CalendarEventRecord &event = *m_inputs.event;
    if (event.recurrenceJSON()) {
        auto *note = DorvikTheme::plainLabel(seriesFootnote(), Style::caption, true, nullptr);
        note->setObjectName(u"seriesFootnote"_s);
        layout->addWidget(note);
        // The link is made only if the address passes CalendarWebLink::url, which must give
        // nothing for an absent address because webURL is dereferenced next. The button receives
        // the raw text together with the same check.
        if (CalendarWebLink::url(event.webURL())) {
            auto *link =
                new DetailLinkButton(u"Googleカレンダーで開く"_s, *event.webURL(),
                                     [](const QString &raw) { return CalendarWebLink::url(raw); });
            link->setObjectName(u"calendarWebLink"_s);
            link->setFont(DorvikTheme::font(Style::caption));
            layout->addWidget(link, 0, Qt::AlignLeft);
        }
        return;
    }
    if (event.recurringEventID()) {
        auto *note = DorvikTheme::plainLabel(occurrenceNote(m_inputs.isEditable), Style::caption,
                                             true, nullptr);
        note->setObjectName(u"occurrenceNote"_s);
        layout->addLayout(labelled(u"repeat"_s, note, nullptr));
    }
    if (!m_inputs.isEditable) {
        auto *note = DorvikTheme::plainLabel(readOnlyFootnote(), Style::caption, true, nullptr);
        note->setObjectName(u"readOnlyFootnote"_s);
        layout->addLayout(labelled(u"lock.fill"_s, note, nullptr));
    }
}

// Called only when showsFooter holds. The edit button is always made, the delete button only when
// the host allows deletion.
QWidget *EventDetailPopover::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(u"eventDetailFooter"_s);
    auto *stack = new QVBoxLayout(footer);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto *divider = new QFrame(footer);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    stack->addWidget(divider);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(18, 12, 18, 12);
    if (m_inputs.allowsDeletion) {
        QPushButton *remove = DetailFooterButtons::makeDeleteButton(footer);
        connect(remove, &QPushButton::clicked, this, [this] { closeThen(m_inputs.remove); });
        buttons->addWidget(remove);
    }
    // Pushes the edit button to the right edge, also when there is no delete button on the left.
    buttons->addStretch();
    DorvikPrimaryButton *edit = DetailFooterButtons::makeEditButton(footer);
    connect(edit, &QPushButton::clicked, this, [this] { closeThen(m_inputs.edit); });
    buttons->addWidget(edit);
    stack->addLayout(buttons);
    return footer;
}
