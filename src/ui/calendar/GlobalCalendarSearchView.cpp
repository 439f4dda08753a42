/*
 * Shows a search sheet over events and tasks and keeps its results current while it is open. Typed
 * words, the chosen scope and the visible lists and calendars are gathered in m_criteria; each
 * change of them, and each change signalled by the model context, ends in refresh, which evaluates
 * the search anew and picks one of three pages. The rows live in m_model, and clicks, the context
 * menu and the accessibility actions all address them by row number. Opening a date or an editor
 * is left to the callbacks in m_actions, which may be unset.
 */
#include "ui/calendar/GlobalCalendarSearchView.h"

#include "model/ModelContext.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikSegment.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EmptyContentView.h"
#include "ui/base/MenuPlacement.h"
#include "ui/base/PaintedItemList.h"
#include "ui/base/SegmentKeys.h"
#include "ui/calendar/DayCalendarItem.h"
#include "ui/calendar/GlobalSearchResultDelegate.h"
#include "ui/calendar/GlobalSearchResultModel.h"
#include "ui/calendar/GridDivider.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QSize sheetSize(620, 560);

// Plain text format, so that nothing in the text is read as markup.
QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    DorvikTheme::makeSecondary(*label);
    return label;
}

} // namespace

// The three parts are built before the context is connected and before the first refresh, because
// refresh writes to the model and the pages that buildContent creates. That first refresh also
// chooses the page to start on.
GlobalCalendarSearchView::GlobalCalendarSearchView(ModelContext &context, Actions actions,
                                                   QWidget *parent)
    : QDialog(parent), m_context(context), m_actions(std::move(actions))
{
    setObjectName(u"globalCalendarSearch"_s);
    setWindowTitle(u"検索"_s);
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSearchRow());
    column->addWidget(new GridDivider(this));
    column->addWidget(buildScopePicker());
    column->addWidget(buildContent(), 1);
    connect(&m_context, &ModelContext::changed, this, &GlobalCalendarSearchView::refresh);
    refresh();
    // The keys start where the words go.
    m_field->setFocus(Qt::OtherFocusReason);
}

QWidget *GlobalCalendarSearchView::buildSearchRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto *glass = new QLabel(row);
    DorvikTheme::setSymbol(*glass, u"magnifyingglass"_s, 16);
    DorvikTheme::makeSecondary(*glass);
    layout->addWidget(glass);

    m_field = new QLineEdit(row);
    m_field->setObjectName(u"searchQueryField"_s);
    m_field->setPlaceholderText(u"すべての予定とタスクを検索"_s);
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setFont(DorvikTheme::font(DorvikTheme::TextStyle::title3));
    m_field->setFrame(false);
    // The plain field style: the text sits on the sheet, not on a box.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    // textChanged also fires for changes made by code, so the stored query follows the field in
    // every case. The search runs on each keystroke, without a delay.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_criteria.query = text;
        refresh();
    });
    // Lets eventFilter catch the Down key before the field does.
    m_field->installEventFilter(this);
    layout->addWidget(m_field, 1);

    auto *close = new QToolButton(row);
    close->setObjectName(u"searchCloseButton"_s);
    close->setAutoRaise(true);
    close->setIcon(DorvikTheme::icon(u"xmark.circle.fill"_s));
    // It closes the search, not the field's text, which its mark may suggest.
    close->setAccessibleName(u"検索を閉じる"_s);
    close->setToolTip(close->accessibleName());
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    layout->addWidget(close);
    return row;
}

QWidget *GlobalCalendarSearchView::buildScopePicker()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    auto *title = new QLabel(u"検索対象"_s, row);
    layout->addWidget(title);
    layout->addSpacing(10);

    // The segments sit on a shaded plate, as the other switches do, so that
    // the chosen one's raised plate shows in light and dark.
    m_scopePlate = new QWidget(row);
    m_scopePlate->setObjectName(u"searchScopePicker"_s);
    auto *segmentRow = new QHBoxLayout(m_scopePlate);
    segmentRow->setContentsMargins(3, 3, 3, 3);
    segmentRow->setSpacing(2);
    layout->addWidget(m_scopePlate, 1);
    m_scopes = new QButtonGroup(row);
    m_scopes->setExclusive(true);
    const std::array<std::pair<QString, QString>, 3> segments = {{
        {u"すべて"_s, u"searchScopeAll"_s},
        {u"予定"_s, u"searchScopeEvents"_s},
        {u"タスク"_s, u"searchScopeTasks"_s},
    }};
    // The position in the table becomes the button's id, and a click casts that id to
    // GlobalSearchScope. The order of the table must therefore match the values of the enum: the
    // second entry, "予定", has id 1 and chooses the scope with value 1.
    for (int value = 0; value < int(segments.size()); ++value) {
        auto *segment = new QToolButton(m_scopePlate);
        segment->setText(segments[std::size_t(value)].first);
        segment->setObjectName(segments[std::size_t(value)].second);
        segment->setCheckable(true);
        segment->setChecked(value == 0);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setMinimumHeight(26);
        segment->installEventFilter(this);
        m_scopes->addButton(segment, value);
        segmentRow->addWidget(segment, 1);
    }
    // idClicked comes from a user's click and from click() in code, but not from setChecked, so
    // marking the first segment above starts no search. stepScope relies on click() arriving here.
    connect(m_scopes, &QButtonGroup::idClicked, this,
            [this](int value) { setScope(GlobalSearchScope(value)); });
    showScope();
    return row;
}

// The chosen scope in the accent on a raised plate; after a change of
// scheme or accent too.
void GlobalCalendarSearchView::showScope()
{
    // The rule is bound to the plate's object name, so the background and the rounding do not
    // spread to the segments inside it.
    const QString plate = u"#searchScopePicker { background: %1; border-radius: 10px; }"_s.arg(
        DorvikPalette::headerShade(palette()).name());
    // This runs on every change of scope, while the shade changes only with the palette. Setting a
    // style sheet makes Qt restyle the plate and its children, so an equal one is not set again.
    if (m_scopePlate->styleSheet() != plate)
        m_scopePlate->setStyleSheet(plate);
    QAbstractButton *chosen = m_scopes->button(int(m_criteria.scope));
    // The cast holds because buildScopePicker puts only QToolButtons into the group; a button of
    // another type would break it.
    for (QAbstractButton *segment : m_scopes->buttons())
        DorvikSegment::setChosen(*static_cast<QToolButton *>(segment), segment == chosen,
                                 palette().color(QPalette::Highlight));
    SegmentKeys::keepOneStop(m_scopes->buttons(), chosen);
}

// The arrows choose the segment beside the chosen one, which has the keys;
// they go along with the choice.
bool GlobalCalendarSearchView::stepScope(const QKeyEvent &key)
{
    // A key that is no step returns false and goes on to the segment. A step past either end finds
    // no button, so the choice stays without wrapping round, yet the key is still consumed: from
    // id 2 a step of +1 asks for id 3, which does not exist.
    const int step = SegmentKeys::stepOf(key);
    if (step == 0)
        return false;
    if (QAbstractButton *next = m_scopes->button(int(m_criteria.scope) + step))
        next->click();
    return true;
}

void GlobalCalendarSearchView::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A palette change can arrive before the picker is built, when there is nothing to colour. The
    // plate is created before the group, so a group that exists implies a plate.
    if (event->type() == QEvent::PaletteChange && m_scopes)
        showScope();
}

QWidget *GlobalCalendarSearchView::buildContent()
{
    m_content = new QStackedWidget(this);
    m_content->setObjectName(u"searchContent"_s);

    m_startState = new EmptyContentView(u"magnifyingglass"_s, u"予定とタスクを検索"_s, m_content);
    m_startState->setObjectName(u"searchStartState"_s);
    m_startState->setDescription(
        secondaryLabel(u"同期済みの過去と未来をまとめて検索します。"_s, m_startState));
    m_content->addWidget(m_startState);

    // The title stays empty here because refresh writes it with the words that found nothing.
    m_noResults = new EmptyContentView(u"magnifyingglass"_s, QString(), m_content);
    m_noResults->setObjectName(u"searchNoResults"_s);
    m_noResults->setDescription(
        secondaryLabel(u"別のキーワードや検索対象で試してください。"_s, m_noResults));
    m_content->addWidget(m_noResults);

    m_model = new GlobalSearchResultModel(this);
    m_list = new PaintedItemList(m_content);
    m_list->setObjectName(u"searchResultList"_s);
    // The describer reads the list and the model when it is called, not now, so both members must
    // stay set for as long as the list can ask.
    m_list->setItemDescriber([this](int row) { return describeRow(row); });
    m_list->setAccessibleName(u"検索結果"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new GlobalSearchResultDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Makes the list ask for the size of each row instead of taking the first row's size for all.
    m_list->setUniformItemSizes(false);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DorvikTaskScroller::configure(*m_list);
    // With this policy a right click arrives as customContextMenuRequested, and its position is in
    // the viewport's coordinates.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { choose(index.row()); });
    connect(m_list, &QListView::customContextMenuRequested, this,
            &GlobalCalendarSearchView::showContextMenu);
    m_content->addWidget(m_list);
    return m_content;
}

// Both sets are compared first, so repeating the same visibility costs no search, and they are
// stored together, so a change to both costs only one.
void GlobalCalendarSearchView::setVisibility(const QSet<QString> &taskListIDs,
                                             const QSet<QString> &calendarIDs)
{
    if (m_criteria.visibleTaskListIDs == taskListIDs &&
        m_criteria.visibleCalendarIDs == calendarIDs)
        return;
    m_criteria.visibleTaskListIDs = taskListIDs;
    m_criteria.visibleCalendarIDs = calendarIDs;
    refresh();
}

QString GlobalCalendarSearchView::query() const
{
    return m_criteria.query;
}

// A click on the segment already chosen stops here. Otherwise the scope is stored first, since
// showScope and refresh both read it from the criteria.
void GlobalCalendarSearchView::setScope(GlobalSearchScope scope)
{
    if (m_criteria.scope == scope)
        return;
    m_criteria.scope = scope;
    showScope();
    refresh();
}

// The results and the model are replaced before a page is chosen, so the list never comes to the
// front with rows from the previous search. The blank query is tested before the empty result;
// otherwise an untouched field could show the "no results" title with empty quotes. For a query of
// "会議" without hits the title reads "「会議」の検索結果はありません".
void GlobalCalendarSearchView::refresh()
{
    m_results = GlobalSearchResults::evaluate(m_context, m_criteria);
    m_model->setResults(m_results);
    if (GlobalSearchResults::isBlank(m_criteria.query)) {
        m_content->setCurrentWidget(m_startState);
    } else if (m_results.isEmpty()) {
        m_noResults->setTitle(u"「"_s + m_criteria.query + u"」の検索結果はありません"_s);
        m_content->setCurrentWidget(m_noResults);
    } else {
        m_content->setCurrentWidget(m_list);
    }
}

// A dated event or task opens its day and passes the item's id along. An undated task opens in the
// editor instead, as there is no day to go to, while an undated event does nothing. A dated task
// does not fall back to the editor when openDate is unset. Rows that are neither event nor task,
// such as headings, are ignored.
void GlobalCalendarSearchView::choose(int row)
{
    if (const auto event = m_model->event(row)) {
        if (const auto date = GlobalSearchResults::resultDate(*event); date && m_actions.openDate)
            m_actions.openDate(*date, DayCalendarItem::idOf(*event));
    } else if (const auto task = m_model->task(row)) {
        if (const auto date = GlobalSearchResults::resultDate(*task)) {
            if (m_actions.openDate)
                m_actions.openDate(*date, DayCalendarItem::idOf(*task));
        } else if (m_actions.editTask) {
            m_actions.editTask(task);
        }
    }
}

// Headings are passed over: with a heading in row 0 and a hit in row 1, row 1 becomes current. The
// current row is set before the focus moves, so the list already has a place for the keys when it
// receives them.
void GlobalCalendarSearchView::enterResults()
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->kind(row) != GlobalSearchResultModel::RowKind::heading) {
            m_list->setCurrentIndex(m_model->index(row, 0));
            break;
        }
    }
    m_list->setFocus(Qt::TabFocusReason);
}

// Opens the editor directly, whatever date the item has, whereas choose prefers to go to the day.
void GlobalCalendarSearchView::edit(int row)
{
    if (const auto event = m_model->event(row); event && m_actions.editEvent)
        m_actions.editEvent(event);
    else if (const auto task = m_model->task(row); task && m_actions.editTask)
        m_actions.editTask(task);
}

void GlobalCalendarSearchView::showContextMenu(const QPoint &position)
{
    const int row = m_list->indexAt(position).row();
    if (m_model->kind(row) == GlobalSearchResultModel::RowKind::heading)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(u"searchRowMenu"_s);
    // The menu is a child of the dialog, so without this each one opened would stay in memory
    // until the dialog itself goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *editAction = menu->addAction(u"編集"_s);
    connect(editAction, &QAction::triggered, this, [this, row] { edit(row); });
    // The position belongs to the viewport, so it must be mapped from there and not from the list,
    // whose origin can differ.
    MenuPlacement::popupAt(*menu, m_list->viewport()->mapToGlobal(position));
}

// Builds what assistive tools get to know of one painted row, which has no widget of its own. A
// heading returns early, without key or actions and out of reach of the focus; a result also gets
// its date text, its id and the same two actions that the mouse has.
AccessibleListItem GlobalCalendarSearchView::describeRow(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    AccessibleListItem item;
    item.rect = m_list->visualRect(index);
    item.name = m_model->data(index).toString();
    if (m_model->kind(row) == GlobalSearchResultModel::RowKind::heading) {
        item.role = QAccessible::Heading;
        item.isFocusable = false;
        return item;
    }
    item.description = m_model->data(index, GlobalSearchResultModel::dateTextRole).toString();
    // The key is the item's own id rather than its row number, since a refresh can move the item
    // to another row.
    if (const auto event = m_model->event(row))
        item.key = DayCalendarItem::idOf(*event);
    else if (const auto task = m_model->task(row))
        item.key = DayCalendarItem::idOf(*task);
    item.actions.append({AccessibleListItem::press(), {}, [this, row] { choose(row); }});
    // The menu of the row the keys are on, not of the row under the list's
    // middle, where a menu from the keyboard would open.
    item.actions.append({AccessibleListItem::showMenu(), {}, [this, row] {
                             showContextMenu(m_list->visualRect(m_model->index(row, 0)).center());
                         }});
    return item;
}

// Down from the field enters the results on the first one; the list itself
// chooses a row with Return, as a click would, and opens its menu.
bool GlobalCalendarSearchView::eventFilter(QObject *watched, QEvent *event)
{
    // Down is taken from the field only while the list is the page in front; on the start page or
    // without results there is no row to enter, and the key stays with the field.
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down &&
        m_content->currentWidget() == m_list) {
        enterResults();
        return true;
    }
    // The group is tested for null because the field gets this filter before the scope picker
    // exists. For a key that is no step, stepScope returns false, so the segment still receives it
    // and can be pressed as usual.
    if (event->type() == QEvent::KeyPress && m_scopes && m_scopes->buttons().contains(watched))
        return stepScope(*static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}
