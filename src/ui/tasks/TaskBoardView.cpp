#include "TaskBoardView.h"

#include "TaskBoardMatrix.h"
#include "TaskBoardSettings.h"
#include "TaskListPanel.h"
#include "TaskListSidebarRow.h"
#include "TaskRowKey.h"

#include "model/ModelContext.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskRecord.h"
#include "platform/FailureDescription.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/BannerOverlay.h"
#include "ui/base/DisclosureGroup.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikSegment.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/KeyboardMenus.h"
#include "ui/base/MenuPlacement.h"
#include "ui/base/PaintedItemList.h"
#include "ui/base/SpokenMessage.h"
#include "ui/base/StatusText.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int viewPickerWidth = 190;
constexpr int viewPickerHeight = 28;
constexpr int searchWidth = 210;
constexpr int errorBottomPadding = 8;
constexpr int panelPadding = 20;
constexpr int sidebarPadding = 12;
constexpr int sidebarSpacing = 6;

bool isCompleted(const TaskRecord &task)
{
    return task.status() == TaskRecord::statusCompleted;
}

QToolButton *makeSegment(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(DorvikTheme::icon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return button;
}

} // namespace

TaskBoardView::TaskBoardView(ModelContext &context, Settings &settings, Clock &clock,
                             QWidget *parent)
    : QWidget(parent), m_context(context), m_settings(settings)
{
    setObjectName(QStringLiteral("taskBoard"));
    setAutoFillBackground(true);
    applyColors();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    m_modes = new QStackedWidget(this);
    m_modes->setObjectName(QStringLiteral("taskBoardModes"));
    m_modes->addWidget(makeListMode());
    m_matrix = new TaskBoardMatrix(settings, clock, m_modes);
    m_modes->addWidget(m_matrix);
    // A failed send is reported while the user works in the list: it never
    // moves the tasks under the pointer.
    m_bannerOverlay = new BannerOverlay(*m_modes, *m_modes, *this);
    m_bannerOverlay->addBanner(makeErrorLine());
    m_bannerOverlay->setBottomEdgeFree([this](int change) { return bottomEdgeIsFree(change); });
    connect(m_listPanel->rowsView()->verticalScrollBar(), &QScrollBar::valueChanged,
            m_bannerOverlay, &BannerOverlay::retryRoom);
    // Queued, so that the part the pointer left has had its Leave.
    connect(m_matrix, &TaskBoardMatrix::refreshed, this, &TaskBoardView::settleKeys);
    connect(m_matrix, &TaskBoardMatrix::pointedPlaceChanged, m_bannerOverlay,
            &BannerOverlay::retryRoom, Qt::QueuedConnection);
    connect(m_modes, &QStackedWidget::currentChanged, m_bannerOverlay, &BannerOverlay::retryRoom);
    column->addWidget(m_modes, 1);
    column->addWidget(m_bannerOverlay->room());

    // The matrix follows its density, sorts and assignments itself, and list
    // mode shows no categories: the board redraws only for what it shows.
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        const bool categoryLook = key == SettingsKeys::taskBoardCategories ||
                                  key == SettingsKeys::taskBoardCategoryColors;
        if (key == SettingsKeys::taskBoardViewMode || (categoryLook && isMatrixMode()))
            scheduleRefresh();
    });
    refresh();
}

// The overlay outlives the lists while the widgets go.
TaskBoardView::~TaskBoardView()
{
    m_bannerOverlay->setBottomEdgeFree(nullptr);
    disconnect(m_listPanel->rowsView()->verticalScrollBar(), nullptr, m_bannerOverlay, nullptr);
    disconnect(m_matrix, nullptr, m_bannerOverlay, nullptr);
    disconnect(m_modes, nullptr, m_bannerOverlay, nullptr);
}

// What the pointer is over stays put when the room below the tasks goes: the
// list's card hangs from its top, and the matrix says for itself.
bool TaskBoardView::bottomEdgeIsFree(int change) const
{
    if (m_modes->currentWidget() == m_matrix)
        return m_matrix->keepsPointedPlace(change);
    return BannerOverlay::keepsScrolledContent(*m_listPanel->rowsView()->verticalScrollBar(),
                                               change);
}

// --- Building -----------------------------------------------------------------------

// Qt's clear button of a field carries Qt's own name, which a reader hears
// as "閉じる": it says what it does instead.
void TaskBoardView::nameClearButton(QLineEdit &field)
{
    for (auto *button : field.findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        QAction *action = button->defaultAction();
        if (action && action->objectName() == QLatin1String("_q_qlineeditclearaction")) {
            button->setAccessibleName(clearSearchText);
            action->setToolTip(clearSearchText);
        }
    }
}

QWidget *TaskBoardView::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("taskBoardHeader"));
    header->setFixedHeight(headerHeight);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *title = new QLabel(heading, header);
    title->setObjectName(QStringLiteral("taskBoardTitle"));
    QFont titleFont = DorvikTheme::font(DorvikTheme::TextStyle::largeTitle);
    titleFont.setPixelSize(25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    titles->addWidget(title);
    m_caption = new QLabel(header);
    m_caption->setObjectName(QStringLiteral("taskBoardCaption"));
    m_caption->setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    DorvikTheme::makeSecondary(*m_caption);
    titles->addWidget(m_caption);
    row->addLayout(titles);
    row->addStretch();

    auto *manage = new QToolButton(header);
    manage->setObjectName(QStringLiteral("taskListManageButton"));
    manage->setAutoRaise(true);
    manage->setIcon(DorvikTheme::icon(QStringLiteral("list.bullet.rectangle")));
    manage->setToolTip(QStringLiteral("リストの作成・名前変更・削除"));
    manage->setAccessibleName(QStringLiteral("タスクリストを管理"));
    connect(manage, &QToolButton::clicked, this, [this] {
        if (m_inputs.manageLists)
            m_inputs.manageLists();
    });
    row->addWidget(manage);

    m_filterMenu = new QToolButton(header);
    m_filterMenu->setObjectName(QStringLiteral("taskListFilterMenu"));
    m_filterMenu->setIcon(DorvikTheme::icon(QStringLiteral("line.3.horizontal.decrease.circle")));
    m_filterMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_filterMenu->setPopupMode(QToolButton::InstantPopup);
    m_filterMenu->setMenu(new QMenu(m_filterMenu));
    MenuPlacement::keepInsideWindow(*m_filterMenu->menu(), m_filterMenu);
    row->addWidget(m_filterMenu);

    m_compactIndicator = new QToolButton(header);
    m_compactIndicator->setObjectName(QStringLiteral("compactListIndicator"));
    m_compactIndicator->setText(compactIndicatorText);
    m_compactIndicator->setIcon(DorvikTheme::icon(QStringLiteral("list.bullet")));
    m_compactIndicator->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_compactIndicator->setAutoRaise(true);
    m_compactIndicator->setEnabled(false);
    row->addWidget(m_compactIndicator);

    row->addWidget(makeHeaderControls(header));

    m_addButton = new DorvikPrimaryButton(QStringLiteral("タスクを追加"), header);
    m_addButton->setObjectName(QStringLiteral("addTaskButton"));
    m_addButton->setIcon(DorvikTheme::icon(QStringLiteral("plus")));
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (m_inputs.create)
            m_inputs.create();
    });
    row->addWidget(m_addButton);
    return header;
}

QWidget *TaskBoardView::makeHeaderControls(QWidget *parent)
{
    m_wideControls = new QWidget(parent);
    auto *row = new QHBoxLayout(m_wideControls);
    row->setContentsMargins(0, 0, 0, 0);

    auto *picker = new QWidget(m_wideControls);
    picker->setObjectName(QStringLiteral("viewModePicker"));
    picker->setAccessibleName(QStringLiteral("表示"));
    picker->setFixedSize(viewPickerWidth, viewPickerHeight);
    picker->setAttribute(Qt::WA_StyledBackground);
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(2);
    m_modeGroup = new QButtonGroup(picker);
    QToolButton *list =
        makeSegment(QStringLiteral("リスト"), QStringLiteral("list.bullet"), picker);
    list->setObjectName(QStringLiteral("viewModeList"));
    QToolButton *matrix =
        makeSegment(QStringLiteral("マトリックス"), QStringLiteral("square.grid.2x2"), picker);
    matrix->setObjectName(QStringLiteral("viewModeMatrix"));
    m_modeGroup->addButton(list, 0);
    m_modeGroup->addButton(matrix, 1);
    segments->addWidget(list);
    segments->addWidget(matrix);
    // Toggled, not clicked: a screen reader's toggle action checks a segment
    // without clicking it.
    connect(m_modeGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked)
            return;
        m_settings.setValue(SettingsKeys::taskBoardViewMode,
                            id == 1 ? TaskBoardSettings::matrixMode : TaskBoardSettings::listMode);
    });
    row->addWidget(picker);

    m_search = new QLineEdit(m_wideControls);
    m_search->setObjectName(QStringLiteral("taskSearchField"));
    m_search->setPlaceholderText(searchPlaceholder);
    m_search->setAccessibleName(searchPlaceholder);
    m_search->setFixedWidth(searchWidth);
    m_search->setClearButtonEnabled(true);
    nameClearButton(*m_search);
    connect(m_search, &QLineEdit::textEdited, this, &TaskBoardView::setSearchText);
    // Escape in the field takes the search back, as the clear button does.
    auto *clearSearch = new QAction(m_search);
    clearSearch->setShortcut(Qt::Key_Escape);
    clearSearch->setShortcutContext(Qt::WidgetShortcut);
    m_search->addAction(clearSearch);
    connect(clearSearch, &QAction::triggered, this, [this] {
        if (m_search->text().isEmpty())
            return;
        m_search->clear();
        setSearchText(QString());
    });
    row->addWidget(m_search);

    m_completedSwitch = new QCheckBox(QStringLiteral("完了済み"), m_wideControls);
    m_completedSwitch->setObjectName(QStringLiteral("showsCompletedSwitch"));
    connect(m_completedSwitch, &QCheckBox::toggled, this, &TaskBoardView::setShowsCompleted);
    row->addWidget(m_completedSwitch);
    return m_wideControls;
}

QWidget *TaskBoardView::makeErrorLine()
{
    m_errorLine = new QWidget(this);
    m_errorLine->setObjectName(QStringLiteral("taskBoardErrorLine"));
    auto *column = new QVBoxLayout(m_errorLine);
    column->setContentsMargins(horizontalPadding, 0, horizontalPadding, errorBottomPadding);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    auto *icon = new QLabel(m_errorLine);
    DorvikTheme::setSymbol(*icon, QStringLiteral("exclamationmark.circle"), 12);
    row->addWidget(icon);
    m_errorText = new QLabel(m_errorLine);
    m_errorText->setObjectName(QStringLiteral("taskBoardError"));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(12);
    m_errorText->setFont(font);
    StatusText::apply(*m_errorText, StatusText::Tone::error);
    row->addWidget(m_errorText, 1);
    m_chooseList = new QPushButton(QStringLiteral("リストを選ぶ…"), m_errorLine);
    m_chooseList->setObjectName(QStringLiteral("taskBoardChooseList"));
    m_chooseList->hide();
    connect(m_chooseList, &QPushButton::clicked, this, [this] {
        if (m_inputs.chooseListForStoppedCreate)
            m_inputs.chooseListForStoppedCreate();
    });
    row->addWidget(m_chooseList, 0, Qt::AlignTop);
    m_openStopped = new QPushButton(QStringLiteral("タスクを開く…"), m_errorLine);
    m_openStopped->setObjectName(QStringLiteral("taskBoardOpenStopped"));
    m_openStopped->hide();
    connect(m_openStopped, &QPushButton::clicked, this, [this] {
        if (m_inputs.openStoppedTask)
            m_inputs.openStoppedTask();
    });
    row->addWidget(m_openStopped, 0, Qt::AlignTop);
    m_errorDetails = new DisclosureGroup(QStringLiteral("詳細"), m_errorLine);
    m_errorDetails->setObjectName(QStringLiteral("taskBoardErrorDetails"));
    m_errorDetailText = new QLabel(m_errorDetails);
    m_errorDetailText->setObjectName(QStringLiteral("taskBoardErrorDetailText"));
    m_errorDetailText->setTextFormat(Qt::PlainText);
    m_errorDetailText->setWordWrap(true);
    m_errorDetailText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorDetailText->setFont(font);
    DorvikTheme::makeSecondary(*m_errorDetailText);
    m_errorDetails->contentLayout()->addWidget(m_errorDetailText);
    m_errorDetails->hide();
    column->addWidget(m_errorDetails);
    m_errorLine->hide();
    return m_errorLine;
}

QWidget *TaskBoardView::makeListMode()
{
    auto *page = new QWidget(m_modes);
    page->setObjectName(QStringLiteral("taskBoardListMode"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *sidebar = new QWidget(page);
    m_sidebar = sidebar;
    sidebar->setObjectName(QStringLiteral("taskListSidebar"));
    sidebar->setFixedWidth(sidebarWidth);
    // The board's canvas, inherited so that it follows light and dark.
    sidebar->setAutoFillBackground(true);
    auto *sidebarColumn = new QVBoxLayout(sidebar);
    sidebarColumn->setContentsMargins(sidebarPadding, sidebarPadding, sidebarPadding,
                                      sidebarPadding);
    sidebarColumn->setSpacing(sidebarSpacing);
    m_sidebarRows = new QVBoxLayout;
    m_sidebarRows->setSpacing(sidebarSpacing);
    sidebarColumn->addLayout(m_sidebarRows);
    sidebarColumn->addStretch();
    row->addWidget(sidebar);

    auto *divider = new QFrame(page);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedWidth(1);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::WindowText, DorvikPalette::hairline(dividerPalette));
    divider->setPalette(dividerPalette);
    row->addWidget(divider);

    auto *area = new QWidget(page);
    auto *areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(panelPadding, panelPadding, panelPadding, panelPadding);
    auto *panelRow = new QHBoxLayout;
    m_listPanel = new TaskListPanel(area);
    panelRow->addWidget(m_listPanel, 1);
    panelRow->addStretch(0);
    // A short list makes a short card; a long one scrolls inside it.
    areaColumn->addLayout(panelRow);
    areaColumn->addStretch(1);
    row->addWidget(area, 1);

    TaskListPanel::Actions actions;
    actions.toggle = [this](const auto &task) {
        if (m_inputs.toggle)
            m_inputs.toggle(task);
    };
    actions.edit = [this](const auto &task) {
        if (m_inputs.edit)
            m_inputs.edit(task);
    };
    actions.deleteTask = [this](const auto &task) {
        if (m_inputs.deleteTask)
            m_inputs.deleteTask(task);
    };
    actions.addSubtask = [this](const auto &task) {
        if (m_inputs.addSubtask)
            m_inputs.addSubtask(task);
    };
    actions.reorder = [this](const auto &task, const std::optional<QString> &previous) {
        if (m_inputs.reorder)
            m_inputs.reorder(task, previous);
    };
    m_listPanel->setActions(std::move(actions));
    connect(m_listPanel, &TaskListPanel::listSortRequested, this, &TaskBoardView::setListSort);
    return page;
}

TaskBoardMatrixInputs TaskBoardView::matrixInputs() const
{
    TaskBoardMatrixInputs in;
    in.accountID = m_inputs.accountID;
    in.tasks = m_inputs.tasks;
    in.completedTasks = m_completedTasks;
    in.showsCompleted = m_showsCompleted;
    in.selectedListID = m_selectedListID;
    in.searchText = m_searchText;
    const QStringList names = TaskBoardSettings::categories(m_settings);
    const QStringList colors = TaskBoardSettings::categoryColors(m_settings);
    for (std::size_t i = 0; i < in.categoryNames.size(); ++i) {
        in.categoryNames[i] = names.value(qsizetype(i), in.categoryNames[i]);
        in.categoryColors[i] = colors.value(qsizetype(i), in.categoryColors[i]);
    }
    in.toggle = m_inputs.toggle;
    in.edit = m_inputs.edit;
    in.deleteTask = m_inputs.deleteTask;
    in.addSubtask = m_inputs.addSubtask;
    return in;
}

void TaskBoardView::applyColors()
{
    // From the window's palette: this board's own carries the canvas set here.
    QPalette colors = parentWidget() ? parentWidget()->palette() : palette();
    colors.setColor(QPalette::Window, DorvikPalette::canvas(colors));
    setPalette(colors);
}

void TaskBoardView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyColors();
        scheduleRefresh();
    }
}

// --- State ----------------------------------------------------------------------------

void TaskBoardView::setInputs(TaskBoardInputs inputs)
{
    m_inputs = std::move(inputs);
    m_inputsOutdated = false;
    m_matrixInputsChanged = true;
    scheduleRefresh();
}

void TaskBoardView::setInputsSource(InputsSource source)
{
    m_inputsSource = std::move(source);
}

void TaskBoardView::inputsChanged()
{
    m_inputsOutdated = true;
    m_matrixInputsChanged = true;
    scheduleRefresh();
}

void TaskBoardView::setSelectedListID(const std::optional<QString> &listID)
{
    m_selectedListID = listID;
    m_matrixInputsChanged = true;
    scheduleRefresh();
}

void TaskBoardView::setListSort(const QString &listSort)
{
    m_listSort = listSort;
    scheduleRefresh();
}

void TaskBoardView::setShowsCompleted(bool shows)
{
    if (m_showsCompleted == shows)
        return;
    m_showsCompleted = shows;
    // Fetched once per switch-on; later completions arrive with the inputs.
    if (shows)
        loadCompletedTasks();
    else
        m_completedTasks.clear();
    m_matrixInputsChanged = true;
    scheduleRefresh();
}

void TaskBoardView::setSearchText(const QString &text)
{
    m_searchText = text;
    m_matrixInputsChanged = true;
    scheduleRefresh();
}

void TaskBoardView::focusTask(const TaskRecord &task)
{
    m_keysFor = TaskRowKey::of(task);
    m_keysForSawInputs = false;
    scheduleRefresh();
}

void TaskBoardView::focusSearch()
{
    if (!m_search->isVisible())
        return;
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

bool TaskBoardView::isMatrixMode() const
{
    return !m_inputs.isCompactWindow &&
           TaskBoardSettings::viewMode(m_settings) == TaskBoardSettings::matrixMode;
}

void TaskBoardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    TaskBoardSettings::writeDefaultsIfNeeded(m_settings);
}

void TaskBoardView::loadCompletedTasks()
{
    FetchDescriptor<TaskRecord> completed;
    completed.predicate = [](const TaskRecord &task) {
        return !task.isDeleted() && !task.localDeletedAt() && isCompleted(task);
    };
    TaskList fetched;
    try {
        fetched = m_context.fetch<TaskRecord>(completed);
    } catch (...) {
        // A cache that cannot be read adds no completed tasks.
    }
    std::stable_sort(fetched.begin(), fetched.end(), [this](const auto &a, const auto &b) {
        return m_ordering.compareTitles(a->dueDateKey().value_or(QString()),
                                        b->dueDateKey().value_or(QString())) < 0;
    });
    m_completedTasks.clear();
    for (const auto &task : std::as_const(fetched)) {
        if (m_inputs.listNames.contains(task->taskListID()))
            m_completedTasks.append(task);
    }
}

// --- Task sets --------------------------------------------------------------------------

TaskBoardView::TaskList TaskBoardView::filteredTasks()
{
    TaskList tasks = m_inputs.tasks;
    if (m_showsCompleted) {
        // A task completed just now is among the inputs and may also have
        // been fetched: it shows once.
        QSet<const TaskRecord *> present;
        for (const auto &task : std::as_const(tasks))
            present.insert(task.get());
        for (const auto &task : std::as_const(m_completedTasks)) {
            if (!present.contains(task.get()))
                tasks.append(task);
        }
    }
    TaskList result;
    result.reserve(tasks.size());
    for (const auto &task : std::as_const(tasks)) {
        if (isCompleted(*task) && task->isHidden())
            continue;
        if (!m_searchText.isEmpty() && !task->title().contains(m_searchText, Qt::CaseInsensitive))
            continue;
        result.append(task);
    }
    m_ordering.sortByDue(result);
    return result;
}

QStringList TaskBoardView::sortedListIDs() const
{
    QStringList ids = m_inputs.listNames.keys();
    std::sort(ids.begin(), ids.end(), [this](const QString &a, const QString &b) {
        const QString &nameA = m_inputs.listNames.value(a);
        const QString &nameB = m_inputs.listNames.value(b);
        // Equal names fall back to the IDs only to keep the order strict.
        return nameA != nameB ? nameA < nameB : a < b;
    });
    return ids;
}

bool TaskBoardView::hasPendingOrderMutation() const
{
    if (!m_selectedListID)
        return false;
    const QString &listID = *m_selectedListID;
    FetchDescriptor<PendingTaskMutation> touching;
    touching.predicate = [&listID](const PendingTaskMutation &row) {
        return row.taskListID() == listID || row.destinationTaskListID() == listID;
    };
    touching.limit = 1;
    try {
        return !m_context.fetch<PendingTaskMutation>(touching).isEmpty();
    } catch (...) {
        // Unknown queue: moves wait rather than race an unseen change.
        return true;
    }
}

bool TaskBoardView::isReorderEnabled() const
{
    return m_selectedListID.has_value() && m_searchText.isEmpty() && !m_showsCompleted &&
           !hasPendingOrderMutation();
}

TaskBoardView::TaskList TaskBoardView::listModeTasks()
{
    return shownInListMode(filteredTasks());
}

TaskBoardView::TaskList TaskBoardView::shownInListMode(TaskList filtered) const
{
    if (m_selectedListID) {
        filtered.erase(std::remove_if(filtered.begin(), filtered.end(),
                                      [this](const auto &task) {
                                          return task->taskListID() != *m_selectedListID;
                                      }),
                       filtered.end());
    }
    if (m_listSort == TaskListPanel::manualSort)
        TaskBoardOrdering::sortManually(filtered);
    return filtered;
}

QString TaskBoardView::listName(const QString &listID) const
{
    const auto it = m_inputs.listNames.constFind(listID);
    return it != m_inputs.listNames.constEnd() ? *it : unnamedList;
}

// --- Refresh ------------------------------------------------------------------------------

void TaskBoardView::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A refresh made directly since (on construction) took this one's place.
            if (m_refreshQueued)
                refresh();
        },
        Qt::QueuedConnection);
}

void TaskBoardView::refreshNow()
{
    refresh();
}

void TaskBoardView::settleNow()
{
    m_inputsOutdated = true;
    m_matrixInputsChanged = true;
    refresh(true);
}

void TaskBoardView::refresh(bool layOutNow)
{
    m_refreshQueued = false;
    const bool readsInputs = m_inputsOutdated && m_inputsSource;
    if (readsInputs)
        m_inputs = m_inputsSource();
    m_inputsOutdated = false;
    if (m_selectedListID && !m_inputs.listNames.contains(*m_selectedListID))
        m_selectedListID.reset();
    m_keysForSawInputs = m_keysForSawInputs || readsInputs;
    refreshHeader();
    const bool matrix = isMatrixMode();
    m_modes->setCurrentIndex(matrix ? matrixPage : listModePage);
    // The matrix lays its cards out on its next turn when handed inputs.
    bool tasksShown = true;
    if (matrix) {
        tasksShown = !refreshMatrixInputs();
        // Its cards now, before the line below hands on the keys it holds;
        // the matrix says when it laid them out, which settles the keys.
        if (!tasksShown && layOutNow)
            m_matrix->refreshNow();
    } else {
        const TaskList filtered = filteredTasks();
        QHash<QString, int> counts;
        for (const auto &task : filtered)
            ++counts[task->taskListID()];
        refreshSidebar(counts, int(filtered.size()));
        refreshListPanel(shownInListMode(filtered));
    }
    if (tasksShown)
        settleKeys();
    refreshErrorLine();
}

// The task asked for takes the keys once its row shows; when the tasks as
// read since the request do not show it, the request lapses.
void TaskBoardView::settleKeys()
{
    if (!m_keysFor)
        return;
    if (placeKeysInTasks(m_keysFor) || m_keysForSawInputs)
        m_keysFor.reset();
}

// The matrix sorts and lays out every card when it is handed inputs, so it
// gets them only when they may differ: new inputs from the window (a task may
// have changed in place, so those always count), a new list choice, search or
// completed switch, or category names or colours that now read differently.
// A refresh for the palette or a setting the matrix follows itself passes
// nothing on.
bool TaskBoardView::refreshMatrixInputs()
{
    TaskBoardMatrixInputs next = matrixInputs();
    const TaskBoardMatrixInputs &shown = m_matrix->inputs();
    if (!m_matrixInputsChanged && next.categoryNames == shown.categoryNames &&
        next.categoryColors == shown.categoryColors)
        return false;
    m_matrixInputsChanged = false;
    m_matrix->setInputs(std::move(next));
    return true;
}

void TaskBoardView::refreshHeader()
{
    const auto open = std::count_if(m_inputs.tasks.cbegin(), m_inputs.tasks.cend(),
                                    [](const auto &task) { return !isCompleted(*task); });
    m_caption->setText(
        QStringLiteral("%1リスト ・ 未完了 %2件").arg(m_inputs.listNames.size()).arg(open));
    const bool compact = m_inputs.isCompactWindow;
    const bool matrix = isMatrixMode();
    m_compactIndicator->setVisible(compact);
    m_wideControls->setVisible(!compact);
    m_filterMenu->setVisible(matrix);
    if (matrix)
        updateFilterMenu();
    refreshViewModePicker(matrix);
    if (m_search->text() != m_searchText)
        m_search->setText(m_searchText);
    m_completedSwitch->setChecked(m_showsCompleted);
    m_addButton->setThemeAccent(m_inputs.themeAccent);
}

// After the tasks. A line or button that goes with the keys on it (its list
// choice made) hands them to the tasks, where the user works, instead of to
// the window's first button, where Qt would.
void TaskBoardView::refreshErrorLine()
{
    const QString error = m_inputs.mutationError.value_or(QString());
    const QString detail = messageDetail(error);
    m_errorText->setText(mainMessage(error));
    if (detail != m_errorDetailText->text())
        m_errorDetails->setExpanded(false);
    m_errorDetailText->setText(detail);
    m_errorDetails->setVisible(!detail.isEmpty());
    const bool showsLine = m_inputs.mutationError.has_value();
    const bool showsChoice = showsLine && bool(m_inputs.chooseListForStoppedCreate);
    const bool showsOpen = showsLine && bool(m_inputs.openStoppedTask);
    const bool keysGo = !showsLine ? holdsKeys(*m_errorLine)
                                   : (!showsChoice && holdsKeys(*m_chooseList)) ||
                                         (!showsOpen && holdsKeys(*m_openStopped));
    if (keysGo && m_errorLine->isVisible())
        placeKeysInTasks(std::nullopt);
    m_chooseList->setVisible(showsChoice);
    m_openStopped->setVisible(showsOpen);
    m_errorLine->setVisible(showsLine);
    // The calendar screen's banner of the same failures says them under this
    // topic: switching screens shows the message again, without saying it.
    SpokenMessage::announce(*m_errorLine, QStringLiteral("taskMutationBanner"),
                            showsLine ? m_errorText->text() : QString());
}

bool TaskBoardView::holdsKeys(const QWidget &widget) const
{
    const QWidget *keys = window()->focusWidget();
    return keys && (keys == &widget || widget.isAncestorOf(keys));
}

// On the row of `rowKey`, false when no list of the shown mode has it;
// without a key, in the first list that has rows, where its keys last stood.
bool TaskBoardView::placeKeysInTasks(const std::optional<QString> &rowKey)
{
    const auto lists = m_modes->currentWidget()->findChildren<PaintedItemList *>();
    for (PaintedItemList *list : lists) {
        if (!list->isVisibleTo(m_modes))
            continue;
        if (rowKey && list->takeKeysAt(*rowKey))
            return true;
        if (!rowKey && list->model() && list->model()->rowCount() > 0) {
            list->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    if (rowKey)
        return false;
    m_addButton->setFocus(Qt::OtherFocusReason);
    return true;
}

void TaskBoardView::refreshViewModePicker(bool matrix)
{
    // The segments sit on a shaded plate, as the calendar's switch does.
    QWidget *picker = m_modeGroup->button(0)->parentWidget();
    const QString plate = QStringLiteral("#viewModePicker { background: %1; border-radius: 10px; }")
                              .arg(DorvikPalette::headerShade(palette()).name());
    if (picker->styleSheet() != plate)
        picker->setStyleSheet(plate);
    // Showing the stored mode is no choice of the user's.
    const QSignalBlocker blocker(m_modeGroup);
    for (QAbstractButton *segment : m_modeGroup->buttons())
        DorvikSegment::setChosen(*static_cast<QToolButton *>(segment),
                                 m_modeGroup->id(segment) == (matrix ? 1 : 0),
                                 m_inputs.themeAccent.color);
}

void TaskBoardView::updateFilterMenu()
{
    const QString all = QStringLiteral("すべて");
    const bool named = m_selectedListID && m_inputs.listNames.contains(*m_selectedListID);
    m_filterMenu->setText(named ? listName(*m_selectedListID) : all);
    QMenu *menu = m_filterMenu->menu();
    menu->clear();
    // Each item names the filter before the menu closes, so that the keys
    // come back to a button that already says the list chosen.
    QAction *everyList = menu->addAction(QStringLiteral("すべてのリスト"), this,
                                         [this] { setSelectedListID(std::nullopt); });
    KeyboardMenus::nameButtonOnChoice(*everyList, all);
    menu->addSeparator();
    for (const QString &id : sortedListIDs()) {
        const QString title = listName(id);
        QAction *action = menu->addAction(QString(title).replace(u'&', QStringLiteral("&&")), this,
                                          [this, id] { setSelectedListID(id); });
        KeyboardMenus::nameButtonOnChoice(*action, title);
    }
}

// Made after the list, a row would come after it in Tab order; the lists
// stand before it. Qt links only widgets that take the focus, so the
// sidebar takes it for as long as the link is made.
void TaskBoardView::placeInTabOrder(TaskListSidebarRow &row)
{
    QWidget *previous = m_sidebarRowWidgets.isEmpty()
                            ? m_sidebar
                            : static_cast<QWidget *>(m_sidebarRowWidgets.constLast());
    const Qt::FocusPolicy policy = m_sidebar->focusPolicy();
    m_sidebar->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(previous, &row);
    m_sidebar->setFocusPolicy(policy);
}

void TaskBoardView::refreshSidebar(const QHash<QString, int> &counts, int total)
{
    const QStringList ids = sortedListIDs();
    const int wanted = int(ids.size()) + 1;
    while (m_sidebarRowWidgets.size() < wanted) {
        const bool all = m_sidebarRowWidgets.isEmpty();
        auto *row = new TaskListSidebarRow(
            all ? QStringLiteral("tray.full") : QStringLiteral("checklist"), m_sidebar);
        const int position = int(m_sidebarRowWidgets.size());
        placeInTabOrder(*row);
        connect(row, &QAbstractButton::clicked, this, [this, position] {
            const QStringList current = sortedListIDs();
            setSelectedListID(position == 0 ? std::nullopt
                                            : std::optional<QString>(current.value(position - 1)));
        });
        m_sidebarRows->addWidget(row);
        m_sidebarRowWidgets.append(row);
    }
    for (int i = 0; i < m_sidebarRowWidgets.size(); ++i) {
        TaskListSidebarRow *row = m_sidebarRowWidgets.at(i);
        row->setVisible(i < wanted);
        if (i >= wanted)
            continue;
        if (i == 0) {
            row->setObjectName(QStringLiteral("taskListRowAll"));
            row->setContents(QStringLiteral("すべて"), total, !m_selectedListID,
                             m_inputs.themeAccent);
            continue;
        }
        const QString &id = ids.at(i - 1);
        row->setObjectName(QStringLiteral("taskListRow:") + id);
        row->setContents(listName(id), counts.value(id), m_selectedListID == id,
                         m_inputs.themeAccent);
    }
}

void TaskBoardView::refreshListPanel(const TaskList &shown)
{
    TaskListPanel::Contents contents;
    const bool named = m_selectedListID && m_inputs.listNames.contains(*m_selectedListID);
    contents.title = named ? listName(*m_selectedListID) : allListsTitle;
    contents.tasks = shown;
    contents.listSort = m_listSort;
    contents.reorderEnabled = isReorderEnabled();
    m_listPanel->setContents(contents);
}
