#include "SettingsFixture.h"
#include "TabStopRings.h"

#include "platform/SettingsKeys.h"
#include "ui/base/DisclosureGroup.h"
#include "ui/settings/DefaultWriteSection.h"
#include "ui/settings/SegmentedPicker.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusFrame>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList flaggedCalendars(const ModelContext &context)
{
    QStringList flagged;
    for (const auto &calendar : context.fetch<CalendarRecord>())
        if (calendar->isDefaultWriteTarget())
            flagged.append(calendar->remoteID());
    flagged.sort();
    return flagged;
}

// Japanese text arrives as an input method's commit, as it does from a person.
void typeText(QWidget &field, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&field, &event);
}

} // namespace

class tst_SettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void freshShowsDefaultsAndWritesNothing();
    void changesAreReadBackByANewSettings();
    void contentIsFixedInEveryState();
    void signedInSectionsFollowTheSignIn();
    void defaultWriteTarget_data();
    void defaultWriteTarget();
    void failedSaveOfTheDefaultWriteTargetIsShown();
    void defaultWritePickerShowsTheWholeName_data();
    void defaultWritePickerShowsTheWholeName();
    void outOfRangeValuesShowNoChoiceAndWriteNothing();
    void repeatExplanationOpensByKeys_data();
    void repeatExplanationOpensByKeys();
    void everyStopOfEachPageActs_data();
    void everyStopOfEachPageActs();
    void controlsAreReadByTheirRows_data();
    void controlsAreReadByTheirRows();
    void segmentsAreReadByTheirOwnTexts();
    void screenshots();
};

void tst_SettingsWindow::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    DorvikTheme::installApplicationLook();
}

void tst_SettingsWindow::freshShowsDefaultsAndWritesNothing()
{
    SettingsFixture f;
    f.settings->setValue(u"Nimbrel.cachedGoogleAccountEmail"_s, u"alice@example.com"_s);
    const QByteArray before = fileBytes(f.iniPath());
    f.signInAs(u"alice@example.com"_s);
    f.open();
    QCOMPARE(f.find<QComboBox>(u"appearancePicker"_s)->currentData().toString(), u"system"_s);
    QCOMPARE(f.find<SegmentedPicker>(u"themeModePicker"_s)->value().toString(), u"standard"_s);
    QVERIFY(!f.find<QAbstractButton>(u"resetGradientButton"_s)->isEnabled());
    QVERIFY(!f.find<QWidget>(u"singleAccentSwatch"_s)->isVisibleTo(f.view.get()));
    QCOMPARE(f.find<QComboBox>(u"displayStylePicker"_s)->currentData().toString(), u"minimal"_s);
    auto *zone = f.find<QComboBox>(u"timeZonePicker"_s);
    QCOMPARE(zone->count(), 2);
    QCOMPARE(zone->currentText(), u"システムの設定に合わせる"_s);
    QCOMPARE(f.find<SegmentedPicker>(u"firstWeekdayPicker"_s)->value(), QVariant(1));
    QVERIFY(f.find<QCheckBox>(u"showTasksInCalendarToggle"_s)->isChecked());
    QCOMPARE(f.find<SegmentedPicker>(u"rightPanelModePicker"_s)->value(), QVariant(0));
    QVERIFY(f.find<QCheckBox>(u"showOverdueTasksToggle"_s)->isChecked());
    QCOMPARE(f.find<SegmentedPicker>(u"taskViewModePicker"_s)->value().toString(), u"matrix"_s);
    QCOMPARE(f.find<SegmentedPicker>(u"taskDensityPicker"_s)->value().toString(), u"standard"_s);
    const QStringList names{u"すぐやる"_s, u"1週間以内"_s, u"依頼中"_s, u"長期"_s};
    for (int index = 0; index < 4; ++index)
        QCOMPARE(f.find<QLineEdit>(u"categoryName%1"_s.arg(index))->text(), names[index]);
    QCOMPARE(f.find<QLabel>(u"eventShortcutLabel"_s)->text(), u"Ctrl+N"_s);
    QCOMPARE(f.find<QLabel>(u"taskShortcutLabel"_s)->text(), u"Ctrl+Shift+N"_s);
    QCOMPARE(f.find<QComboBox>(u"defaultWritePicker"_s)->currentIndex(), 0);
    QVERIFY(!qobject_cast<QLineEdit *>(f.view->focusWidget()));
    QCOMPARE(fileBytes(f.iniPath()), before);
}

void tst_SettingsWindow::changesAreReadBackByANewSettings()
{
    SettingsFixture f;
    f.open();
    auto *appearance = f.find<QComboBox>(u"appearancePicker"_s);
    appearance->setCurrentIndex(2);
    Q_EMIT appearance->activated(2);
    f.find<SegmentedPicker>(u"themeModePicker"_s)->button(2)->click();
    auto *style = f.find<QComboBox>(u"displayStylePicker"_s);
    style->setCurrentIndex(3);
    Q_EMIT style->activated(3);
    auto *zone = f.find<QComboBox>(u"timeZonePicker"_s);
    zone->setCurrentIndex(1);
    Q_EMIT zone->activated(1);
    f.find<QCheckBox>(u"showTasksInCalendarToggle"_s)->click();
    f.find<SegmentedPicker>(u"firstWeekdayPicker"_s)->button(1)->click();
    QTest::mouseClick(f.find<SegmentedPicker>(u"rightPanelModePicker"_s)->button(1),
                      Qt::LeftButton);
    f.find<QCheckBox>(u"showOverdueTasksToggle"_s)->click();
    f.find<SegmentedPicker>(u"taskViewModePicker"_s)->button(0)->click();
    f.find<SegmentedPicker>(u"taskDensityPicker"_s)->button(1)->click();
    auto *name = f.find<QLineEdit>(u"categoryName1"_s);
    name->clear();
    typeText(*name, u"来週"_s);
    f.view->tabs()->setCurrentIndex(1);
    auto *key = f.find<QLineEdit>(u"eventKeyField"_s);
    key->selectAll();
    QTest::keyClicks(key, u"E"_s);

    const Settings reread(f.iniPath());
    QCOMPARE(reread.string(SettingsKeys::appearance), u"dark"_s);
    QCOMPARE(reread.string(SettingsKeys::themeAccentMode), u"gradient"_s);
    QCOMPARE(reread.boolean(SettingsKeys::usesStandardThemeAccent), false);
    QCOMPARE(reread.string(SettingsKeys::calendarEventDisplayStyle), u"color"_s);
    QCOMPARE(reread.string(SettingsKeys::defaultEventTimeZoneID), u"Asia/Tokyo"_s);
    QCOMPARE(reread.boolean(SettingsKeys::showTasksInCalendar), false);
    QCOMPARE(reread.integer(SettingsKeys::firstWeekday), 2);
    QCOMPARE(reread.integer(SettingsKeys::rightPanelMode), 1);
    QCOMPARE(reread.boolean(SettingsKeys::showOverdueTasks), false);
    QCOMPARE(reread.string(SettingsKeys::taskBoardViewMode), u"list"_s);
    QCOMPARE(reread.string(SettingsKeys::taskBoardDensity), u"compact"_s);
    QCOMPARE(reread.string(SettingsKeys::taskBoardCategories),
             u"[\"すぐやる\",\"来週\",\"依頼中\",\"長期\"]"_s);
    QCOMPARE(reread.string(SettingsKeys::shortcutEventKey), u"e"_s);
}

void tst_SettingsWindow::contentIsFixedInEveryState()
{
    SettingsFixture f;
    for (int index = 0; index < 12; ++index)
        f.addCalendar(
            u"c%1"_s.arg(index),
            u"とても長い名前のカレンダー・プロジェクト会議と社外打ち合わせ %1"_s.arg(index),
            u"owner"_s, false);
    f.context->save();
    CalendarSettingsView &view = f.open();
    QCOMPARE(view.size(), CalendarSettingsView::contentSize);
    f.signInAs(u"alice@example.com"_s);
    for (int tab = 0; tab < 3; ++tab) {
        view.tabs()->setCurrentIndex(tab);
        QCOMPARE(view.size(), CalendarSettingsView::contentSize);
    }
    f.settings->setValue(SettingsKeys::shortcutTaskModifiers, u"command"_s);
    view.tabs()->setCurrentIndex(1);
    QVERIFY(f.find<QWidget>(u"shortcutConflictWarning"_s)->isVisibleTo(&view));
    QCOMPARE(view.size(), CalendarSettingsView::contentSize);
}

void tst_SettingsWindow::signedInSectionsFollowTheSignIn()
{
    SettingsFixture f;
    f.addCalendar(u"work"_s, u"仕事"_s, u"owner"_s, true);
    f.context->save();
    CalendarSettingsView &view = f.open();
    auto *colors = f.find<QGroupBox>(u"calendarColorsSection"_s);
    auto *defaultWrite = f.find<QGroupBox>(u"defaultWriteSection"_s);
    QVERIFY(!colors->isVisibleTo(&view));
    QVERIFY(!defaultWrite->isVisibleTo(&view));
    f.signInAs(u"alice@example.com"_s);
    QVERIFY(colors->isVisibleTo(&view));
    QVERIFY(defaultWrite->isVisibleTo(&view));
    QCOMPARE(f.find<QComboBox>(u"defaultWritePicker"_s)->currentData().toString(), u"work"_s);
    f.signIn->signOut();
    QVERIFY(!colors->isVisibleTo(&view));
    QVERIFY(!defaultWrite->isVisibleTo(&view));
}

void tst_SettingsWindow::defaultWriteTarget_data()
{
    QTest::addColumn<QStringList>("flagged");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("expected");
    // Titles sort "A予定" < "B会議" < "C閲覧"; "c" is a reader.
    QTest::newRow("two flagged: the first in title order keeps it")
        << QStringList{u"a"_s, u"b"_s} << QString() << QStringList{u"a"_s};
    QTest::newRow("a reader flagged loses it") << QStringList{u"c"_s} << QString() << QStringList();
    QTest::newRow("none flagged stays so") << QStringList() << QString() << QStringList();
    QTest::newRow("choosing none clears every flag")
        << QStringList{u"b"_s} << u"指定しない（入力時に選択）"_s << QStringList();
    QTest::newRow("choosing a calendar flags it")
        << QStringList() << u"B会議"_s << QStringList{u"b"_s};
}

void tst_SettingsWindow::defaultWriteTarget()
{
    QFETCH(QStringList, flagged);
    QFETCH(QString, choice);
    QFETCH(QStringList, expected);
    SettingsFixture f;
    f.addCalendar(u"b"_s, u"B会議"_s, u"writer"_s, flagged.contains(u"b"_s));
    f.addCalendar(u"a"_s, u"A予定"_s, u"owner"_s, flagged.contains(u"a"_s));
    f.addCalendar(u"c"_s, u"C閲覧"_s, u"reader"_s, flagged.contains(u"c"_s));
    f.context->save();
    f.signInAs(u"alice@example.com"_s);
    f.open();
    auto *picker = f.find<QComboBox>(u"defaultWritePicker"_s);
    QCOMPARE(picker->count(), 3);
    if (!choice.isEmpty()) {
        const int index = picker->findText(choice);
        QVERIFY(index >= 0);
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }
    QCOMPARE(flaggedCalendars(*f.context), expected);
    const auto reopened = ModelContext::openFile(f.folder->filePath(u"store.sqlite"_s));
    QCOMPARE(flaggedCalendars(*reopened), expected);
}

void tst_SettingsWindow::failedSaveOfTheDefaultWriteTargetIsShown()
{
    SettingsFixture f;
    f.addCalendar(u"a"_s, u"A予定"_s, u"owner"_s, true);
    f.addCalendar(u"b"_s, u"B会議"_s, u"owner"_s, false);
    f.context->save();
    f.signInAs(u"alice@example.com"_s);
    CalendarSettingsView &view = f.open();
    auto *picker = f.find<QComboBox>(u"defaultWritePicker"_s);
    auto *error = f.find<QLabel>(u"defaultWriteError"_s);
    QVERIFY(!error->isVisibleTo(&view));

    f.context->failNextSaveForTesting(u"disk full"_s);
    const int index = picker->findData(u"b"_s);
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
    QVERIFY(error->isVisibleTo(&view));
    QCOMPARE(error->text(), DefaultWriteSection::saveFailedText);
    QCOMPARE(flaggedCalendars(*f.context), QStringList{u"a"_s});
    QCOMPARE(picker->currentData().toString(), u"a"_s);
    // Nothing of the failed rewrite reaches the file with a later save.
    f.context->save();
    const auto reopened = ModelContext::openFile(f.folder->filePath(u"store.sqlite"_s));
    QCOMPARE(flaggedCalendars(*reopened), QStringList{u"a"_s});
}

void tst_SettingsWindow::defaultWritePickerShowsTheWholeName_data()
{
    QTest::addColumn<QString>("title");
    // A primary calendar is named after its account.
    QTest::newRow("account address") << u"hanako.yamamoto.project-team@example.co.jp"_s;
    QTest::newRow("Japanese title") << u"プロジェクト会議と社外打ち合わせの予定"_s;
}

// The chosen calendar's name is read in full in the closed picker, in the
// window's own size.
void tst_SettingsWindow::defaultWritePickerShowsTheWholeName()
{
    QFETCH(QString, title);
    SettingsFixture f;
    f.addCalendar(u"primary"_s, title, u"owner"_s, true);
    f.context->save();
    f.signInAs(u"hanako.yamamoto.project-team@example.co.jp"_s);
    CalendarSettingsView &view = f.open();
    auto *picker = f.find<QComboBox>(u"defaultWritePicker"_s);
    QCOMPARE(picker->currentText(), title);
    if (const QString folder = qEnvironmentVariable("DORVIK_SCREENSHOT_DIR"); !folder.isEmpty()) {
        for (const auto scheme :
             {DorvikTheme::ColorScheme::light, DorvikTheme::ColorScheme::dark}) {
            DorvikTheme::applyColorScheme(scheme);
            const QString name =
                u"/default-write-%1-%2.png"_s.arg(QString::fromUtf8(QTest::currentDataTag()))
                    .arg(scheme == DorvikTheme::ColorScheme::dark ? u"dark"_s : u"light"_s);
            QVERIFY(f.find<QGroupBox>(u"defaultWriteSection"_s)->grab().save(folder + name));
        }
        DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::light);
    }
    QStyleOptionComboBox option;
    option.initFrom(picker);
    option.currentText = picker->currentText();
    const QRect field = picker->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, picker);
    QVERIFY2(picker->fontMetrics().horizontalAdvance(title) <= field.width(),
             qPrintable(u"%1 px of text in a field of %2 px"_s
                            .arg(picker->fontMetrics().horizontalAdvance(title))
                            .arg(field.width())));
    // It grows within the window's width, not past it.
    QVERIFY(picker->mapTo(&view, QPoint(picker->width(), 0)).x() <= view.width());
}

void tst_SettingsWindow::outOfRangeValuesShowNoChoiceAndWriteNothing()
{
    SettingsFixture f;
    f.settings->setValue(SettingsKeys::firstWeekday, 99);
    f.settings->setValue(SettingsKeys::rightPanelMode, 7);
    f.settings->setValue(SettingsKeys::appearance, u"sepia"_s);
    f.settings->setValue(SettingsKeys::shortcutEventModifiers, u"hyper"_s);
    const QByteArray before = fileBytes(f.iniPath());
    f.open();
    QVERIFY(!f.find<SegmentedPicker>(u"firstWeekdayPicker"_s)->value().isValid());
    QVERIFY(!f.find<SegmentedPicker>(u"rightPanelModePicker"_s)->value().isValid());
    QCOMPARE(f.find<QComboBox>(u"appearancePicker"_s)->currentIndex(), -1);
    QCOMPARE(f.find<QComboBox>(u"eventModifiersPicker"_s)->currentIndex(), -1);
    QCOMPARE(fileBytes(f.iniPath()), before);
}

void tst_SettingsWindow::repeatExplanationOpensByKeys_data()
{
    QTest::addColumn<DorvikTheme::ColorScheme>("scheme");
    QTest::addColumn<int>("key");
    for (const auto &[scheme, name] : {std::pair{DorvikTheme::ColorScheme::light, "light"},
                                       std::pair{DorvikTheme::ColorScheme::dark, "dark"}}) {
        QTest::addRow("%s Return", name) << scheme << int(Qt::Key_Return);
        QTest::addRow("%s Space", name) << scheme << int(Qt::Key_Space);
    }
}

// The explanation of task repeats is the Tab stop after the observance
// colour above it, shows the ring, and opens by Return or Space as by a click.
void tst_SettingsWindow::repeatExplanationOpensByKeys()
{
    QFETCH(DorvikTheme::ColorScheme, scheme);
    QFETCH(int, key);
    const auto restore =
        qScopeGuard([] { DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::light); });
    DorvikTheme::applyColorScheme(scheme);
    SettingsFixture f;
    f.addCalendar(u"c0"_s, u"仕事"_s, u"owner"_s, true);
    f.context->save();
    f.signInAs(u"alice@example.com"_s);
    CalendarSettingsView &view = f.open();
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto *group = f.find<DisclosureGroup>(u"taskRepeatDisclosure"_s);
    QToolButton *toggle = group->toggleButton();

    QWidget *previous = nullptr;
    for (int stop = 0; stop < 40 && !toggle->hasFocus(); ++stop) {
        previous = QApplication::focusWidget();
        QTest::keyClick(previous, Qt::Key_Tab);
    }
    QVERIFY(toggle->hasFocus());
    QCOMPARE(previous->objectName(), u"observanceSwatch"_s);
    const auto *ring = view.findChild<QFocusFrame *>();
    QVERIFY(ring);
    QTRY_VERIFY(ring->isVisible());
    QCOMPARE(ring->widget(), toggle);

    QVERIFY(!group->isExpanded());
    QTest::keyClick(toggle, Qt::Key(key));
    QVERIFY(group->isExpanded());
    const auto *note = group->findChild<QLabel *>();
    QVERIFY(note && note->isVisible());
    QVERIFY(toggle->hasFocus());
    QCoreApplication::processEvents();
    QVERIFY(view.grab().save(u"settings-repeat-explanation-%1.png"_s.arg(
        scheme == DorvikTheme::ColorScheme::dark ? u"dark"_s : u"light"_s)));
    QTest::keyClick(toggle, Qt::Key(key));
    QVERIFY(!group->isExpanded());
}

void tst_SettingsWindow::everyStopOfEachPageActs_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("一般") << 0;
    QTest::newRow("ショートカット") << 1;
    QTest::newRow("アカウント") << 2;
}

// Tab goes round the tabs and each control of the page shown, and nothing
// else: the page itself stopped the keys and did nothing with them.
void tst_SettingsWindow::everyStopOfEachPageActs()
{
    QFETCH(int, page);
    SettingsFixture f;
    f.addCalendar(u"c0"_s, u"仕事"_s, u"owner"_s, true);
    f.context->save();
    f.signInAs(u"alice@example.com"_s);
    CalendarSettingsView &view = f.open();
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto *tabs = view.findChild<QTabWidget *>();
    QVERIFY(tabs);
    tabs->setCurrentIndex(page);
    QCoreApplication::processEvents();

    const QList<QWidget *> stops = tabChain(view);
    QVERIFY(stops.size() > 1);
    QCOMPARE(idleStops(stops), QStringList());
}

void tst_SettingsWindow::controlsAreReadByTheirRows_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("label");
    // Empty where the name is the value shown, as a drop-down's is here.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::newRow("appearance drop-down")
        << u"appearancePicker"_s << u"表示モード"_s << QString() << QAccessible::ComboBox;
    QTest::newRow("display style drop-down")
        << u"displayStylePicker"_s << u"予定の表示スタイル"_s << QString() << QAccessible::ComboBox;
    QTest::newRow("time zone drop-down")
        << u"timeZonePicker"_s << u"新規予定の標準地域"_s << QString() << QAccessible::ComboBox;
    QTest::newRow("default calendar drop-down")
        << u"defaultWritePicker"_s << u"カレンダー"_s << QString() << QAccessible::ComboBox;
    QTest::newRow("theme segments")
        << u"themeModePicker"_s << u"テーマカラー"_s << u"テーマカラー"_s << QAccessible::Grouping;
    QTest::newRow("weekday segments") << u"firstWeekdayPicker"_s << u"週の開始曜日"_s
                                      << u"週の開始曜日"_s << QAccessible::Grouping;
    QTest::newRow("panel segments") << u"rightPanelModePicker"_s << u"起動時の表示"_s
                                    << u"起動時の表示"_s << QAccessible::Grouping;
    QTest::newRow("task view segments")
        << u"taskViewModePicker"_s << u"表示"_s << u"表示"_s << QAccessible::Grouping;
    QTest::newRow("density segments")
        << u"taskDensityPicker"_s << u"カード密度"_s << u"カード密度"_s << QAccessible::Grouping;
    QTest::newRow("observance colour")
        << u"observanceSwatch"_s << u"行事の色"_s << u"行事の色、#7B8492"_s << QAccessible::Button;
    QTest::newRow("second category's name") << u"categoryName1"_s << u"マトリックスの分類"_s
                                            << u"分類2の名前"_s << QAccessible::EditableText;
    QTest::newRow("account address")
        << u"accountAddress"_s << u"接続中"_s << u"alice@example.com"_s << QAccessible::StaticText;
}

// Each control is labelled by its row's title, whatever value it shows, and
// named by it unless its name is what it shows; a row of segments is one
// group of them.
void tst_SettingsWindow::controlsAreReadByTheirRows()
{
    QFETCH(QString, control);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    SettingsFixture f;
    f.signInAs(u"alice@example.com"_s);
    f.open();
    QWidget *widget = f.find(control);
    QVERIFY(widget);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face);
    QCOMPARE(face->role(), role);
    QStringList labels;
    for (const auto &[labelFace, relation] : face->relations(QAccessible::Label))
        labels.append(labelFace->text(QAccessible::Name));
    QCOMPARE(labels, QStringList{label});
    if (!name.isEmpty())
        QCOMPARE(face->text(QAccessible::Name), name);
    else
        QCOMPARE(face->text(QAccessible::Name), qobject_cast<QComboBox *>(widget)->currentText());
}

// Each segment reads its own text inside its named group, and each
// calendar's colour button its calendar and colour.
void tst_SettingsWindow::segmentsAreReadByTheirOwnTexts()
{
    SettingsFixture f;
    f.addCalendar(u"c1"_s, u"仕事"_s, u"owner"_s, true);
    f.addCalendar(u"c2"_s, u"家族"_s, u"owner"_s, false);
    f.addCalendar(u"c3"_s, QString(), u"reader"_s, false);
    f.context->save();
    f.signInAs(u"alice@example.com"_s);
    f.open();
    QAccessibleInterface *weekdays =
        QAccessible::queryAccessibleInterface(f.find(u"firstWeekdayPicker"_s));
    QStringList segments;
    for (int index = 0; index < weekdays->childCount(); ++index)
        segments.append(weekdays->child(index)->text(QAccessible::Name));
    QCOMPARE(segments, (QStringList{u"日曜日"_s, u"月曜日"_s}));
    QStringList swatches;
    for (auto *row : f.view->findChildren<QWidget *>(u"calendarColorRow"_s)) {
        for (auto *button : row->findChildren<QToolButton *>())
            swatches.append(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name));
    }
    swatches.sort();
    // A swatch reads the colour it holds as well.
    QCOMPARE(swatches, (QStringList{u"仕事の色、#33AA55"_s, u"家族の色、#33AA55"_s,
                                    u"（無題）の色、#33AA55"_s}));
}

// For a person to look at, in the build folder: each tab, light and dark,
// signed in with a dozen long Japanese calendar names.
void tst_SettingsWindow::screenshots()
{
    SettingsFixture f;
    for (int index = 0; index < 12; ++index)
        f.addCalendar(
            u"c%1"_s.arg(index),
            u"とても長い名前のカレンダー・プロジェクト会議と社外打ち合わせ %1"_s.arg(index),
            index % 3 ? u"owner"_s : u"reader"_s, index == 1);
    f.context->save();
    f.settings->setValue(SettingsKeys::shortcutTaskModifiers, u"command"_s);
    f.signInAs(u"alice@example.com"_s);
    CalendarSettingsView &view = f.open();
    for (const auto scheme : {DorvikTheme::ColorScheme::light, DorvikTheme::ColorScheme::dark}) {
        DorvikTheme::applyColorScheme(scheme);
        const QString suffix = scheme == DorvikTheme::ColorScheme::dark ? u"dark"_s : u"light"_s;
        for (int tab = 0; tab < 3; ++tab) {
            view.tabs()->setCurrentIndex(tab);
            QVERIFY(view.grab().save(u"settings-tab%1-%2.png"_s.arg(tab).arg(suffix)));
        }
    }
    DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::light);
}

QTEST_MAIN(tst_SettingsWindow)
#include "tst_SettingsWindow.moc"
