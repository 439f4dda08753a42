// Grabs the series result banner over the week view, each series sheet as
// the window presents it and the move and stored-zone sheets as the event
// editor presents them, light and dark, to PNG files under the build folder
// ("screenshots"), for a person to look at; and checks that no text of a
// sheet, the task editor, the task-list sheets or the settings is cut off in
// the smallest window.

#include "CalendarEditFixture.h"
#include "SeriesSheetWindowFixture.h"

#include "model/PendingCalendarKind.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/settings/CalendarSettingsView.h"
#include "ui/tasks/CompletedCleanupSheet.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/tasks/TaskListManagerRow.h"
#include "ui/tasks/TaskListManagerSheet.h"
#include "ui/window/EventEditorPresenter.h"
#include "ui/window/TaskEditorPresenter.h"
#include "ui/window/TaskListManagerPresenter.h"

#include <QDir>
#include <QLocale>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QToolButton>
#include <ctime>

using namespace Qt::Literals::StringLiterals;

// Makes the slot usable as the type of a data column: Qt Test stores column values by meta type,
// and QFETCH reads them back the same way.
Q_DECLARE_METATYPE(PresentationSlot)

class tst_OperationSheetScreenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void bannerOverTheWeek_data();
    void bannerOverTheWeek();
    void sheets_data();
    void sheets();
    void editorSheets_data();
    void editorSheets();
    void taskAndSettingsViews_data();
    void taskAndSettingsViews();

private:
    void save(QWidget &widget, const QString &name);
    static void checkTextsFit(QWidget &sheet);

    // A test row fills the fixture it needs and cleanup() empties them again. The settings view
    // holds references into the task fixture, so it is declared last: members are destroyed in
    // reverse order, which takes the view before the objects it refers to.
    std::unique_ptr<SeriesSheetWindowFixture> m_f;
    std::unique_ptr<CalendarEditFixture> m_tasks;
    std::unique_ptr<CalendarSettingsView> m_settings;
};

void tst_OperationSheetScreenshots::initTestCase()
{
    // Fixes the process to Tokyo time, so that the hours drawn in the pictures do not depend on
    // the machine. tzset() makes the C library take up the changed variable.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    // A QLocale made without arguments is Japanese from here on, whatever the machine's own
    // language, so the texts measured and drawn stay the same from one machine to another.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    DorvikTheme::installApplicationLook();
    // mkpath() also gives true when the folder is there already, so a second run passes here and
    // writes over the pictures of the first.
    QVERIFY(QDir().mkpath(QCoreApplication::applicationDirPath() + u"/screenshots"_s));
}

void tst_OperationSheetScreenshots::cleanup()
{
    // The order matters: the settings view was built on the settings, context and sign-in of the
    // task fixture, so it has to go before that fixture does.
    m_settings.reset();
    m_tasks.reset();
    m_f.reset();
    // No scheme is named here, so that a row's light or dark choice is not left standing for the
    // next one.
    DorvikTheme::applyColorScheme(std::nullopt);
}

void tst_OperationSheetScreenshots::save(QWidget &widget, const QString &name)
{
    // The name becomes the file name, so two rows with the same name would leave a single picture.
    // The callers pass the data tag or a fixed name per scheme.
    const QString path =
        QCoreApplication::applicationDirPath() + u"/screenshots/"_s + name + u".png"_s;
    // grab() draws the widget and its children into a pixmap, not the screen around it. save()
    // gives false when the file cannot be written. A failure here leaves this helper with the test
    // marked failed; the caller goes on.
    QVERIFY(widget.grab().save(path));
}

void tst_OperationSheetScreenshots::bannerOverTheWeek_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void tst_OperationSheetScreenshots::bannerOverTheWeek()
{
    QFETCH(bool, dark);
    m_f = std::make_unique<SeriesSheetWindowFixture>();
    // Stored before signedIn() hands out the window, so that the window comes up with the row's
    // appearance instead of changing to it later.
    m_f->settings->setValue(SettingsKeys::appearance, dark ? u"dark"_s : u"light"_s);
    m_f->seedWeekly();
    ContentView &view = m_f->signedIn();
    view.resize(1280, 800);
    const auto event = m_f->selected();
    // The record of an unfinished trim is put straight into the store, without a write that fails
    // first. It names the selected event of the series, and once it is saved the banner is
    // expected to show.
    m_f->context->insert(std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::seriesTrim, event->calendarID(), event->remoteKey(), m_f->series,
        event->title(), *event->startAt(), *event->endAt(), false, std::nullopt));
    m_f->context->save();
    QVERIFY(m_f->bannerShown());
    QWidget *slot = m_f->bannerSlot();
    // Centred over the screen, at its top, wide enough for its text.
    QCOMPARE(slot->y(), 0);
    const QLabel *text = m_f->find<QLabel>(u"seriesResultBannerText"_s);
    QVERIFY(text->width() >= text->sizeHint().width());
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(250); // the screen lays itself out on a later turn
    save(view, dark ? u"series-banner-dark"_s : u"series-banner-light"_s);
}

// Four slots, two schemes and three variants give 24 rows. A tag is also the picture's name: the
// trim sheet with a long title in the dark scheme is "trim-long-dark", saved as
// trim-long-dark.png. A long title and a recorded write are not combined.
void tst_OperationSheetScreenshots::sheets_data()
{
    QTest::addColumn<PresentationSlot>("slot");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("longTitle");
    const std::array<std::pair<PresentationSlot, const char *>, 4> slots{
        {{PresentationSlot::seriesDeleteSheet, "delete"},
         {PresentationSlot::seriesTrimSheet, "trim"},
         {PresentationSlot::seriesMetadataSheet, "metadata"},
         {PresentationSlot::seriesSplitSheet, "split"}}};
    for (const auto &[slot, name] : slots) {
        for (const bool dark : {false, true}) {
            const char *scheme = dark ? "dark" : "light";
            QTest::addRow("%s-%s", name, scheme) << slot << false << dark << false;
            QTest::addRow("%s-long-%s", name, scheme) << slot << false << dark << true;
            QTest::addRow("%s-recorded-%s", name, scheme) << slot << true << dark << false;
        }
    }
}

void tst_OperationSheetScreenshots::sheets()
{
    QFETCH(PresentationSlot, slot);
    QFETCH(bool, recorded);
    QFETCH(bool, dark);
    QFETCH(bool, longTitle);
    m_f = std::make_unique<SeriesSheetWindowFixture>();
    m_f->settings->setValue(SettingsKeys::appearance, dark ? u"dark"_s : u"light"_s);
    // The title is 204 characters long, 200 of the filler and four more, with no space in it. It
    // is set before seedWeekly(), so that the series is seeded with it.
    if (longTitle)
        m_f->title = QString(200, u'長') + u"い会議名"_s;
    m_f->seedWeekly();
    ContentView &view = m_f->signedIn();
    // The smallest window the user can make.
    view.resize(view.minimumSize());
    // A stored row of the kind that belongs to the slot makes the sheet open on the result check
    // instead of its normal form. It has to be saved before the sheet is opened.
    if (recorded) {
        const auto event = m_f->selected();
        // The last arm takes whatever slot is left, which is the split sheet for the four slots of
        // sheets_data(). A slot added there needs an arm of its own here, or it gets a split row.
        const QString kind =
            slot == PresentationSlot::seriesDeleteSheet     ? PendingCalendarKind::seriesDelete
            : slot == PresentationSlot::seriesTrimSheet     ? PendingCalendarKind::seriesTrim
            : slot == PresentationSlot::seriesMetadataSheet ? PendingCalendarKind::seriesUpdate
                                                            : PendingCalendarKind::seriesSplit;
        m_f->context->insert(std::make_shared<PendingCalendarMutation>(
            kind, event->calendarID(), event->remoteKey(), m_f->series, event->title(),
            *event->startAt(), *event->endAt(), false, std::nullopt));
        m_f->context->save();
    }
    m_f->sheets().open(slot, m_f->selected());
    // The QPointer turns null if the sheet is deleted while the test waits. The mode is compared
    // after the wait because the sheet is still loading when it opens.
    QPointer<SeriesOperationSheet> sheet = m_f->sheets().sheet(slot);
    QVERIFY(sheet);
    QVERIFY(waitUntilIdle(sheet));
    QCOMPARE(sheet->mode(), recorded ? SeriesOperationSheet::Mode::resultCheck
                                     : SeriesOperationSheet::Mode::normal);
    // The check comes before the picture because it also resizes the sheet to its contents and
    // lets the layout run.
    checkTextsFit(*sheet);
    save(*sheet, QString::fromLatin1(QTest::currentDataTag()));
}

// A one-line text cut short at its end is whole in its tooltip, escaped
// where it may come from Google.
static bool saysAllInToolTip(const QWidget &widget, const QString &text)
{
    // The two forms differ only where the text holds an ampersand, an angle bracket or a quotation
    // mark; for other texts the first comparison decides.
    return widget.toolTip() == text || widget.toolTip() == text.toHtmlEscaped();
}

// No text of a sheet is cut off: a label wraps, fits or says all in its
// tooltip; a button or a check box gets the room its text needs, or, cut
// short on one line, says all in its tooltip.
void tst_OperationSheetScreenshots::checkTextsFit(QWidget &sheet)
{
    // The checks below read real geometry. Without the resize and a turn of the event loop,
    // pending layout requests would leave widths and heights from before the texts were set.
    sheet.adjustSize();
    QCoreApplication::processEvents();
    // isVisibleTo() asks whether the label would show if the sheet did, so blocks hidden in the
    // present mode are passed over, as are labels without text.
    for (const QLabel *label : sheet.findChildren<QLabel *>()) {
        if (!label->isVisibleTo(&sheet) || label->text().isEmpty())
            continue;
        // The label's right edge in the sheet's coordinates. A label at x 300 that is 120 wide
        // ends at 420: it passes in a sheet 420 wide and fails in one of 419.
        const QPoint right = label->mapTo(&sheet, QPoint(label->width(), 0));
        QVERIFY2(right.x() <= sheet.width(), qPrintable(label->objectName()));
        const QString name = label->objectName() + u": "_s + label->text();
        // Three ways to pass: the label wraps, and then its height is judged below; it is as wide
        // as its whole text asks; or its tooltip says the text in full.
        QVERIFY2(label->wordWrap() || label->width() >= label->sizeHint().width() ||
                     saysAllInToolTip(*label, label->text()),
                 qPrintable(name));
        // A wrapped label needs the height of all its lines.
        QVERIFY2(!label->wordWrap() || label->height() >= label->heightForWidth(label->width()),
                 qPrintable(u"%1 (%2 x %3)"_s.arg(name).arg(label->width()).arg(label->height())));
    }
    for (const QComboBox *box : sheet.findChildren<QComboBox *>()) {
        if (!box->isVisibleTo(&sheet) || box->currentText().isEmpty())
            continue;
        // The option is filled by hand because QComboBox keeps its own initStyleOption()
        // protected. The style then tells how much of the box is left for the text beside the
        // arrow, which is less than the box's width.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.currentText = box->currentText();
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                         QStyle::SC_ComboBoxEditField, box);
        const QString name = box->objectName() + u": "_s + box->currentText();
        QVERIFY2(box->mapTo(&sheet, QPoint(box->width(), 0)).x() <= sheet.width(),
                 qPrintable(name));
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->currentText()) <= field.width() ||
                     saysAllInToolTip(*box, box->currentText()),
                 qPrintable(name));
    }
    // The base class takes in push buttons, tool buttons and check boxes alike. One that shows
    // just an icon has no text to cut off and is passed over.
    for (const QAbstractButton *button : sheet.findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(&sheet) || button->text().isEmpty())
            continue;
        const QString name = button->objectName() + u": "_s + button->text();
        const QPoint right = button->mapTo(&sheet, QPoint(button->width(), 0));
        QVERIFY2(right.x() <= sheet.width(), qPrintable(name));
        // A button whose height depends on its width can wrap, so its height is judged at the
        // width it got. Another has one line, so its width is judged against its size hint.
        const bool fits = button->hasHeightForWidth()
                              ? button->height() >= button->heightForWidth(button->width())
                              : button->width() >= button->sizeHint().width();
        QVERIFY2(
            fits || saysAllInToolTip(*button, button->text()),
            qPrintable(u"%1 (%2 x %3)"_s.arg(name).arg(button->width()).arg(button->height())));
    }
}

// Two sheets, three variants and two schemes give 12 rows. The "editor-" at the front of the tags
// keeps these pictures from writing over those of sheets().
void tst_OperationSheetScreenshots::editorSheets_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("longTitle");
    for (const bool dark : {false, true}) {
        const char *scheme = dark ? "dark" : "light";
        QTest::addRow("editor-move-%s", scheme) << true << false << dark << false;
        QTest::addRow("editor-move-long-%s", scheme) << true << false << dark << true;
        QTest::addRow("editor-move-recorded-%s", scheme) << true << true << dark << false;
        QTest::addRow("editor-zones-%s", scheme) << false << false << dark << false;
        QTest::addRow("editor-zones-long-%s", scheme) << false << false << dark << true;
        QTest::addRow("editor-zones-recorded-%s", scheme) << false << true << dark << false;
    }
}

void tst_OperationSheetScreenshots::editorSheets()
{
    QFETCH(bool, move);
    QFETCH(bool, recorded);
    QFETCH(bool, dark);
    QFETCH(bool, longTitle);
    m_f = std::make_unique<SeriesSheetWindowFixture>();
    m_f->settings->setValue(SettingsKeys::appearance, dark ? u"dark"_s : u"light"_s);
    ContentView &view = m_f->signedIn();
    view.resize(view.minimumSize());
    const QString family = u"family@group.calendar.google.com"_s;
    // The move sheet needs a second calendar as a destination; it is added before the editor
    // opens.
    m_f->addCalendar(family, u"家族の予定"_s, u"owner"_s);
    const QString title = longTitle ? QString(200, u'長') + u"い予定名"_s : u"歯医者の予約"_s;
    const auto event = m_f->seedPlain(title, u"Asia/Tokyo"_s);
    QVERIFY(event);
    if (recorded) {
        // For a plain event the row carries the event's own remote ID where the series rows carry
        // the series.
        auto row = std::make_shared<PendingCalendarMutation>(
            move ? PendingCalendarKind::move : PendingCalendarKind::timeZoneChange,
            event->calendarID(), event->remoteKey(), event->remoteID(), event->title(),
            *event->startAt(), *event->endAt(), false, std::nullopt);
        // Only a move has a destination; it is set before the row is inserted and saved, so that
        // the stored record is complete when the editor reads it.
        if (move)
            row->setMoveDestinationID(family);
        m_f->context->insert(row);
        m_f->context->save();
    }
    view.openEventEditor(event);
    EventEditorSheet *editor = view.eventEditor().sheet();
    QVERIFY(editor);
    // The editor is checked in its own right, with the long title too, before a sheet opens over
    // it.
    checkTextsFit(*editor);
    if (move)
        editor->openMove();
    else
        editor->openStoredTimeZones();
    // The move and the stored-zone sheet are different classes, so the common QDialog is used. The
    // sheet must be there and visible as soon as the call returns; nothing is waited for.
    QPointer<QDialog> sheet = editor->operations().sheet();
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    checkTextsFit(*sheet);
    save(*sheet, QString::fromLatin1(QTest::currentDataTag()));
}

// Eight views, two schemes and two title lengths give 32 rows. The test picks its branch by the
// start of the view's name and the settings tab by its end, so a new name has to keep to that
// pattern.
void tst_OperationSheetScreenshots::taskAndSettingsViews_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("longTitle");
    const QStringList views{u"task-editor"_s,        u"lists-create"_s,    u"lists-rename"_s,
                            u"lists-delete"_s,       u"lists-cleanup"_s,   u"settings-general"_s,
                            u"settings-shortcuts"_s, u"settings-account"_s};
    for (const QString &view : views) {
        for (const bool dark : {false, true}) {
            const char *scheme = dark ? "dark" : "light";
            QTest::addRow("%s-%s", qPrintable(view), scheme) << view << dark << false;
            QTest::addRow("%s-long-%s", qPrintable(view), scheme) << view << dark << true;
        }
    }
}

void tst_OperationSheetScreenshots::taskAndSettingsViews()
{
    QFETCH(QString, view);
    QFETCH(bool, dark);
    QFETCH(bool, longTitle);
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_tasks = std::make_unique<CalendarEditFixture>();
    CalendarEditFixture &f = *m_tasks;
    f.settings->setValue(SettingsKeys::appearance, dark ? u"dark"_s : u"light"_s);
    ContentView &window = f.signedInWindow();
    window.resize(window.minimumSize());
    const auto task = f.addTask(u"2025-03-10"_s);
    // One completed task, so that the clean-up offers its acknowledgement.
    f.fake->tasks(CalendarEditFixture::accountA)
        .seedTask(task->taskListID(),
                  {{u"title"_s, u"済んだ用事"_s}, {u"status"_s, u"completed"_s}});
    // The long name has 123 characters. The list is renamed both in the local store and at the
    // fake service, so that the two agree whichever one a view reads.
    if (longTitle) {
        const QString title = QString(120, u'長') + u"い名前"_s;
        task->setTitle(title);
        f.context->fetchByKey<TaskListRecord>(task->taskListID())->setTitle(title);
        f.fake->tasks(CalendarEditFixture::accountA).renameList(task->taskListID(), title);
        // The calendar new events go to, named at length.
        for (const auto &calendar : f.context->fetch<CalendarRecord>())
            calendar->setDefaultWriteTarget(false);
        // Inserted after the loop, which would otherwise take the default write target from this
        // calendar as well.
        f.context->insert(std::make_shared<CalendarRecord>(
            u"long@group.calendar.google.com"_s, title, u"#33AA55"_s, false, true, u"owner"_s, true,
            true, std::nullopt, std::nullopt));
        f.context->save();
    }

    // Stays null when a presenter has no sheet to give, which the check after the branches
    // catches.
    QWidget *shown = nullptr;
    if (view == u"task-editor"_s) {
        window.taskEditor().openTaskEditor(task);
        shown = window.taskEditor().sheet();
    } else if (view.startsWith(u"lists"_s)) {
        window.taskEditor().openTaskListManager();
        TaskListManagerSheet *manager = window.taskListManager().sheet();
        QVERIFY(manager);
        const QList<TaskListManagerRow *> rows = manager->rows();
        // The row is found by the list's remote ID and not by its position or title, which the
        // long rows change.
        const auto found = std::find_if(rows.begin(), rows.end(), [&](TaskListManagerRow *row) {
            return row->remoteID() == task->taskListID();
        });
        QVERIFY(found != rows.end());
        TaskListManagerRow *row = *found;
        // "lists-create" takes none of the branches below and shows the manager as it opens.
        shown = manager;
        if (view == u"lists-rename"_s) {
            row->findChild<QToolButton *>(u"renameListButton"_s)->click();
        } else if (view == u"lists-delete"_s) {
            row->findChild<QToolButton *>(u"deleteListButton"_s)->click();
            QTRY_VERIFY(manager->findChild<QWidget *>(u"deletionConfirmation"_s)->isVisible());
        } else if (view == u"lists-cleanup"_s) {
            // The clean-up is a sheet of its own, so that one is measured and saved instead of the
            // manager. Its acknowledgement may show on a later turn, hence the repeated check.
            row->findChild<QToolButton *>(u"cleanupListButton"_s)->click();
            shown = manager->cleanupSheet();
            QVERIFY(shown);
            QTRY_VERIFY(shown->findChild<QWidget *>(u"cleanupAcknowledgement"_s)->isVisible());
        }
    } else {
        // Shown as a window of its own, so the small size given to the main window does not bear
        // on it. The member keeps it alive until cleanup().
        m_settings = std::make_unique<CalendarSettingsView>(
            SettingsViewContext{*f.settings, *f.context, *f.signIn});
        // The tabs are chosen by position: 0 general, 1 shortcuts, 2 for what is left, the
        // account. If the tabs change places, the numbers must follow, since nothing here checks
        // which page is shown. Pages not in front are hidden and so not measured.
        const int tab = view.endsWith(u"general"_s) ? 0 : view.endsWith(u"shortcuts"_s) ? 1 : 2;
        m_settings->tabs()->setCurrentIndex(tab);
        m_settings->show();
        shown = m_settings.get();
    }
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    checkTextsFit(*shown);
    save(*shown, QString::fromLatin1(QTest::currentDataTag()));
}

QTEST_MAIN(tst_OperationSheetScreenshots)
#include "tst_OperationSheetScreenshots.moc"
