// A task list deleted on Google by another device, against FakeGoogle on
// loopback: the pull hides it with its tasks, and no list menu of the
// window offers it or starts a new task on it, whatever its tick in the side
// panel says.

#include "SignedInWindowFixture.h"

#include "ui/capture/QuickCreationSheet.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/window/ContentView.h"
#include "ui/window/QuickCapturePresenter.h"
#include "ui/window/SidebarIcon.h"
#include "ui/window/TaskEditorPresenter.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

using namespace Qt::StringLiterals;

namespace {

const QString &listID = SignedInWindowFixture::listID;
// First in title order, so that it would be a new task's list.
const QString goneListID = u"list-later"_s;
const QString goneTitle = u"あとで買う"_s;

} // namespace

class tst_DeletedListMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup() { m_f.reset(); }

    void listMenusOfferOnlyListsGoogleHas_data();
    void listMenusOfferOnlyListsGoogleHas();

private:
    void deleteOnGoogle();
    // Ticks or unticks the gone list in the side panel, as the user does.
    void tick(bool visible);
    // The form of `menu`: "new task", "new task on a day" or "existing task".
    TaskEditorSheet *open(const QString &menu);
    // The list IDs the open list chooser offers, in its order.
    static QStringList offered(TaskEditorSheet &sheet);
    QStringList listsOnGoogle() const;

    std::unique_ptr<SignedInWindowFixture> m_f;
};

void tst_DeletedListMenus::init()
{
    m_f = SignedInWindowFixture::start();
    m_f->tasksOnGoogle().insertList(goneTitle, goneListID);
    m_f->tasksOnGoogle().seedTask(listID, {{u"id"_s, u"milk"_s}, {u"title"_s, u"牛乳を買う"_s}});
    m_f->syncNow();
    QVERIFY(m_f->context->fetchByKey<TaskListRecord>(goneListID));
    QVERIFY(m_f->context->fetchByKey<TaskRecord>(u"milk"_s));
    // Listed, it comes first, and a new task would start on it.
    QCOMPARE(m_f->view->queries().taskLists().first()->remoteID(), goneListID);
}

void tst_DeletedListMenus::deleteOnGoogle()
{
    m_f->tasksOnGoogle().deleteList(goneListID);
    m_f->syncNow();
    // Hidden, not deleted: its row stays in the cache.
    const auto gone = m_f->context->fetchByKey<TaskListRecord>(goneListID);
    QVERIFY(gone);
    QVERIFY(!gone->isVisible());
}

void tst_DeletedListMenus::tick(bool visible)
{
    if (!m_f->view->showingVisibilityPanel())
        QTest::mouseClick(m_f->find<SidebarIcon>(u"sidebarPanelToggle"_s), Qt::LeftButton);
    QCheckBox *box = nullptr;
    for (QCheckBox *candidate : m_f->view->findChildren<QCheckBox *>(u"taskListToggle"_s)) {
        if (candidate->property("remoteID").toString() == goneListID &&
            candidate->isVisibleTo(m_f->view.get()))
            box = candidate;
    }
    QVERIFY(box);
    // On its tick: the row is as wide as the panel, and its middle is empty.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QCOMPARE(m_f->context->fetchByKey<TaskListRecord>(goneListID)->isVisible(), visible);
}

TaskEditorSheet *tst_DeletedListMenus::open(const QString &menu)
{
    TaskEditorPresenter &editor = m_f->view->taskEditor();
    if (menu == u"existing task")
        editor.openTaskEditor(m_f->context->fetchByKey<TaskRecord>(u"milk"_s));
    else if (menu == u"new task on a day")
        m_f->view->quickCapture().presentQuickAdd(QDate(2025, 3, 14));
    else
        editor.openNewTaskCapture();
    if (menu == u"new task on a day") {
        QuickCreationSheet *capture = m_f->view->quickCapture().openSheet();
        return capture ? capture->taskEditor() : nullptr;
    }
    return editor.sheet();
}

QStringList tst_DeletedListMenus::offered(TaskEditorSheet &sheet)
{
    sheet.openListChooser();
    QStringList ids;
    QListWidget *options = sheet.listOptions();
    for (int row = 0; options && row < options->count(); ++row)
        ids.append(options->item(row)->data(Qt::UserRole).toString());
    return ids;
}

QStringList tst_DeletedListMenus::listsOnGoogle() const
{
    QStringList ids;
    for (const FakeTaskList &list : m_f->tasksOnGoogle().taskLists())
        ids.append(list.id);
    ids.sort();
    return ids;
}

void tst_DeletedListMenus::listMenusOfferOnlyListsGoogleHas_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("tickByUser");
    for (const QString &menu : {u"new task"_s, u"new task on a day"_s, u"existing task"_s}) {
        for (const QString &tick :
             {u"none"_s, u"unticked before the deletion"_s, u"ticked again after the deletion"_s}) {
            QTest::addRow("%s, %s", qPrintable(menu), qPrintable(tick)) << menu << tick;
        }
    }
}

void tst_DeletedListMenus::listMenusOfferOnlyListsGoogleHas()
{
    QFETCH(QString, menu);
    QFETCH(QString, tickByUser);
    if (tickByUser == u"unticked before the deletion"_s)
        tick(false);
    deleteOnGoogle();
    if (tickByUser == u"ticked again after the deletion"_s)
        tick(true);
    QPointer<TaskEditorSheet> sheet = open(menu);
    QVERIFY(sheet);

    QStringList ids = offered(*sheet);
    QVERIFY(!ids.contains(goneListID));
    ids.sort();
    QCOMPARE(ids, listsOnGoogle());
    if (menu == u"existing task") {
        QCOMPARE(sheet->listLabel(), u"個人"_s);
        return;
    }
    // A new task starts on the first list that takes it, never the gone one.
    QCOMPARE(sheet->form().selectedListID, offered(*sheet).first());
    QVERIFY(sheet->listLabel() != u"リストを選択"_s);
    QVERIFY(sheet->listLabel() != goneTitle);
    sheet->findChild<QLineEdit *>(u"taskEditorTitle"_s)->setText(u"パン"_s);
    QVERIFY(sheet->canSave());
}

QTEST_MAIN(tst_DeletedListMenus)
#include "tst_DeletedListMenus.moc"
