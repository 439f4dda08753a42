/*
 * Builds the sheet and turns its buttons and keys into calls on the shared controller. Nothing
 * here changes a list directly: a request starts a coroutine on the controller, whose signals
 * bring the outcome back to showState(), while a change in the cache rebuilds the rows through
 * reloadRows(). The rows are thrown away and made anew at each such change, so the place of the
 * keyboard is held in the sheet as a list identifier, a row index and a button index. connectRow()
 * and placeKeys() keep those three in step with the one row that Tab stops at. Work that outlasts
 * a rebuild refers to a list by its identifier, not by its row.
 */
#include "ui/tasks/TaskListManagerSheet.h"

#include "model/ModelContext.h"
#include "model/TaskListRecord.h"
#include "platform/TextOrder.h"
#include "sync/tasklists/TaskListManagementController.h"
#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/ScreenPlacement.h"
#include "ui/base/SpokenMessage.h"
#include "ui/tasks/CompletedCleanupSheet.h"
#include "ui/tasks/SheetText.h"
#include "ui/tasks/TaskListDeletionConfirmation.h"
#include "ui/tasks/TaskListManagerRow.h"
#include "ui/tasks/TaskListNameForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QToolButton *headerButton(const QString &symbol, const QString &accessibleName, const QString &help,
                          const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(DorvikTheme::icon(symbol));
    button->setAccessibleName(accessibleName);
    button->setToolTip(help);
    return button;
}

// Lists not deleted here, hidden ones too, in plain text order of their titles.
QList<std::shared_ptr<TaskListRecord>> managedLists(const ModelContext &context)
{
    FetchDescriptor<TaskListRecord> descriptor;
    descriptor.predicate = [](const TaskListRecord &list) { return !list.localDeletedAt(); };
    // Two lists may have the same title. Comparing identifiers next gives them a fixed order, so a
    // reload does not swap them under a remembered row index.
    descriptor.sortBy = [](const TaskListRecord &a, const TaskListRecord &b) {
        if (a.title() != b.title())
            return scalarOrderLess(a.title(), b.title());
        return a.persistentID() < b.persistentID();
    };
    try {
        return context.fetch(descriptor);
    } catch (...) {
        // A cache that cannot be read shows no rows; the next change reads again.
        return {};
    }
}

} // namespace

// The order matters here: the header, list area, form and status lines must exist before the
// controller is connected and before reloadRows() and showState() run, because those use their
// members without checking them.
TaskListManagerSheet::TaskListManagerSheet(Services services, QWidget *parent)
    : BusyLockedDialog(parent), m_s(std::move(services))
{
    setObjectName(u"taskListManagerSheet"_s);
    setWindowTitle(u"タスクリストを管理"_s);
    setFixedWidth(sheetWidth);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // With this constraint the window follows the size its layout asks for, so it grows and
    // shrinks as the confirmation takes the place of the form or the busy line appears.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // All controls live in this one child, so that showState() can disable them together while the
    // dialog window itself stays enabled.
    m_content = new QWidget(this);
    m_content->setFixedWidth(sheetWidth);
    outer->addWidget(m_content);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);
    column->addWidget(buildHeader());
    column->addWidget(sheetLabel(
        u"作成・名前変更・完了済みの整理・削除はGoogleにも反映されます。通信できる状態で操作してください。"_s,
        sheetFont(12), true, m_content));
    column->addWidget(buildListArea());
    m_confirmation = new TaskListDeletionConfirmation(m_content);
    m_nameForm = new TaskListNameForm(m_s.accent, m_content);
    column->addWidget(m_confirmation);
    column->addWidget(m_nameForm);
    column->addWidget(buildStatusLines());

    connect(m_confirmation, &TaskListDeletionConfirmation::cancelRequested, this,
            &TaskListManagerSheet::cancelDeletion);
    connect(m_confirmation, &TaskListDeletionConfirmation::deleteRequested, this,
            &TaskListManagerSheet::startDeletion);
    connect(m_nameForm, &TaskListNameForm::saveRequested, this, &TaskListManagerSheet::startSave);
    connect(m_nameForm, &TaskListNameForm::renameLeft, this,
            &TaskListManagerSheet::focusRenameButton);
    // A change report names the kinds of records it concerns; other kinds leave the rows alone,
    // which spares a rebuild and the moving of the keys that goes with it.
    connect(&m_s.context, &ModelContext::changed, this, [this](ModelKinds models) {
        if (models.testFlag(ModelKind::taskList))
            reloadRows();
    });
    connectController();
    // A confirmation left from an earlier opening was never shown in this one.
    if (!m_s.controller->isBusy())
        m_s.controller->setDeletionPreview(std::nullopt);
    // The signals tell of later changes only, so the first rows are read here, and showState()
    // then takes over what the controller already holds, such as an operation still running from
    // before.
    reloadRows();
    showState();
}

TaskListManagerSheet::~TaskListManagerSheet() = default;

int TaskListManagerSheet::listAreaHeight(qsizetype rowCount)
{
    // The lower bound leaves an empty list some room and the upper one starts the scrolling. No
    // rows or one row give 80, three give 132, five give 220, and six would need 264 but get 240.
    return int(std::min<qsizetype>(std::max<qsizetype>(44 * rowCount, 80), 240));
}

QList<TaskListManagerRow *> TaskListManagerSheet::rows() const
{
    // Children are found in the order they were made, which is the sorted order reloadRows() adds
    // them in, so a position in this list is also the row's position on screen. The index
    // arithmetic in step() and placeKeys() rests on that.
    return m_listArea->widget()->findChildren<TaskListManagerRow *>(Qt::FindDirectChildrenOnly);
}

CompletedCleanupSheet *TaskListManagerSheet::cleanupSheet() const
{
    // The guarded pointer turns null by itself once the closed clean-up sheet has been deleted.
    return m_cleanupSheet;
}

QWidget *TaskListManagerSheet::buildHeader()
{
    auto *header = new QWidget(m_content);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel *title =
        sheetLabel(u"タスクリストを管理"_s, sheetFont(20, QFont::DemiBold), false, header);
    title->setObjectName(u"sheetTitle"_s);
    QToolButton *refresh =
        headerButton(u"arrow.clockwise"_s, u"リストを更新"_s, u"Googleからリストを再取得"_s,
                     u"refreshListsButton"_s, header);
    QToolButton *close =
        headerButton(u"xmark"_s, u"閉じる"_s, u"閉じる"_s, u"closeSheetButton"_s, header);
    row->addWidget(title);
    row->addStretch();
    row->addWidget(refresh);
    row->addWidget(close);
    // chainRows() hangs the rows' buttons behind this widget. If another button is added at the
    // end of the header, it has to be the one kept here.
    m_headerEnd = close;
    connect(refresh, &QToolButton::clicked, this, &TaskListManagerSheet::startRefresh);
    connect(close, &QToolButton::clicked, this, &TaskListManagerSheet::reject);
    return header;
}

QWidget *TaskListManagerSheet::buildListArea()
{
    m_listArea = new DorvikOverlayScrollView(0, m_content);
    m_listArea->setObjectName(u"taskListRows"_s);
    m_listArea->setAccessibleName(u"タスクリスト"_s);
    // The keys stop at a row's button, never at the scrolled area itself.
    m_listArea->setFocusPolicy(Qt::NoFocus);
    auto *rows = new QWidget;
    m_rowColumn = new QVBoxLayout(rows);
    m_rowColumn->setContentsMargins(2, 0, 2, 0);
    // The gap is what the row height leaves of the 44 px pitch, here 4 px. listAreaHeight() counts
    // with the same 44, so the two must change together.
    m_rowColumn->setSpacing(44 - TaskListManagerRow::rowHeight);
    // The stretch stays the last item of the column. It takes up the spare height, which keeps a
    // few rows at the top, and reloadRows() inserts in front of it.
    m_rowColumn->addStretch();
    m_listArea->setContent(rows);
    return m_listArea;
}

QWidget *TaskListManagerSheet::buildStatusLines()
{
    auto *lines = new QWidget(m_content);
    auto *column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    m_errorLine = sheetLabel({}, sheetFont(12), false, lines);
    m_errorLine->setObjectName(u"errorLine"_s);
    makeErrorText(*m_errorLine);
    column->addWidget(m_errorLine);

    m_busyLine = new QWidget(lines);
    m_busyLine->setObjectName(u"busyLine"_s);
    auto *busyRow = new QHBoxLayout(m_busyLine);
    busyRow->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new QProgressBar(m_busyLine);
    // An empty range makes Qt show a moving bar without a percentage, as the length of the
    // operation is not known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    busyRow->addWidget(spinner);
    busyRow->addWidget(DorvikTheme::plainLabel(u"Googleの状態を確認しています…"_s,
                                               DorvikTheme::TextStyle::caption, false, m_busyLine),
                       1);
    column->addWidget(m_busyLine);
    return lines;
}

void TaskListManagerSheet::connectController()
{
    TaskListManagementController *controller = m_s.controller.get();
    // The four signals share one reaction because showState() reads the whole state each time, so
    // it does not matter which comes first or how many come. A signal added to this list must have
    // the same signature, since the loop variable has a single type.
    for (const auto signal : {&TaskListManagementController::isBusyChanged,
                              &TaskListManagementController::creationNeedsRefreshChanged,
                              &TaskListManagementController::errorMessageChanged,
                              &TaskListManagementController::deletionPreviewChanged})
        connect(controller, signal, this, &TaskListManagerSheet::showState);
}

void TaskListManagerSheet::reloadRows()
{
    // This has to be asked before the rows are deleted, since a deleted button no longer has the
    // focus. It decides whether the new row takes the focus or merely becomes the Tab stop.
    QWidget *focus = QApplication::focusWidget();
    const bool rowsHadKeys = focus && m_listArea->isAncestorOf(focus);
    // The old rows go at once and not by deleteLater(), because rows() looks at the children that
    // exist and would mix them with the new ones.
    for (TaskListManagerRow *row : rows())
        delete row;
    const QList<std::shared_ptr<TaskListRecord>> lists = managedLists(m_s.context);
    auto *content = m_listArea->widget();
    int keyRow = -1;
    for (const auto &list : lists) {
        auto *row = new TaskListManagerRow(list->remoteID(), list->title(), list->isVisible(),
                                           m_s.accent, content);
        connectRow(*row);
        // The stretch counts as an item, so one less than the count is the index the new row is
        // about to get. With two rows in place the count is 3, and the third row gets index 2,
        // just before the stretch.
        if (list->remoteID() == m_keyListID)
            keyRow = m_rowColumn->count() - 1;
        m_rowColumn->insertWidget(m_rowColumn->count() - 1, row);
    }
    m_listArea->setFixedHeight(listAreaHeight(lists.size()));
    chainRows();
    // The keys stay on their list's row, or where it stood when it went.
    if (keyRow >= 0)
        placeKeys(keyRow, m_keyButton, rowsHadKeys);
    else
        placeKeys(m_keyRow, 0, rowsHadKeys);
}

// Rows are made after the name form, so Tab would reach them after it; their
// buttons go between the header and the form, where the rows stand. Qt links
// only widgets that take the focus, and a row's buttons take it in turn.
void TaskListManagerSheet::chainRows()
{
    QList<std::pair<QToolButton *, Qt::FocusPolicy>> policies;
    for (TaskListManagerRow *row : rows()) {
        for (QToolButton *button : row->buttons()) {
            policies.append({button, button->focusPolicy()});
            button->setFocusPolicy(Qt::TabFocus);
        }
    }
    // Each call puts a button right behind the previous one, so the chain grows from the close
    // button through the first row's buttons to the last row's, and whatever followed the close
    // button comes after them.
    QWidget *previous = m_headerEnd;
    for (const auto &[button, policy] : std::as_const(policies)) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
    // The links outlast the change of policy, so each button gets back the policy it had and the
    // row again offers the Tab stop it chose.
    for (const auto &[button, policy] : std::as_const(policies))
        button->setFocusPolicy(policy);
}

// The identifier and title are copied into the handlers, so they do not depend on the row once an
// operation is under way. The captured row pointer is used only while that row is sending its
// signal.
void TaskListManagerSheet::connectRow(TaskListManagerRow &row)
{
    const QString id = row.remoteID();
    const QString title = row.title();
    connect(&row, &TaskListManagerRow::cleanupRequested, this,
            [this, id, title, row = &row] { openCleanup(id, title, *row); });
    connect(&row, &TaskListManagerRow::renameRequested, this, [this, id, title] {
        m_nameForm->setEditing(id, title);
        // The keys go where the new name is typed.
        m_nameForm->focusName();
    });
    connect(&row, &TaskListManagerRow::deleteRequested, this, [this, id] { startPreparation(id); });
    connect(&row, &TaskListManagerRow::keysArrived, this, [this, row = &row](int button) {
        const QList<TaskListManagerRow *> all = rows();
        // The other rows give up their key button, which keeps the whole list at one Tab stop.
        // This also covers keys that arrive by other ways than placeKeys().
        for (TaskListManagerRow *other : all) {
            if (other != row)
                other->setKeyButton(-1);
        }
        m_keyListID = row->remoteID();
        m_keyRow = int(all.indexOf(row));
        m_keyButton = button;
        // Zero margins scroll no further than needed to bring the row into view.
        m_listArea->ensureWidgetVisible(row, 0, 0);
    });
    connect(&row, &TaskListManagerRow::stepRequested, this,
            [this, row = &row](TaskListManagerRow::Step where) {
                switch (where) {
                case TaskListManagerRow::Step::previous:
                    step(*row, -1);
                    break;
                case TaskListManagerRow::Step::next:
                    step(*row, 1);
                    break;
                case TaskListManagerRow::Step::first:
                case TaskListManagerRow::Step::last:
                    stepToEnd(where == TaskListManagerRow::Step::last);
                    break;
                }
            });
}

// Chooses the row by index and either moves the focus there or just marks the Tab stop. An index
// past the end falls back to the last row: if the keys were on index 4 of five rows and that list
// goes, they land on index 3.
void TaskListManagerSheet::placeKeys(int index, int button, bool focus)
{
    const QList<TaskListManagerRow *> all = rows();
    if (all.isEmpty()) {
        // Without rows there is no list to remember. The row index is kept, so rows that come back
        // later are entered near the old place.
        m_keyListID.clear();
        return;
    }
    TaskListManagerRow *keyRow = all.at(std::clamp(index, 0, int(all.size()) - 1));
    if (focus) {
        // The three members are not set here, because the row reports the arrival through
        // keysArrived and the handler in connectRow() records it.
        keyRow->focusButton(button);
        return;
    }
    // Without focus no arrival is reported, so this part does the same bookkeeping as that
    // handler: one row keeps a key button, the others get -1, and the place is stored.
    const int kept = std::clamp(button, 0, int(keyRow->buttons().size()) - 1);
    for (TaskListManagerRow *row : all)
        row->setKeyButton(row == keyRow ? kept : -1);
    m_keyListID = keyRow->remoteID();
    m_keyRow = int(all.indexOf(keyRow));
    m_keyButton = kept;
}

// Another row starts on its first button, as the rows of every list do.
void TaskListManagerSheet::step(const TaskListManagerRow &from, int direction)
{
    const QList<TaskListManagerRow *> all = rows();
    const int index = int(all.indexOf(&from)) + direction;
    // The range is checked here although placeKeys() would clamp it. Going up from the first row
    // gives -1, and clamping that to 0 would throw the keys from the third button back to the
    // first.
    if (index >= 0 && index < all.size())
        placeKeys(index, 0, true);
}

void TaskListManagerSheet::stepToEnd(bool last)
{
    placeKeys(last ? int(rows().size()) - 1 : 0, 0, true);
}

// Copies the controller's state onto the widgets. It can run at any time and any number of times,
// so it must not clear what the user has typed.
void TaskListManagerSheet::showState()
{
    const TaskListManagementController &controller = *m_s.controller;
    const bool busy = controller.isBusy();
    setLocked(busy);
    m_content->setEnabled(!busy);
    m_busyLine->setVisible(busy);
    // No error becomes an empty text, which takes the place of an earlier message.
    SpokenMessage::show(*m_errorLine, controller.errorMessage().value_or(QString()));
    m_nameForm->setCreationBlocked(controller.creationNeedsRefresh());
    const auto &preview = controller.deletionPreview();
    // The confirmation is filled before it is made visible, so it does not appear with the details
    // of an earlier list. It and the name form share one place: a preview shows the first and
    // hides the second.
    if (preview)
        m_confirmation->showPreview(*preview);
    m_confirmation->setVisible(preview.has_value());
    m_nameForm->setVisible(!preview.has_value());
}

// --- Operations ------------------------------------------------------------------------------

void TaskListManagerSheet::startRefresh()
{
    // The returned task can be dropped: a QCoro task starts when it is called and runs on without
    // its handle. The outcome arrives through the controller's signals.
    refreshLists(m_s.controller, m_s.signIn, m_s.context);
}

void TaskListManagerSheet::startSave()
{
    // The identifier and name are read now and handed over as copies, so the save is not affected
    // by what happens to the form while it runs. No identifier means a new list.
    saveList(m_s.controller, this, m_nameForm->editingListID(), m_nameForm->name(), m_s.signIn,
             m_s.context);
}

void TaskListManagerSheet::startPreparation(const QString &listID)
{
    // A name typed for one list must not count for the next. It is cleared here and not in
    // showState(), which also runs while the user is typing.
    m_confirmation->clearTypedName();
    prepareDeletion(m_s.controller, listID, m_s.signIn, m_s.context);
}

void TaskListManagerSheet::startDeletion()
{
    // No list is named in this call; which one goes is for the controller to know from the
    // preparation before it.
    deleteList(m_s.controller, m_s.signIn, m_s.context);
}

void TaskListManagerSheet::cancelDeletion()
{
    // Taking the preview away is what closes the confirmation: the controller's signal leads to
    // showState(), which brings the name form back.
    m_s.controller->setDeletionPreview(std::nullopt);
    m_confirmation->clearTypedName();
}

void TaskListManagerSheet::openCleanup(const QString &listID, const QString &title,
                                       const QWidget &row)
{
    auto *sheet = new CompletedCleanupSheet(
        {listID, title, m_s.signIn, m_s.context, m_s.clock, m_s.tasksRoot, m_s.sampleMode}, this);
    m_cleanupSheet = sheet;
    sheet->setWindowModality(Qt::WindowModal);
    // Each opening makes a new sheet, which deletes itself after closing. The second handler keeps
    // the list's identifier and not the row, as the row may have been replaced by then.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    connect(sheet, &QDialog::finished, this, [this, listID] { focusCleanupButton(listID); });
    // The place is set before the sheet opens, so that it does not first appear elsewhere and
    // jump.
    placeUnderRow(*sheet, row);
    sheet->open();
}

// Centred on this sheet, the clean-up sheet would hide all of it but its
// margins. Under the row instead, the heading and the list being cleaned
// stay in sight behind it.
void TaskListManagerSheet::placeUnderRow(QWidget &cleanup, const QWidget &row) const
{
    // A window that was not shown yet may not have its final size, and the placing below needs it.
    cleanup.adjustSize();
    const QRect frame = frameGeometry();
    const QRect rowOnScreen(row.mapToGlobal(QPoint(0, 0)), row.size());
    // The anchor mixes two rectangles: left edge and width come from this window with its frame,
    // top and height from the row. The clean-up sheet is thus lined up with the whole sheet but
    // stands clear of the row.
    const QRect anchor(frame.left(), rowOnScreen.top(), frame.width(), rowOnScreen.height());
    const std::optional<QRect> available = ScreenPlacement::availableAt(anchor.center(), this);
    // Without a known screen area the sheet is not moved and opens where a dialog would by
    // default.
    if (!available)
        return;
    // Not shown yet, the clean-up sheet has no frame; it gets one like this sheet's.
    const QSize framed = cleanup.size() + (frame.size() - size());
    cleanup.move(ScreenPlacement::under(anchor, framed, *available));
}

// Back from a rename left by Escape, the keys return to the row they came
// from, on its rename button, so that a second Escape closes the sheet.
void TaskListManagerSheet::focusRenameButton(const QString &listID)
{
    // The list is looked up by its identifier among the present rows. If it is gone meanwhile, the
    // keys stay where they are.
    const QList<TaskListManagerRow *> all = rows();
    for (qsizetype index = 0; index < all.size(); ++index) {
        if (all.at(index)->remoteID() == listID) {
            placeKeys(int(index), TaskListManagerRow::renameButton, true);
            return;
        }
    }
}

// Not every window manager gives the focus back to the widget it left, and
// the rows may have been rebuilt meanwhile: the keys go back to the list's
// clean-up button, as after any dialog opened from a button.
void TaskListManagerSheet::focusCleanupButton(const QString &listID)
{
    const QList<TaskListManagerRow *> all = rows();
    for (qsizetype index = 0; index < all.size(); ++index) {
        if (all.at(index)->remoteID() != listID)
            continue;
        // The window is activated first, because a widget gets the keyboard only in the active
        // window. Button 0 is the clean-up button.
        activateWindow();
        placeKeys(int(index), 0, true);
        return;
    }
}

// Each operation holds the controller until it ends, whatever becomes of the
// sheet meanwhile; the controller never throws, and the sheet follows it
// through its signals.
QCoro::Task<>
TaskListManagerSheet::refreshLists(std::shared_ptr<TaskListManagementController> controller,
                                   GoogleSignInService &signIn, ModelContext &context)
{
    co_await controller->refreshLists(signIn, context);
}

QCoro::Task<>
TaskListManagerSheet::saveList(std::shared_ptr<TaskListManagementController> controller,
                               QPointer<TaskListManagerSheet> sheet, std::optional<QString> listID,
                               QString name, GoogleSignInService &signIn, ModelContext &context)
{
    // The sheet may be destroyed during this wait. The function is therefore static, works on its
    // own copies, and asks the guarded pointer before it touches the sheet again.
    const bool saved = co_await controller->saveList(listID, name, signIn, context);
    if (sheet)
        sheet->endSave(saved, listID);
}

// The sheet was locked while it saved, which took the keys from the form:
// they go back to the renamed list's row, else to the field, for the next
// list or for the name that was not saved.
void TaskListManagerSheet::endSave(bool saved, const std::optional<QString> &listID)
{
    activateWindow();
    if (!saved) {
        m_nameForm->focusName();
        return;
    }
    // The form is reset only after a successful save, so a failed one leaves the name and the
    // rename as they were. The identifier used below is the coroutine's copy and outlives this
    // reset.
    m_nameForm->setEditing(std::nullopt);
    if (listID)
        focusRenameButton(*listID);
    else
        m_nameForm->focusName();
}

QCoro::Task<>
TaskListManagerSheet::prepareDeletion(std::shared_ptr<TaskListManagementController> controller,
                                      QString listID, GoogleSignInService &signIn,
                                      ModelContext &context)
{
    co_await controller->prepareDeletion(listID, signIn, context);
}

QCoro::Task<>
TaskListManagerSheet::deleteList(std::shared_ptr<TaskListManagementController> controller,
                                 GoogleSignInService &signIn, ModelContext &context)
{
    co_await controller->deleteList(signIn, context);
}
