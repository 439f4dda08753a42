#include "ui/tasks/TaskBoardMatrix.h"

#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/BannerOverlay.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/HexColor.h"
#include "ui/base/MenuPlacement.h"
#include "ui/base/PaintedItemList.h"
#include "ui/tasks/MatrixCategoryColumn.h"
#include "ui/tasks/MatrixCategorySorts.h"
#include "ui/tasks/MatrixTaskSet.h"
#include "ui/tasks/MatrixUnassignedTray.h"
#include "ui/tasks/TaskCardList.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int dividerWidth = 1;

bool offersSubtask(const TaskRecord &task)
{
    return !task.parentTaskID() && !task.isAssigned() &&
           task.status() != TaskRecord::statusCompleted && task.organizationMetadataSynced() &&
           !task.remoteID().startsWith(u"local-");
}

QString menuText(QString text)
{
    return text.replace(u'&', u"&&"_s);
}

} // namespace

TaskBoardMatrix::TaskBoardMatrix(Settings &settings, Clock &clock, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_clock(clock), m_assignments(settings),
      m_entries(m_assignments.entries()), m_tray(new MatrixUnassignedTray(this))
{
    setObjectName(u"taskBoardMatrix"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(dividerWidth);
    row->addWidget(m_tray);
    connectDestination(*m_tray);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    for (int index = 0; index < int(m_columns.size()); ++index) {
        auto *column = new MatrixCategoryColumn(index, this);
        column->setSortHandler(
            [this](int category, const QString &name) { setCategorySort(category, name); });
        column->setEmptyHandler([this](int category) { emptyCategory(category); });
        connectDestination(*column);
        grid->addWidget(column, index / 2, index % 2);
        m_columns[std::size_t(index)] = column;
    }
    row->addLayout(grid, 1);
    for (const TaskCardList *cards : cardLists()) {
        connect(cards->listView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &TaskBoardMatrix::pointedPlaceChanged);
    }
    m_tray->installEventFilter(this);
    for (MatrixCategoryColumn *column : m_columns)
        column->installEventFilter(this);

    connect(&m_settings, &Settings::changed, this, &TaskBoardMatrix::settingChanged);
    refresh();
}

TaskBoardMatrix::~TaskBoardMatrix() = default;

void TaskBoardMatrix::connectDestination(MatrixDropTarget &target)
{
    target.setTargetedHandler(
        [this](int destination, bool targeted) { setTargeted(destination, targeted); });
    target.setDropHandler(
        [this](int destination, const QMimeData &dropped) { return drop(destination, dropped); });
    TaskCardList *cards = target.destination() == MatrixDropTarget::tray
                              ? m_tray->cards()
                              : static_cast<MatrixCategoryColumn &>(target).cards();
    cards->setToggle([this](const TaskBoardMatrixInputs::TaskPointer &task) {
        if (m_inputs.toggle)
            m_inputs.toggle(task);
    });
    cards->setCardActions(
        [this](const TaskBoardMatrixInputs::TaskPointer &task) { return cardActions(task); });
    cards->setContextMenu([this](const TaskBoardMatrixInputs::TaskPointer &task, const QPoint &at) {
        QMenu *menu = cardMenu(task, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        MenuPlacement::popupAt(*menu, at);
    });
}

QList<TaskCardList *> TaskBoardMatrix::cardLists() const
{
    QList<TaskCardList *> lists{m_tray->cards()};
    for (const MatrixCategoryColumn *column : m_columns)
        lists.append(column->cards());
    return lists;
}

bool TaskBoardMatrix::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter)
        Q_EMIT pointedPlaceChanged();
    return QWidget::eventFilter(watched, event);
}

// Asks the screen's cursor rather than each part whether the pointer is
// over it: a part shown or hidden under a still pointer can keep an old mark.
bool TaskBoardMatrix::keepsPointedPlace(int change) const
{
    const QPoint pointer = QCursor::pos();
    const auto holds = [&pointer](const QWidget &part) {
        return part.isVisible() && part.rect().contains(part.mapFromGlobal(pointer));
    };
    const auto keeps = [change](const TaskCardList &cards) {
        return BannerOverlay::keepsScrolledContent(*cards.listView()->verticalScrollBar(), change);
    };
    if (holds(*m_tray))
        return keeps(*m_tray->cards());
    // The upper row of categories ends at the grid's middle, which moves by
    // half the change: growing, they only grow below their cards.
    for (const int index : {0, 1}) {
        const MatrixCategoryColumn &column = *m_columns[std::size_t(index)];
        if (holds(column))
            return change > 0 && keeps(*column.cards());
    }
    return false;
}

void TaskBoardMatrix::setInputs(TaskBoardMatrixInputs inputs)
{
    m_inputs = std::move(inputs);
    scheduleRefresh();
}

void TaskBoardMatrix::settingChanged(const QString &key)
{
    if (key == SettingsKeys::taskBoardAssignments) {
        // The queue writes here too; its keys must show and must survive our next change.
        m_entries = m_assignments.entries();
        scheduleRefresh();
    } else if (key == SettingsKeys::taskBoardDensity ||
               key == SettingsKeys::taskBoardCategorySorts) {
        scheduleRefresh();
    }
}

void TaskBoardMatrix::scheduleRefresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A refresh made at once since took this one's place.
            if (std::exchange(m_refreshScheduled, false))
                refresh();
        },
        Qt::QueuedConnection);
}

void TaskBoardMatrix::refreshNow()
{
    if (std::exchange(m_refreshScheduled, false))
        refresh();
}

void TaskBoardMatrix::refresh()
{
    const bool compact = m_settings.string(SettingsKeys::taskBoardDensity) == u"compact"_s;
    const std::array<QString, 4> sorts = MatrixCategorySorts::read(m_settings);
    const MatrixTaskSet::Partition partition =
        MatrixTaskSet::partition(MatrixTaskSet::boardTasks(m_inputs, m_ordering),
                                 m_inputs.accountID, m_entries, sorts, m_ordering);
    m_tray->cards()->setCompact(compact);
    m_tray->setTasks(partition.unassigned, m_inputs.accountID);
    for (std::size_t index = 0; index < m_columns.size(); ++index) {
        MatrixCategoryColumn &column = *m_columns[index];
        column.setCompact(compact);
        column.setCategory(m_inputs.categoryNames[index],
                           HexColor::color(m_inputs.categoryColors[index]), sorts[index]);
        column.setTasks(partition.categories[index], m_inputs.accountID);
    }
    updateLooks();
    Q_EMIT refreshed();
}

void TaskBoardMatrix::updateLooks()
{
    m_tray->setLook(m_targeted == MatrixDropTarget::tray, m_dropFeedback == MatrixDropTarget::tray);
    for (std::size_t index = 0; index < m_columns.size(); ++index)
        m_columns[index]->setLook(m_targeted == int(index), m_dropFeedback == int(index));
}

bool TaskBoardMatrix::drop(int destination, const QMimeData &dropped)
{
    if (!dropped.hasText())
        return false;
    // Taken as it arrives, even when it names no shown task.
    const QString key = dropped.text();
    assign(destination == MatrixDropTarget::tray ? std::nullopt : std::optional<int>(destination),
           key);
    return true;
}

void TaskBoardMatrix::setTargeted(int destination, bool targeted)
{
    // Leaving any destination clears the target, even one entered since.
    m_targeted = targeted ? std::optional<int>(destination) : std::nullopt;
    updateLooks();
}

void TaskBoardMatrix::assign(std::optional<int> category, const QString &key)
{
    if (category)
        m_assignments.setCategory(key, *category);
    else
        m_assignments.removeEntry(key);
    const int destination = category.value_or(MatrixDropTarget::tray);
    m_targeted.reset();
    m_dropFeedback = destination;
    updateLooks();
    clearDropFeedbackLater(this, m_clock, destination);
}

// Never cancelled: each change clears only its own destination, so an
// earlier timer may end a later change's feedback on the same destination.
QCoro::Task<> TaskBoardMatrix::clearDropFeedbackLater(QPointer<TaskBoardMatrix> matrix,
                                                      Clock &clock, int destination)
{
    try {
        co_await clock.sleep(dropFeedbackDuration);
    } catch (...) {
        // A sleep that ends early still ends the feedback.
    }
    if (matrix && matrix->m_dropFeedback == destination) {
        matrix->m_dropFeedback.reset();
        matrix->updateLooks();
    }
}

void TaskBoardMatrix::emptyCategory(int category)
{
    m_assignments.emptyCategory(category);
}

void TaskBoardMatrix::setCategorySort(int category, const QString &sortName)
{
    MatrixCategorySorts::write(m_settings, category, sortName);
}

QMenu *TaskBoardMatrix::cardMenu(const TaskBoardMatrixInputs::TaskPointer &task, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(u"taskCardMenu"_s);
    connect(menu->addAction(u"編集"_s), &QAction::triggered, this, [this, task] {
        if (m_inputs.edit)
            m_inputs.edit(task);
    });
    if (offersSubtask(*task)) {
        connect(menu->addAction(u"サブタスクを追加"_s), &QAction::triggered, this, [this, task] {
            if (m_inputs.addSubtask)
                m_inputs.addSubtask(task);
        });
    }
    QMenu *categories = menu->addMenu(u"分類を変更"_s);
    const QString key = MatrixTaskSet::taskKey(m_inputs.accountID, *task);
    connect(categories->addAction(u"未分類"_s), &QAction::triggered, this,
            [this, key] { assign(std::nullopt, key); });
    for (int index = 0; index < int(m_inputs.categoryNames.size()); ++index) {
        connect(categories->addAction(menuText(m_inputs.categoryNames[std::size_t(index)])),
                &QAction::triggered, this, [this, key, index] { assign(index, key); });
    }
    menu->addSeparator();
    QAction *remove = menu->addAction(u"削除"_s);
    remove->setEnabled(!task->isAssigned());
    connect(remove, &QAction::triggered, this, [this, task] {
        if (m_inputs.deleteTask)
            m_inputs.deleteTask(task);
    });
    return menu;
}

// The card's menu items as actions, opening the editor first; moving to a
// category stays in the menu.
QList<AccessibleListItem::Action>
TaskBoardMatrix::cardActions(const TaskBoardMatrixInputs::TaskPointer &task)
{
    const auto call = [task](const TaskBoardMatrixInputs::TaskAction &action) {
        return [action, task] {
            if (action)
                action(task);
        };
    };
    QList<AccessibleListItem::Action> actions = {
        {AccessibleListItem::press(), {}, call(m_inputs.edit)},
        {u"編集"_s, {}, call(m_inputs.edit)},
    };
    if (offersSubtask(*task))
        actions.append({u"サブタスクを追加"_s, {}, call(m_inputs.addSubtask)});
    if (!task->isAssigned())
        actions.append({u"削除"_s, {}, call(m_inputs.deleteTask)});
    return actions;
}

void TaskBoardMatrix::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DorvikPalette::canvas(palette()));
    painter.fillRect(QRect(m_tray->geometry().right() + 1, 0, dividerWidth, height()),
                     DorvikPalette::hairline(palette()));
}
