// The theme: colour text, the accent, colour overrides, event colours,
// fonts, icons and the light or dark palette.

#include "model/CalendarEventRecord.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/CalendarColorOverrides.h"
#include "ui/base/CalendarEventDisplayStyle.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/DorvikThemeAccent.h"
#include "ui/base/HexColor.h"

#include "PixelInk.h"

#include <QApplication>
#include <QColorDialog>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

double relativeLuminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

class tst_Theme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void colorFromText_data();
    void colorFromText();
    void textFromColor_data();
    void textFromColor();
    void accent_data();
    void accent();
    void overridesDecode_data();
    void overridesDecode();
    void overridesRoundTrip();
    void eventDisplayColor_data();
    void eventDisplayColor();
    void displayStyle_data();
    void displayStyle();
    void everySymbolHasAnIcon();
    void markSymbolsAreMonochrome_data();
    void markSymbolsAreMonochrome();
    void textStyles();
    void colorScheme_data();
    void colorScheme();
    void primaryButtonOpacity();
    void focusRingStandsOut_data();
    void focusRingStandsOut();
    void secondaryTextReads_data();
    void secondaryTextReads();

private:
    QTemporaryDir m_folder;
};

void tst_Theme::initTestCase()
{
    DorvikTheme::installApplicationLook();
}

void tst_Theme::colorFromText_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QColor>("color");
    const QColor purple = HexColor::systemPurple();
    QTest::newRow("upper case") << std::optional(u"#1685FF"_s) << QColor(0x16, 0x85, 0xFF);
    QTest::newRow("lower case") << std::optional(u"#9fe1e7"_s) << QColor(0x9F, 0xE1, 0xE7);
    QTest::newRow("no hash") << std::optional(u"FF0000"_s) << QColor(Qt::red);
    QTest::newRow("hashes at both ends") << std::optional(u"##00FF00#"_s) << QColor(Qt::green);
    QTest::newRow("hash inside") << std::optional(u"#00#FF00"_s) << purple;
    QTest::newRow("five digits") << std::optional(u"#12345"_s) << purple;
    QTest::newRow("seven digits") << std::optional(u"#1234567"_s) << purple;
    QTest::newRow("sign") << std::optional(u"+12345"_s) << purple;
    QTest::newRow("not hex") << std::optional(u"#GGGGGG"_s) << purple;
    QTest::newRow("0x prefix") << std::optional(u"0x1234"_s) << purple;
    QTest::newRow("empty") << std::optional(QString()) << purple;
    QTest::newRow("absent") << std::optional<QString>() << purple;
}

void tst_Theme::colorFromText()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(QColor, color);
    QCOMPARE(HexColor::color(text), color);
}

void tst_Theme::textFromColor_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<std::optional<QString>>("text");
    QTest::newRow("upper-case digits") << QColor(0x16, 0x85, 0xFF) << std::optional(u"#1685FF"_s);
    QTest::newRow("0.999 truncates to FE")
        << QColor::fromRgbF(0.999f, 0, 0) << std::optional(u"#FE0000"_s);
    QTest::newRow("invalid") << QColor() << std::optional<QString>();
}

void tst_Theme::textFromColor()
{
    QFETCH(QColor, color);
    QFETCH(std::optional<QString>, text);
    QCOMPARE(HexColor::text(color), text);
}

void tst_Theme::accent_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("second");

    const DorvikThemeAccent &standard = DorvikThemeAccent::standard();
    const QColor red(Qt::red);
    QColor fadedRed = red;
    fadedRed.setAlphaF(0.82f);
    const QString mode = SettingsKeys::themeAccentMode;
    const QString switchKey = SettingsKeys::usesStandardThemeAccent;
    QTest::newRow("nothing stored") << QVariantMap() << standard.color << standard.gradient[1];
    QTest::newRow("standard wins over the switch")
        << QVariantMap{{mode, u"standard"_s}, {switchKey, false}} << standard.color
        << standard.gradient[1];
    QTest::newRow("empty mode, switch off: single")
        << QVariantMap{{switchKey, false}, {SettingsKeys::themeAccentHex, u"#FF0000"_s}} << red
        << fadedRed;
    QTest::newRow("mode in other case is no mode")
        << QVariantMap{{mode, u"Single"_s}, {SettingsKeys::themeAccentHex, u"#FF0000"_s}}
        << standard.color << standard.gradient[1];
    QTest::newRow("single red") << QVariantMap{{mode, u"single"_s},
                                               {SettingsKeys::themeAccentHex, u"#FF0000"_s}}
                                << red << fadedRed;
    QTest::newRow("gradient, unusable start")
        << QVariantMap{{mode, u"gradient"_s},
                       {SettingsKeys::themeGradientStartHex, u"blue"_s},
                       {SettingsKeys::themeGradientEndHex, u"#00FF00"_s}}
        << HexColor::systemPurple() << QColor(Qt::green);
    QTest::newRow("gradient defaults") << QVariantMap{{mode, u"gradient"_s}}
                                       << QColor(0x16, 0x85, 0xFF) << QColor(0x58, 0x56, 0xD6);
}

void tst_Theme::accent()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QColor, color);
    QFETCH(QColor, second);
    Settings settings(m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".ini"_s));
    for (auto it = stored.begin(); it != stored.end(); ++it)
        settings.setValue(it.key(), it.value());
    const DorvikThemeAccent accent = DorvikThemeAccent::fromSettings(settings);
    QCOMPARE(accent.color, color);
    QCOMPARE(accent.gradient.size(), 2);
    QCOMPARE(accent.gradient[0], color);
    QCOMPARE(accent.gradient[1], second);
}

void tst_Theme::overridesDecode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("default") << u"{}"_s << 0;
    QTest::newRow("two") << u"{\"a\":\"#FF0000\",\"b\":\"#00FF00\"}"_s << 2;
    QTest::newRow("empty text") << QString() << 0;
    QTest::newRow("array") << u"[\"#FF0000\"]"_s << 0;
    QTest::newRow("number value") << u"{\"a\":\"#FF0000\",\"b\":1}"_s << 0;
    QTest::newRow("not JSON") << u"{a"_s << 0;
}

void tst_Theme::overridesDecode()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(CalendarColorOverrides::decode(text).size(), count);
}

void tst_Theme::overridesRoundTrip()
{
    const CalendarColorOverrides::Map overrides{{u"b"_s, u"#00FF00"_s}, {u"a"_s, u"#FF0000"_s}};
    const QString text = CalendarColorOverrides::encode(overrides);
    QCOMPARE(text, u"{\"a\":\"#FF0000\",\"b\":\"#00FF00\"}"_s);
    QCOMPARE(CalendarColorOverrides::decode(text), overrides);
}

void tst_Theme::eventDisplayColor_data()
{
    QTest::addColumn<QString>("calendarID");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<std::optional<QString>>("notes");
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("overrides");
    QTest::addColumn<std::optional<QString>>("shown");

    const QString holidays = u"ja.japanese#holiday@group.v.calendar.google.com"_s;
    const auto text = [](const char16_t *value) {
        return std::optional<QString>(QString::fromUtf16(value));
    };
    QTest::newRow("observance, no entry, own override ignored")
        << holidays << true << text(u"祭日\n説明") << text(u"#123456")
        << QString(u"{\"" + holidays + u"\":\"#000000\"}") << text(u"#7B8492");
    QTest::newRow("observance with entry")
        << holidays << true << text(u"祭日") << std::optional<QString>()
        << u"{\"Dorvik.japaneseObservanceColor\":\"#ABCDEF\"}"_s << text(u"#ABCDEF");
    QTest::newRow("override unchecked")
        << u"cal"_s << false << std::optional<QString>() << text(u"#123456")
        << u"{\"cal\":\"nonsense\"}"_s << text(u"nonsense");
    QTest::newRow("replacement ignores case") << u"cal"_s << false << std::optional<QString>()
                                              << text(u"#FBE983") << u"{}"_s << text(u"#e5c757");
    QTest::newRow("other colour kept as stored") << u"cal"_s << false << std::optional<QString>()
                                                 << text(u"#AbCdEf") << u"{}"_s << text(u"#AbCdEf");
    QTest::newRow("no colour") << u"cal"_s << false << std::optional<QString>()
                               << std::optional<QString>() << u"{}"_s << std::optional<QString>();
}

void tst_Theme::eventDisplayColor()
{
    QFETCH(QString, calendarID);
    QFETCH(bool, allDay);
    QFETCH(std::optional<QString>, notes);
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, overrides);
    QFETCH(std::optional<QString>, shown);
    CalendarEventRecord event(CalendarEventRecord::remoteKeyFor(calendarID, u"e"_s), calendarID,
                              u"e"_s, u"予定"_s, std::nullopt, std::nullopt, u"2025-03-01"_s,
                              u"2025-03-02"_s, allDay, false, std::nullopt, std::nullopt, stored);
    event.setNotes(notes);
    QCOMPARE(
        CalendarColorOverrides::displayColorHex(event, CalendarColorOverrides::decode(overrides)),
        shown);
}

void tst_Theme::displayStyle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CalendarEventDisplayStyle>("style");
    QTest::newRow("soft") << u"soft"_s << CalendarEventDisplayStyle::soft;
    QTest::newRow("dot") << u"dot"_s << CalendarEventDisplayStyle::dot;
    QTest::newRow("color") << u"color"_s << CalendarEventDisplayStyle::color;
    QTest::newRow("empty") << QString() << CalendarEventDisplayStyle::minimal;
    QTest::newRow("other case") << u"Soft"_s << CalendarEventDisplayStyle::minimal;
}

void tst_Theme::displayStyle()
{
    QFETCH(QString, text);
    QFETCH(CalendarEventDisplayStyle, style);
    QCOMPARE(calendarEventDisplayStyleFromText(text), style);
}

void tst_Theme::everySymbolHasAnIcon()
{
    const auto &names = DorvikTheme::symbolIconNames();
    for (auto it = names.begin(); it != names.end(); ++it) {
        QVERIFY2(QIcon::hasThemeIcon(it.value()), qPrintable(it.key() + u" → "_s + it.value()));
        QVERIFY(!DorvikTheme::icon(it.key()).isNull());
    }
}

void tst_Theme::markSymbolsAreMonochrome_data()
{
    QTest::addColumn<int>("size");
    // The sizes the chooser rows, the colour swatches and the popovers use.
    for (int size : {12, 16, 20, 22})
        QTest::addRow("%d px", size) << size;
}

// The icon theme also holds a green badge under the plain mark's name; a
// chosen row must show the mark in the text's colour, not a badge.
void tst_Theme::markSymbolsAreMonochrome()
{
    QFETCH(int, size);
    const QColor ink = inkOf(DorvikTheme::icon(u"checkmark"_s).pixmap(size, size));
    QVERIFY(ink.isValid());
    QVERIFY2(ink.hsvSaturationF() < 0.2f, qPrintable(ink.name()));
}

void tst_Theme::textStyles()
{
    QCOMPARE(DorvikTheme::font(DorvikTheme::TextStyle::largeTitle).pixelSize(), 26);
    QCOMPARE(DorvikTheme::font(DorvikTheme::TextStyle::headline).pixelSize(), 13);
    QCOMPARE(DorvikTheme::font(DorvikTheme::TextStyle::headline).weight(), QFont::DemiBold);
    QCOMPARE(DorvikTheme::font(DorvikTheme::TextStyle::caption2).pixelSize(), 10);
    QCOMPARE(QFontInfo(DorvikTheme::font(DorvikTheme::TextStyle::body)).family(),
             DorvikTheme::fontFamily);
}

void tst_Theme::colorScheme_data()
{
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<std::optional<DorvikTheme::ColorScheme>>("scheme");
    using Scheme = std::optional<DorvikTheme::ColorScheme>;
    QTest::newRow("light") << u"light"_s << Scheme(DorvikTheme::ColorScheme::light);
    QTest::newRow("dark") << u"dark"_s << Scheme(DorvikTheme::ColorScheme::dark);
    QTest::newRow("system") << u"system"_s << Scheme();
    QTest::newRow("Dark is not dark") << u"Dark"_s << Scheme();
    QTest::newRow("empty") << QString() << Scheme();
}

void tst_Theme::colorScheme()
{
    QFETCH(QString, appearance);
    QFETCH(std::optional<DorvikTheme::ColorScheme>, scheme);
    QCOMPARE(DorvikTheme::preferredColorScheme(appearance), scheme);
    if (scheme) {
        const QPalette palette = DorvikTheme::palette(scheme);
        QCOMPARE(DorvikPalette::isDark(palette), *scheme == DorvikTheme::ColorScheme::dark);
        // Links in notes and labels are text, and read as text on every ground.
        const QColor link = palette.color(QPalette::Link);
        for (const auto ground : {QPalette::Window, QPalette::Base, QPalette::Button})
            QVERIFY2(contrastRatio(link, palette.color(ground)) >=
                         DorvikPalette::minimumTextContrast,
                     qPrintable(link.name() + u" on "_s + palette.color(ground).name()));
        // A disabled control must not look like one that can be used.
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            QVERIFY(palette.color(QPalette::Disabled, role) !=
                    palette.color(QPalette::Active, role));
    }
}

void tst_Theme::primaryButtonOpacity()
{
    DorvikPrimaryButton button(u"保存"_s);
    QCOMPARE(button.contentOpacity(), 1.0);
    button.setDown(true);
    QCOMPARE(button.contentOpacity(), 0.72);
    button.setEnabled(false);
    QCOMPARE(button.contentOpacity(), 0.4);
    QVERIFY(button.sizeHint().height() >= 34);
}

void tst_Theme::focusRingStandsOut_data()
{
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<DorvikTheme::ColorScheme>("scheme");
    QList<QColor> accents{DorvikThemeAccent::standard().color, QColor(u"#1685FF"_s),
                          QColor(u"#5856D6"_s)};
    for (int index = 0; index < 48; ++index)
        accents.append(QColorDialog::standardColor(index));
    for (const QColor &accent : accents) {
        QTest::addRow("%s light", qPrintable(accent.name()))
            << accent << DorvikTheme::ColorScheme::light;
        QTest::addRow("%s dark", qPrintable(accent.name()))
            << accent << DorvikTheme::ColorScheme::dark;
    }
}

// Whatever accent the settings give, the focus ring stands out three to one
// from every surface it is drawn on, and stays that accent: the palette's
// highlight (the accent, moved only as far as its highlighted text needs)
// where it stands out already, else its hue in more or less light.
void tst_Theme::focusRingStandsOut()
{
    QFETCH(QColor, accent);
    QFETCH(DorvikTheme::ColorScheme, scheme);
    const QPalette palette = DorvikTheme::palette(scheme, {accent, {accent, accent}});
    const QColor ring = DorvikPalette::focusRing(palette);
    const QColor grounds[] = {palette.color(QPalette::Window), palette.color(QPalette::Base),
                              palette.color(QPalette::Button), DorvikPalette::headerShade(palette)};
    const QColor highlight = palette.color(QPalette::Highlight);
    bool accentStandsOut = true;
    for (const QColor &ground : grounds) {
        QVERIFY2(contrastRatio(ring, ground) >= 3,
                 qPrintable(ring.name() + u" on "_s + ground.name()));
        accentStandsOut = accentStandsOut && contrastRatio(highlight, ground) >= 3;
    }
    QCOMPARE(ring.alpha(), 255);
    if (accentStandsOut)
        QCOMPARE(ring.name(), highlight.name());
    else if (accent.hslSaturation() > 0 && ring.hslSaturation() > 40) {
        const int apart = std::abs(ring.hslHue() - accent.hslHue());
        QVERIFY2(std::min(apart, 360 - apart) <= 6, qPrintable(ring.name()));
    }
}

void tst_Theme::secondaryTextReads_data()
{
    QTest::addColumn<DorvikTheme::ColorScheme>("scheme");
    QTest::newRow("light") << DorvikTheme::ColorScheme::light;
    QTest::newRow("dark") << DorvikTheme::ColorScheme::dark;
}

// Dates, counts and hints are text like any other: each surface they are
// written on keeps them readable, as they show there.
void tst_Theme::secondaryTextReads()
{
    QFETCH(DorvikTheme::ColorScheme, scheme);
    const QPalette palette = DorvikTheme::palette(scheme);
    const QColor text = DorvikPalette::secondaryText(palette);
    const QColor grounds[] = {palette.color(QPalette::Window), palette.color(QPalette::Base),
                              palette.color(QPalette::Button), DorvikPalette::headerShade(palette)};
    for (const QColor &ground : grounds) {
        const float alpha = text.alphaF();
        const QColor shown = QColor::fromRgbF(alpha * text.redF() + (1 - alpha) * ground.redF(),
                                              alpha * text.greenF() + (1 - alpha) * ground.greenF(),
                                              alpha * text.blueF() + (1 - alpha) * ground.blueF());
        QVERIFY2(contrastRatio(shown, ground) >= 4.5,
                 qPrintable(shown.name() + u" on "_s + ground.name()));
    }
}

QTEST_MAIN(tst_Theme)
#include "tst_Theme.moc"
