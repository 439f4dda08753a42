#pragma once

#include "ui/base/AccessibleListItem.h"
#include "ui/calendar/GlobalSearchResults.h"

#include <QDialog>

#include <functional>

class EmptyContentView;
class GlobalSearchResultModel;
class ModelContext;
class PaintedItemList;
class QButtonGroup;
class QKeyEvent;
class QLineEdit;
class QStackedWidget;

// The search across every synced day: a query field, the scope (all, events,
// tasks) and the results of the shown calendars and lists, read afresh from
// the cache on every keystroke, scope change and cache change. It only reads.
//
// Choosing a dated result opens its day; a task without a date opens its
// editor, an event without one does nothing. Each row's menu offers "編集".
// The actions close the sheet themselves; the sheet closes itself only from
// its close button (or Escape). Open it with open(); it starts empty, on
// "すべて". The context must outlive it.
class GlobalCalendarSearchView : public QDialog
{
    Q_OBJECT

public:
    struct Actions
    {
        // The date, and the chosen record as the grids name their items
        // (DayCalendarItem::id), for the keys to land on.
        std::function<void(const QDateTime &date, const QString &itemID)> openDate;
        std::function<void(const GlobalSearchResults::TaskPointer &)> editTask;
        std::function<void(const GlobalSearchResults::EventPointer &)> editEvent;
    };

    GlobalCalendarSearchView(ModelContext &context, Actions actions, QWidget *parent = nullptr);

    // The calendars and lists the user shows; results follow a change at once.
    void setVisibility(const QSet<QString> &taskListIDs, const QSet<QString> &calendarIDs);

    QString query() const;
    GlobalSearchScope scope() const { return m_criteria.scope; }
    const GlobalSearchResults &results() const { return m_results; }
    GlobalSearchResultModel *resultModel() const { return m_model; }
    PaintedItemList *resultList() const { return m_list; }

    // What a click on a result row does, and its "編集" item.
    void choose(int row);
    void enterResults();
    void edit(int row);

private:
    QWidget *buildSearchRow();
    QWidget *buildScopePicker();
    QWidget *buildContent();
    void showContextMenu(const QPoint &position);
    // Headings are read as such; a result is read, pressed and has its menu.
    AccessibleListItem describeRow(int row);
    void setScope(GlobalSearchScope scope);
    void showScope();
    bool stepScope(const QKeyEvent &key);
    void refresh();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

    ModelContext &m_context;
    Actions m_actions;
    GlobalSearchResults::Criteria m_criteria;
    GlobalSearchResults m_results;

    QLineEdit *m_field = nullptr;
    QButtonGroup *m_scopes = nullptr;
    QWidget *m_scopePlate = nullptr;
    QStackedWidget *m_content = nullptr;
    EmptyContentView *m_startState = nullptr;
    EmptyContentView *m_noResults = nullptr;
    GlobalSearchResultModel *m_model = nullptr;
    PaintedItemList *m_list = nullptr;
};
