/*
 * Keeps one capture state, m_state, and builds the tray window around it. Input handlers write to
 * m_state and then call showState, which copies it back into the widgets, so the widgets follow
 * the state and not each other. Submitting checks canSubmit, hands the title and choices to a
 * mutation controller and clears the title only once the new record is found in the store. The
 * day's list is read separately by refreshToday. Store, settings and task-list signals are ignored
 * while the window is hidden, so showEvent has to read everything again.
 */
#include "ui/capture/DorvikMenuBarView.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRangeIndex.h"
#include "model/CalendarRecord.h"
#include "model/DayKey.h"
#include "model/EventTimeZone.h"
#include "model/FetchOrEmpty.h"
#include "model/LocalTimeResolver.h"
#include "model/ModelContext.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "model/WritableTaskLists.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/TextOrder.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/CaptureWindowActivation.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/SpokenMessage.h"
#include "ui/base/SpokenValue.h"
#include "ui/base/StatusText.h"
#include "ui/capture/MenuBarCaptureRules.h"
#include "ui/capture/MenuBarEventFields.h"
#include "ui/capture/MenuBarTaskOptions.h"
#include "ui/capture/MenuBarTodayDelegate.h"
#include "ui/capture/MenuBarTodayItems.h"
#include "ui/capture/MenuBarTodayList.h"
#include "ui/capture/MenuBarTodayModel.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/QuickCaptureTabs.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// A plain widget is a filler to a reader, even as a window of its own; this
// one is a window, named by its title.
QAccessibleInterface *windowFactory(const QString &className, QObject *object)
{
    // Qt offers the factory one class name after another up the object's class hierarchy, so the
    // name test picks out this class alone. The isWidgetType test must come before the
    // static_cast, and returning null leaves every other object to the remaining factories.
    if (className == QLatin1String("DorvikMenuBarView") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

using Style = DorvikTheme::TextStyle;
// 330 less the 16-pixel margin on each side gives 298, so this has to change together with the
// margins set in the constructor.
constexpr int contentWidth = DorvikMenuBarView::fixedWidth - 2 * 16;
constexpr qint64 proposedEventSeconds = 3600;

QFont styled(Style style, QFont::Weight weight)
{
    QFont font = DorvikTheme::font(style);
    font.setWeight(weight);
    return font;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(u"color: rgba(128, 128, 128, 60);"_s);
    return line;
}

// SourceIn keeps the icon's alpha and replaces its colour, so only the drawn shape takes the tint
// and the transparent part stays transparent.
QPixmap tinted(const QString &symbol, const QColor &tint, int size)
{
    QPixmap pixmap = DorvikTheme::icon(symbol).pixmap(size, size);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    return pixmap;
}

template<typename R> bool titleOrder(const std::shared_ptr<R> &a, const std::shared_ptr<R> &b)
{
    return scalarOrderLess(a->title(), b->title());
}

} // namespace

DorvikMenuBarView::DorvikMenuBarView(const Services &services, std::function<void()> openApp,
                                     QWidget *parent)
    : QWidget(parent), m_s(services), m_openApp(std::move(openApp)),
      m_index(std::make_unique<CalendarRangeIndex>(services.context))
{
    // The static initialiser runs once per process, so a second view does not install the factory
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(u"menuBarView"_s);
    setWindowTitle(u"クイック追加"_s);
    m_state.dueDate = m_s.clock.now();
    m_state.eventStart = EventEditorDates::newEventStart(m_s.clock.now());
    // The proposal lasts 3600 seconds: a start of 10:00 gives an end of 11:00. takeFreshDefaults
    // repeats this sum on each showing until the user edits a time.
    m_state.eventEnd = m_state.eventStart.addSecs(proposedEventSeconds);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    // The window is as tall as what it shows.
    column->setSizeConstraint(QLayout::SetFixedSize);
    m_prompt = buildPrompt();
    m_form = buildForm();
    column->addWidget(m_prompt);
    column->addWidget(m_form);

    // This one is not held back while the window is hidden. Both the page shown and the add button
    // depend on isConnected, so both are brought up to date.
    connect(&m_s.signIn, &GoogleSignInService::stateChanged, this, [this] {
        showPage();
        showState();
    });
    // Changes that arrive while hidden are dropped here and in the next handlers; showEvent reads
    // the store and the settings again, so nothing is lost.
    connect(&m_s.context, &ModelContext::changed, this, [this] {
        if (isVisible())
            readStore();
    });
    connect(&m_s.settings, &Settings::changed, this, [this] {
        if (isVisible())
            readSettings();
    });
    // The two signals have the same signature, so one loop can connect both. Each can change which
    // tasks today's list should hold, without touching the form.
    for (auto signal : {&TaskMutationController::completionFeedbackTasksChanged,
                        &TaskMutationController::hiddenTaskModelIDsChanged}) {
        connect(&m_s.taskMutations, signal, this, [this] {
            if (isVisible())
                refreshToday();
        });
    }
    connect(&m_s.taskMutations, &TaskMutationController::errorMessageChanged, this,
            &DorvikMenuBarView::showMessage);
    connect(&m_s.calendarMutations, &CalendarMutationController::errorMessageChanged, this,
            &DorvikMenuBarView::showMessage);

    // These reads need the widgets to exist, because readSettings and showState write straight
    // into them, so they must stay after buildPrompt and buildForm.
    readSettings();
    readStore();
    repairSelections(true);
    showPage();
    showState();
    new CaptureWindowActivation(*this, [this] { refocusCapture(); });
}

// Defined here because the header only forward-declares CalendarRangeIndex, and the unique_ptr
// needs the complete type to delete it.
DorvikMenuBarView::~DorvikMenuBarView() = default;

// --- Building -------------------------------------------------------------------

QWidget *DorvikMenuBarView::buildPrompt()
{
    auto *page = new QWidget(this);
    page->setObjectName(u"menuBarPrompt"_s);
    page->setFixedWidth(contentWidth);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    QLabel *text = DorvikTheme::plainLabel(promptText, Style::subheadline, false, page);
    text->setObjectName(u"menuBarPromptText"_s);
    column->addWidget(text);
    column->addWidget(newOpenButton(false), 0, Qt::AlignLeft);
    return page;
}

QWidget *DorvikMenuBarView::buildForm()
{
    auto *page = new QWidget(this);
    page->setObjectName(u"menuBarForm"_s);
    page->setFixedWidth(contentWidth);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(buildCaptureSection());
    column->addWidget(divider(page));
    column->addWidget(buildTodayHeader());
    m_todayList = new MenuBarTodayList(page);
    m_todayList->setAccessibleName(u"今日の予定とタスク"_s);
    connect(m_todayList, &MenuBarTodayList::completionRequested, this,
            &DorvikMenuBarView::completeTask);
    connect(m_todayList, &MenuBarTodayList::appRequested, this, [this] {
        if (m_openApp)
            m_openApp();
    });
    column->addWidget(m_todayList);
    column->addWidget(divider(page));
    m_formOpenButton = newOpenButton(true);
    column->addWidget(m_formOpenButton);
    return page;
}

QWidget *DorvikMenuBarView::buildCaptureSection()
{
    // m_form is still null while buildForm runs, so the section starts without a parent and gets
    // one when the page's layout takes it in. The title row and the today header are made the same
    // way.
    auto *section = new QWidget(m_form);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_headerIcon = new QLabel(section);
    header->addWidget(m_headerIcon);
    auto *headerText = new QLabel(u"クイック追加"_s, section);
    headerText->setFont(styled(Style::subheadline, QFont::DemiBold));
    header->addWidget(headerText);
    header->addStretch();
    column->addLayout(header);

    // The tabs get a getter and a setter for the kind, so m_state.captureKind stays the view's own
    // record of it and a choice goes through chooseKind.
    m_tabs = new QuickCaptureTabs({[this] { return m_state.captureKind; },
                                   [this](QuickCaptureKind kind) { chooseKind(kind); }},
                                  m_accent, section);
    column->addWidget(m_tabs);
    column->addWidget(buildTitleRow());

    // Both forms stay laid out, so the area keeps the taller one's height and
    // switching the kind does not change the window's height.
    m_options = new QStackedWidget(section);
    m_options->setObjectName(u"menuBarOptions"_s);
    m_taskOptions = new MenuBarTaskOptions(m_options);
    m_eventFields = new MenuBarEventFields(this, m_options);
    m_options->addWidget(m_taskOptions);
    m_options->addWidget(m_eventFields);
    column->addWidget(m_options);

    // From here on each handler stores the new value first and calls showState second. The reverse
    // order would push the old value back into the widget that has just changed.
    connect(m_taskOptions, &MenuBarTaskOptions::taskListChosen, this, [this](const QString &id) {
        m_state.selectedTaskListID = id;
        showState();
    });
    connect(m_taskOptions, &MenuBarTaskOptions::dueDateSwitched, this, [this](bool on) {
        m_state.hasDueDate = on;
        showState();
    });
    connect(m_taskOptions, &MenuBarTaskOptions::dueDayPicked, this, [this](const QDate &day) {
        // The day is kept as its local midnight. addTask turns it back into a date with
        // toLocalTime, so picking 5 March yields the key of 5 March.
        m_state.dueDate = LocalTimeResolver::startOfDay(day, QTimeZone::systemTimeZone());
        m_state.hasDueDate = true;
        m_state.dueDateChosen = true;
        showState();
    });
    connect(m_eventFields, &MenuBarEventFields::dayPicked, this, [this](const QDate &day) {
        m_state.eventTimesChosen = true;
        // A picked day is combined with the start already held, in the event time zone, and goes
        // through setEventStart so that the end can follow.
        setEventStart(MenuBarCaptureRules::startOnDay(day, m_state.eventStart, eventZone()));
    });
    connect(m_eventFields, &MenuBarEventFields::startEdited, this, [this](const QDateTime &start) {
        m_state.eventTimesChosen = true;
        setEventStart(start);
    });
    connect(m_eventFields, &MenuBarEventFields::endEdited, this, [this](const QDateTime &end) {
        m_state.eventTimesChosen = true;
        m_state.eventEnd = end;
        showState();
    });
    // Validity is stored beside the times because canSubmit has to refuse an event whose typed
    // text does not form a usable time.
    connect(m_eventFields, &MenuBarEventFields::startValidityChanged, this, [this](bool valid) {
        m_state.startValid = valid;
        showState();
    });
    connect(m_eventFields, &MenuBarEventFields::endValidityChanged, this, [this](bool valid) {
        m_state.endValid = valid;
        showState();
    });
    // A skipped time affects only the message line, so a full showState is not needed.
    connect(m_eventFields, &MenuBarEventFields::skippedTimeChanged, this,
            &DorvikMenuBarView::showMessage);
    connect(m_eventFields, &MenuBarEventFields::allDaySwitched, this, [this](bool on) {
        m_state.eventAllDay = on;
        showState();
    });
    connect(m_eventFields, &MenuBarEventFields::calendarChosen, this, [this](const QString &id) {
        m_state.selectedCalendarID = id;
        showState();
    });

    auto *hint = DorvikTheme::plainLabel(u"Enterで追加"_s, Style::caption, true, section);
    column->addWidget(hint);
    m_message = new QLabel(section);
    m_message->setObjectName(u"menuBarMessage"_s);
    // Controller errors are shown here too; plain text keeps characters such as < from being read
    // as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(DorvikTheme::font(Style::caption));
    column->addWidget(m_message);
    return section;
}

QWidget *DorvikMenuBarView::buildTitleRow()
{
    m_titleRow = new QFrame(m_form);
    m_titleRow->setObjectName(u"menuBarTitleRow"_s);
    auto *row = new QHBoxLayout(m_titleRow);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(8);

    m_titleField = new QLineEdit(m_titleRow);
    m_titleField->setObjectName(u"menuBarTitleField"_s);
    m_titleField->setAccessibleName(u"クイック追加のタイトル"_s);
    m_titleField->setFrame(false);
    m_titleField->setTextMargins(8, 0, 0, 0);
    m_titleField->setStyleSheet(u"QLineEdit { background: transparent; }"_s);
    QFont titleFont = DorvikTheme::font(Style::body);
    titleFont.setPixelSize(15);
    m_titleField->setFont(titleFont);
    m_titleField->installEventFilter(this);
    // textEdited fires for the user's typing but not for setText, so the write-back in showState
    // does not come round to this handler again.
    connect(m_titleField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state.taskTitle = text;
        showState();
    });
    // Return arrives even while the add button is disabled, which is why submitCapture tests
    // canSubmit itself.
    connect(m_titleField, &QLineEdit::returnPressed, this, &DorvikMenuBarView::submitCapture);
    row->addWidget(m_titleField, 1);

    m_addButton = new DorvikPrimaryButton(u"→"_s, m_titleRow);
    m_addButton->setObjectName(u"menuBarAddButton"_s);
    m_addButton->setFixedSize(34, 30);
    // Without a focus policy, a click on the button leaves the keyboard where it was, so the next
    // title can be typed straight away.
    m_addButton->setFocusPolicy(Qt::NoFocus);
    connect(m_addButton, &QPushButton::clicked, this, &DorvikMenuBarView::submitCapture);
    row->addWidget(m_addButton);
    return m_titleRow;
}

QWidget *DorvikMenuBarView::buildTodayHeader()
{
    auto *header = new QWidget(m_form);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(u"今日"_s, header);
    title->setFont(styled(Style::subheadline, QFont::DemiBold));
    row->addWidget(title);
    row->addStretch();
    m_todayDate = DorvikTheme::plainLabel({}, Style::caption, true, header);
    m_todayDate->setObjectName(u"menuBarTodayDate"_s);
    row->addWidget(m_todayDate);
    return header;
}

// Makes both buttons that open the application: the prominent one is the form's flat link,
// coloured later by showAccent, the other belongs to the prompt. Each starts as a child of the
// view and moves to its page when a layout takes it.
QPushButton *DorvikMenuBarView::newOpenButton(bool prominent)
{
    auto *button = new QPushButton(openAppText, this);
    button->setObjectName(prominent ? u"menuBarOpenApp"_s : u"menuBarPromptOpenApp"_s);
    // TabFocus leaves out clicks, so clicking the form's link does not take the keyboard from the
    // title field.
    button->setFocusPolicy(prominent ? Qt::TabFocus : Qt::StrongFocus);
    if (prominent) {
        button->setFlat(true);
        button->setFont(styled(Style::subheadline, QFont::DemiBold));
        button->setCursor(Qt::PointingHandCursor);
    }
    connect(button, &QPushButton::clicked, this, [this] {
        if (m_openApp)
            m_openApp();
    });
    return button;
}

// --- Reading ----------------------------------------------------------------------

// The proposals the user has not changed follow the day of this opening: a
// window made yesterday must not add tasks due yesterday.
void DorvikMenuBarView::takeFreshDefaults()
{
    // One reading of the clock serves both proposals. Switching the due date on does not count as
    // choosing it; only picking a day does, so a merely switched-on date still moves to the day of
    // the next showing.
    const QDateTime now = m_s.clock.now();
    if (!m_state.dueDateChosen)
        m_state.dueDate = now;
    if (!m_state.eventTimesChosen) {
        m_state.eventStart = EventEditorDates::newEventStart(now);
        m_state.eventEnd = m_state.eventStart.addSecs(proposedEventSeconds);
    }
}

// Passes the accent, the calendar colours and the first weekday on to the widgets that use them.
// It ends with showState because the event fields also depend on the time zone, which comes from
// the settings.
void DorvikMenuBarView::readSettings()
{
    m_accent = DorvikThemeAccent::fromSettings(m_s.settings);
    m_todayList->todayDelegate().setAccent(m_accent.color);
    m_todayList->todayDelegate().setColorOverrides(CalendarColorOverrides::decode(
        m_s.settings.string(SettingsKeys::calendarColorOverrides).value_or(u"{}"_s)));
    showAccent();
    m_taskOptions->setAccent(m_accent.color);
    const Qt::DayOfWeek firstWeekday = EventDateCalendar::firstWeekday(m_s.settings);
    m_taskOptions->setFirstWeekday(firstWeekday);
    m_eventFields->setFirstWeekday(firstWeekday);
    m_addButton->setThemeAccent(m_accent);
    m_tabs->setAccent(m_accent);
    // The delegate draws the rows, so the viewport is repainted to show its new colours.
    m_todayList->viewport()->update();
    showState();
}

// The header's pencil and 「Dorvikを開く」 in the accent, kept readable
// against the window in either scheme.
void DorvikMenuBarView::showAccent()
{
    const QPalette &colors = palette();
    m_headerIcon->setPixmap(tinted(
        u"square.and.pencil"_s,
        DorvikPalette::standingOut(m_accent.color, colors, DorvikPalette::minimumMarkContrast),
        14));
    const QString sheet = u"QPushButton { color: %1; border: none; }"_s.arg(
        DorvikPalette::standingOut(m_accent.color, colors, DorvikPalette::minimumTextContrast)
            .name());
    // Setting a style sheet makes Qt polish the button again even if the text is the same, so an
    // unchanged sheet is skipped.
    if (m_formOpenButton->styleSheet() != sheet)
        m_formOpenButton->setStyleSheet(sheet);
}

void DorvikMenuBarView::readStore()
{
    // The two fetches stand or fall together: if either throws, both lists are emptied, so the
    // form never offers fresh lists beside old calendars.
    try {
        FetchDescriptor<TaskListRecord> visible;
        visible.predicate = [](const TaskListRecord &list) {
            return WritableTaskLists::contains(list) && list.isVisible();
        };
        m_visibleLists = m_s.context.fetch(visible);
        // Calendars are not filtered, unlike the task lists, so one that cannot be written to may
        // be selected; canSubmit then refuses it.
        m_calendars = m_s.context.fetch<CalendarRecord>();
    } catch (const StoreError &) {
        m_visibleLists.clear();
        m_calendars.clear();
    }
    // Sorting comes before the repair because repairSelections compares the IDs in order. Records
    // with equal titles keep the order in which they were fetched.
    std::stable_sort(m_visibleLists.begin(), m_visibleLists.end(), titleOrder<TaskListRecord>);
    std::stable_sort(m_calendars.begin(), m_calendars.end(), titleOrder<CalendarRecord>);
    repairSelections(false);
    refreshToday();
    showState();
}

// Repairs a selection when the lists or calendars it chooses from changed,
// and on appearing; a role change alone waits for the next repair.
void DorvikMenuBarView::repairSelections(bool always)
{
    // Only IDs and their order are compared. If they were a, b and still are, the selection is
    // left alone; if b has gone or the order is now b, a, it is repaired. With `always` set the
    // comparison does not matter.
    QStringList listIDs, calendarIDs;
    for (const auto &list : std::as_const(m_visibleLists))
        listIDs.append(list->remoteID());
    for (const auto &calendar : std::as_const(m_calendars))
        calendarIDs.append(calendar->remoteID());
    if (always || listIDs != m_visibleListIDs)
        m_state.selectedTaskListID =
            MenuBarCaptureRules::repairedTaskListID(m_state.selectedTaskListID, m_visibleLists);
    if (always || calendarIDs != m_calendarIDs)
        m_state.selectedCalendarID =
            MenuBarCaptureRules::repairedCalendarID(m_state.selectedCalendarID, m_calendars);
    m_visibleListIDs = listIDs;
    m_calendarIDs = calendarIDs;
}

// One clock reading serves the events, the tasks and the date in the header, so they agree on the
// day even around midnight. If only the task query throws, the events already read are still
// listed.
void DorvikMenuBarView::refreshToday()
{
    const QDateTime now = m_s.clock.now();
    QList<std::shared_ptr<CalendarEventRecord>> events;
    QList<std::shared_ptr<TaskRecord>> tasks;
    try {
        events = MenuBarTodayItems::events(*m_index, now);
        tasks = MenuBarTodayItems::tasks(*m_index, m_s.taskMutations, now);
    } catch (const StoreError &) {
        // What cannot be read is not listed; the main window reports the store.
    }
    m_todayList->todayModel().setItems(events, tasks);
    // The height depends on the rows, so it is updated after they are set; the window's fixed-size
    // layout then follows it.
    m_todayList->updateHeight();
    m_todayDate->setText(QLocale(QLocale::Japanese, QLocale::Japan)
                             .toString(now.toLocalTime().date(), u"M月d日 dddd"_s));
}

// --- Showing ----------------------------------------------------------------------

void DorvikMenuBarView::showPage()
{
    // Exactly one page is shown. A hidden page takes no room in the layout, so the window shrinks
    // to the prompt when no account is connected.
    const bool connected = isConnected();
    m_prompt->setVisible(!connected);
    m_form->setVisible(connected);
}

// Copies the whole of m_state into the widgets and can be called at any time after building.
// Callers need not know which widgets a change touches.
void DorvikMenuBarView::showState()
{
    const bool isTask = m_state.captureKind == QuickCaptureKind::task;
    m_tabs->refresh();
    m_titleField->setPlaceholderText(isTask ? u"何をしますか？"_s : u"どんな予定ですか？"_s);
    // setText moves the cursor to the end and drops the undo history, so it is called only when
    // the texts differ, as after an add has cleared the title. While the user types they are
    // already equal.
    if (m_titleField->text() != m_state.taskTitle)
        m_titleField->setText(m_state.taskTitle);
    const QString help = isTask ? u"タスクを追加（Enter）"_s : u"予定を追加（Enter）"_s;
    m_addButton->setToolTip(help);
    SpokenValue::name(*m_addButton, help);
    m_addButton->setEnabled(canSubmit());
    m_options->setCurrentWidget(isTask ? static_cast<QWidget *>(m_taskOptions) : m_eventFields);
    m_taskOptions->setOptions(m_visibleLists, m_state.selectedTaskListID, m_state.hasDueDate,
                              m_state.dueDate.toLocalTime().date());
    m_eventFields->setValues({m_state.eventStart, m_state.eventEnd, m_state.eventAllDay,
                              eventZone(), m_state.selectedCalendarID, m_calendars});
    updateTitleOutline();
    showMessage();
}

// Errors and skipped times take the warning tone; other text takes the secondary colour. That
// colour is written into the label's own palette, so event() calls this again when the scheme
// changes.
void DorvikMenuBarView::showMessage()
{
    const QString text = messageText();
    SpokenMessage::show(*m_message, text);
    StatusText::apply(*m_message,
                      messageIsError() ? std::optional(StatusText::Tone::warning) : std::nullopt);
    if (!messageIsError()) {
        QPalette palette = m_message->palette();
        palette.setColor(QPalette::WindowText, DorvikPalette::secondaryText(this->palette()));
        m_message->setPalette(palette);
    }
}

// The focus ring round the field shows where the keys go; an accent
// outline round its row as well would nest a second, fainter ring.
void DorvikMenuBarView::updateTitleOutline()
{
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.14f);
    // The name selector keeps the border off the row's children. HexArgb carries the alpha into
    // the sheet; the plain colour name would drop it and draw a solid line.
    m_titleRow->setStyleSheet(
        u"QFrame#menuBarTitleRow { background: palette(base); border: 1px solid %1;"
        " border-radius: 8px; }"_s.arg(outline.name(QColor::HexArgb)));
}

void DorvikMenuBarView::refocusCapture()
{
    // On the next turn, so that the field takes the keyboard once the window
    // is really active.
    QTimer::singleShot(0, this, [this] {
        // Tested when the timer fires and not when it is set, since the window may have closed or
        // the account gone in between. With this focus reason QLineEdit does not select its text,
        // so typing adds to a kept title and does not replace it.
        if (isConnected() && isVisible())
            m_titleField->setFocus(Qt::ActiveWindowFocusReason);
    });
}

bool DorvikMenuBarView::event(QEvent *event)
{
    // Palette events can arrive before the title row is built, while m_titleRow is still null.
    if (event->type() == QEvent::PaletteChange && m_titleRow) {
        updateTitleOutline();
        showAccent();
        showMessage();
    }
    // Escape that no field used closes the window, which keeps what was
    // typed for the next opening.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            close();
            return true;
        }
    }
    return QWidget::event(event);
}

void DorvikMenuBarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Comes before readSettings, which ends in showState and would otherwise show the previous
    // opening's dates first.
    takeFreshDefaults();
    readSettings();
    readStore();
    // readStore repairs only when the IDs changed; this call also catches changes such as a
    // calendar's role.
    repairSelections(true);
    showPage();
    showState();
    refocusCapture();
}

void DorvikMenuBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DorvikPalette::isDark(palette())
                                 ? QColor::fromRgbF(0.13f, 0.13f, 0.13f)
                                 : QColor::fromRgbF(0.945f, 0.95f, 0.96f));
}

bool DorvikMenuBarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_titleField &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateTitleOutline();
    return QWidget::eventFilter(watched, event);
}

// --- Rules ------------------------------------------------------------------------

bool DorvikMenuBarView::isConnected() const
{
    return m_s.signIn.state().kind() == GoogleSignInService::State::Case::signedIn;
}

bool DorvikMenuBarView::showsForm() const
{
    // isVisibleTo ignores whether the window itself is hidden, so this tells which page is chosen
    // even while the window is closed.
    return m_form->isVisibleTo(this);
}

bool DorvikMenuBarView::canAddTask() const
{
    // The selected ID must still be found among the visible lists, so a list hidden or removed
    // since it was chosen blocks the add.
    return isConnected() && !MenuBarCaptureRules::trimmedTitle(m_state.taskTitle).isEmpty() &&
           MenuBarCaptureRules::listWithID(m_visibleLists, m_state.selectedTaskListID);
}

bool DorvikMenuBarView::canSubmit() const
{
    if (m_state.captureKind == QuickCaptureKind::task)
        return canAddTask();
    if (!isConnected() || MenuBarCaptureRules::trimmedTitle(m_state.taskTitle).isEmpty())
        return false;
    const auto calendar =
        MenuBarCaptureRules::calendarWithID(m_calendars, m_state.selectedCalendarID);
    if (!calendar || !MenuBarCaptureRules::isWritable(*calendar))
        return false;
    // An all-day event skips the time checks, because addEvent takes its bounds from the start and
    // ignores the end.
    return m_state.eventAllDay ||
           MenuBarCaptureRules::timesAreSubmittable(m_state.startValid, m_state.endValid,
                                                    m_state.eventStart, m_state.eventEnd);
}

QString DorvikMenuBarView::messageText() const
{
    // Only the current kind's controller is asked. A task error is therefore not shown on the
    // event tab, and shows again on switching back if the controller still holds it.
    const std::optional<QString> &error = m_state.captureKind == QuickCaptureKind::task
                                              ? m_s.taskMutations.errorMessage()
                                              : m_s.calendarMutations.errorMessage();
    if (error)
        return *error;
    if (showsSkippedTime())
        return EventEditorDates::skippedTimeMessage;
    return m_state.addConfirmation.value_or(QString());
}

bool DorvikMenuBarView::showsSkippedTime() const
{
    return m_state.captureKind == QuickCaptureKind::event && m_eventFields->showsSkippedTime();
}

bool DorvikMenuBarView::messageIsError() const
{
    // The conditional binds more loosely than ||, so the skipped time belongs to the event branch
    // alone. The result has to match the order in messageText: true for an error or a skipped
    // time, false for a confirmation or no text.
    return m_state.captureKind == QuickCaptureKind::task
               ? m_s.taskMutations.errorMessage().has_value()
               : m_s.calendarMutations.errorMessage().has_value() || showsSkippedTime();
}

QTimeZone DorvikMenuBarView::eventZone() const
{
    return defaultEventTimeZone(m_s.settings);
}

// --- Actions ----------------------------------------------------------------------

void DorvikMenuBarView::chooseKind(QuickCaptureKind kind)
{
    if (kind == m_state.captureKind) {
        showState();
        return;
    }
    // Popups belong to the form about to be covered, so they are closed before the kind changes.
    // The title is shared by both kinds and survives the switch; the confirmation speaks of the
    // last add and is dropped.
    m_taskOptions->closePopups();
    m_eventFields->closePopups();
    m_state.captureKind = kind;
    m_state.addConfirmation.reset();
    showState();
    refocusCapture();
}

void DorvikMenuBarView::setEventStart(const QDateTime &start)
{
    // The old start is kept because followingEnd needs both starts to work out the new end. When
    // the start is unchanged, the end stays as the user left it.
    const QDateTime old = m_state.eventStart;
    m_state.eventStart = start;
    if (old != start)
        m_state.eventEnd = MenuBarCaptureRules::followingEnd(old, start, m_state.eventEnd);
    showState();
}

void DorvikMenuBarView::submitCapture()
{
    if (!canSubmit())
        return;
    if (m_state.captureKind == QuickCaptureKind::task)
        addTask();
    else
        addEvent();
}

void DorvikMenuBarView::addTask()
{
    if (!canAddTask())
        return;
    const std::optional<QString> dueKey =
        m_state.hasDueDate ? std::optional(dayKey(m_state.dueDate.toLocalTime().date()))
                           : std::nullopt;
    // createTask returns a record even when the store did not keep it, so success is read from
    // isInContext and not from the pointer.
    const auto task = m_s.taskMutations.createTask(
        MenuBarCaptureRules::trimmedTitle(m_state.taskTitle), m_state.selectedTaskListID, dueKey,
        std::nullopt, m_s.signIn, m_s.context);
    // A task the store could not keep keeps its title; the controller's message says why.
    if (!task->isInContext()) {
        showState();
        return;
    }
    // The title is cleared before setConfirmation, whose showState then empties the field as well.
    m_state.taskTitle.clear();
    setConfirmation(taskAddedText);
    // The coroutine is started and not awaited, so the form can be used while the confirmation is
    // showing.
    clearConfirmationLater(this, m_s.clock);
}

void DorvikMenuBarView::addEvent()
{
    // An all-day event gets its bounds from the start and the event time zone; a timed one uses
    // both stored times unchanged.
    const auto [start, end] =
        m_state.eventAllDay ? MenuBarCaptureRules::allDayBounds(m_state.eventStart, eventZone())
                            : std::pair(m_state.eventStart, m_state.eventEnd);
    const auto calendar =
        MenuBarCaptureRules::calendarWithID(m_calendars, m_state.selectedCalendarID);
    const auto record = m_s.calendarMutations.createEvent(
        MenuBarCaptureRules::trimmedTitle(m_state.taskTitle), start, end, m_state.eventAllDay,
        m_state.selectedCalendarID, calendar ? calendar->colorHex() : std::nullopt, m_s.signIn,
        m_s.context);
    // The comparison is between pointers: the store must hold this very record under its key, so a
    // different record with the same key does not count as stored.
    const bool stored =
        recordWithKey<CalendarEventRecord>(m_s.context, record->remoteKey()) == record;
    // A refused entry keeps its title; the controller's message says why.
    if (!stored) {
        showState();
        return;
    }
    m_state.taskTitle.clear();
    setConfirmation(eventAddedText);
    refocusCapture();
}

void DorvikMenuBarView::completeTask(const std::shared_ptr<TaskRecord> &task)
{
    // The tray only completes; it never reopens a task.
    if (task->status() == u"completed")
        return;
    // Seconds from a monotonic clock, so changing the system time does not disturb the value.
    const double uptime =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // This call is a toggle, so the status test above is what keeps a second click from reopening
    // a task that is already completed.
    m_s.taskMutations.toggleCompletion(task, m_s.signIn, m_s.context, nullptr, uptime);
    refreshToday();
}

void DorvikMenuBarView::setConfirmation(const std::optional<QString> &text)
{
    m_state.addConfirmation = text;
    showState();
}

// Clears whatever confirmation shows by then, as a later add's text too.
QCoro::Task<> DorvikMenuBarView::clearConfirmationLater(QPointer<DorvikMenuBarView> view,
                                                        Clock &clock)
{
    // The view may be destroyed during the wait, so the function is static and holds a QPointer,
    // copied into the coroutine's frame and tested afterwards. The clock is held by reference and
    // must outlive the wait.
    try {
        // If the sleep throws, the confirmation is cleared at once. Each add starts its own
        // two-second wait: after adds at 0 and 1.5 seconds, the first wait clears the second text
        // at 2 seconds, half a second after it appeared.
        co_await clock.sleep(confirmationDuration);
    } catch (...) {
    }
    if (view)
        view->setConfirmation(std::nullopt);
}
