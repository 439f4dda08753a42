// The appearance sections: the theme mode shown for every stored pair, the
// order of writes, the reset, the colour overrides, and the main window
// following a change at once.

#include "HeardEvents.h"
#include "SettingsFixture.h"

#include "WindowFixture.h"

#include "platform/SettingsKeys.h"
#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/base/KeyboardMenus.h"
#include "ui/settings/ColorSwatchButton.h"
#include "ui/settings/SegmentedPicker.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace {

// Picks `color` in the swatch's dialog as a person would, then presses OK.
void pickColor(ColorSwatchButton &swatch, const QColor &color)
{
    // The dialog opens without blocking, so the next lines can drive it. A QVERIFY that fails here
    // returns only from this helper; the calling test goes on.
    swatch.click();
    QColorDialog *dialog = swatch.dialog();
    QVERIFY(dialog);
    // Stored colours are written as six hex digits, which leave no room for transparency.
    QVERIFY(!dialog->testOption(QColorDialog::ShowAlphaChannel));
    dialog->setCurrentColor(color);
    dialog->accept();
}

// The first argument of each recorded signal is the key. The signals are in the order they were
// emitted, so the list gives the order of the writes; a write that changes nothing does not
// appear.
QStringList changedKeys(const QSignalSpy &spy)
{
    QStringList keys;
    for (const QList<QVariant> &arguments : spy)
        keys.append(arguments.at(0).toString());
    return keys;
}

// Whether any pixel of the widget's picture is within a small distance of `color`.
bool paints(QWidget &widget, const QColor &color)
{
    // The distance is the sum of the three channel differences and must stay below 24. Against
    // #FF0000, a pixel of (250, 10, 8) gives 5 + 10 + 8 = 23 and counts, while (250, 10, 9) gives
    // 24 and does not. The margin lets slightly blended pixels match.
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                    std::abs(pixel.blue() - color.blue()) <
                24)
                return true;
        }
    }
    return false;
}

} // namespace

class tst_SettingsAppearance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void themeModeShown_data();
    void themeModeShown();
    void choosingAModeStoresTheModeThenTheBoolean();
    void screenReaderToggleChoosesAMode();
    void pickingTheSingleColourStoresTheTextFirst_data();
    void pickingTheSingleColourStoresTheTextFirst();
    void gradientColoursLeaveTheModeAlone();
    void resetStoresAllFive();
    void overrideChangeKeepsTheOtherEntries();
    void mainWindowFollowsAtOnce();
    void dropDownsTellTheirNewValue_data();
    void dropDownsTellTheirNewValue();
    void listChoiceIsHeardAsTheKeysComeBack_data();
    void listChoiceIsHeardAsTheKeysComeBack();
    void cancelledColourChangesNothing_data();
    void cancelledColourChangesNothing();
};

void tst_SettingsAppearance::initTestCase()
{
    // Fixes the time zone before anything here is built, so local times do not depend on the
    // machine. qApp already exists, since QTEST_MAIN creates the application before the tests run.
    qputenv("TZ", "Asia/Tokyo");
    DorvikTheme::installApplicationLook();
    KeyboardMenus::install(*qApp);
}

// Runs after each test and each data row, also after a failure. The colour scheme belongs to the
// whole application, so a dark one left by the main window test would carry over into the next.
void tst_SettingsAppearance::cleanup()
{
    DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::light);
}

// A stored mode of "single" or "gradient" wins over the Boolean. With an empty, absent or unknown
// mode the Boolean decides: true shows standard, false shows single. The swatch's colour follows
// the Boolean alone, so "single" with true shows the single picker with the standard blue, while
// "purple" with false shows it with the stored red.
void tst_SettingsAppearance::themeModeShown_data()
{
    QTest::addColumn<QVariant>("mode");
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QColor>("singleColor");
    const QColor blue = DorvikThemeAccent::standard().color;
    QTest::newRow("empty, true") << QVariant(u""_s) << true << u"standard"_s << blue;
    // An invalid QVariant means that the key is not written at all, unlike the row above, which
    // stores an empty text.
    QTest::newRow("none, true") << QVariant() << true << u"standard"_s << blue;
    QTest::newRow("single, true: the swatch follows the Boolean")
        << QVariant(u"single"_s) << true << u"single"_s << blue;
    QTest::newRow("purple, false")
        << QVariant(u"purple"_s) << false << u"single"_s << QColor(u"#FF0000"_s);
    QTest::newRow("purple, true") << QVariant(u"purple"_s) << true << u"standard"_s << blue;
    QTest::newRow("gradient, true") << QVariant(u"gradient"_s) << true << u"gradient"_s << blue;
    // Mode names are matched by case, so this counts as unknown and the false Boolean gives
    // single.
    QTest::newRow("capitalised is not a mode")
        << QVariant(u"Gradient"_s) << false << u"single"_s << QColor(u"#FF0000"_s);
}

void tst_SettingsAppearance::themeModeShown()
{
    QFETCH(QVariant, mode);
    QFETCH(bool, standard);
    QFETCH(QString, shown);
    QFETCH(QColor, singleColor);
    SettingsFixture f;
    // Settings are stored before open(), so the test sees what the view reads as it is built.
    if (mode.isValid())
        f.settings->setValue(SettingsKeys::themeAccentMode, mode);
    f.settings->setValue(SettingsKeys::usesStandardThemeAccent, standard);
    // Red is stored in each row, so a blue swatch shows that the Boolean held it back and not that
    // no colour was there.
    f.settings->setValue(SettingsKeys::themeAccentHex, u"#FF0000"_s);
    CalendarSettingsView &view = f.open();
    QCOMPARE(f.find<SegmentedPicker>(u"themeModePicker"_s)->value().toString(), shown);
    auto *single = f.find<ColorSwatchButton>(u"singleAccentSwatch"_s);
    QCOMPARE(single->isVisibleTo(&view), shown == u"single"_s);
    QCOMPARE(f.find<QWidget>(u"gradientStartSwatch"_s)->isVisibleTo(&view), shown == u"gradient"_s);
    // Reset is offered for whatever mode is shown, not for what is stored: "purple" with true
    // shows standard, so the button is off.
    QCOMPARE(f.find<QWidget>(u"resetGradientButton"_s)->isEnabled(), shown != u"standard"_s);
    // Checked also in rows where the swatch is hidden; it keeps its colour up to date either way.
    QCOMPARE(single->color(), singleColor);
}

void tst_SettingsAppearance::choosingAModeStoresTheModeThenTheBoolean()
{
    SettingsFixture f;
    f.open();
    auto *picker = f.find<SegmentedPicker>(u"themeModePicker"_s);
    // Created after open(), so only the writes that the click causes are recorded.
    QSignalSpy spy(f.settings.get(), &Settings::changed);
    // Segments run standard, single, gradient from index 0, so 2 is gradient.
    picker->button(2)->click();
    QCOMPARE(changedKeys(spy),
             (QStringList{SettingsKeys::themeAccentMode, SettingsKeys::usesStandardThemeAccent}));
    QCOMPARE(f.settings->string(SettingsKeys::themeAccentMode), u"gradient"_s);
    QCOMPARE(f.settings->boolean(SettingsKeys::usesStandardThemeAccent), false);
    QVERIFY(f.find<QWidget>(u"gradientEndSwatch"_s)->isVisibleTo(f.view.get()));

    // Cleared so the way back to standard is compared on its own; it must write the same two keys
    // in the same order.
    spy.clear();
    picker->button(0)->click();
    QCOMPARE(changedKeys(spy),
             (QStringList{SettingsKeys::themeAccentMode, SettingsKeys::usesStandardThemeAccent}));
    QCOMPARE(f.settings->boolean(SettingsKeys::usesStandardThemeAccent), true);
    QVERIFY(!f.find<QWidget>(u"gradientEndSwatch"_s)->isVisibleTo(f.view.get()));
    // The colours chosen for the other modes are kept.
    for (const QString &key : {SettingsKeys::themeAccentHex, SettingsKeys::themeGradientStartHex,
                               SettingsKeys::themeGradientEndHex})
        QVERIFY(!f.settings->contains(key));
}

// A screen reader toggles a segment rather than clicking it.
void tst_SettingsAppearance::screenReaderToggleChoosesAMode()
{
    SettingsFixture f;
    f.open();
    auto *picker = f.find<SegmentedPicker>(u"themeModePicker"_s);
    // The interface a screen reader would use for the gradient segment.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(picker->button(2));
    QVERIFY(face && face->actionInterface());
    // Toggling a Qt button changes its checked state without emitting clicked(), so a picker that
    // listened only for clicks would miss this choice.
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(f.settings->string(SettingsKeys::themeAccentMode), u"gradient"_s);
    QVERIFY(f.find<QWidget>(u"gradientEndSwatch"_s)->isVisibleTo(f.view.get()));
}

// Only keys whose value changes are written; the two rows together show the
// colour text goes before both the Boolean and the mode.
void tst_SettingsAppearance::pickingTheSingleColourStoresTheTextFirst_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QStringList>("keys");
    // The mode already holds "single", so only the text and the Boolean change.
    QTest::newRow("single with the Boolean true")
        << u"single"_s << true
        << QStringList{SettingsKeys::themeAccentHex, SettingsKeys::usesStandardThemeAccent};
    // Here the Boolean is already false, so the mode is the second key to change. Text first means
    // that whoever reacts to the later key already reads the new colour.
    QTest::newRow("unknown mode with the Boolean false")
        << u"purple"_s << false
        << QStringList{SettingsKeys::themeAccentHex, SettingsKeys::themeAccentMode};
}

void tst_SettingsAppearance::pickingTheSingleColourStoresTheTextFirst()
{
    QFETCH(QString, mode);
    QFETCH(bool, standard);
    QFETCH(QStringList, keys);
    SettingsFixture f;
    f.settings->setValue(SettingsKeys::themeAccentMode, mode);
    f.settings->setValue(SettingsKeys::usesStandardThemeAccent, standard);
    f.open();
    QSignalSpy spy(f.settings.get(), &Settings::changed);
    auto *swatch = f.find<ColorSwatchButton>(u"singleAccentSwatch"_s);
    // The three channels become the text #123456, which the accessible name and the file are
    // checked against.
    pickColor(*swatch, QColor(0x12, 0x34, 0x56));
    QCOMPARE(changedKeys(spy), keys);
    // A reader hears the colour the swatch shows with what it is for.
    QCOMPARE(QAccessible::queryAccessibleInterface(swatch)->text(QAccessible::Name),
             u"色、#123456"_s);
    // A new Settings on the same file shows that the values were written out and are not just held
    // in memory. Both rows must end in the same state: the new colour, false and "single".
    const Settings reread(f.iniPath());
    QCOMPARE(reread.string(SettingsKeys::themeAccentHex), u"#123456"_s);
    QCOMPARE(reread.boolean(SettingsKeys::usesStandardThemeAccent), false);
    QCOMPARE(reread.string(SettingsKeys::themeAccentMode), u"single"_s);
}

// With the mode already gradient and the Boolean false, picking both ends writes just the two
// colour keys. A third key in the list would mean that a swatch had also touched the mode.
void tst_SettingsAppearance::gradientColoursLeaveTheModeAlone()
{
    SettingsFixture f;
    f.settings->setValue(SettingsKeys::themeAccentMode, u"gradient"_s);
    f.settings->setValue(SettingsKeys::usesStandardThemeAccent, false);
    f.open();
    QSignalSpy spy(f.settings.get(), &Settings::changed);
    pickColor(*f.find<ColorSwatchButton>(u"gradientStartSwatch"_s), QColor(u"#00FF00"_s));
    pickColor(*f.find<ColorSwatchButton>(u"gradientEndSwatch"_s), QColor(u"#0000FF"_s));
    QCOMPARE(changedKeys(spy),
             (QStringList{SettingsKeys::themeGradientStartHex, SettingsKeys::themeGradientEndHex}));
    QCOMPARE(f.settings->string(SettingsKeys::themeGradientStartHex), u"#00FF00"_s);
    QCOMPARE(f.settings->string(SettingsKeys::themeGradientEndHex), u"#0000FF"_s);
}

// Some of the five already hold their default or are absent: the file holds
// all five afterwards, written in their order.
void tst_SettingsAppearance::resetStoresAllFive()
{
    SettingsFixture f;
    // Sets up the cases that matter: the start colour already holds its default, the end colour
    // differs from it, and the single colour is absent.
    f.settings->setValue(SettingsKeys::themeAccentMode, u"gradient"_s);
    f.settings->setValue(SettingsKeys::usesStandardThemeAccent, false);
    f.settings->setValue(SettingsKeys::themeGradientStartHex, u"#1685FF"_s);
    f.settings->setValue(SettingsKeys::themeGradientEndHex, u"#000000"_s);
    CalendarSettingsView &view = f.open();
    QSignalSpy spy(f.settings.get(), &Settings::changed);
    auto *reset = f.find<QAbstractButton>(u"resetGradientButton"_s);
    QVERIFY(reset->isEnabled());
    QTest::mouseClick(reset, Qt::LeftButton);
    // Four signals for five keys: the start colour already holds #1685FF, so writing it changes
    // nothing. The absent single colour is announced although it receives its default. The colours
    // come first, then the Boolean, then the mode.
    QCOMPARE(changedKeys(spy),
             (QStringList{SettingsKeys::themeAccentHex, SettingsKeys::themeGradientEndHex,
                          SettingsKeys::usesStandardThemeAccent, SettingsKeys::themeAccentMode}));
    const Settings reread(f.iniPath());
    QCOMPARE(reread.string(SettingsKeys::themeAccentHex), u"#1685FF"_s);
    QCOMPARE(reread.string(SettingsKeys::themeGradientStartHex), u"#1685FF"_s);
    QCOMPARE(reread.string(SettingsKeys::themeGradientEndHex), u"#5856D6"_s);
    QCOMPARE(reread.boolean(SettingsKeys::usesStandardThemeAccent), true);
    QCOMPARE(reread.string(SettingsKeys::themeAccentMode), u"standard"_s);
    // The view has followed its own writes: the mode shown is standard again, so there is nothing
    // left to reset.
    QVERIFY(!reset->isEnabled());
    QVERIFY(!f.find<QWidget>(u"gradientStartSwatch"_s)->isVisibleTo(&view));
}

void tst_SettingsAppearance::overrideChangeKeepsTheOtherEntries()
{
    SettingsFixture f;
    f.addCalendar(u"a@group"_s, u"A仕事"_s, u"owner"_s, false, u"#111111"_s);
    f.addCalendar(u"b@group"_s, u"B家族"_s, u"reader"_s, false, u"#222222"_s);
    f.context->save();
    // The observance colour lives in the same map as the calendars, under this key instead of a
    // calendar id, so rewriting the map for a calendar must carry it along.
    const QString observance = u"Dorvik.japaneseObservanceColor"_s;
    f.settings->setValue(
        SettingsKeys::calendarColorOverrides,
        CalendarColorOverrides::encode({{u"b@group"_s, u"#ABCDEF"_s}, {observance, u"#7B8492"_s}}));
    // The calendar colour section is hidden while signed out, so the sign-in comes before the view
    // is opened.
    f.signInAs(u"alice@example.com"_s);
    CalendarSettingsView &view = f.open();
    const QList<QWidget *> rows = f.view->findChildren<QWidget *>(u"calendarColorRow"_s);
    QCOMPARE(rows.size(), 2);
    // Rows go by title, so the first is A. It has no override yet, and its reset button appears
    // only once it has one.
    auto *resetA = rows[0]->findChild<QAbstractButton *>(u"resetCalendarColorButton"_s);
    QVERIFY(!resetA->isVisibleTo(&view));
    pickColor(*rows[0]->findChild<ColorSwatchButton *>(), QColor(u"#FF8800"_s));
    QVERIFY(resetA->isVisibleTo(&view));
    // Opens the file anew on each call, so each comparison sees what has been stored by then.
    const auto stored = [&] {
        return CalendarColorOverrides::decode(
            Settings(f.iniPath()).string(SettingsKeys::calendarColorOverrides).value_or(u""_s));
    };
    // A's entry is added, while B's and the observance entry come through unchanged.
    QCOMPARE(stored(), (CalendarColorOverrides::Map{{u"a@group"_s, u"#FF8800"_s},
                                                    {u"b@group"_s, u"#ABCDEF"_s},
                                                    {observance, u"#7B8492"_s}}));
    pickColor(*f.find<ColorSwatchButton>(u"observanceSwatch"_s), QColor(u"#010203"_s));
    QCOMPARE(stored().value(observance), u"#010203"_s);
    // Still three: the observance colour replaced its old entry and did not add another.
    QCOMPARE(stored().size(), 3);

    // Reset removes B's entry and does not store the calendar's own #222222 as an override, so two
    // entries remain.
    QTest::mouseClick(rows[1]->findChild<QAbstractButton *>(u"resetCalendarColorButton"_s),
                      Qt::LeftButton);
    QCOMPARE(stored(), (CalendarColorOverrides::Map{{u"a@group"_s, u"#FF8800"_s},
                                                    {observance, u"#010203"_s}}));
}

// The main window and the settings window share one Settings; nothing is
// reopened between the change and the look.
void tst_SettingsAppearance::mainWindowFollowsAtOnce()
{
    WindowFixture w;
    ContentView &window = w.show();
    w.restore(WindowFixture::accountA);
    QVERIFY(w.waitForState(GoogleSignInService::State::Case::signedIn));
    // Built on the window's own settings, context and service; the shared Settings is the only
    // link by which a choice here can reach the window.
    CalendarSettingsView settingsView(SettingsViewContext{*w.settings, *w.context, *w.signIn});
    settingsView.show();

    // A test never runs the event loop, so Qt hands the application palette
    // to widgets only as they are painted; the application's is the one read.
    auto *appearance = settingsView.findChild<QComboBox *>(u"appearancePicker"_s);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it by hand on the next line.
    appearance->setCurrentIndex(appearance->findData(u"dark"_s));
    Q_EMIT appearance->activated(appearance->currentIndex());
    QVERIFY(DorvikPalette::isDark(QApplication::palette()));
    // Lightness runs from 0 to 255, so below 100 is clearly dark.
    QVERIFY(QApplication::palette(&window).color(QPalette::Window).lightness() < 100);
    appearance->setCurrentIndex(appearance->findData(u"light"_s));
    Q_EMIT appearance->activated(appearance->currentIndex());
    QVERIFY(!DorvikPalette::isDark(QApplication::palette()));

    auto *selectedSection = w.find<QWidget>(u"sidebarCalendar"_s);
    const QColor red(u"#FF0000"_s);
    // Makes sure no red is there beforehand; otherwise the last check would pass without any
    // change of accent.
    QVERIFY(!paints(*selectedSection, red));
    // Button 1 is the single mode, which brings up the swatch used on the next line.
    settingsView.findChild<SegmentedPicker *>(u"themeModePicker"_s)->button(1)->click();
    pickColor(*settingsView.findChild<ColorSwatchButton *>(u"singleAccentSwatch"_s), red);
    QCOMPARE(window.themeAccent().color, red);
    QVERIFY(paints(*selectedSection, red));
}

void tst_SettingsAppearance::cancelledColourChangesNothing_data()
{
    QTest::addColumn<QString>("swatch");
    QTest::newRow("theme colour") << u"singleAccentSwatch"_s;
    QTest::newRow("gradient start") << u"gradientStartSwatch"_s;
    QTest::newRow("observances") << u"observanceSwatch"_s;
    QTest::newRow("a category") << u"categorySwatch1"_s;
    // Not an object name but a marker: the test turns it into the swatch inside the first calendar
    // row.
    QTest::newRow("a calendar") << u"calendar"_s;
}

// A colour tried in the dialog and cancelled leaves the swatch and the
// settings file as they were.
void tst_SettingsAppearance::cancelledColourChangesNothing()
{
    QFETCH(QString, swatch);
    SettingsFixture f;
    f.addCalendar(u"a@group"_s, u"A仕事"_s, u"owner"_s, false, u"#111111"_s);
    f.context->save();
    // Needed for the row that picks a calendar's swatch, as that section shows only when signed
    // in.
    f.signInAs(u"alice@example.com"_s);
    f.open();
    ColorSwatchButton *button =
        swatch == u"calendar"_s
            ? f.view->findChild<QWidget *>(u"calendarColorRow"_s)->findChild<ColorSwatchButton *>()
            : f.find<ColorSwatchButton>(swatch);
    QVERIFY(button);
    const QColor before = button->color();
    QFile file(f.iniPath());
    // If the file does not exist yet, this stays empty, and the check at the end accepts a file
    // that is still missing.
    const QByteArray stored = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();

    button->click();
    QVERIFY(button->dialog());
    // Changes the dialog's current colour, as trying one out would, so a swatch that previews it
    // has to go back when the dialog is rejected.
    button->dialog()->setCurrentColor(QColor(u"#FF00FF"_s));
    button->dialog()->reject();

    QCOMPARE(button->color(), before);
    QVERIFY(file.open(QIODevice::ReadOnly) || stored.isEmpty());
    // Compares all the bytes, so a write to another key would be noticed as well.
    QCOMPARE(file.readAll(), stored);
}

// `downs` is the number of Down presses on the closed drop-down. An empty `chosen` skips the
// comparison with a fixed text; the last name told must still match the current text.
void tst_SettingsAppearance::dropDownsTellTheirNewValue_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("表示モード") << u"appearancePicker"_s << 2 << u"ダーク"_s;
    QTest::newRow("新しい予定の修飾キー") << u"eventModifiersPicker"_s << 1 << QString();
}

// A drop-down reads its value as its name here, and a reader keeps a name
// until told: a choice made by keys was read as the old one on return.
void tst_SettingsAppearance::dropDownsTellTheirNewValue()
{
    QFETCH(QString, picker);
    QFETCH(int, downs);
    QFETCH(QString, chosen);
    SettingsFixture f;
    f.open();
    auto *combo = f.find<QComboBox>(picker);
    QVERIFY(combo);
    // Listening starts before the focus and the keys, so no change of name can be missed.
    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    combo->setFocus();
    for (int down = 0; down < downs; ++down)
        QTest::keyClick(combo, Qt::Key_Down);
    if (!chosen.isEmpty())
        QCOMPARE(combo->currentText(), chosen);
    // Each change once: twice is heard twice.
    const QStringList names = heard.namesTold(combo);
    // One name for each key press: two Downs on the appearance picker must give two, the last of
    // them ダーク. An extra announcement fails here just as a missing one does.
    QCOMPARE(names.size(), downs);
    QCOMPARE(names.last(), combo->currentText());
}

// Besides the text chosen, each row gives the settings key and the value it must store, so a
// choice that is only heard and not saved fails.
void tst_SettingsAppearance::listChoiceIsHeardAsTheKeysComeBack_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::newRow("表示モード") << u"appearancePicker"_s << 2 << u"ダーク"_s
                                << SettingsKeys::appearance << u"dark"_s;
    QTest::newRow("予定の表示スタイル") << u"displayStylePicker"_s << 1 << u"ソフト"_s
                                        << SettingsKeys::calendarEventDisplayStyle << u"soft"_s;
}

// Chosen from its open list by ↓ and Return, a drop-down is heard with the
// new value as the keys come back to it: the old one was heard, as if the
// choice had not been taken.
void tst_SettingsAppearance::listChoiceIsHeardAsTheKeysComeBack()
{
    QFETCH(QString, picker);
    QFETCH(int, downs);
    QFETCH(QString, chosen);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    SettingsFixture f;
    CalendarSettingsView &view = f.open();
    // A widget gets keyboard focus only in an active window, and the checks of hasFocus() below
    // depend on that.
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto *combo = f.find<QComboBox>(picker);
    QVERIFY(combo);
    combo->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(combo->hasFocus());
    // Space opens the list. The next keys go to the list's view and no longer to the drop-down,
    // because the open list takes the keyboard.
    QTest::keyClick(combo, Qt::Key_Space);
    QAbstractItemView *list = combo->view();
    QTRY_VERIFY(list->isVisible());
    for (int down = 0; down < downs; ++down)
        QTest::keyClick(list, Qt::Key_Down);

    // Created only after the list has been opened and moved through, so the record starts with
    // Return and the focus the drop-down had earlier is not counted.
    HeardEvents heard(HeardEvents::Source::qtToo);
    QVERIFY(heard.isHearingQt());
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    // Closing the list and getting the focus back are awaited separately, as the second may come
    // later than the first.
    QTRY_VERIFY(combo->hasFocus());
    QCOMPARE(combo->currentText(), chosen);
    // string() returns an optional, so the expected text is wrapped; an absent key would not
    // compare equal to it.
    QCOMPARE(f.settings->string(key), std::optional(stored));
    const QList<HeardEvents::Event> back = heard.about(combo, QAccessible::Focus);
    // Exactly one focus event, already carrying the new text. A second event would be read out
    // twice, and one sent before the name changed would speak the old value.
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().name, chosen);
}

QTEST_MAIN(tst_SettingsAppearance)
#include "tst_SettingsAppearance.moc"
