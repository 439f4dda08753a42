/*
 * Builds and keeps current the popover for one task: a scrolling part with header and body, and a
 * fixed footer with the buttons. The constructor makes the scroll view and the footer, then calls
 * refresh, which also serves each later update. refresh rewrites header and footer in place, but
 * replaces the body only when bodyLines gives other lines than those in m_bodyLines.
 * measureContent then turns the content's height into the scroll view's, both after a rebuild and
 * when the content's layout asks for it. User actions go out through the callbacks; nothing here
 * writes to the record.
 */
#include "ui/tasks/TaskDetailPopover.h"

#include "model/DisplayTitle.h"
#include "ui/base/DetailBodyHeight.h"
#include "ui/base/DetailFooterButtons.h"
#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/RoundedPanel.h"
#include "ui/base/SpokenValue.h"
#include "ui/events/EventNotesReadOnlyView.h"
#include "ui/tasks/TaskAssignmentInfoView.h"

#include "model/TaskRecord.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

using Style = DorvikTheme::TextStyle;

bool isCompleted(const TaskRecord &task)
{
    return task.status() == u"completed"_s;
}

// The format is set before the text because a QLabel by default guesses whether its text is rich.
// Titles and notes holding tags are thus shown literally.
QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}

// The completion mark, drawn so that it takes the palette's colours: a filled
// circle with a check when completed, else a ring in the accent colour.
QPixmap completionMark(bool completed, const QPalette &palette, double devicePixelRatio)
{
    // Coordinates below are in logical units. At a device pixel ratio of 1.5 the pixmap is 36
    // pixels a side, yet the painter still draws on a square of 24.
    constexpr double size = 24;
    QPixmap pixmap(QSize(int(size * devicePixelRatio), int(size * devicePixelRatio)));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 2 leaves room for the ring's pen: half of its 1.8 width lies outside the
    // ellipse, so the stroke reaches 1.1 from the edge and is not clipped.
    const QRectF circle(2, 2, size - 4, size - 4);
    if (!completed) {
        painter.setPen(QPen(DorvikPalette::accentMark(palette), 1.8));
        painter.drawEllipse(circle);
        return pixmap;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::PlaceholderText));
    painter.drawEllipse(circle);
    QPainterPath check;
    check.moveTo(7.5, 12.5);
    check.lineTo(10.5, 15.5);
    check.lineTo(16.5, 9);
    painter.setPen(
        QPen(palette.color(QPalette::Base), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
    return pixmap;
}

// The returned line has no parent yet; the caller must add it to a layout. The two labels belong
// to `parent` from the start, so deleting the body removes them too.
QHBoxLayout *fact(const QString &symbol, const QString &text, const QFont &font, QWidget *parent,
                  const QString &name)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(3);
    auto *icon = new QLabel(parent);
    DorvikTheme::setSymbol(*icon, symbol, 12);
    line->addWidget(icon);
    auto *label = plainLabel(text, font, parent);
    label->setObjectName(name);
    DorvikTheme::makeSecondary(*label);
    line->addWidget(label);
    return line;
}

// What the body shows of `task`, line by line: the same lines make the same
// body.
QStringList bodyLines(const TaskRecord &task)
{
    // Anything the body starts to show must be added here as well, or refresh will keep an
    // outdated body. The title is left out because showHeader updates it without a rebuild.
    // Missing and empty notes give the same line, which fits addNotes: it draws nothing for
    // either.
    QStringList shown{QString::number(isCompleted(task)), task.dueDateKey().value_or(QString()),
                      task.notes().value_or(QString()), QString::number(task.isAssigned())};
    if (task.isAssigned())
        shown << TaskAssignmentInfoView::sourceLabel(task)
              << TaskAssignmentInfoView::sourceLink(task).value_or(QString())
              << TaskAssignmentInfoView::detailLines(task);
    return shown;
}

} // namespace

TaskDetailPopover::TaskDetailPopover(std::shared_ptr<TaskRecord> task, std::function<void()> edit,
                                     std::function<void()> remove, QWidget *owner)
    : DetailPopoverFrame(owner), m_task(std::move(task)), m_edit(std::move(edit)),
      m_remove(std::move(remove)), m_measuredHeight(DetailBodyHeight::initial)
{
    setObjectName(u"taskDetailPopover"_s);
    setFixedWidth(popoverWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new DorvikOverlayScrollView(0, this);
    m_scroll->setObjectName(u"taskDetailBody"_s);
    // The keys stop on the body to scroll long notes, and only then.
    m_scroll->setAccessibleName(u"タスクの詳細"_s);
    layout->addWidget(m_scroll);
    layout->addWidget(buildFooter());
    // Must come last: it puts the content into m_scroll and sets the state of m_removeButton, both
    // made above. m_toggle is still empty at this point, so the mark starts disabled.
    refresh();
}

// Needs the mark to exist, which holds once the constructor has run. Passing an empty function
// disables the mark again.
void TaskDetailPopover::setToggle(std::function<void()> toggle)
{
    m_toggle = std::move(toggle);
    m_mark->setEnabled(bool(m_toggle));
}

QString TaskDetailPopover::shownTitle(const TaskRecord &task)
{
    return DisplayTitle::of(task.title());
}

QString TaskDetailPopover::shownNotes(const QString &notes)
{
    constexpr qsizetype shownLength = EventNotesReadOnlyView::shownLength;
    // Notes of exactly shownLength units stay whole. One unit more, and the result is the first
    // shownLength units followed by the ellipsis.
    return notes.size() > shownLength ? notes.left(shownLength) + u'…' : notes;
}

QString TaskDetailPopover::deleteToolTip(const TaskRecord &task)
{
    return task.isAssigned() ? u"割り当て元にも影響するため、元のDocs／Chatで確認してください"_s
                             : u"タスクを削除"_s;
}

void TaskDetailPopover::refresh()
{
    // Happens on the first call only; later calls keep the same header widgets and change their
    // values.
    if (!m_content)
        buildContent();
    showHeader();
    showFooter();
    SpokenValue::name(*this, shownTitle(*m_task));
    // Built anew, the same facts would be told to a reader again on every
    // sync pass.
    QStringList lines = bodyLines(*m_task);
    // Header and footer are already up to date here, so leaving early skips only the rebuild and
    // the measuring. Without a body yet, equal lines do not count.
    if (m_body && lines == m_bodyLines)
        return;
    m_bodyLines = std::move(lines);
    // Only what lies below the header is built anew: the mark stays the same
    // widget, since a refresh can come from inside its own toggled signal,
    // and the keyboard and a screen reader stay on it.
    QWidget *body = buildBody();
    if (m_body) {
        // replaceWidget puts the new body in the old one's place and hands back the old layout
        // item, which the caller owns. Deleting that item does not delete its widget, so the old
        // body is deleted separately.
        delete m_content->layout()->replaceWidget(m_body, body);
        delete m_body;
    } else {
        m_content->layout()->addWidget(body);
    }
    m_body = body;
    // A layout shows a new child a turn late; Tab would skip it until then.
    if (m_content->isVisible())
        body->show();
    measureContent();
}

void TaskDetailPopover::buildContent()
{
    m_content = new QWidget;
    auto *layout = new QVBoxLayout(m_content);
    // No bottom margin, since the footer brings a top margin of 16 that separates it from the
    // content.
    layout->setContentsMargins(18, 18, 18, 0);
    layout->setSpacing(16);
    layout->setAlignment(Qt::AlignTop);
    addHeader(layout, m_content);
    m_scroll->setContent(m_content);
    showGroundThrough(*m_scroll);
    // Lets eventFilter see the layout requests sent to the content, which tell that its height may
    // have changed.
    m_content->installEventFilter(this);
    setInitialFocus(m_mark);
}

bool TaskDetailPopover::eventFilter(QObject *watched, QEvent *event)
{
    // A longer title can wrap onto another line while refresh keeps the body and returns early.
    // The layout request that follows brings the new height in here. The event is only observed
    // and still goes on to the base class.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        measureContent();
    return DetailPopoverFrame::eventFilter(watched, event);
}

// The content's height at the popover's width sets the body's, up to what
// keeps the popover and its buttons on the screen.
void TaskDetailPopover::measureContent()
{
    QLayout *layout = m_content->layout();
    // Wrapped labels make the height depend on the width, so it is asked for at the popover's
    // fixed width. The plain size hint serves only a layout without such a dependency.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(popoverWidth)
                                                   : layout->totalSizeHint().height();
    m_measuredHeight = DetailBodyHeight::next(m_measuredHeight, height);
    const double cap = DetailBodyHeight::cap(screenHeight(parentWidget()), true);
    // Rounded up so that a fraction does not cut off the last line. With a cap of 400, a measured
    // height of 210.4 gives 211, and one of 520 gives 400, the rest being reached by scrolling.
    const int bodyHeight = int(std::ceil(std::min(cap, m_measuredHeight)));
    // Layout requests can arrive often, and many change nothing. Stopping here keeps them from
    // resizing the body and refitting the popover each time.
    if (m_scroll->height() == bodyHeight && m_scroll->minimumHeight() == bodyHeight)
        return;
    setBodyHeight(*m_scroll, bodyHeight, m_measuredHeight);
    // Before the popover is shown there is no placed window to fit again.
    if (isVisible())
        refit();
}

// Reads the record afresh and keeps no pointers to what it creates, so refresh can delete the
// whole body at once. What is shown here has to match what bodyLines compares.
QWidget *TaskDetailPopover::buildBody()
{
    auto *body = new QWidget(m_content);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    addFacts(layout, body);
    addNotes(layout, body);
    if (m_task->isAssigned())
        layout->addWidget(new TaskAssignmentInfoView(m_task, body));
    return body;
}

void TaskDetailPopover::addHeader(QVBoxLayout *layout, QWidget *content)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_mark = new QToolButton(content);
    m_mark->setObjectName(u"taskCompletionMark"_s);
    m_mark->setAutoRaise(true);
    m_mark->setCheckable(true);
    m_mark->setFocusPolicy(Qt::StrongFocus);
    m_mark->setIconSize(QSize(24, 24));
    m_mark->setEnabled(bool(m_toggle));
    // A click, Space and an assistive tool's Toggle (which only flips the
    // check, with no click) each complete or reopen the task once. The mark
    // shows the record's state, which changes once the host has applied it.
    connect(m_mark, &QToolButton::toggled, this, [this](bool checked) {
        // A check that already agrees with the record asks for no change.
        if (checked == isCompleted(*m_task))
            return;
        {
            // Take an open task: a click checks the mark, the record still says open, so the mark
            // is silently unchecked again and the host is then called. The mark is put back before
            // that call, so if the host refreshes the popover from within it, the state set by
            // showHeader is the one that stays.
            const QSignalBlocker keep(m_mark);
            m_mark->setChecked(!checked);
        }
        if (m_toggle)
            m_toggle();
    });
    header->addWidget(m_mark, 0, Qt::AlignTop);
    QFont titleFont = DorvikTheme::font(Style::title3);
    titleFont.setWeight(QFont::DemiBold);
    m_title = plainLabel(QString(), titleFont, content);
    m_title->setObjectName(u"taskTitle"_s);
    m_title->setWordWrap(true);
    header->addWidget(m_title, 1, Qt::AlignTop);
    layout->addLayout(header);
}

// The mark and the title show the record's current values in place.
void TaskDetailPopover::showHeader()
{
    const bool completed = isCompleted(*m_task);
    // The signals are blocked because this only displays the record's state; it is no request by
    // the user to change it.
    if (m_mark->isChecked() != completed) {
        const QSignalBlocker keep(m_mark);
        m_mark->setChecked(completed);
    }
    // Drawn again on each refresh, so that it follows the palette and pixel ratio of that moment.
    m_mark->setIcon(QIcon(completionMark(completed, palette(), devicePixelRatioF())));
    // Names what pressing the mark will do, not the present state, which the body's first fact
    // tells.
    const QString markName = completed ? u"タスクを未完了にする"_s : u"タスクを完了にする"_s;
    SpokenValue::name(*m_mark, markName);
    m_mark->setToolTip(markName);
    m_title->setText(shownTitle(*m_task));
}

void TaskDetailPopover::addFacts(QVBoxLayout *layout, QWidget *content)
{
    QFont font = DorvikTheme::font(Style::caption);
    font.setWeight(QFont::Medium);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    const bool completed = isCompleted(*m_task);
    facts->addLayout(fact(completed ? u"checkmark"_s : u"circle.dashed"_s,
                          completed ? u"完了"_s : u"未完了"_s, font, content, u"taskState"_s));
    // Shown only when the record has a day key, and then as the key stands, without formatting for
    // the locale.
    if (const std::optional<QString> &due = m_task->dueDateKey())
        facts->addLayout(fact(u"calendar"_s, *due, font, content, u"taskDue"_s));
    facts->addStretch();
    layout->addLayout(facts);
}

void TaskDetailPopover::addNotes(QVBoxLayout *layout, QWidget *content)
{
    const std::optional<QString> &notes = m_task->notes();
    if (!notes || notes->isEmpty())
        return;
    // A faint tint of the text colour, at 4 percent, stands out from the ground in light and dark
    // palettes alike.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.04f);
    auto *box = new RoundedPanel(fill, 10, content);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    auto *text = plainLabel(shownNotes(*notes), DorvikTheme::font(Style::callout), box);
    text->setObjectName(u"taskNotes"_s);
    text->setWordWrap(true);
    // Selection by mouse gives a QLabel click focus only, so Tab passes over the notes.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DorvikTheme::makeSecondary(*text);
    boxLayout->addWidget(text);
    layout->addWidget(box);
}

// Outside the scrolling body: the buttons stay in reach whatever the notes.
QWidget *TaskDetailPopover::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *layout = new QVBoxLayout(footer);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(16);
    auto *divider = new QFrame(footer);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);
    auto *buttons = new QHBoxLayout;
    // Kept in a member because showFooter changes its state later; the edit button stays as made
    // and needs none.
    m_removeButton = DetailFooterButtons::makeDeleteButton(footer);
    connect(m_removeButton, &QPushButton::clicked, this, [this] { closeThen(m_remove); });
    buttons->addWidget(m_removeButton);
    buttons->addStretch();
    DorvikPrimaryButton *edit = DetailFooterButtons::makeEditButton(footer);
    connect(edit, &QPushButton::clicked, this, [this] { closeThen(m_edit); });
    buttons->addWidget(edit);
    layout->addLayout(buttons);
    return footer;
}

// Runs on each refresh, as a sync may change whether the task is assigned. The tooltip then gives
// the reason for the disabled button.
void TaskDetailPopover::showFooter()
{
    m_removeButton->setEnabled(!m_task->isAssigned());
    m_removeButton->setToolTip(deleteToolTip(*m_task));
}
