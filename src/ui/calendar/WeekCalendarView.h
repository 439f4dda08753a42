#pragma once

#include "ui/calendar/CalendarGridInputs.h"
#include "ui/calendar/CalendarNavigation.h"
#include "ui/calendar/CalendarReloadKey.h"
#include "ui/calendar/DayTaskPanelInputs.h"
#include "ui/calendar/WeekCalendarInputs.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class CalendarEventRecord;
class BannerOverlay;
class CalendarHeaderBar;
class CalendarMessageBanner;
class CalendarRangeIndex;
class CalendarStatusBar;
class Clock;
class CompactPanelPopup;
class DayTaskPanel;
class GlobalCalendarSearchView;
class ModelContext;
class MonthCalendarGrid;
class PointerPressHold;
class QStackedWidget;
class SessionMonitor;
class SmoothSplitView;
class Settings;
class WeekHeader;
class WeekTimeGrid;
class WriteTargetNotice;

// The calendar screen: a header to move through weeks and months, notices and
// message banners, the calendar pane that holds the month grid or the week's
// header and hour grid, and a status bar with the manual sync.
//
// It holds where the user stands (week, month, selected day, mode) and the
// events of the shown week and month grid, which it loads from the range
// index only when what they depend on changes. Everything else comes from
// the window through setInputs(), and every change goes back through the
// window's actions. It follows today across midnight while the user looks at
// today: a check every minute of the clock, on activation and on wake.
//
// Settings read live: the first weekday, whether tasks show, and the keys of
// the add menu. Everything it is given must outlive it; a null index shows
// no events.
class WeekCalendarView : public QWidget
{
    Q_OBJECT

public:
    using EventPointer = std::shared_ptr<CalendarEventRecord>;

    static constexpr std::chrono::seconds dayCheckInterval{60};

    WeekCalendarView(ModelContext &context, CalendarRangeIndex *index, Settings &settings,
                     Clock &clock, SessionMonitor &session, QWidget *parent = nullptr);
    ~WeekCalendarView() override;

    // Called by the window on every refresh; reloads only when the loaded
    // events depend on something that changed.
    void setInputs(const WeekCalendarInputs &inputs);
    // Only the accent of the inputs: the events and their layout stay.
    void setThemeAccent(const DorvikThemeAccent &accent);
    const WeekCalendarInputs &inputs() const { return m_inputs; }

    // --- Where the screen stands -------------------------------------------------
    const CalendarNavigation &navigation() const { return m_navigation; }
    void setDisplayMode(CalendarDisplayMode mode);
    void shiftPeriod(int days, int months);
    void goToToday();
    // Selects the day a search result names, brings it into view and closes
    // the search.
    void showDate(const QDateTime &date);
    // Gives the keys to the grid shown, on the item `itemID`
    // (DayCalendarItem::id); false, and no move, when it does not show it.
    bool focusItemIfShown(const QString &itemID);
    // Selects `day` and asks the window to add a task on it.
    void quickAddOnDay(const QDate &day);
    // Moves to a new day when the date changed while the user looked at today.
    void followTodayIfDayChanged();
    // The week's seven days, or the month grid's 42.
    QList<QDate> visibleDays() const;
    // The day the day panel shows: the selected day when it is visible, else
    // today when it is, else the shown month's or week's first day.
    QDate panelDay() const;

    // --- What it shows -------------------------------------------------------------
    // The loaded events, in event order, one per remote key.
    const QList<EventPointer> &events() const { return m_events; }
    // How often the loaded events were replaced; equal data replaces nothing.
    int eventsWriteCount() const { return m_eventsWriteCount; }
    bool isManualSyncing() const { return m_isManualSyncing; }
    // The search sheet over the cache; each opening starts afresh.
    bool showsGlobalSearch() const;
    void setShowsGlobalSearch(bool shows);
    GlobalCalendarSearchView *globalSearch() const;
    // The status bar's action: one manual sync at a time.
    void startManualSync();

    // What the grids get; gridInputsChanged() tells when it changed.
    const CalendarGridData &gridData() const { return m_gridData; }
    CalendarGridActions gridActions() const;
    // Holds the month grid and the week page (header over the hour grid);
    // shows the one of the mode.
    QStackedWidget *calendarPane() const { return m_pane; }
    MonthCalendarGrid *monthGrid() const { return m_monthGrid; }
    WeekHeader *weekHeader() const { return m_weekHeader; }
    WeekTimeGrid *weekTimeGrid() const { return m_weekTimeGrid; }
    // The grid pane beside the day panel.
    SmoothSplitView *splitView() const { return m_split; }
    DayTaskPanel *dayPanel() const { return m_dayPanel; }
    // The day panel of a compact window, in a popup under the header's
    // button; closing the popup clears the state.
    bool showsCompactPanel() const;
    void setShowsCompactPanel(bool shows);
    DayTaskPanel *compactPanel() const;

Q_SIGNALS:
    void gridInputsChanged();
    void isManualSyncingChanged();
    void showsGlobalSearchChanged();
    void showsCompactPanelChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLayout();
    bool weekGridBottomIsFree(int change) const;
    void connectSignals();
    void readFirstWeekday();
    void alignWeekToFirstWeekday();
    void appear();
    void navigationChanged();
    void rederive();
    void showGridData();
    void showGridActions();
    void showGridAccent();
    void showDayPanel();
    DayTaskPanelInputs dayPanelInputs();
    CalendarReloadKey reloadKey() const;
    void reloadIfKeyChanged();
    void reload();
    void updateHeader();
    void updateStatus();
    void setManualSyncing(bool syncing);
    void openGlobalSearch();
    void giveFocusBack(QWidget *focus);
    void keepKeysOff(const QWidget &leaving);
    void focusGridItem(const QString &itemID, const QDate &day = {});
    void editCalendarTask(const CalendarGridData::TaskPointer &task) const;

    static QCoro::Task<> followTodayEveryMinute(QPointer<WeekCalendarView> view, Clock &clock);
    static QCoro::Task<> runManualSync(QPointer<WeekCalendarView> view,
                                       std::function<QCoro::Task<>()> sync);

    ModelContext &m_context;
    CalendarRangeIndex *m_index;
    Settings &m_settings;
    Clock &m_clock;
    WeekCalendarInputs m_inputs;
    CalendarNavigation m_navigation;
    QList<EventPointer> m_events;
    int m_eventsWriteCount = 0;
    std::optional<CalendarReloadKey> m_lastReloadKey;
    CalendarGridData m_gridData;
    bool m_isManualSyncing = false;

    CalendarHeaderBar *m_header = nullptr;
    WriteTargetNotice *m_notice = nullptr;
    QList<CalendarMessageBanner *> m_banners;
    CalendarMessageBanner *m_syncHeldBanner = nullptr;
    PointerPressHold *m_noticeHold = nullptr;
    BannerOverlay *m_bannerOverlay = nullptr;
    QStackedWidget *m_pane = nullptr;
    MonthCalendarGrid *m_monthGrid = nullptr;
    QWidget *m_weekPage = nullptr;
    WeekHeader *m_weekHeader = nullptr;
    WeekTimeGrid *m_weekTimeGrid = nullptr;
    DayTaskPanel *m_dayPanel = nullptr;
    SmoothSplitView *m_split = nullptr;
    int m_panelResetRequest = 0;
    CalendarStatusBar *m_statusBar = nullptr;
    QPointer<GlobalCalendarSearchView> m_search;
    QPointer<CompactPanelPopup> m_compactPanel;
};
