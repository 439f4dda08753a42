#include "TaskListsFakeGoogle.h"

#include "fakegoogle/FakeFault.h"
#include "model/ModelContext.h"
#include "sync/tasklists/TaskListManagementController.h"
#include "sync/tasks/TaskListManagementError.h"
#include "ui/base/DorvikTheme.h"
#include "ui/tasks/TaskListManagerRow.h"
#include "ui/tasks/TaskListManagerSheet.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

using Case = TaskListManagementError::Case;

QString textOf(Case errorCase)
{
    return TaskListManagementError(errorCase).description();
}

const QString deletePrefix =
    u"削除結果を確認できません。自動再試行はしません。一覧を更新して状態をご確認ください。\n"_s;

} // namespace

// The manager sheet on its own, over a cache and FakeGoogle.
class tst_TaskListManagerSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowsFollowTheCache();
    void listAreaHeight_data();
    void listAreaHeight();
    void deletionRefusedAfterAChange_data();
    void deletionRefusedAfterAChange();
    void previewRefusalsShowTheBareReason_data();
    void previewRefusalsShowTheBareReason();
    void typedNameMustMatchTheTitle_data();
    void typedNameMustMatchTheTitle();
    void namesOfTheForm_data();
    void namesOfTheForm();
    void renameReturnsToTheCreateForm();
    void renameByKeyboardTypesInTheNameField();
    void renameWhoseTokenFailsShowsTheRenamePrefix();
    void busySheetCannotBeClosed();
    void screenshots();

private:
    TaskListManagerSheet &open(GoogleSignInService *signIn = nullptr);
    TaskListManagerRow *rowTitled(const QString &title) const;
    void click(const QString &objectName) const;
    void press(TaskListManagerRow *row, const QString &button) const;
    QString errorLine() const;
    bool confirmationShows() const;
    void waitUntilIdle() const;
    template<typename W> W *find(const QString &name) const
    {
        return m_sheet->findChild<W *>(name);
    }

    std::unique_ptr<TaskListsFakeGoogle> f;
    std::shared_ptr<TaskListManagementController> m_controller;
    std::unique_ptr<TaskListManagerSheet> m_sheet;
};

void tst_TaskListManagerSheet::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_TaskListManagerSheet::init()
{
    f = std::make_unique<TaskListsFakeGoogle>();
    m_controller = std::make_shared<TaskListManagementController>(*f->clock, f->root(), false);
}

void tst_TaskListManagerSheet::cleanup()
{
    m_sheet.reset();
    m_controller.reset();
    f.reset();
}

TaskListManagerSheet &tst_TaskListManagerSheet::open(GoogleSignInService *signIn)
{
    m_sheet = std::make_unique<TaskListManagerSheet>(TaskListManagerSheet::Services{
        m_controller, signIn ? *signIn : *f->signIn, *f->context, *f->clock, f->root()});
    m_sheet->show();
    return *m_sheet;
}

TaskListManagerRow *tst_TaskListManagerSheet::rowTitled(const QString &title) const
{
    for (TaskListManagerRow *row : m_sheet->rows()) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

void tst_TaskListManagerSheet::click(const QString &objectName) const
{
    auto *button = find<QAbstractButton>(objectName);
    QVERIFY2(button, qPrintable(objectName));
    button->click();
}

void tst_TaskListManagerSheet::press(TaskListManagerRow *row, const QString &button) const
{
    QVERIFY(row);
    row->findChild<QToolButton *>(button)->click();
}

QString tst_TaskListManagerSheet::errorLine() const
{
    const auto *line = find<QLabel>(u"errorLine"_s);
    return line->isVisibleTo(m_sheet.get()) ? line->text() : QString();
}

bool tst_TaskListManagerSheet::confirmationShows() const
{
    return find<QWidget>(u"deletionConfirmation"_s)->isVisibleTo(m_sheet.get());
}

void tst_TaskListManagerSheet::waitUntilIdle() const
{
    QTRY_VERIFY(!m_controller->isBusy());
}

void tst_TaskListManagerSheet::rowsFollowTheCache()
{
    const QString hidden = f->addList(u"非表示のリスト"_s);
    f->context->fetchByKey<TaskListRecord>(hidden)->setVisible(false);
    const QString gone = f->addList(u"削除済み"_s);
    f->context->fetchByKey<TaskListRecord>(gone)->setLocalDeletedAt(f->clock->now());
    f->context->save();
    open();
    QStringList titles;
    for (TaskListManagerRow *row : m_sheet->rows())
        titles.append(row->title());
    QCOMPARE(titles, (QStringList{u"マイタスク"_s, u"非表示のリスト"_s}));
    QVERIFY(rowTitled(u"非表示のリスト"_s)->findChild<QLabel *>(u"hiddenListBadge"_s));
    QVERIFY(!rowTitled(u"マイタスク"_s)->findChild<QLabel *>(u"hiddenListBadge"_s));
    QCOMPARE(rowTitled(u"マイタスク"_s)
                 ->findChild<QToolButton *>(u"deleteListButton"_s)
                 ->accessibleName(),
             u"マイタスクの削除を確認"_s);

    f->addList(u"あとから"_s);
    QTRY_VERIFY(rowTitled(u"あとから"_s));
}

void tst_TaskListManagerSheet::listAreaHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    QTest::newRow("none") << 0 << 80;
    QTest::newRow("one") << 1 << 80;
    QTest::newRow("two") << 2 << 88;
    QTest::newRow("five") << 5 << 220;
    QTest::newRow("six") << 6 << 240;
    QTest::newRow("twenty") << 20 << 240;
}

void tst_TaskListManagerSheet::listAreaHeight()
{
    QFETCH(int, rows);
    QFETCH(int, height);
    QCOMPARE(TaskListManagerSheet::listAreaHeight(rows), height);
}

void tst_TaskListManagerSheet::deletionRefusedAfterAChange_data()
{
    QTest::addColumn<bool>("queueAMove");
    QTest::addColumn<QString>("reason");
    QTest::newRow("task added on Google") << false << textOf(Case::changedSincePreview);
    QTest::newRow("move queued after the preview") << true << textOf(Case::pendingWrites);
}

void tst_TaskListManagerSheet::deletionRefusedAfterAChange()
{
    QFETCH(bool, queueAMove);
    QFETCH(QString, reason);
    const QString work = f->addList(u"仕事"_s);
    f->addTask(work, u"報告書"_s);
    open();
    press(rowTitled(u"仕事"_s), u"deleteListButton"_s);
    QTRY_VERIFY(confirmationShows());
    if (queueAMove)
        f->queueMove(f->defaultListID, work);
    else
        f->store().seedTask(work, {{u"title"_s, u"別端末で追加"_s}});
    find<QLineEdit>(u"confirmNameField"_s)->insert(u"仕事"_s);
    click(u"confirmDeletionButton"_s);
    waitUntilIdle();

    QCOMPARE(errorLine(), deletePrefix + reason);
    QVERIFY(!confirmationShows());
    QCOMPARE(f->fake->requestCount(u"tasks.tasklists.delete"_s), 0);
    QVERIFY(rowTitled(u"仕事"_s));
}

void tst_TaskListManagerSheet::previewRefusalsShowTheBareReason_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("reason");
    QTest::newRow("last list") << u"last"_s << textOf(Case::lastList);
    QTest::newRow("default list") << u"default"_s << textOf(Case::defaultList);
    QTest::newRow("assigned task") << u"assigned"_s << textOf(Case::assignedTasks);
    QTest::newRow("queued move into it") << u"queued"_s << textOf(Case::pendingWrites);
    QTest::newRow("missing on Google") << u"missing"_s << textOf(Case::listMissing);
}

void tst_TaskListManagerSheet::previewRefusalsShowTheBareReason()
{
    QFETCH(QString, refusal);
    QFETCH(QString, reason);
    QString target = u"マイタスク"_s;
    if (refusal != u"last") {
        const QString work = f->addList(u"仕事"_s);
        f->addList(u"家"_s);
        if (refusal != u"default")
            target = u"仕事"_s;
        if (refusal == u"assigned")
            f->addTask(work, u"ドキュメントから"_s, {.assigned = true});
        if (refusal == u"queued")
            f->queueMove(f->defaultListID, work);
        if (refusal == u"missing")
            f->store().deleteList(work);
    }
    open();
    press(rowTitled(target), u"deleteListButton"_s);
    waitUntilIdle();
    QCOMPARE(errorLine(), reason);
    QVERIFY(!confirmationShows());
    QVERIFY(find<QWidget>(u"nameForm"_s)->isVisibleTo(m_sheet.get()));
    QCOMPARE(f->writeCount(), 0);
}

void tst_TaskListManagerSheet::typedNameMustMatchTheTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    const QString school = u"がっこう"_s.normalized(QString::NormalizationForm_C);
    QTest::newRow("exact") << u"Work"_s << u"Work"_s << true;
    QTest::newRow("trailing space") << u"Work"_s << u"Work "_s << false;
    QTest::newRow("leading space") << u"Work"_s << u" Work"_s << false;
    QTest::newRow("other letter case") << u"Work"_s << u"work"_s << false;
    QTest::newRow("exact kana") << school << school << true;
    QTest::newRow("decomposed kana")
        << school << school.normalized(QString::NormalizationForm_D) << true;
}

void tst_TaskListManagerSheet::typedNameMustMatchTheTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    f->addList(title);
    open();
    press(rowTitled(title), u"deleteListButton"_s);
    QTRY_VERIFY(confirmationShows());
    auto *confirm = find<QPushButton>(u"confirmDeletionButton"_s);
    QVERIFY(!confirm->isEnabled());
    find<QLineEdit>(u"confirmNameField"_s)->insert(typed);
    QCOMPARE(confirm->isEnabled(), enabled);

    // "削除しない" sends nothing and brings the form back.
    click(u"cancelDeletionButton"_s);
    QVERIFY(!confirmationShows());
    QVERIFY(!m_controller->deletionPreview());
    QCOMPARE(f->writeCount(), 0);
}

void tst_TaskListManagerSheet::namesOfTheForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("stored"); // empty: refused
    const QString longest(1024, u'あ');
    QTest::newRow("1,024 characters") << longest << true << longest;
    QTest::newRow("1,025 characters") << QString(1025, u'あ') << true << QString();
    QTest::newRow("blanks only") << u"  \n "_s << false << QString();
    QTest::newRow("blanks around a name") << u" 買い物 "_s << true << u"買い物"_s;
}

void tst_TaskListManagerSheet::namesOfTheForm()
{
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QFETCH(QString, stored);
    open();
    auto *name = find<QLineEdit>(u"listNameField"_s);
    auto *save = find<QPushButton>(u"saveListButton"_s);
    QCOMPARE(save->text(), u"作成"_s);
    name->insert(typed);
    QCOMPARE(save->isEnabled(), enabled);
    save->click();
    waitUntilIdle();
    if (stored.isEmpty()) {
        QCOMPARE(errorLine(), enabled ? textOf(Case::invalidName) : QString());
        QCOMPARE(name->text(), typed);
        QCOMPARE(f->writeCount(), 0);
        return;
    }
    QCOMPARE(errorLine(), QString());
    QCOMPARE(name->text(), QString());
    QCOMPARE(f->writeCount(), 1);
    QTRY_VERIFY(rowTitled(stored));
}

void tst_TaskListManagerSheet::renameReturnsToTheCreateForm()
{
    const QString work = f->addList(u"仕事"_s);
    open();
    press(rowTitled(u"仕事"_s), u"renameListButton"_s);
    QCOMPARE(find<QLabel>(u"nameFormHeading"_s)->text(), u"リスト名を変更"_s);
    auto *name = find<QLineEdit>(u"listNameField"_s);
    QCOMPARE(name->text(), u"仕事"_s);
    QCOMPARE(find<QPushButton>(u"saveListButton"_s)->text(), u"変更"_s);
    QVERIFY(find<QPushButton>(u"cancelRenameButton"_s)->isVisibleTo(m_sheet.get()));
    name->setText(u"仕事（共有）"_s);
    click(u"saveListButton"_s);
    waitUntilIdle();
    QCOMPARE(f->store().taskList(work).title, u"仕事（共有）"_s);
    QCOMPARE(find<QLabel>(u"nameFormHeading"_s)->text(), u"新しいリスト"_s);
    QCOMPARE(name->text(), QString());
    QTRY_VERIFY(rowTitled(u"仕事（共有）"_s));
}

// The row's pencil pressed with Space leaves the keys in the name field,
// where typing replaces the old name.
void tst_TaskListManagerSheet::renameByKeyboardTypesInTheNameField()
{
    f->addList(u"仕事"_s);
    open();
    m_sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_sheet.get()));
    auto *pencil = rowTitled(u"仕事"_s)->findChild<QToolButton *>(u"renameListButton"_s);
    QVERIFY(pencil);
    pencil->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pencil, Qt::Key_Space);
    auto *name = find<QLineEdit>(u"listNameField"_s);
    QCOMPARE(QApplication::focusWidget(), name);
    QTest::keyClicks(name, u"Work"_s);
    QCOMPARE(name->text(), u"Work"_s);
}

void tst_TaskListManagerSheet::renameWhoseTokenFailsShowsTheRenamePrefix()
{
    GatedTokenSignInClient gated(
        {TaskListsFakeGoogle::account, f->fake->issueAccessToken(TaskListsFakeGoogle::account)});
    GoogleSignInService signIn(gated, {QJsonValue(u"test.apps.googleusercontent.com"_s), u"s"_s});
    open(&signIn);
    press(rowTitled(u"マイタスク"_s), u"renameListButton"_s);
    find<QLineEdit>(u"listNameField"_s)->setText(u"受信箱"_s);
    click(u"saveListButton"_s);
    QTRY_COMPARE(gated.refreshes.size(), 1);
    gated.endRefreshes(true);
    waitUntilIdle();
    QVERIFY(errorLine().startsWith(u"変更結果を確認できません。一覧を更新してください。\n"_s));
    QCOMPARE(find<QLineEdit>(u"listNameField"_s)->text(), u"受信箱"_s);
    QCOMPARE(f->fake->requests().size(), 0);
    m_sheet.reset();
}

void tst_TaskListManagerSheet::busySheetCannotBeClosed()
{
    f->fake->injectFault(u"tasks.tasklists.list"_s, FakeFault::hold());
    open();
    click(u"refreshListsButton"_s);
    QTRY_COMPARE(f->fake->heldCount(), 1);
    QVERIFY(find<QWidget>(u"busyLine"_s)->isVisibleTo(m_sheet.get()));
    for (const QString &name :
         {u"closeSheetButton"_s, u"refreshListsButton"_s, u"saveListButton"_s, u"listNameField"_s})
        QVERIFY2(!find<QWidget>(name)->isEnabled(), qPrintable(name));
    QVERIFY(!rowTitled(u"マイタスク"_s)->isEnabled());

    QTest::keyClick(m_sheet.get(), Qt::Key_Escape);
    m_sheet->reject();
    QVERIFY(!m_sheet->close());
    QVERIFY(m_sheet->isVisible());

    f->fake->releaseHeld();
    waitUntilIdle();
    QVERIFY(!find<QWidget>(u"busyLine"_s)->isVisibleTo(m_sheet.get()));
    QVERIFY(find<QWidget>(u"closeSheetButton"_s)->isEnabled());
    click(u"closeSheetButton"_s);
    QVERIFY(!m_sheet->isVisible());
}

// Pictures for a person to look at, under the test's build folder.
void tst_TaskListManagerSheet::screenshots()
{
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
    QVERIFY(QDir().mkpath(folder));
    const QString work = f->addList(u"仕事"_s);
    f->addTask(work, u"報告書"_s);
    f->addTask(work, u"議事録"_s, {TaskListsFakeGoogle::completed});
    f->addList(u"買い物リスト"_s);
    const QString hidden = f->addList(QString(200, u'長'));
    f->context->fetchByKey<TaskListRecord>(hidden)->setVisible(false);
    f->context->save();
    for (const auto scheme : {DorvikTheme::ColorScheme::light, DorvikTheme::ColorScheme::dark}) {
        DorvikTheme::applyColorScheme(scheme);
        const QString suffix = scheme == DorvikTheme::ColorScheme::light ? u"light"_s : u"dark"_s;
        open();
        QVERIFY(m_sheet->grab().save(folder + u"/manager-"_s + suffix + u".png"_s));
        press(rowTitled(u"仕事"_s), u"renameListButton"_s);
        QVERIFY(m_sheet->grab().save(folder + u"/manager-rename-"_s + suffix + u".png"_s));
        press(rowTitled(u"仕事"_s), u"deleteListButton"_s);
        waitUntilIdle();
        QVERIFY(confirmationShows());
        find<QLineEdit>(u"confirmNameField"_s)->insert(u"仕事"_s);
        QCoreApplication::processEvents();
        QVERIFY(m_sheet->grab().save(folder + u"/manager-delete-"_s + suffix + u".png"_s));
        click(u"cancelDeletionButton"_s);
        press(rowTitled(u"マイタスク"_s), u"deleteListButton"_s);
        waitUntilIdle();
        QVERIFY(!errorLine().isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(m_sheet->grab().save(folder + u"/manager-error-"_s + suffix + u".png"_s));
    }
    DorvikTheme::applyColorScheme(std::nullopt);
}

QTEST_MAIN(tst_TaskListManagerSheet)
#include "tst_TaskListManagerSheet.moc"
