#pragma once

#include "ui/base/DorvikThemeAccent.h"
#include "ui/capture/MenuBarCaptureState.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class CalendarMutationController;
class CalendarRangeIndex;
class CalendarRecord;
class Clock;
class DorvikPrimaryButton;
class GoogleSignInService;
class MenuBarEventFields;
class MenuBarTaskOptions;
class MenuBarTodayList;
class ModelContext;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QuickCaptureTabs;
class Settings;
class TaskListRecord;
class TaskMutationController;
class TaskRecord;

// The tray window's content: a quick-capture form for a task or an event
// above today's events and tasks, where one click completes a task. Without a
// connected account it shows only the prompt and the button that opens the
// application.
//
// It lives as long as the application and reads the store itself: the lists
// are read again on each showing and, while shown, on every change of the
// store. It never talks to Google; the shared mutation controllers do.
class DorvikMenuBarView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 330;
    static constexpr std::chrono::milliseconds confirmationDuration{2000};
    static inline const QString promptText = QStringLiteral("Googleアカウントを接続してください");
    static inline const QString taskAddedText = QStringLiteral("追加しました");
    static inline const QString eventAddedText = QStringLiteral("予定を追加しました");
    static inline const QString openAppText = QStringLiteral("Dorvikを開く");

    // Every service must outlive the view.
    struct Services
    {
        ModelContext &context;
        GoogleSignInService &signIn;
        TaskMutationController &taskMutations;
        CalendarMutationController &calendarMutations;
        Settings &settings;
        Clock &clock;
    };

    // `openApp` brings the application's main window forward.
    DorvikMenuBarView(const Services &services, std::function<void()> openApp,
                      QWidget *parent = nullptr);
    ~DorvikMenuBarView() override;

    const MenuBarCaptureState &state() const { return m_state; }
    bool isConnected() const;
    bool showsForm() const;
    bool canSubmit() const;
    bool canAddTask() const;
    // Return in the title field and the add button.
    void submitCapture();
    DorvikThemeAccent themeAccent() const { return m_accent; }
    // The text of the message line: an error of the current kind's controller, else why a
    // typed event time is refused, else the confirmation.
    QString messageText() const;
    bool messageIsError() const;
    // The event tab holds a typed time that its day skips (a clock change).
    bool showsSkippedTime() const;

    QLineEdit *titleField() const { return m_titleField; }
    DorvikPrimaryButton *addButton() const { return m_addButton; }
    QuickCaptureTabs *kindTabs() const { return m_tabs; }
    MenuBarTaskOptions *taskOptions() const { return m_taskOptions; }
    MenuBarEventFields *eventFields() const { return m_eventFields; }
    QStackedWidget *optionsArea() const { return m_options; }
    MenuBarTodayList *todayList() const { return m_todayList; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildPrompt();
    QWidget *buildForm();
    QWidget *buildCaptureSection();
    QWidget *buildTitleRow();
    QWidget *buildTodayHeader();
    QPushButton *newOpenButton(bool prominent);

    void takeFreshDefaults();
    void readSettings();
    void readStore();
    void showAccent();
    void repairSelections(bool always);
    void refreshToday();
    void showState();
    void showPage();
    void showMessage();
    void updateTitleOutline();
    void refocusCapture();

    void chooseKind(QuickCaptureKind kind);
    void setEventStart(const QDateTime &start);
    void addTask();
    void addEvent();
    void completeTask(const std::shared_ptr<TaskRecord> &task);
    void setConfirmation(const std::optional<QString> &text);
    static QCoro::Task<> clearConfirmationLater(QPointer<DorvikMenuBarView> view, Clock &clock);
    QTimeZone eventZone() const;

    Services m_s;
    std::function<void()> m_openApp;
    std::unique_ptr<CalendarRangeIndex> m_index;
    MenuBarCaptureState m_state;
    DorvikThemeAccent m_accent;
    QList<std::shared_ptr<TaskListRecord>> m_visibleLists;
    QList<std::shared_ptr<CalendarRecord>> m_calendars;
    QStringList m_visibleListIDs;
    QStringList m_calendarIDs;

    QWidget *m_prompt = nullptr;
    QWidget *m_form = nullptr;
    QLabel *m_headerIcon = nullptr;
    QuickCaptureTabs *m_tabs = nullptr;
    QFrame *m_titleRow = nullptr;
    QLineEdit *m_titleField = nullptr;
    DorvikPrimaryButton *m_addButton = nullptr;
    QStackedWidget *m_options = nullptr;
    MenuBarTaskOptions *m_taskOptions = nullptr;
    MenuBarEventFields *m_eventFields = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_todayDate = nullptr;
    MenuBarTodayList *m_todayList = nullptr;
    QPushButton *m_formOpenButton = nullptr;
};
