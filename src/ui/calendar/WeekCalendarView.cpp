/*
 * Drives the calendar screen: it holds the navigation state, the window's latest inputs and the
 * loaded events, and pushes what it derives from them into the header, the two grids, the day
 * panel, the banners and the status bar. Navigation changes end in navigationChanged() and new
 * inputs in setInputs(); both first reload the events if the reload key moved and then rederive
 * the grid data, an order that matters because the derivation cuts the shown days out of the
 * loaded events. User actions travel the other way, through the functions stored in m_inputs,
 * which setInputs() replaces as a whole. The minute loop, the manual sync and callbacks handed to
 * other widgets can outlast the view, so they reach it through a QPointer.
 */
#include "ui/calendar/WeekCalendarView.h"

#include "model/LocalTimeResolver.h"
#include "model/ModelContext.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "platform/SessionMonitor.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/BannerOverlay.h"
#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikShortcuts.h"
#include "ui/base/PointerPressHold.h"
#include "ui/calendar/CalendarHeaderBar.h"
#include "ui/calendar/CalendarMessageBanner.h"
#include "ui/calendar/CalendarStatusBar.h"
#include "ui/calendar/CalendarVisibleItems.h"
#include "ui/calendar/CompactPanelPopup.h"
#include "ui/calendar/DayCalendarItem.h"
#include "ui/calendar/DayTaskPanel.h"
#include "ui/calendar/GlobalCalendarSearchView.h"
#include "ui/calendar/GridDivider.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/MonthGridDays.h"
#include "ui/calendar/SmoothSplitView.h"
#include "ui/calendar/VisibleRangeLoad.h"
#include "ui/calendar/WeekHeader.h"
#include "ui/calendar/WeekStart.h"
#include "ui/calendar/WeekTimeGrid.h"
#include "ui/calendar/WeekTimeGridCanvas.h"
#include "ui/calendar/WriteTargetNotice.h"

#include "model/DayKey.h"

#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString retryTitle = QStringLiteral("再試行");
const QString chooseListTitle = QStringLiteral("リストを選ぶ…");
const QString openTaskTitle = QStringLiteral("タスクを開く…");
constexpr int paneMargin = 18;
// Preferred widths of the day panel beside the grid; setInputs() picks one by sampleMode.
constexpr double standardPanelWidth = 280;
constexpr double samplePanelWidth = 224;

// Asked anew at each use rather than kept in a member, so that day computations do not hold on to
// an earlier zone.
QTimeZone zone()
{
    return QTimeZone::systemTimeZone();
}

QDate dayOf(const QDateTime &instant)
{
    return LocalTimeResolver::dateIn(instant, zone());
}

// Close to the end of the range QDate can hold, addDays() gives an invalid date; the day itself is
// then used, so that the caller always has a date to count a week from.
QDate plusThreeDays(QDate day)
{
    const QDate later = day.addDays(3);
    return later.isValid() ? later : day;
}

} // namespace

WeekCalendarView::WeekCalendarView(ModelContext &context, CalendarRangeIndex *index,
                                   Settings &settings, Clock &clock, SessionMonitor &session,
                                   QWidget *parent)
    : QWidget(parent), m_context(context), m_index(index), m_settings(settings), m_clock(clock),
      m_navigation(CalendarNavigation::initial(clock))
{
    setObjectName(u"weekCalendarView"_s);
    // The first weekday and the week's alignment touch only m_navigation, so they can come before
    // the widgets. Everything after buildLayout() dereferences the widgets it creates.
    readFirstWeekday();
    alignWeekToFirstWeekday();
    buildLayout();
    connectSignals();
    connect(&session, &SessionMonitor::becameActive, this,
            &WeekCalendarView::followTodayIfDayChanged);
    connect(&session, &SessionMonitor::woke, this, &WeekCalendarView::followTodayIfDayChanged);
    // The returned task is dropped and the loop runs on by itself. It holds the view weakly, so
    // destroying the view ends it at its next wake, but it holds the clock by reference.
    followTodayEveryMinute(QPointer<WeekCalendarView>(this), m_clock);
    updateHeader();
    updateStatus();
    // Does the first load and derivation. The inputs are still at their defaults here, and an
    // empty set of visible calendars lets no event through, so events appear only after
    // setInputs().
    navigationChanged();
}

// The overlay outlives this part of the view while the widgets go.
WeekCalendarView::~WeekCalendarView()
{
    // The child widgets are destroyed after this body, in the base class. The callback set in
    // buildLayout() reads m_pane and m_weekTimeGrid, and a stacked widget losing its pages can
    // still signal a change of page, so the callback and both connections to the overlay are cut
    // while everything they touch is whole.
    m_bannerOverlay->setBottomEdgeFree(nullptr);
    disconnect(m_weekTimeGrid->scrollView()->verticalScrollBar(), nullptr, m_bannerOverlay,
               nullptr);
    disconnect(m_pane, nullptr, m_bannerOverlay, nullptr);
}

// --- Layout -------------------------------------------------------------------------

void WeekCalendarView::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new CalendarHeaderBar(this);
    column->addWidget(m_header);
    m_notice = new WriteTargetNotice(this);
    m_notice->hide();
    column->addWidget(m_notice);
    // In the order of the way a change travels: task queue, task sync,
    // calendar sync, calendar queue.
    m_banners = {
        new CalendarMessageBanner(u"taskMutationBanner"_s, retryTitle, this),
        new CalendarMessageBanner(u"taskSyncBanner"_s, u"Tasksを再試行"_s, this),
        new CalendarMessageBanner(u"calendarSyncBanner"_s, u"Calendarを再試行"_s, this),
        new CalendarMessageBanner(u"calendarMutationBanner"_s, u"予定送信を再試行"_s, this)};
    // Kept out of m_banners: that list is walked by index alongside arrays of four messages, four
    // retry conditions and four retry actions, and a fifth entry would run past their ends.
    m_syncHeldBanner = new CalendarMessageBanner(u"syncHeldBanner"_s, QString(), this);
    m_syncHeldBanner->setRetryOffered(false);
    m_noticeHold = new PointerPressHold(this);

    auto *middle = new QWidget(this);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(paneMargin, paneMargin, paneMargin, paneMargin);
    m_pane = new QStackedWidget(middle);
    m_pane->setObjectName(u"calendarPane"_s);
    m_monthGrid = new MonthCalendarGrid(m_clock, m_pane);
    m_monthGrid->setObjectName(u"monthCalendarGrid"_s);
    // Header, divider and hour grid share one page, so that the stacked widget swaps them for the
    // month grid in one step.
    m_weekPage = new QWidget(m_pane);
    m_weekPage->setObjectName(u"weekGridPage"_s);
    auto *weekLayout = new QVBoxLayout(m_weekPage);
    weekLayout->setContentsMargins(0, 0, 0, 0);
    weekLayout->setSpacing(0);
    m_weekHeader = new WeekHeader(m_clock, m_weekPage);
    m_weekHeader->setObjectName(u"weekHeader"_s);
    weekLayout->addWidget(m_weekHeader);
    weekLayout->addWidget(new GridDivider(m_weekPage));
    m_weekTimeGrid = new WeekTimeGrid(m_clock, m_weekPage);
    m_weekTimeGrid->setObjectName(u"weekTimeGrid"_s);
    // The stretch of 1 gives the hour grid all the height that the header and the divider leave.
    weekLayout->addWidget(m_weekTimeGrid, 1);
    m_pane->addWidget(m_monthGrid);
    m_pane->addWidget(m_weekPage);
    m_dayPanel = new DayTaskPanel(m_settings, m_clock, middle);
    m_dayPanel->setMinimumWidth(int(SplitWidthCoordinator::minimumTrailingWidth));
    m_split = new SmoothSplitView(m_pane, m_dayPanel, standardPanelWidth, middle);
    m_split->setObjectName(u"calendarSplitView"_s);
    middleLayout->addWidget(m_split);
    // Sync and send failures come and go while the user works in the grid:
    // they never move it under the pointer, and never hide the dates.
    m_bannerOverlay = new BannerOverlay(*m_pane, *middle, *this);
    m_bannerOverlay->addBanner(m_syncHeldBanner);
    for (CalendarMessageBanner *banner : std::as_const(m_banners))
        m_bannerOverlay->addBanner(banner);
    // The overlay asks this with a change in height before it moves the pane's bottom edge. The
    // function captures the bare view, which is why the destructor takes it back.
    m_bannerOverlay->setBottomEdgeFree([this](int change) { return weekGridBottomIsFree(change); });
    // Scrolling the hour grid or switching the page can change the answer of
    // weekGridBottomIsFree(), so the overlay is told to try again after either.
    connect(m_weekTimeGrid->scrollView()->verticalScrollBar(), &QScrollBar::valueChanged,
            m_bannerOverlay, &BannerOverlay::retryRoom);
    connect(m_pane, &QStackedWidget::currentChanged, m_bannerOverlay, &BannerOverlay::retryRoom);
    column->addWidget(middle, 1);
    column->addWidget(m_bannerOverlay->room());

    m_statusBar = new CalendarStatusBar(this);
    column->addWidget(m_statusBar);
}

void WeekCalendarView::connectSignals()
{
    connect(m_header, &CalendarHeaderBar::previousRequested, this, [this] { shiftPeriod(-7, -1); });
    connect(m_header, &CalendarHeaderBar::nextRequested, this, [this] { shiftPeriod(7, 1); });
    connect(m_header, &CalendarHeaderBar::todayRequested, this, &WeekCalendarView::goToToday);
    connect(m_header, &CalendarHeaderBar::displayModeChosen, this,
            &WeekCalendarView::setDisplayMode);
    connect(m_header, &CalendarHeaderBar::searchRequested, this,
            [this] { setShowsGlobalSearch(true); });
    connect(m_header, &CalendarHeaderBar::compactPanelToggled, this,
            [this] { setShowsCompactPanel(!showsCompactPanel()); });
    // The action is looked up at the moment of the click, not captured here, so setInputs() can
    // replace it without connecting anything again. The same holds for the connections below.
    connect(m_header, &CalendarHeaderBar::createEventRequested, this, [this] {
        if (m_inputs.createEvent)
            m_inputs.createEvent();
    });
    connect(m_header, &CalendarHeaderBar::createTaskRequested, this, [this] {
        if (m_inputs.createTask)
            m_inputs.createTask();
    });
    connect(m_notice, &WriteTargetNotice::openSettingsRequested, this, [this] {
        if (m_inputs.openSettings)
            m_inputs.openSettings();
    });
    // In the order of m_banners: entry i is what the button of banner i calls. Pointers to members
    // are kept instead of the functions, which are still unset when this runs and change with each
    // setInputs().
    const std::array<WeekCalendarInputs::Action WeekCalendarInputs::*, 4> retries = {
        &WeekCalendarInputs::retry, &WeekCalendarInputs::retryTaskSync,
        &WeekCalendarInputs::retryCalendar, &WeekCalendarInputs::retryCalendarMutation};
    for (qsizetype i = 0; i < m_banners.size(); ++i) {
        connect(m_banners[i], &CalendarMessageBanner::retryRequested, this,
                [this, retry = retries[std::size_t(i)]] {
                    // The first banner's button has two meanings. While chooseListForStoppedCreate
                    // is set it runs that instead of the retry, by the same test that gives the
                    // button its title in setInputs(); the two must stay in step. The other three
                    // banners fail the first half of the condition.
                    const bool choosesList =
                        retry == &WeekCalendarInputs::retry && m_inputs.chooseListForStoppedCreate;
                    const auto &action =
                        choosesList ? m_inputs.chooseListForStoppedCreate : m_inputs.*retry;
                    if (action)
                        action();
                });
    }
    connect(m_banners.constFirst(), &CalendarMessageBanner::openRequested, this, [this] {
        if (m_inputs.openStoppedTask)
            m_inputs.openStoppedTask();
    });
    connect(m_statusBar, &CalendarStatusBar::syncRequested, this,
            &WeekCalendarView::startManualSync);
    // Rederives from the events already loaded and does not query the index. A new query comes
    // with a changed reload key, such as a raised dataRevision in the next setInputs().
    connect(&m_context, &ModelContext::changed, this, &WeekCalendarView::rederive);
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == SettingsKeys::firstWeekday) {
            // readFirstWeekday() validates the stored number but writes it straight into the
            // field, so the old value is put back before setFirstWeekday() makes the change
            // itself. Going from 1 to 2, the read sets 2, the exchange returns 2 and restores 1,
            // and setFirstWeekday(2) then starts from 1.
            const int previous = m_navigation.firstWeekday;
            readFirstWeekday();
            const int chosen = std::exchange(m_navigation.firstWeekday, previous);
            m_navigation.setFirstWeekday(chosen);
            navigationChanged();
        } else if (key == SettingsKeys::showTasksInCalendar) {
            // This setting filters tasks only, so the loaded events stay as they are.
            rederive();
        } else if (key.startsWith(u"Nimbrel.shortcut."_s)) {
            // The header's add menu shows the key sequences, which updateHeader() reads from the
            // settings.
            updateHeader();
        }
    });
}

// The hour grid hangs from its top: a bottom edge that moves leaves every
// hour in place, unless the list is scrolled so far that a taller view
// would pull it down.
bool WeekCalendarView::weekGridBottomIsFree(int change) const
{
    // With the month grid shown the edge is reported as not free, whatever the change.
    if (m_pane->currentWidget() != m_weekPage)
        return false;
    return BannerOverlay::keepsScrolledContent(*m_weekTimeGrid->scrollView()->verticalScrollBar(),
                                               change);
}

void WeekCalendarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DorvikPalette::canvas(palette()));
}

// --- Lifecycle ------------------------------------------------------------------------

// An edited or older file may hold any number; it is checked at its stored width,
// since a narrowing cast first would turn 2^32 + 2 into Monday.
void WeekCalendarView::readFirstWeekday()
{
    // Days count from Sunday as 1, with Monday as 2. QDate::dayOfWeek() differs: there Monday is 1
    // and Sunday 7, so the two numberings must not be mixed.
    constexpr qint64 sunday = 1;
    const qint64 stored = m_settings.integer(SettingsKeys::firstWeekday).value_or(sunday);
    // A missing value, 0 or 8 all end as Sunday. The cast comes after the range check, when the
    // number is sure to fit.
    m_navigation.firstWeekday = int(stored >= 1 && stored <= 7 ? stored : sunday);
}

// The week was first counted from Sunday; the fourth day keeps it in view.
void WeekCalendarView::alignWeekToFirstWeekday()
{
    // Take a week that starts on Sunday the 2nd, with Monday chosen as first weekday. Counting
    // from the 2nd itself would land on the Monday six days earlier and show mostly the week
    // before; counting from Wednesday the 5th gives Monday the 3rd. A week already aligned stays
    // put, since its fourth day lies in the same week, so appear() can run this again.
    m_navigation.weekStart =
        startOfWeek(plusThreeDays(m_navigation.weekStart), m_navigation.firstWeekday);
}

void WeekCalendarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. They must not run appear(), which in sample mode would throw away the period the
    // user had moved to.
    if (!event->spontaneous())
        appear();
}

void WeekCalendarView::appear()
{
    followTodayIfDayChanged();
    if (m_inputs.sampleMode) {
        // Sample data lies around today: open there, whatever was shown.
        const QDateTime now = m_clock.now();
        m_navigation.selectedDate = now;
        m_navigation.weekStart = startOfWeek(dayOf(now), m_navigation.firstWeekday);
        m_navigation.monthDate = now;
    }
    // Runs in both cases: the branch above is skipped outside sample mode, and the week may then
    // still be counted from another weekday.
    alignWeekToFirstWeekday();
    navigationChanged();
}

void WeekCalendarView::followTodayIfDayChanged()
{
    // Session signals, showing the view and the minute loop all lead here, so the usual call ends
    // at this line and leaves the user's chosen period alone.
    if (!m_navigation.dayTracking.checkDate(m_clock, zone()))
        return;
    // One reading of the clock serves all three fields, so that week, month and selection agree
    // even when midnight passes in between.
    const QDateTime now = m_clock.now();
    m_navigation.weekStart = startOfWeek(dayOf(now), m_navigation.firstWeekday);
    m_navigation.monthDate = now;
    m_navigation.selectedDate = now;
    // A counter and not a flag: the number is passed on with each rederive, and only a new number
    // stands for a new request.
    if (m_navigation.displayMode == CalendarDisplayMode::week)
        ++m_navigation.scrollToNowRequest;
    navigationChanged();
}

QCoro::Task<> WeekCalendarView::followTodayEveryMinute(QPointer<WeekCalendarView> view,
                                                       Clock &clock)
{
    try {
        while (view) {
            co_await clock.sleep(dayCheckInterval);
            // The view can be destroyed during the sleep, so the loop's own check is not enough
            // and the pointer is tested again before use.
            if (!view)
                co_return;
            view->followTodayIfDayChanged();
        }
    } catch (...) {
        // Nothing may escape a detached task; the next activation checks again.
    }
}

// --- Navigation -------------------------------------------------------------------------

void WeekCalendarView::setDisplayMode(CalendarDisplayMode mode)
{
    if (mode == m_navigation.displayMode)
        return;
    m_navigation.setDisplayMode(mode, m_clock);
    navigationChanged();
}

void WeekCalendarView::shiftPeriod(int days, int months)
{
    // Both steps are passed on, seven days and one month; the navigation state, which knows the
    // display mode, works out what they mean.
    m_navigation.shiftPeriod(days, months, m_clock);
    navigationChanged();
}

// The keys go to today with the view: else the ring stays on an item of the
// period left, which is no longer shown.
void WeekCalendarView::goToToday()
{
    m_navigation.goToToday(m_clock);
    navigationChanged();
    // Follows navigationChanged(), so the shown grid already holds today's period when its start
    // is looked up. The grid of the other mode is reset too, or it would come back with its old
    // place after a mode switch.
    m_monthGrid->returnKeyboardFocusToStart();
    m_weekHeader->returnKeyboardFocusToStart();
    m_weekTimeGrid->canvas()->returnKeyboardFocusToStart();
}

void WeekCalendarView::showDate(const QDateTime &date)
{
    m_navigation.showDate(date, m_clock);
    navigationChanged();
    // Closing the sheet hands the focus back through giveFocusBack() before this returns. The
    // search's openDate therefore calls focusGridItem() after showDate(); in the other order the
    // item would lose the focus again.
    setShowsGlobalSearch(false);
}

void WeekCalendarView::quickAddOnDay(const QDate &day)
{
    if (!day.isValid())
        return;
    // The day is selected before the window's action runs, so the day panel already shows the day
    // that the new entry is for.
    m_navigation.selectedDate = LocalTimeResolver::startOfDay(day, zone());
    m_navigation.dayTracking.shownDayChanged(day, m_clock, zone());
    navigationChanged();
    if (m_inputs.quickAdd)
        m_inputs.quickAdd(day);
}

QDate WeekCalendarView::panelDay() const
{
    const QList<QDate> days = visibleDays();
    // The selected day wins, then today, each only if the shown days contain it. With the 5th
    // selected, today the 6th and the week of the 10th to the 16th shown, neither fits and the
    // panel takes the 10th, the week's first day. In month mode the fallback is the day of
    // monthDate.
    if (const QDate selected = dayOf(m_navigation.selectedDate); days.contains(selected))
        return selected;
    if (const QDate today = dayOf(m_clock.now()); days.contains(today))
        return today;
    return m_navigation.displayMode == CalendarDisplayMode::month ? dayOf(m_navigation.monthDate)
                                                                  : m_navigation.weekStart;
}

QList<QDate> WeekCalendarView::visibleDays() const
{
    if (m_navigation.displayMode == CalendarDisplayMode::week)
        return m_navigation.weekDays();
    return monthGridDays(dayOf(m_navigation.monthDate), m_navigation.firstWeekday);
}

void WeekCalendarView::navigationChanged()
{
    updateHeader();
    m_pane->setCurrentWidget(m_navigation.displayMode == CalendarDisplayMode::week
                                 ? m_weekPage
                                 : static_cast<QWidget *>(m_monthGrid));
    // Loading comes first because rederive() filters m_events; the other way round the grid would
    // show the new days with the events of the old range.
    reloadIfKeyChanged();
    rederive();
}

// --- Inputs and what the grids get ----------------------------------------------------------

void WeekCalendarView::setInputs(const WeekCalendarInputs &inputs)
{
    // Stored before anything else, since all the steps below read m_inputs and not the argument.
    m_inputs = inputs;
    m_split->setPreferredTrailingWidth(m_inputs.sampleMode ? samplePanelWidth : standardPanelWidth);
    m_split->setTrailingCollapsed(m_inputs.isCompactWindow);
    // The popup stands in for the docked panel, which is back once the window is wide.
    if (!m_inputs.isCompactWindow)
        setShowsCompactPanel(false);
    showGridActions();
    showGridAccent();
    updateHeader();
    updateStatus();
    // The notice pushes the grid: never while it is pressed.
    m_noticeHold->apply(
        [this, showsNotice = !m_inputs.canCreateEvent] { m_notice->setVisible(showsNotice); });
    // Both arrays follow the order of m_banners. Only the two queues can hold changes that a retry
    // would not help; a sync can be run again at any time, hence the two plain true values.
    const std::array messages = {m_inputs.mutationError, m_inputs.taskSyncError,
                                 m_inputs.calendarError, m_inputs.calendarMutationError};
    const std::array helps = {m_inputs.canRetryTaskMutation ||
                                  bool(m_inputs.chooseListForStoppedCreate),
                              true, true, m_inputs.canRetryCalendarMutation};
    for (qsizetype i = 0; i < m_banners.size(); ++i) {
        // A stopped create with canRetryTaskMutation false still gets its button when a list can
        // be chosen. With a store that takes no writes the button goes from all four banners,
        // whatever the second value says.
        const bool retries = m_inputs.storeTakesWrites && helps[std::size_t(i)];
        // Done before setMessage() and setRetryOffered(), which do the hiding. Without a message
        // the whole banner goes, so focus anywhere in it counts; otherwise just the button goes,
        // and focus elsewhere in the banner may stay.
        if (!messages[std::size_t(i)])
            keepKeysOff(*m_banners[i]);
        else if (!retries)
            keepKeysOff(m_banners[i]->retryButton());
        m_banners[i]->setMessage(messages[std::size_t(i)]);
        m_banners[i]->setRetryOffered(retries);
    }
    m_syncHeldBanner->setMessage(m_inputs.syncHeld);
    m_banners.constFirst()->setButtonTitle(m_inputs.chooseListForStoppedCreate ? chooseListTitle
                                                                               : retryTitle);
    m_banners.constFirst()->setOpenTitle(m_inputs.openStoppedTask ? openTaskTitle : QString());
    if (m_search)
        m_search->setVisibility(m_inputs.visibleTaskListIDs, m_inputs.visibleCalendarIDs);
    reloadIfKeyChanged();
    rederive();
}

// A banner or its button about to hide with the keys on it (its list choice
// made in a dialog, while the window waits) hands them to the grid first,
// where the user works. Hidden with them, it would have Qt hand
// them on to the next control, which a reader hears on the way.
void WeekCalendarView::keepKeysOff(const QWidget &leaving)
{
    // The window's own focus widget is asked for, since it is remembered even while a dialog is
    // the active window; the application-wide focus widget would then be in the dialog.
    const QWidget *keys = window()->focusWidget();
    if (!keys || (keys != &leaving && !leaving.isAncestorOf(keys)))
        return;
    QWidget *grid = m_navigation.displayMode == CalendarDisplayMode::month
                        ? static_cast<QWidget *>(m_monthGrid)
                        : m_weekTimeGrid->canvas();
    grid->setFocus(Qt::OtherFocusReason);
}

void WeekCalendarView::setThemeAccent(const DorvikThemeAccent &accent)
{
    if (accent == m_inputs.themeAccent)
        return;
    // Written into m_inputs as well, because showGridAccent(), updateHeader() and dayPanelInputs()
    // read it there. The accent is no part of the grid data, so no rederive is needed.
    m_inputs.themeAccent = accent;
    showGridAccent();
    updateHeader();
    showDayPanel();
}

void WeekCalendarView::rederive()
{
    CalendarVisibleItems::TaskFilter filter;
    filter.visibleTaskListIDs = m_inputs.visibleTaskListIDs;
    filter.hiddenTaskIDs = m_inputs.locallyHiddenTaskIDs;
    // A setting that was never stored counts as on.
    filter.showTasksInCalendar =
        m_settings.boolean(SettingsKeys::showTasksInCalendar).value_or(true);
    filter.isShowingCompletionFeedback = m_inputs.isShowingCompletionFeedback;

    CalendarGridData derived;
    derived.days = visibleDays();
    derived.tasks = CalendarVisibleItems::calendarTasks(derived.days, m_inputs.allTasks, filter);
    derived.events = CalendarVisibleItems::calendarEvents(derived.days, m_events);
    derived.defaultWriteCalendarID = m_inputs.defaultWriteCalendarID;
    derived.writableCalendarIDs = m_inputs.writableCalendarIDs;
    derived.displayStyle = m_inputs.displayStyle;
    derived.colorOverrides = m_inputs.colorOverrides;
    // The new data replaces the old in one step, and before the calls below: showGridData() and
    // dayPanelInputs() both read m_gridData.
    m_gridData = std::move(derived);
    showGridData();
    showDayPanel();
    Q_EMIT gridInputsChanged();
}

// Only the shown grid is laid out: the other one gets its days when the mode
// switches, and laying out both would double the cost of every change.
void WeekCalendarView::showGridData()
{
    if (m_navigation.displayMode == CalendarDisplayMode::week) {
        m_weekHeader->setData(m_gridData);
        m_weekTimeGrid->setData(m_gridData);
        // Follows setData(), so the grid already has the days in which the request to scroll is
        // meant.
        m_weekTimeGrid->setScrollToNowRequest(m_navigation.scrollToNowRequest);
    } else {
        m_monthGrid->showMonth(m_navigation.monthDate, m_gridData);
    }
}

void WeekCalendarView::showGridActions()
{
    // Unlike the data, the actions go to the grids of both modes: a mode switch passes data
    // through showGridData() but does not hand out the actions again. The accent is treated the
    // same way.
    const CalendarGridActions actions = gridActions();
    m_monthGrid->setActions(actions);
    m_weekHeader->setActions(actions);
    m_weekTimeGrid->setActions(actions);
}

void WeekCalendarView::showGridAccent()
{
    m_monthGrid->setThemeAccent(m_inputs.themeAccent);
    m_weekHeader->setThemeAccent(m_inputs.themeAccent);
}

void WeekCalendarView::showDayPanel()
{
    const DayTaskPanelInputs inputs = dayPanelInputs();
    m_dayPanel->setInputs(inputs);
    if (m_compactPanel)
        m_compactPanel->panel()->setInputs(inputs);
}

DayTaskPanelInputs WeekCalendarView::dayPanelInputs()
{
    const QDate day = panelDay();
    DayTaskPanelInputs in;
    in.day = day;
    in.allTasks = m_inputs.allTasks;
    // Picked from the grid data and not from the inputs, so the panel lists what passed the same
    // filters as the grid. This needs m_gridData to be current.
    in.tasks = CalendarVisibleItems::panelDayTasks(m_gridData.tasks, day);
    in.events = CalendarVisibleItems::panelDayEvents(m_gridData.events, day);
    in.writableCalendarIDs = m_inputs.writableCalendarIDs;
    in.colorOverrides = m_inputs.colorOverrides;
    in.themeAccent = m_inputs.themeAccent;
    in.isShowingCompletionFeedback = m_inputs.isShowingCompletionFeedback;
    in.toggle = m_inputs.toggle;
    // The wrapper is set only if the window offers editing. Wrapping an unset function would give
    // a callable that looks like an offered action.
    if (m_inputs.edit)
        in.edit = [this](const auto &task) { editCalendarTask(task); };
    in.deleteTask = m_inputs.deleteTask;
    in.editEvent = m_inputs.editEvent;
    const QPointer<WeekCalendarView> self(this);
    // The day is captured by value: the button adds to the day the panel was filled for, even if
    // the navigation has moved since.
    in.add = [self, day] {
        if (self)
            self->quickAddOnDay(day);
    };
    in.resetPanelWidth = [self] {
        // Each click sends a number not used before, so a second reset is not mistaken for the
        // first.
        if (self)
            self->m_split->setResetRequest(++self->m_panelResetRequest);
    };
    return in;
}

CalendarGridActions WeekCalendarView::gridActions() const
{
    CalendarGridActions actions;
    actions.toggle = m_inputs.toggle;
    if (m_inputs.edit)
        actions.edit = [this](const auto &task) { editCalendarTask(task); };
    actions.deleteTask = m_inputs.deleteTask;
    actions.moveDue = m_inputs.moveDue;
    actions.moveEvent = m_inputs.moveEvent;
    actions.refuseEventMove = m_inputs.refuseEventMove;
    actions.editEvent = m_inputs.editEvent;
    actions.deleteEvent = m_inputs.deleteEvent;
    if (m_inputs.quickAdd) {
        // quickAddOnDay() moves the selection, so the pointer has to be non-const although
        // building the actions changes nothing in the view.
        const QPointer<WeekCalendarView> self(const_cast<WeekCalendarView *>(this));
        actions.quickAdd = [self](const QDate &day) {
            if (self)
                self->quickAddOnDay(day);
        };
    }
    actions.quickAddEvent = m_inputs.quickAddEvent;
    actions.scheduleTask = m_inputs.scheduleTask;
    return actions;
}

void WeekCalendarView::editCalendarTask(const CalendarGridData::TaskPointer &task) const
{
    // Nothing opens when no target is found for the task. m_inputs.edit is called without a test
    // because both wrappers leading here are made only while it is set.
    if (const auto target = CalendarVisibleItems::editTarget(task, m_inputs.allTasks))
        m_inputs.edit(target);
}

// --- Loading the shown range ---------------------------------------------------------------

CalendarReloadKey WeekCalendarView::reloadKey() const
{
    // The display mode is left out because reload() reads the week and the month together.
    // Instants go in as day keys, so a monthDate that moves from 9:00 to 17:00 on the same day
    // causes no new read.
    return {dayKey(m_navigation.weekStart), dayKey(dayOf(m_navigation.monthDate)),
            m_inputs.taskSyncDate,          m_inputs.calendarSyncDate,
            m_inputs.dataRevision,          m_inputs.visibleTaskListIDs,
            m_inputs.visibleCalendarIDs,    m_inputs.locallyHiddenTaskIDs,
            m_inputs.locallyHiddenEventKeys};
}

void WeekCalendarView::reloadIfKeyChanged()
{
    CalendarReloadKey key = reloadKey();
    if (m_lastReloadKey == key)
        return;
    // Kept even if the read below fails, so an unreadable store is not queried again at each
    // refresh with unchanged inputs.
    m_lastReloadKey = std::move(key);
    reload();
}

void WeekCalendarView::reload()
{
    if (!m_index)
        return;
    // Both ranges are read whichever grid is shown, so switching the mode finds its events already
    // loaded.
    const auto loaded = VisibleRangeLoad::loadEvents(
        m_navigation.weekDays(),
        monthGridDays(dayOf(m_navigation.monthDate), m_navigation.firstWeekday),
        VisibleRangeLoad::EventSource::of(*m_index),
        {m_inputs.visibleCalendarIDs, m_inputs.locallyHiddenEventKeys});
    // A read that failed keeps what was shown; the next change reads again.
    if (!loaded || !VisibleRangeLoad::differs(m_events, *loaded))
        return;
    // The comparison goes by record object, so a record altered in place does not count as a
    // difference. The grids still get its new values, since both callers of reloadIfKeyChanged()
    // rederive afterwards.
    m_events = *loaded;
    ++m_eventsWriteCount;
}

// --- Header and status ----------------------------------------------------------------------

void WeekCalendarView::updateHeader()
{
    m_header->setTitle(m_navigation.titleParts(), m_navigation.displayMode,
                       m_inputs.isCompactWindow);
    m_header->setDisplayMode(m_navigation.displayMode);
    m_header->setAccent(m_inputs.themeAccent.color);
    m_header->setCompact(m_inputs.isCompactWindow);
    m_header->setAddMenu(m_inputs.canCreateEvent, m_inputs.canCreateTask,
                         DorvikShortcuts::keySequence(m_settings, DorvikShortcuts::addEvent()),
                         DorvikShortcuts::keySequence(m_settings, DorvikShortcuts::addTask()));
}

void WeekCalendarView::updateStatus()
{
    m_statusBar->setState({m_inputs.taskSyncDate, m_inputs.calendarSyncDate, m_isManualSyncing,
                           m_inputs.sampleMode, m_inputs.syncHeld.has_value()});
    m_statusBar->setNextAttempts(m_inputs.taskBackOffUntil, m_inputs.calendarBackOffUntil);
}

void WeekCalendarView::startManualSync()
{
    if (m_isManualSyncing || !m_inputs.manualSync)
        return;
    // Must precede the start: the coroutine runs at once up to its first suspension, and a sync
    // that ends right there clears the flag before this method returns. Set afterwards, the flag
    // would stay on.
    setManualSyncing(true);
    runManualSync(QPointer<WeekCalendarView>(this), m_inputs.manualSync);
}

QCoro::Task<> WeekCalendarView::runManualSync(QPointer<WeekCalendarView> view,
                                              std::function<QCoro::Task<>()> sync)
{
    try {
        // `sync` is a copy that lives in the coroutine's frame, so a setInputs() during the sync
        // can replace m_inputs.manualSync without destroying the function being run.
        co_await sync();
    } catch (...) {
        // The syncs keep their failures in their messages; the banners show them.
    }
    if (view)
        view->setManualSyncing(false);
}

void WeekCalendarView::setManualSyncing(bool syncing)
{
    // Keeps the signal to real changes of state.
    if (m_isManualSyncing == syncing)
        return;
    m_isManualSyncing = syncing;
    updateStatus();
    Q_EMIT isManualSyncingChanged();
}

// --- Search -------------------------------------------------------------------------------

bool WeekCalendarView::showsGlobalSearch() const
{
    return m_search != nullptr;
}

GlobalCalendarSearchView *WeekCalendarView::globalSearch() const
{
    return m_search;
}

void WeekCalendarView::setShowsGlobalSearch(bool shows)
{
    if (shows == showsGlobalSearch())
        return;
    if (shows) {
        openGlobalSearch();
    } else {
        // finished() forgets the sheet and tells.
        m_search->reject();
    }
}

bool WeekCalendarView::showsCompactPanel() const
{
    return m_compactPanel && m_compactPanel->isVisible();
}

DayTaskPanel *WeekCalendarView::compactPanel() const
{
    return m_compactPanel ? m_compactPanel->panel() : nullptr;
}

void WeekCalendarView::setShowsCompactPanel(bool shows)
{
    // In a wide window a request to open counts as a request to close, so a popup left from the
    // compact layout goes away instead of staying.
    shows = shows && m_inputs.isCompactWindow;
    if (shows == showsCompactPanel())
        return;
    // Reaching this with `shows` false means showsCompactPanel() was true, so the popup exists.
    if (!shows) {
        // closed() forgets the popup and tells.
        m_compactPanel->close();
        return;
    }
    auto *popup = new CompactPanelPopup(m_settings, m_clock, this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // Filled before it is shown: showDayPanel() serves only a popup already stored in
    // m_compactPanel, so this one has had no inputs yet.
    popup->panel()->setInputs(dayPanelInputs());
    connect(popup, &CompactPanelPopup::closed, this, [this, popup] {
        // A popup that reports its closing late must not clear the pointer to a newer one.
        if (m_compactPanel != popup)
            return;
        m_compactPanel = nullptr;
        Q_EMIT showsCompactPanelChanged();
    });
    m_compactPanel = popup;
    popup->showUnder(m_header->panelButton());
    Q_EMIT showsCompactPanelChanged();
}

void WeekCalendarView::openGlobalSearch()
{
    const QPointer<WeekCalendarView> self(this);
    GlobalCalendarSearchView::Actions actions;
    actions.openDate = [self](const QDateTime &date, const QString &itemID) {
        if (!self)
            return;
        // showDate() first brings the date's period into the grid and closes the sheet; only then
        // can the item be found and keep the focus.
        self->showDate(date);
        self->focusGridItem(itemID, dayOf(date));
    };
    actions.editTask = [self](const GlobalSearchResults::TaskPointer &task) {
        if (!self)
            return;
        // The sheet closes and the item takes the focus before the editor opens, so the editor
        // starts over the grid and not over a sheet on its way out.
        self->setShowsGlobalSearch(false);
        self->focusGridItem(DayCalendarItem::idOf(*task));
        if (self->m_inputs.edit)
            self->m_inputs.edit(task);
    };
    actions.editEvent = [self](const GlobalSearchResults::EventPointer &event) {
        if (!self)
            return;
        self->setShowsGlobalSearch(false);
        self->focusGridItem(DayCalendarItem::idOf(*event));
        if (self->m_inputs.editEvent)
            self->m_inputs.editEvent(event);
    };
    // The keys go back where they were when the sheet closes without a choice.
    const QPointer<QWidget> focusBefore = window()->focusWidget();
    auto *search = new GlobalCalendarSearchView(m_context, std::move(actions), this);
    search->setAttribute(Qt::WA_DeleteOnClose);
    search->setVisibility(m_inputs.visibleTaskListIDs, m_inputs.visibleCalendarIDs);
    // finished() comes for accepting and rejecting alike, so this is the one place where the
    // search is forgotten.
    connect(search, &QDialog::finished, this, [this, search, focusBefore] {
        if (m_search != search)
            return;
        // Cleared before the signal, so that listeners asking showsGlobalSearch() already get
        // false.
        m_search = nullptr;
        giveFocusBack(focusBefore);
        Q_EMIT showsGlobalSearchChanged();
    });
    m_search = search;
    search->open();
    Q_EMIT showsGlobalSearchChanged();
}

// Without a window manager nothing activates the window again once its
// sheet is gone, and with no active window no widget has the keys.
void WeekCalendarView::giveFocusBack(QWidget *focus)
{
    if (isVisible())
        window()->activateWindow();
    // By now the widget may be destroyed, which the caller's QPointer turns into null, or hidden
    // or disabled by what happened while the sheet was open.
    if (focus && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
}

bool WeekCalendarView::focusItemIfShown(const QString &itemID)
{
    QWidget *grid = nullptr;
    if (m_navigation.displayMode == CalendarDisplayMode::month) {
        if (m_monthGrid->moveKeyboardFocusTo(itemID))
            grid = m_monthGrid;
    } else if (m_weekHeader->moveKeyboardFocusTo(itemID)) {
        grid = m_weekHeader;
    } else if (m_weekTimeGrid->canvas()->moveKeyboardFocusTo(itemID)) {
        grid = m_weekTimeGrid->canvas();
    }
    // Focus moves only if one of the grids found the item; otherwise it stays where it is and the
    // caller learns so from the result. focusGridItem() differs in both: it falls back to the
    // day's count and takes the focus regardless.
    if (grid)
        grid->setFocus(Qt::OtherFocusReason);
    return grid != nullptr;
}

// The grid shown takes the keys on the item opened from the search, so that
// the arrows go on from there; on `day`'s "ほか n 件" when the day is too
// full to show it. A grid that shows neither keeps its own.
void WeekCalendarView::focusGridItem(const QString &itemID, const QDate &day)
{
    // The position among all shown days, or -1 for a day not shown. The fourth day of a week gives
    // "overflow@3"; the name built from -1 is never looked up, as both uses test the column first.
    const qsizetype column = m_gridData.days.indexOf(day);
    const QString dayCount = u"overflow@"_s + QString::number(column);
    QWidget *grid = m_monthGrid;
    if (m_navigation.displayMode == CalendarDisplayMode::week) {
        grid = m_weekTimeGrid->canvas();
        // moveKeyboardFocusTo() moves the place as it searches, so the order counts: the header's
        // item, then the hour grid's, and the header's count only when both lack the item. If that
        // fails too, the hour grid remains the target.
        if (m_weekHeader->moveKeyboardFocusTo(itemID) ||
            (!m_weekTimeGrid->canvas()->moveKeyboardFocusTo(itemID) && column >= 0 &&
             m_weekHeader->moveKeyboardFocusTo(dayCount)))
            grid = m_weekHeader;
    } else if (!m_monthGrid->moveKeyboardFocusTo(itemID) && column >= 0) {
        m_monthGrid->moveKeyboardFocusTo(dayCount);
    }
    grid->setFocus(Qt::OtherFocusReason);
}
