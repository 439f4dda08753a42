#pragma once

#include "TaskBoardInputs.h"
#include "TaskBoardMatrixInputs.h"
#include "TaskBoardOrdering.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class BannerOverlay;
class Clock;
class DisclosureGroup;
class ModelContext;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class Settings;
class DorvikPrimaryButton;
class TaskBoardMatrix;
class TaskListPanel;
class TaskListSidebarRow;

// The tasks section of the window: a header with counts, the mode choice,
// search and the completed switch, the queue's error line, and either list
// mode (a sidebar of lists beside one task list panel) or the matrix. It
// shows what the window hands it and changes tasks only through the
// window's actions; it writes only its own stored settings.
//
// It redraws at most once per turn of the event loop, after new inputs or a
// change of its settings, so that a row's own click never frees the row
// under its handler.
class TaskBoardView : public QWidget
{
    Q_OBJECT

public:
    using TaskList = QList<std::shared_ptr<TaskRecord>>;

    static constexpr int listModePage = 0;
    static constexpr int matrixPage = 1;
    static constexpr int sidebarWidth = 220;
    static constexpr int headerHeight = 70;
    static constexpr int horizontalPadding = 22;

    static inline const QString heading = QStringLiteral("Googleタスク");
    static inline const QString allListsTitle = QStringLiteral("すべてのタスク");
    static inline const QString unnamedList = QStringLiteral("Google Tasks");
    static inline const QString compactIndicatorText = QStringLiteral("リスト表示");
    static inline const QString searchPlaceholder = QStringLiteral("タスクを検索");
    static inline const QString clearSearchText = QStringLiteral("検索語を消去");

    // The context and the settings must outlive the board.
    TaskBoardView(ModelContext &context, Settings &settings, Clock &clock,
                  QWidget *parent = nullptr);
    ~TaskBoardView() override;

    using InputsSource = std::function<TaskBoardInputs()>;

    void setInputs(TaskBoardInputs inputs);
    const TaskBoardInputs &inputs() const { return m_inputs; }
    // Where the window's inputs come from. They may change several times in
    // one turn (a completion alone refreshes the window three times), and
    // making them walks every task, so the board takes them from the source
    // once, when it next refreshes, after being told they changed.
    void setInputsSource(InputsSource source);
    const InputsSource &inputsSource() const { return m_inputsSource; }
    void inputsChanged();
    TaskBoardMatrix *matrix() const { return m_matrix; }

    // Compact windows show list mode whatever is stored.
    bool isMatrixMode() const;
    // The task set both modes start from: searched, completed tasks added
    // while the switch is on, in due order; not yet narrowed to one list.
    TaskList filteredTasks();
    // The shown lists' IDs by name, in plain text order.
    QStringList sortedListIDs() const;
    // The tasks list mode shows, in the panel's order.
    TaskList listModeTasks();
    bool isReorderEnabled() const;

    const std::optional<QString> &selectedListID() const { return m_selectedListID; }
    void setSelectedListID(const std::optional<QString> &listID);
    const QString &listSort() const { return m_listSort; }
    void setListSort(const QString &listSort);
    bool showsCompleted() const { return m_showsCompleted; }
    void setShowsCompleted(bool shows);
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    // Puts the focus in the search field, its text selected; nothing in a
    // compact window, which does not show the field.
    void focusSearch();
    // Puts the keys on the task's row once the board shows it: a task the
    // user just placed, from outside the board.
    void focusTask(const TaskRecord &task);

    TaskListPanel *listPanel() const { return m_listPanel; }
    TaskBoardOrdering &ordering() { return m_ordering; }
    // Redraws now instead of on the next turn; for measurements.
    void refreshNow();
    // Reads the inputs and shows them at once, cards included, so that the
    // keys on a line that goes or asked for a task change hands now: while
    // a dialog of the window has the keys, the window then names where
    // they are when it is active again, not where they were.
    void settleNow();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static void nameClearButton(QLineEdit &field);
    void applyColors();
    QWidget *makeHeader();
    QWidget *makeHeaderControls(QWidget *parent);
    QWidget *makeErrorLine();
    QWidget *makeListMode();
    void scheduleRefresh();
    // `layOutNow` lays out the matrix's cards at once rather than on its
    // next turn.
    void refresh(bool layOutNow = false);
    TaskBoardMatrixInputs matrixInputs() const;
    // Whether the matrix was handed new inputs, to lay out on its next turn.
    bool refreshMatrixInputs();
    void refreshHeader();
    void refreshErrorLine();
    void settleKeys();
    bool holdsKeys(const QWidget &widget) const;
    bool placeKeysInTasks(const std::optional<QString> &rowKey);
    void refreshViewModePicker(bool matrix);
    void refreshSidebar(const QHash<QString, int> &counts, int total);
    void placeInTabOrder(TaskListSidebarRow &row);
    void refreshListPanel(const TaskList &shown);
    TaskList shownInListMode(TaskList filtered) const;
    void updateFilterMenu();
    void loadCompletedTasks();
    bool hasPendingOrderMutation() const;
    bool bottomEdgeIsFree(int change) const;
    QString listName(const QString &listID) const;

    ModelContext &m_context;
    Settings &m_settings;
    TaskBoardInputs m_inputs;
    InputsSource m_inputsSource;
    bool m_inputsOutdated = false;
    TaskBoardOrdering m_ordering;
    bool m_refreshQueued = false;
    // Whether the matrix may be showing older tasks or filters than the board.
    bool m_matrixInputsChanged = true;
    bool m_hasAppeared = false;

    bool m_showsCompleted = false;
    std::optional<QString> m_selectedListID;
    // The row key of the task that takes the keys as soon as it shows.
    std::optional<QString> m_keysFor;
    // Whether the board has read the window's tasks since that request.
    bool m_keysForSawInputs = false;
    QString m_searchText;
    QString m_listSort = QStringLiteral("date");
    TaskList m_completedTasks;

    QLabel *m_caption = nullptr;
    QToolButton *m_filterMenu = nullptr;
    QToolButton *m_compactIndicator = nullptr;
    QWidget *m_wideControls = nullptr;
    QButtonGroup *m_modeGroup = nullptr;
    QLineEdit *m_search = nullptr;
    QCheckBox *m_completedSwitch = nullptr;
    DorvikPrimaryButton *m_addButton = nullptr;
    QWidget *m_errorLine = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_chooseList = nullptr;
    QPushButton *m_openStopped = nullptr;
    DisclosureGroup *m_errorDetails = nullptr;
    QLabel *m_errorDetailText = nullptr;
    QStackedWidget *m_modes = nullptr;
    BannerOverlay *m_bannerOverlay = nullptr;
    QWidget *m_sidebar = nullptr;
    QVBoxLayout *m_sidebarRows = nullptr;
    QList<TaskListSidebarRow *> m_sidebarRowWidgets;
    TaskListPanel *m_listPanel = nullptr;
    TaskBoardMatrix *m_matrix = nullptr;
};
