#include "ui/calendar/DayTaskPanel.h"

#include "model/CalendarEventRecord.h"
#include "model/DayKey.h"
#include "model/DisplayTitle.h"
#include "model/LocalTimeResolver.h"
#include "model/TaskRecord.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/MenuPlacement.h"
#include "ui/base/PaintedItemList.h"
#include "ui/base/ScreenPlacement.h"
#include "ui/calendar/DayPanelRowDelegate.h"
#include "ui/calendar/DayPanelRowModel.h"
#include "ui/calendar/GridDivider.h"
#include "ui/calendar/GridHelpers.h"
#include "ui/calendar/RepeatTaskPreviewCard.h"
#include "ui/calendar/SpokenEventFacts.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Between the 「…」 button and its menu.
constexpr int menuGap = 2;

QLabel *textLabel(const QString &name, QFont font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QFont weighted(DorvikTheme::TextStyle style, QFont::Weight weight)
{
    QFont font = DorvikTheme::font(style);
    font.setWeight(weight);
    return font;
}

const std::array<std::pair<QString, QString>, 3> sortChoices = {{
    {DayPanelContent::sortDueAscending, u"日付：昇順"_s},
    {DayPanelContent::sortDueDescending, u"日付：降順"_s},
    {DayPanelContent::sortTitle, u"名前：昇順"_s},
}};

} // namespace

DayTaskPanel::DayTaskPanel(Settings &settings, const Clock &clock, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_clock(clock)
{
    setObjectName(u"dayTaskPanel"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = buildHeader();
    column->addWidget(m_header);
    auto *divider = new GridDivider(this);
    auto *dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(10, 0, 10, 0);
    dividerRow->addWidget(divider);
    column->addLayout(dividerRow);

    m_model = new DayPanelRowModel(this);
    m_delegate = new DayPanelRowDelegate(this);
    m_list = new PaintedItemList(this);
    m_list->setObjectName(u"dayPanelList"_s);
    m_list->setAccessibleName(u"選択日の予定とタスク"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // Half the gap around every row makes the whole gap between rows.
    m_list->setSpacing(DayPanelRowDelegate::rowGap / 2);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DorvikTaskScroller::configure(*m_list);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The column's padding, less the half gap every row already has; the
    // list's rows end one pixel short of the room it gives them.
    constexpr int halfGap = DayPanelRowDelegate::rowGap / 2;
    m_list->setViewportMargins(24 - halfGap, 10 - halfGap, 10 - halfGap - 1, 20 - halfGap);
    m_list->viewport()->setAutoFillBackground(false);
    // The panel paints the canvas behind the rows.
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(listPalette);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        const QRect rect = m_list->visualRect(index);
        activateRow(index.row(),
                    m_list->viewport()->mapFromGlobal(QCursor::pos()).x() - rect.left());
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_list->indexAt(pos);
        if (index.isValid())
            showRowMenu(index.row(), pos);
    });
    m_list->setItemDescriber([this](int row) { return describeRow(row); });
    column->addWidget(m_list, 1);
    // The list ends at an edge, as it begins at one: a row cut there reads
    // as scrolled on, not as lying under the add button.
    auto *bottomEdge = new GridDivider(this);
    bottomEdge->setObjectName(u"dayPanelListEnd"_s);
    auto *bottomEdgeRow = new QHBoxLayout;
    bottomEdgeRow->setContentsMargins(10, 0, 10, 0);
    bottomEdgeRow->addWidget(bottomEdge);
    column->addLayout(bottomEdgeRow);

    m_addButton = new DorvikPrimaryButton(u"この日に追加"_s, this);
    m_addButton->setObjectName(u"dayPanelAddButton"_s);
    m_addButton->setIcon(DorvikTheme::icon(u"plus"_s));
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (m_inputs.add)
            m_inputs.add();
    });
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(24, 12, 10, 12);
    addRow->addWidget(m_addButton);
    column->addLayout(addRow);

    connectSettings();
    refresh();
}

// --- Header ---------------------------------------------------------------------------------

QWidget *DayTaskPanel::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(u"dayPanelHeader"_s);
    auto *stack = new QVBoxLayout(header);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(4);
    controls->addWidget(textLabel(u"dayPanelShowLabel"_s,
                                  weighted(DorvikTheme::TextStyle::callout, QFont::DemiBold),
                                  header));
    static_cast<QLabel *>(controls->itemAt(0)->widget())->setText(u"表示"_s);
    m_segments = new QButtonGroup(header);
    const std::array<QString, 2> segmentTitles = {u"選択日"_s, u"タスク"_s};
    for (int value = 0; value < 2; ++value) {
        auto *segment = new QToolButton(header);
        segment->setObjectName(value == 0 ? u"dayPanelDaySegment"_s : u"dayPanelTaskSegment"_s);
        segment->setText(segmentTitles[std::size_t(value)]);
        segment->setCheckable(true);
        segment->setAutoRaise(true);
        segment->setFixedHeight(30);
        segment->setFont(weighted(DorvikTheme::TextStyle::callout, QFont::DemiBold));
        // Both segments keep one width whether chosen or not, so choosing one
        // neither moves the other nor squeezes its own label to the plate's edge.
        segment->setMinimumWidth(segment->fontMetrics().horizontalAdvance(segment->text()) + 24);
        m_segments->addButton(segment, value);
        controls->addWidget(segment);
    }
    // Toggled, not clicked: a screen reader's toggle action checks a segment
    // without clicking it.
    connect(m_segments, &QButtonGroup::idToggled, this, [this](int mode, bool checked) {
        if (checked)
            setPanelMode(mode);
    });
    controls->addStretch();
    m_menuButton = new QToolButton(header);
    m_menuButton->setObjectName(u"dayPanelMenuButton"_s);
    m_menuButton->setText(u"…"_s);
    m_menuButton->setFixedSize(28, 28);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setToolTip(u"パネル操作"_s);
    m_menuButton->setAccessibleName(u"パネル操作"_s);
    m_panelMenu = buildPanelMenu();
    connect(m_menuButton, &QToolButton::clicked, this, &DayTaskPanel::showPanelMenu);
    controls->addWidget(m_menuButton);
    stack->addLayout(controls);

    m_titles = new QStackedWidget(header);
    m_titles->addWidget(buildDayTitle());
    m_titles->addWidget(buildTaskListTitle());
    stack->addWidget(m_titles);
    return header;
}

// Under the button, right edges level, inside the window, as the popovers
// open: the panel stands at the window's right edge.
void DayTaskPanel::showPanelMenu()
{
    const QRect anchor(m_menuButton->mapToGlobal(QPoint(0, 0)), m_menuButton->size());
    const QSize size = m_panelMenu->sizeHint();
    const std::optional<QRect> available =
        ScreenPlacement::availableAt(anchor.center(), m_menuButton);
    m_panelMenu->popup(available ? ScreenPlacement::underTrailing(anchor, size, *available, menuGap,
                                                                  window()->geometry())
                                 : anchor.bottomLeft());
}

QMenu *DayTaskPanel::buildPanelMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"dayPanelMenu"_s);
    MenuPlacement::keepInsideWindow(*menu);
    m_sortMenu = menu->addMenu(u"タスクの並び順"_s);
    m_sortMenu->setObjectName(u"dayPanelSortMenu"_s);
    // Exclusive, so that choosing the current order again keeps its mark.
    auto *sortGroup = new QActionGroup(m_sortMenu);
    for (const auto &[value, text] : sortChoices) {
        QAction *action = m_sortMenu->addAction(text);
        action->setCheckable(true);
        sortGroup->addAction(action);
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value = value] {
            m_settings.setValue(SettingsKeys::rightPanelTaskSort, value);
        });
    }
    menu->addSeparator();
    QAction *reset = menu->addAction(u"パネル幅を標準に戻す"_s);
    reset->setObjectName(u"dayPanelResetWidth"_s);
    connect(reset, &QAction::triggered, this, [this] {
        if (m_inputs.resetPanelWidth)
            m_inputs.resetPanelWidth();
    });
    return menu;
}

QWidget *DayTaskPanel::buildDayTitle()
{
    auto *block = new QWidget(this);
    auto *stack = new QVBoxLayout(block);
    QFont todayFont = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    todayFont.setPixelSize(9);
    todayFont.setBold(true);
    todayFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_todayMark = textLabel(u"dayPanelTodayMark"_s, todayFont, block);
    m_todayMark->setText(u"TODAY"_s);
    m_todayMark->setFixedHeight(11);
    stack->addWidget(m_todayMark);

    m_dateLine = new QWidget(block);
    m_dateLine->setObjectName(u"dayPanelDateLine"_s);
    m_dateLineLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_dateLine);
    m_dateLineLayout->setContentsMargins(0, 0, 0, 0);
    m_date = new QWidget(m_dateLine);
    m_date->setObjectName(u"dayPanelDate"_s);
    auto *dateRow = new QHBoxLayout(m_date);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(1);
    QFont numberFont = weighted(DorvikTheme::TextStyle::title, QFont::DemiBold);
    numberFont.setPixelSize(28);
    QFont unitFont = numberFont;
    unitFont.setPixelSize(16);
    m_month = textLabel(u"dayPanelMonth"_s, numberFont, m_date);
    m_dayOfMonth = textLabel(u"dayPanelDayOfMonth"_s, numberFont, m_date);
    auto *monthUnit = textLabel(u"dayPanelMonthUnit"_s, unitFont, m_date);
    monthUnit->setText(u"月"_s);
    auto *dayUnit = textLabel(u"dayPanelDayUnit"_s, unitFont, m_date);
    dayUnit->setText(u"日"_s);
    // Box layouts have no baseline alignment: lift the units by the
    // difference of the descents so all four parts share one baseline.
    const int lift = QFontMetrics(numberFont).descent() - QFontMetrics(unitFont).descent();
    monthUnit->setContentsMargins(0, 0, 0, lift);
    dayUnit->setContentsMargins(0, 0, 0, lift);
    for (QLabel *part : {m_month, monthUnit, m_dayOfMonth, dayUnit})
        dateRow->addWidget(part, 0, Qt::AlignBottom);
    m_weekday = textLabel(u"dayPanelWeekday"_s,
                          weighted(DorvikTheme::TextStyle::caption, QFont::Medium), m_dateLine);
    DorvikTheme::makeSecondary(*m_weekday);
    m_dateLineLayout->addWidget(m_date, 0, Qt::AlignLeft | Qt::AlignBottom);
    m_dateLineLayout->addWidget(m_weekday, 0, Qt::AlignBottom | Qt::AlignLeft);
    m_dateLineLayout->addStretch();
    stack->addWidget(m_dateLine);

    m_summary =
        textLabel(u"dayPanelSummary"_s, DorvikTheme::font(DorvikTheme::TextStyle::caption), block);
    DorvikTheme::makeSecondary(*m_summary);
    m_summary->setToolTip(
        u"選択した日の予定と、この日に設定された未完了タスクの件数です。実施予定日を過ぎた未完了タスクは、下に保留中のタスクとして別表示します。"_s);
    stack->addWidget(m_summary);
    return block;
}

QWidget *DayTaskPanel::buildTaskListTitle()
{
    auto *block = new QWidget(this);
    auto *stack = new QVBoxLayout(block);
    auto *source = textLabel(u"dayPanelTaskSource"_s,
                             weighted(DorvikTheme::TextStyle::caption, QFont::Medium), block);
    source->setText(u"Google Tasks"_s);
    DorvikTheme::makeSecondary(*source);
    QFont titleFont = DorvikTheme::font(DorvikTheme::TextStyle::title);
    titleFont.setPixelSize(24);
    titleFont.setWeight(QFont::DemiBold);
    auto *title = textLabel(u"dayPanelTaskTitle"_s, titleFont, block);
    title->setText(u"タスク"_s);
    m_openCount = textLabel(u"dayPanelOpenCount"_s,
                            DorvikTheme::font(DorvikTheme::TextStyle::caption), block);
    DorvikTheme::makeSecondary(*m_openCount);
    stack->addWidget(source);
    stack->addWidget(title);
    stack->addWidget(m_openCount);
    return block;
}

// --- State ----------------------------------------------------------------------------------

void DayTaskPanel::connectSettings()
{
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == SettingsKeys::rightPanelMode || key == SettingsKeys::showOverdueTasks ||
            key == SettingsKeys::rightPanelTaskSort)
            refresh();
    });
}

// Anything but the task list's value, at its stored width, means the day.
int DayTaskPanel::panelMode() const
{
    const qint64 stored =
        m_settings.integer(SettingsKeys::rightPanelMode).value_or(DayPanelContent::dayMode);
    return stored == DayPanelContent::taskMode ? DayPanelContent::taskMode
                                               : DayPanelContent::dayMode;
}

void DayTaskPanel::setPanelMode(int mode)
{
    if (mode != panelMode())
        m_settings.setValue(SettingsKeys::rightPanelMode, mode);
    updateSegments();
}

QString DayTaskPanel::taskSortMode() const
{
    return m_settings.string(SettingsKeys::rightPanelTaskSort)
        .value_or(DayPanelContent::sortDueAscending);
}

void DayTaskPanel::setInputs(const DayTaskPanelInputs &inputs)
{
    m_inputs = inputs;
    m_delegate->setInputs(m_inputs);
    m_addButton->setThemeAccent(m_inputs.themeAccent);
    refresh();
    closeEventDetailsUnlessShown();
}

bool DayTaskPanel::isToday() const
{
    return m_inputs.day.isValid() &&
           m_inputs.day == LocalTimeResolver::dateIn(m_clock.now(), QTimeZone::systemTimeZone());
}

DayPanelContent::Inputs DayTaskPanel::contentInputs() const
{
    DayPanelContent::Inputs in;
    in.panelMode = panelMode();
    in.day = m_inputs.day;
    in.isToday = isToday();
    in.todayKey = dayKey(LocalTimeResolver::dateIn(m_clock.now(), QTimeZone::systemTimeZone()));
    in.allTasks = m_inputs.allTasks;
    in.tasks = m_inputs.tasks;
    in.events = m_inputs.events;
    in.showOverdueTasks = m_settings.boolean(SettingsKeys::showOverdueTasks).value_or(true);
    in.taskSortMode = taskSortMode();
    in.isShowingCompletionFeedback = m_inputs.isShowingCompletionFeedback;
    return in;
}

void DayTaskPanel::refresh()
{
    m_sections = DayPanelContent::sections(contentInputs());
    m_model->setSections(m_sections);
    updateSegments();
    updateHeaderTexts();
}

void DayTaskPanel::updateSegments()
{
    const int mode = panelMode();
    // The chosen segment's plate alone tells the mode: a mark on the window,
    // with its label's ink reading on it.
    const DorvikPalette::InkedPlate plate =
        DorvikPalette::textPlate({DorvikPalette::standingOut(m_inputs.themeAccent.color, palette(),
                                                             DorvikPalette::minimumMarkContrast)},
                                 palette());
    const QColor accent = plate.stops.first();
    // Showing the stored mode is no choice of the user's.
    const QSignalBlocker blocker(m_segments);
    for (QAbstractButton *segment : m_segments->buttons()) {
        const bool selected = m_segments->id(segment) == mode;
        segment->setChecked(selected);
        // Only the roles set here are the segment's own: an unselected one
        // takes its text from the window, through every change of scheme.
        QPalette own;
        own.setColor(QPalette::Button, accent);
        const QColor ink = plate.ink;
        if (selected)
            own.setColor(QPalette::ButtonText, ink);
        const QPalette &current = segment->palette();
        if (current.resolveMask() == own.resolveMask() &&
            current.color(QPalette::Button) == accent &&
            (!selected || current.color(QPalette::ButtonText) == ink))
            continue;
        segment->setPalette(own);
        // The style would shade a checked button's plate away from the
        // colour its ink was chosen for; the chosen plate is drawn as it is.
        // Only the chosen one: an unchosen segment follows the window's scheme.
        segment->setStyleSheet(
            selected ? u"QToolButton:checked { background: %1; color: %2; border: none; "
                       u"border-radius: 6px; }"_s.arg(accent.name(), ink.name())
                     : QString());
    }
    m_titles->setCurrentIndex(mode == DayPanelContent::dayMode ? 0 : 1);
    const QString sort = taskSortMode();
    for (QAction *action : m_sortMenu->actions())
        action->setChecked(action->data().toString() == sort);
}

void DayTaskPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The accent is kept readable against the scheme's own surfaces.
    if (event->type() == QEvent::PaletteChange && m_todayMark) {
        updateSegments();
        updateHeaderTexts();
    }
}

void DayTaskPanel::updateHeaderTexts()
{
    const QDate day = m_inputs.day;
    QPalette todayPalette = m_todayMark->palette();
    QColor todayColor = DorvikPalette::standingOut(m_inputs.themeAccent.color, palette(),
                                                   DorvikPalette::minimumTextContrast);
    // Kept at its height but invisible on other days.
    todayColor.setAlpha(isToday() ? 255 : 0);
    if (todayPalette.color(QPalette::WindowText) != todayColor) {
        todayPalette.setColor(QPalette::WindowText, todayColor);
        m_todayMark->setPalette(todayPalette);
    }
    if (day.isValid()) {
        m_month->setText(QString::number(day.month()));
        m_dayOfMonth->setText(QString::number(day.day()));
        m_weekday->setText(QLocale(QLocale::Japanese, QLocale::Japan).dayName(day.dayOfWeek()));
    }
    m_summary->setText(DayPanelContent::daySummary(m_inputs.events, m_inputs.tasks));
    m_openCount->setText(DayPanelContent::openTaskCount(m_inputs.allTasks));
    fitDateLine();
}

// --- Layout ---------------------------------------------------------------------------------

void DayTaskPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutHeader();
    fitDateLine();
}

void DayTaskPanel::layOutHeader()
{
    m_isCompactHeader = DayPanelContent::isCompactHeader(height());
    const double headerHeight = std::max(0.0, DayPanelContent::headerHeight(height()));
    m_header->setFixedHeight(int(std::lround(headerHeight)));
    auto *stack = static_cast<QVBoxLayout *>(m_header->layout());
    stack->setAlignment(m_titles, m_isCompactHeader ? Qt::AlignTop : Qt::AlignVCenter);
    stack->itemAt(0)->layout()->setContentsMargins(12, m_isCompactHeader ? 2 : 6, 12,
                                                   m_isCompactHeader ? 2 : 6);
    for (int i = 0; i < m_titles->count(); ++i) {
        auto *titleStack = static_cast<QVBoxLayout *>(m_titles->widget(i)->layout());
        titleStack->setSpacing(m_isCompactHeader ? 1 : 4);
        titleStack->setContentsMargins(18, m_isCompactHeader ? 0 : 5, 18,
                                       m_isCompactHeader ? 4 : 6);
    }
}

// Side by side when both fit the width, else the weekday under the date.
void DayTaskPanel::fitDateLine()
{
    const int available = width() - 36;
    const int needed = m_date->sizeHint().width() + 8 + m_weekday->sizeHint().width();
    const bool fits = needed <= available;
    const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Setting even the same spacing asks the whole window for a new layout.
    if (m_dateLineLayout->direction() == direction && m_dateLineLayout->spacing() == (fits ? 8 : 0))
        return;
    m_dateLineLayout->setDirection(direction);
    m_dateLineLayout->setSpacing(fits ? 8 : 0);
}

void DayTaskPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DorvikPalette::canvas(palette()));
}

// --- Rows -----------------------------------------------------------------------------------

bool DayTaskPanel::isEditable(const CalendarEventRecord &event) const
{
    return m_inputs.writableCalendarIDs.contains(event.calendarID());
}

void DayTaskPanel::activateRow(int row, int x)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const DayPanelRowModel::Row &item = m_model->row(row);
    switch (item.kind) {
    case DayPanelRowModel::Kind::event:
        if (isEditable(*item.event)) {
            if (m_inputs.editEvent)
                m_inputs.editEvent(item.event);
        } else {
            showEventDetails(item.event, row);
        }
        break;
    case DayPanelRowModel::Kind::task:
        if (DayPanelRowDelegate::hitsCompletionMark(x)) {
            if (m_inputs.toggle)
                m_inputs.toggle(item.task);
        } else if (m_inputs.edit) {
            m_inputs.edit(item.task);
        }
        break;
    case DayPanelRowModel::Kind::repeatPreview:
        if (m_inputs.edit)
            m_inputs.edit(item.task);
        break;
    default:
        break;
    }
}

QMenu *DayTaskPanel::contextMenuForRow(int row, QWidget *parent)
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    const DayPanelRowModel::Row item = m_model->row(row);
    if (item.kind == DayPanelRowModel::Kind::event) {
        auto *menu = new QMenu(parent);
        connect(menu->addAction(u"詳細を表示"_s), &QAction::triggered, this,
                [this, event = item.event, row] { showEventDetails(event, row); });
        if (isEditable(*item.event)) {
            connect(menu->addAction(u"編集"_s), &QAction::triggered, this,
                    [this, event = item.event] {
                        if (m_inputs.editEvent)
                            m_inputs.editEvent(event);
                    });
        } else {
            menu->addAction(u"このカレンダーは読み取り専用です"_s)->setEnabled(false);
        }
        return menu;
    }
    if (item.kind == DayPanelRowModel::Kind::task) {
        auto *menu = new QMenu(parent);
        QAction *remove = menu->addAction(u"削除"_s);
        remove->setEnabled(!item.task->isAssigned());
        connect(remove, &QAction::triggered, this, [this, task = item.task] {
            if (m_inputs.deleteTask)
                m_inputs.deleteTask(task);
        });
        return menu;
    }
    return nullptr;
}

void DayTaskPanel::showRowMenu(int row, const QPoint &position)
{
    if (QMenu *menu = contextMenuForRow(row, this)) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        MenuPlacement::popupAt(*menu, m_list->viewport()->mapToGlobal(position));
    }
}

AccessibleListItem DayTaskPanel::describeRow(int row)
{
    const DayPanelRowModel::Row &item = m_model->row(row);
    const QRect rect = m_list->visualRect(m_model->index(row, 0));
    AccessibleListItem described;
    described.rect = rect;
    described.isFocusable = false;
    switch (item.kind) {
    case DayPanelRowModel::Kind::sectionTitle:
        described.name = item.title;
        described.role = QAccessible::Heading;
        break;
    case DayPanelRowModel::Kind::emptyDay:
        described.name = u"予定はありません"_s;
        described.description = u"空いている一日です"_s;
        described.role = QAccessible::StaticText;
        break;
    case DayPanelRowModel::Kind::event:
        return describeEvent(row, rect);
    case DayPanelRowModel::Kind::task:
    case DayPanelRowModel::Kind::repeatPreview:
        return describeTask(row, rect);
    }
    return described;
}

AccessibleListItem DayTaskPanel::describeEvent(int row, const QRect &rect)
{
    const DayTaskPanelInputs::EventPointer event = m_model->row(row).event;
    const bool editable = isEditable(*event);
    // The time tells apart the events of one title on the day.
    const QString title = GridHelpers::spokenTitle(event->title()) + u'（' +
                          SpokenEventFacts::timeText(*event, m_inputs.day) + u'）';
    AccessibleListItem item;
    item.key = u"event:"_s + event->remoteKey();
    item.rect = rect;
    item.name = title + (editable ? u"を編集"_s : u"、読み取り専用"_s);
    item.description =
        editable ? u"クリックして予定を編集"_s : u"このカレンダーは読み取り専用です"_s;
    const std::function<void()> edit = [this, event] {
        if (m_inputs.editEvent)
            m_inputs.editEvent(event);
    };
    const std::function<void()> details = [this, event] {
        const int shown = m_model->rowOf(*event);
        if (shown >= 0)
            showEventDetails(event, shown);
    };
    item.actions.append({AccessibleListItem::press(), item.description, editable ? edit : details});
    item.actions.append({u"詳細を表示"_s, {}, details});
    if (editable)
        item.actions.append({u"編集"_s, {}, edit});
    item.actions.append({AccessibleListItem::showMenu(), {}, [this, event] {
                             const int shown = m_model->rowOf(*event);
                             if (shown >= 0)
                                 showRowMenu(shown,
                                             m_list->visualRect(m_model->index(shown, 0)).center());
                         }});
    return item;
}

AccessibleListItem DayTaskPanel::describeTask(int row, const QRect &rect)
{
    const DayTaskPanelInputs::TaskPointer task = m_model->row(row).task;
    const bool completed = task->status() == TaskRecord::statusCompleted;
    AccessibleListItem item;
    item.key = u"task:"_s + task->remoteID();
    item.rect = DayPanelRowDelegate::taskCardRect(rect);
    item.name = DisplayTitle::of(task->title());
    const auto edit = [this, task] {
        if (m_inputs.edit)
            m_inputs.edit(task);
    };
    if (task->repeatPreviewSourceID()) {
        item.name = RepeatTaskPreviewCard::accessibleName(*task);
        item.description = RepeatTaskPreviewCard::toolTip();
        item.actions.append({AccessibleListItem::press(), item.description, edit});
        return item;
    }
    item.description = u"クリックしてタスクを編集"_s;
    item.isCheckable = true;
    item.isChecked = completed;
    const QString markName = completed ? u"タスクを未完了にする"_s : u"タスクを完了にする"_s;
    const auto toggle = [this, task] {
        if (m_inputs.toggle)
            m_inputs.toggle(task);
    };
    item.actions.append({AccessibleListItem::press(), item.description, edit});
    item.actions.append({AccessibleListItem::toggle(), markName, toggle});
    item.actions.append({u"編集"_s, item.description, edit});
    if (!task->isAssigned()) {
        item.actions.append({u"削除"_s, {}, [this, task] {
                                 if (m_inputs.deleteTask)
                                     m_inputs.deleteTask(task);
                             }});
    }
    item.actions.append({AccessibleListItem::showMenu(), {}, [this, task] {
                             const int shown = m_model->rowOf(*task);
                             if (shown >= 0)
                                 showRowMenu(shown,
                                             m_list->visualRect(m_model->index(shown, 0)).center());
                         }});
    const QString shownTitle = SpokenEventFacts::taskTitle(task->title());
    AccessibleListItem::Part mark;
    // The task is named: a reader meets the mark before the title.
    mark.name = shownTitle + (completed ? u"を未完了にする"_s : u"を完了にする"_s);
    mark.role = QAccessible::CheckBox;
    mark.rect = DayPanelRowDelegate::completionMarkRect(rect);
    mark.isCompletionMark = true;
    mark.isChecked = completed;
    mark.click = toggle;
    AccessibleListItem::Part title;
    title.name = shownTitle + u"を編集"_s;
    title.description = item.description;
    title.rect = item.rect;
    title.click = edit;
    item.parts = {mark, title};
    return item;
}

// The panel's popover never deletes; its "編集" is the panel's own edit.
void DayTaskPanel::showEventDetails(const DayTaskPanelInputs::EventPointer &event, int row)
{
    if (m_eventPopover)
        m_eventPopover->close();
    m_readOnlyEvent = event;
    EventDetailPopover::Inputs inputs;
    inputs.event = event;
    inputs.isEditable = isEditable(*event);
    inputs.allowsDeletion = false;
    inputs.edit = [edit = m_inputs.editEvent, event] {
        if (edit)
            edit(event);
    };
    inputs.colorOverrides = m_inputs.colorOverrides;
    inputs.screenHeight = EventDetailPopover::screenHeight(this);
    auto *popover = new EventDetailPopover(std::move(inputs), this);
    m_eventPopover = popover;
    connect(popover, &DetailPopoverFrame::closed, this, [this, popover] {
        if (m_eventPopover == popover) {
            m_eventPopover = nullptr;
            m_readOnlyEvent.reset();
        }
        popover->deleteLater();
    });
    const QRect rowRect = m_list->visualRect(m_model->index(row, 0));
    popover->showBeside(QRect(m_list->viewport()->mapToGlobal(rowRect.topLeft()), rowRect.size()));
}

// The store told the screen of a change and the panel got its new lists; an
// event no longer among them has gone, and so do its details.
void DayTaskPanel::closeEventDetailsUnlessShown()
{
    if (!m_eventPopover)
        return;
    const QString &key = m_eventPopover->shownEvent()->remoteKey();
    const bool shown = std::any_of(m_inputs.events.cbegin(), m_inputs.events.cend(),
                                   [&](const auto &event) { return event->remoteKey() == key; });
    if (!shown)
        m_eventPopover->close();
}
