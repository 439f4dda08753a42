// The capture panel over the real window: nothing else in the window acts
// while it is up, and the keys that cancel keep what the user typed.

#include "CalendarEditFixture.h"
#include "HeardEvents.h"
#include "TabStopRings.h"

#include "ui/base/DisclosureGroup.h"
#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/EditorEscape.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/QuickCreationSheet.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/window/QuickCapturePresenter.h"
#include "ui/window/UndoHistory.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUndoStack>

using namespace Qt::Literals::StringLiterals;

class tst_CapturePanelInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { m_f.reset(); }

    void windowRefreshKeepsTheShadeOnTop_data();
    void windowRefreshKeepsTheShadeOnTop();
    void windowShortcutsDoNothingUnderThePanel_data();
    void windowShortcutsDoNothingUnderThePanel();
    void cancelKeysKeepTypedInput_data();
    void cancelKeysKeepTypedInput();
    void everyStopOfThePanelActs_data();
    void everyStopOfThePanelActs();
    void closingGivesTheFocusBack_data();
    void closingGivesTheFocusBack();
    void closingThePopoverGivesItsButtonTheKeys();
    void tabLeavesTheNotesUntouched_data();
    void tabLeavesTheNotesUntouched();
    void notesTakeThePastedPlainText_data();
    void notesTakeThePastedPlainText();
    void tallTaskFormScrollsEveryStopIntoView();

private:
    QuickCreationSheet *openSheet() const { return m_f->view->quickCapture().openSheet(); }
    QLineEdit *visibleTitle() const;
    // Opens the panel on `tab` ("event" or "task") and gives its notes the keys.
    QPlainTextEdit *focusNotes(const QString &tab) const;
    // What takes a click at the centre of `overlay`: the shade or the panel.
    bool isCoveredByThePanel(const QWidget &overlay) const;

    std::unique_ptr<CalendarEditFixture> m_f;
};

void tst_CapturePanelInWindow::initTestCase()
{
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    DorvikTheme::installApplicationLook();
}

void tst_CapturePanelInWindow::init()
{
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->addCalendar();
}

QLineEdit *tst_CapturePanelInWindow::visibleTitle() const
{
    QuickCreationSheet *sheet = openSheet();
    const bool event = sheet->kind() == QuickCaptureKind::event;
    return sheet->findChild<QLineEdit *>(event ? u"eventEditorTitle"_s : u"taskEditorTitle"_s);
}

bool tst_CapturePanelInWindow::isCoveredByThePanel(const QWidget &overlay) const
{
    ContentView &view = *m_f->view;
    QWidget *hit = view.childAt(overlay.mapTo(&view, overlay.rect().center()));
    CapturePanel *panel = view.quickCapture().openPanel();
    return hit && (hit == panel->dimming() || hit == panel || panel->isAncestorOf(hit));
}

void tst_CapturePanelInWindow::windowRefreshKeepsTheShadeOnTop_data()
{
    QTest::addColumn<QString>("refresh");
    QTest::newRow("store change") << u"store"_s;
    QTest::newRow("setting") << u"setting"_s;
    QTest::newRow("undo notice") << u"undo"_s;
}

// The side panel and the banners are raised on every refresh of the
// window; none may come up through the shade, where it would take clicks.
void tst_CapturePanelInWindow::windowRefreshKeepsTheShadeOnTop()
{
    QFETCH(QString, refresh);
    ContentView &view = m_f->signedInWindow();
    view.setShowingVisibilityPanel(true);
    view.handleQuickEventNotification({{u"title"_s, u"会議"_s}});
    QVERIFY(openSheet());
    auto *sidePanel = m_f->find<QWidget>(u"sidePanel"_s);
    QVERIFY(sidePanel && sidePanel->isVisible());
    QVERIFY(isCoveredByThePanel(*sidePanel));

    if (refresh == u"store") {
        m_f->context->insert(std::make_shared<TaskListRecord>(u"list-2"_s, u"仕事"_s, true,
                                                              std::nullopt, std::nullopt));
        m_f->context->save();
    } else if (refresh == u"setting") {
        m_f->settings->setValue(SettingsKeys::showTasksInCalendar, false);
    } else {
        view.undoHistory().showUndoNotice(u"タスクを削除しました"_s);
    }
    QCoreApplication::processEvents();

    QVERIFY(isCoveredByThePanel(*sidePanel));
    auto *undoBanner = m_f->find<QWidget>(u"undoBannerSlot"_s);
    if (undoBanner->isVisible())
        QVERIFY(isCoveredByThePanel(*undoBanner));
    QCOMPARE(openSheet()->title(), u"会議"_s);
}

void tst_CapturePanelInWindow::windowShortcutsDoNothingUnderThePanel_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<QString>("focus"); // where the focus is in the panel
    QTest::newRow("search from the title") << (Qt::CTRL | Qt::Key_F) << u"title"_s;
    QTest::newRow("undo from a tab") << (Qt::CTRL | Qt::Key_Z) << u"tab"_s;
}

// A search opened from the panel would lie behind it and could open a task
// over the typed title; an undo would change the window under the form.
void tst_CapturePanelInWindow::windowShortcutsDoNothingUnderThePanel()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(QString, focus);
    ContentView &view = m_f->signedInWindow();
    const auto task = m_f->addTask(std::nullopt);
    int undone = 0;
    view.undoHistory().registerTaskUndo(
        task, u"削除"_s,
        [&](const auto &undoneTask) {
            ++undone;
            return undoneTask;
        },
        [](const auto &redoneTask) { return redoneTask; });
    view.handleQuickEventNotification({{u"title"_s, u"会議"_s}});
    QLineEdit *title = visibleTitle();
    QTRY_COMPARE(QApplication::focusWidget(), title);
    QWidget *target = title;
    if (focus == u"tab") {
        target = openSheet()->findChild<QWidget *>(u"quickCaptureTabTask"_s);
        target->setFocus();
    }

    QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
    QCoreApplication::processEvents();

    QVERIFY(view.weekCalendarView());
    QVERIFY(!view.weekCalendarView()->globalSearch());
    QCOMPARE(undone, 0);
    QVERIFY(view.undoHistory().stack().canUndo());
    QVERIFY(openSheet());
    QCOMPARE(openSheet()->title(), u"会議"_s);
}

void tst_CapturePanelInWindow::cancelKeysKeepTypedInput_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("typed"); // "title", "notes" or nothing
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<bool>("closes");

    const QKeyCombination escape(Qt::Key_Escape);
    for (const QString &tab : {u"event"_s, u"task"_s}) {
        QTest::addRow("%s, untouched", qPrintable(tab)) << tab << QString() << escape << true;
        QTest::addRow("%s, title typed", qPrintable(tab)) << tab << u"title"_s << escape << false;
        QTest::addRow("%s, notes typed", qPrintable(tab)) << tab << u"notes"_s << escape << false;
    }
    QTest::newRow("task, title typed, Ctrl+.")
        << u"task"_s << u"title"_s << (Qt::CTRL | Qt::Key_Period) << false;
}

// The title and notes are shared by both tabs, so neither editor alone can
// tell whether the form was touched: one rule holds for the whole form.
void tst_CapturePanelInWindow::cancelKeysKeepTypedInput()
{
    QFETCH(QString, tab);
    QFETCH(QString, typed);
    QFETCH(QKeyCombination, keys);
    QFETCH(bool, closes);
    ContentView &view = m_f->signedInWindow();
    if (tab == u"event")
        view.handleQuickEventNotification({});
    else
        view.handleQuickTaskNotification({});
    QuickCreationSheet *sheet = openSheet();
    QVERIFY(sheet);
    QLineEdit *title = visibleTitle();
    QTRY_COMPARE(QApplication::focusWidget(), title);
    if (typed == u"title") {
        QTest::keyClicks(title, u"abc"_s);
    } else if (typed == u"notes") {
        if (tab == u"event")
            sheet->eventEditor()->setNotes(u"メモ"_s);
        else
            QTest::keyClicks(sheet->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s), u"abc"_s);
        title->setFocus();
    }

    const QPointer<CapturePanel> panel = view.quickCapture().openPanel();
    HeardEvents heard;
    QTest::keyClick(title, keys.key(), keys.keyboardModifiers());
    QCoreApplication::processEvents();

    QVERIFY(panel);
    QCOMPARE(panel->isClosing(), closes);
    QCOMPARE(panel->isVisible(), !closes);
    if (closes)
        return;
    QVERIFY(sheet->isTouched());
    // A reader hears why nothing closed, as in the editors.
    const auto told = heard.about(&view, QAccessible::ObjectShow);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().name, EditorEscape::refusedText);
}

void tst_CapturePanelInWindow::everyStopOfThePanelActs_data()
{
    QTest::addColumn<QString>("tab");
    QTest::newRow("event") << u"event"_s;
    QTest::newRow("task") << u"task"_s;
}

// Tab goes round the form's fields and buttons, and nothing else: the
// panel's scrolling frame stopped the keys and did nothing with them.
void tst_CapturePanelInWindow::everyStopOfThePanelActs()
{
    QFETCH(QString, tab);
    ContentView &view = m_f->signedInWindow();
    if (tab == u"event")
        view.handleQuickEventNotification({});
    else
        view.handleQuickTaskNotification({});
    QVERIFY(openSheet());
    QLineEdit *title = visibleTitle();
    QTRY_COMPARE(QApplication::focusWidget(), title);

    const QList<QWidget *> stops = tabChain(*title);
    QVERIFY(stops.contains(title));
    QCOMPARE(idleStops(stops), QStringList());
}

void tst_CapturePanelInWindow::closingGivesTheFocusBack_data()
{
    QTest::addColumn<QString>("tab");
    QTest::newRow("event") << u"event"_s;
    QTest::newRow("task") << u"task"_s;
}

// A keyboard user who opens the panel from a control finds the keyboard
// there again once the panel is gone, not on whatever Tab would reach next;
// a reader hears them arrive there alone, not pass through another widget.
void tst_CapturePanelInWindow::closingGivesTheFocusBack()
{
    QFETCH(QString, tab);
    ContentView &view = m_f->signedInWindow();
    auto *opener = view.findChild<QWidget *>(u"displayModeWeek"_s);
    QVERIFY(opener);
    opener->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), opener);
    if (tab == u"event")
        view.handleQuickEventNotification({});
    else
        view.handleQuickTaskNotification({});
    QVERIFY(openSheet());
    QLineEdit *title = visibleTitle();
    QTRY_COMPARE(QApplication::focusWidget(), title);
    QCoreApplication::processEvents();

    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    QTest::keyClick(title, Qt::Key_Escape);
    QTRY_VERIFY(!view.quickCapture().openPanel());
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), opener);
    QStringList told;
    for (const HeardEvents::Event &event : heard.about(&view, QAccessible::Focus))
        told.append(event.owner->objectName());
    QCOMPARE(told, QStringList{opener->objectName()});
}

// The repeat settings, opened from their button by the keyboard and closed
// by Escape, give the keys back to that button, also once the window is
// active again after its popover: the title took them, and Tab had to find
// the way back.
void tst_CapturePanelInWindow::closingThePopoverGivesItsButtonTheKeys()
{
    ContentView &view = m_f->signedInWindow();
    view.handleQuickEventNotification({});
    QVERIFY(openSheet());
    QTRY_COMPARE(QApplication::focusWidget(), visibleTitle());
    // The opening settled, as before a first key of the user.
    QCoreApplication::processEvents();
    auto *repeat = openSheet()->findChild<QPushButton *>(u"eventEditorRepeatButton"_s);
    QVERIFY(repeat);
    repeat->setFocus(Qt::TabFocusReason);
    QTest::keyClick(repeat, Qt::Key_Space);
    QWidget *popover = nullptr;
    QTRY_VERIFY((popover = QApplication::activePopupWidget()));
    QCOMPARE(QAccessible::queryAccessibleInterface(popover)->text(QAccessible::Name),
             u"繰り返し設定"_s);
    QTest::keyClick(popover->focusWidget() ? popover->focusWidget() : popover, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE(QApplication::focusWidget(), repeat);
    // The window active again, as a window manager makes it once the
    // popover is gone.
    repeat->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(repeat->window()));
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), repeat);
}

QPlainTextEdit *tst_CapturePanelInWindow::focusNotes(const QString &tab) const
{
    ContentView &view = m_f->signedInWindow();
    if (tab == u"event")
        view.handleQuickEventNotification({});
    else
        view.handleQuickTaskNotification({});
    QuickCreationSheet *sheet = openSheet();
    if (!sheet)
        return nullptr;
    if (!QTest::qWaitFor([this] { return QApplication::focusWidget() == visibleTitle(); }))
        return nullptr;
    auto *notes = tab == u"event"
                      ? sheet->eventEditor()->findChild<QPlainTextEdit *>(u"notesSource"_s)
                      : sheet->taskEditor()->findChild<QPlainTextEdit *>(u"taskEditorNotes"_s);
    if (notes)
        notes->setFocus(Qt::TabFocusReason);
    return notes;
}

void tst_CapturePanelInWindow::tabLeavesTheNotesUntouched_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<Qt::Key>("key");
    for (const QString &tab : {u"event"_s, u"task"_s}) {
        QTest::addRow("%s, Tab", qPrintable(tab)) << tab << Qt::Key_Tab;
        QTest::addRow("%s, Shift+Tab", qPrintable(tab)) << tab << Qt::Key_Backtab;
    }
}

// Tab moves on from the notes as from any field of the form: no tab is
// typed, so the panel still counts as untouched and Escape closes it.
void tst_CapturePanelInWindow::tabLeavesTheNotesUntouched()
{
    QFETCH(QString, tab);
    QFETCH(Qt::Key, key);
    QPlainTextEdit *notes = focusNotes(tab);
    QVERIFY(notes);
    QCOMPARE(QApplication::focusWidget(), notes);
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::keyClick(notes, key, modifiers);
    QVERIFY(QApplication::focusWidget() != notes);
    QVERIFY(notes->toPlainText().isEmpty());
    QuickCreationSheet *sheet = openSheet();
    QVERIFY(!sheet->isTouched());

    const QPointer<CapturePanel> panel = m_f->view->quickCapture().openPanel();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(!panel || panel->isClosing());
}

void tst_CapturePanelInWindow::notesTakeThePastedPlainText_data()
{
    QTest::addColumn<QString>("tab");
    QTest::newRow("event") << u"event"_s;
    QTest::newRow("task") << u"task"_s;
}

// A clipboard that offers Markdown first gives the notes its plain text,
// the link target and the markers included.
void tst_CapturePanelInWindow::notesTakeThePastedPlainText()
{
    QFETCH(QString, tab);
    QPlainTextEdit *notes = focusNotes(tab);
    QVERIFY(notes);
    const QString markdown = u"# 議題\n\n- [資料](https://example.com/a)"_s;
    auto *mime = new QMimeData;
    mime->setData(u"text/markdown"_s, markdown.toUtf8());
    mime->setText(markdown);
    QGuiApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
    QuickCreationSheet *sheet = openSheet();
    QCOMPARE(sheet->eventNotes(), markdown);
    QCOMPARE(sheet->taskNotes(), markdown);
}

// On a screen that shows only 560 pixels of the window (its bottom below
// the screen's), the task form with its date, repeat and parent rows shown
// is taller than that: the panel ends on the screen, and Tab brings each of
// the form's stops, 作成 included, into view there.
void tst_CapturePanelInWindow::tallTaskFormScrollsEveryStopIntoView()
{
    ContentView &view = m_f->signedInWindow();
    view.resize(1000, ContentView::minimumHeight);
    const QRect screen = view.screen()->availableGeometry();
    view.move(view.x(), screen.bottom() + 1 - 560);
    const int shownHeight = screen.bottom() + 1 - view.mapToGlobal(QPoint()).y();
    QVERIFY(shownHeight <= 560);
    view.handleQuickTaskNotification({});
    QuickCreationSheet *sheet = openSheet();
    QVERIFY(sheet);
    QLineEdit *title = visibleTitle();
    QTRY_COMPARE(QApplication::focusWidget(), title);
    QTest::keyClicks(title, u"Report"_s);
    TaskEditorSheet *editor = sheet->taskEditor();
    editor->findChild<QCheckBox *>(u"taskEditorHasDueDate"_s)->click();
    editor->findChild<QCheckBox *>(u"taskEditorRepeats"_s)->click();
    editor->findChild<DisclosureGroup *>(u"taskEditorParentGroup"_s)->setExpanded(true);
    CapturePanel *panel = view.quickCapture().openPanel();
    QVERIFY(panel);
    QTRY_VERIFY(sheet->height() > shownHeight);
    QTRY_COMPARE(panel->height(), shownHeight);

    // Each stop as Tab reaches it, round the form once.
    QWidget *viewport = panel->scrollView()->viewport();
    QList<QWidget *> reached;
    for (QWidget *stop = title; stop && !reached.contains(stop) && reached.size() < 80;
         stop = QApplication::focusWidget()) {
        reached.append(stop);
        const QRect shown(stop->mapTo(viewport, QPoint()), stop->size());
        QVERIFY2(viewport->rect().contains(shown), qPrintable(stop->objectName()));
        QVERIFY2(screen.contains(QRect(stop->mapToGlobal(QPoint()), stop->size())),
                 qPrintable(stop->objectName()));
        QTest::keyClick(stop, Qt::Key_Tab);
    }
    QVERIFY(reached.contains(editor->findChild<QWidget *>(u"taskEditorSave"_s)));
}

QTEST_MAIN(tst_CapturePanelInWindow)
#include "tst_CapturePanelInWindow.moc"
