#include "DorvikTheme.h"

#include "DetailPopoverAccessible.h"
#include "DorvikPalette.h"
#include "DorvikStyle.h"
#include "FocusRing.h"
#include "PaletteFollower.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStandardPaths>
#include <QStyle>

namespace {

// What applyColorScheme and applyThemeAccent last gave the application.
struct AppliedLook
{
    std::optional<DorvikTheme::ColorScheme> scheme;
    DorvikThemeAccent accent = DorvikThemeAccent::standard();
};

AppliedLook &appliedLook()
{
    static AppliedLook look;
    return look;
}

const char *const symbolProperty = "dorvikSymbol";
const char *const symbolSizeProperty = "dorvikSymbolSize";

// A label's symbol, drawn in the label's palette; the symbol rides on the
// label itself.
void drawSymbol(QWidget &widget)
{
    auto &label = static_cast<QLabel &>(widget);
    const int size = label.property(symbolSizeProperty).toInt();
    label.setPixmap(DorvikTheme::icon(label.property(symbolProperty).toString())
                        .pixmap(QSize(size, size), label.devicePixelRatioF()));
}

PaletteFollower &symbolRedrawer()
{
    static PaletteFollower redrawer(&drawSymbol);
    return redrawer;
}

} // namespace

void DorvikTheme::installApplicationLook()
{
    QApplication::setStyle(new DorvikStyle);
    FocusRing::install();
    // Before anything asks for the application's interface, which Qt keeps.
    DetailPopoverAccessible::install();
    QFont font = QApplication::font();
    font.setFamilies({fontFamily});
    font.setPixelSize(13);
    QApplication::setFont(font);
    // Without a desktop platform theme Qt searches only ":/icons".
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(folder).filePath(QStringLiteral("icons"));
        if (!paths.contains(icons))
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("breeze"));
}

QFont DorvikTheme::font(TextStyle style)
{
    struct Metrics
    {
        int pixelSize;
        QFont::Weight weight;
    };
    const auto metrics = [style]() -> Metrics {
        switch (style) {
        case TextStyle::largeTitle:
            return {26, QFont::Normal};
        case TextStyle::title:
            return {22, QFont::Normal};
        case TextStyle::title2:
            return {17, QFont::Normal};
        case TextStyle::title3:
            return {15, QFont::Normal};
        case TextStyle::headline:
            return {13, QFont::DemiBold};
        case TextStyle::body:
            return {13, QFont::Normal};
        case TextStyle::callout:
            return {12, QFont::Normal};
        case TextStyle::subheadline:
            return {11, QFont::Normal};
        case TextStyle::footnote:
        case TextStyle::caption:
        case TextStyle::caption2:
            return {10, QFont::Normal};
        }
        return {13, QFont::Normal};
    }();
    QFont font = QApplication::font();
    font.setPixelSize(metrics.pixelSize);
    font.setWeight(metrics.weight);
    return font;
}

const QHash<QString, QString> &DorvikTheme::symbolIconNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("person.crop.circle.badge.plus"), QStringLiteral("list-add-user")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning")},
        {QStringLiteral("tray"), QStringLiteral("mail-folder-inbox")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("dialog-close")},
        {QStringLiteral("checklist"), QStringLiteral("view-task")},
        {QStringLiteral("calendar"), QStringLiteral("view-calendar")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("sidebar.right"), QStringLiteral("sidebar-expand-right")},
        {QStringLiteral("repeat"), QStringLiteral("media-playlist-repeat")},
        {QStringLiteral("line.3.horizontal"), QStringLiteral("application-menu")},
        {QStringLiteral("gearshape"), QStringLiteral("configure")},
        {QStringLiteral("keyboard"), QStringLiteral("input-keyboard")},
        {QStringLiteral("externaldrive.badge.exclamationmark"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("calendar.badge.plus"), QStringLiteral("appointment-new")},
        {QStringLiteral("calendar.badge.checkmark"), QStringLiteral("view-calendar-tasks")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-edit")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("checkmark")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("calendar.badge.exclamationmark"),
         QStringLiteral("view-calendar-upcoming-events")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit")},
        {QStringLiteral("video.fill"), QStringLiteral("camera-video")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("user-identity")},
        {QStringLiteral("person.crop.circle.badge.checkmark"), QStringLiteral("im-user")},
        {QStringLiteral("doc"), QStringLiteral("text-x-generic")},
        {QStringLiteral("mappin.and.ellipse"), QStringLiteral("mark-location")},
        {QStringLiteral("lock.fill"), QStringLiteral("object-locked")},
        {QStringLiteral("sun.max.fill"), QStringLiteral("weather-clear")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-checked")},
        {QStringLiteral("circle"), QStringLiteral("draw-circle")},
        {QStringLiteral("circle.dashed"), QStringLiteral("draw-circle")},
        // Not "checkmark": the theme also files a green badge under that name.
        {QStringLiteral("checkmark"), QStringLiteral("dialog-ok")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("dialog-error")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("view-list-details")},
        {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("view-filter")},
        {QStringLiteral("list.bullet"), QStringLiteral("view-list-text")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-grid")},
        {QStringLiteral("tray.full"), QStringLiteral("mail-folder-inbox")},
        {QStringLiteral("arrow.turn.down.right"), QStringLiteral("format-indent-more")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("plus.circle"), QStringLiteral("list-add")},
        {QStringLiteral("arrow.down.to.line"), QStringLiteral("go-bottom")},
        {QStringLiteral("ellipsis"), QStringLiteral("overflow-menu")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("bell"), QStringLiteral("notifications")},
        {QStringLiteral("lock.shield"), QStringLiteral("object-locked")},
        {QStringLiteral("minus.circle"), QStringLiteral("list-remove")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow-right")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("archivebox"), QStringLiteral("archive-insert")},
        {QStringLiteral("bold"), QStringLiteral("format-text-bold")},
        {QStringLiteral("italic"), QStringLiteral("format-text-italic")},
        {QStringLiteral("underline"), QStringLiteral("format-text-underline")},
        {QStringLiteral("link"), QStringLiteral("insert-link")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo")},
        {QStringLiteral("arrow.uturn.forward"), QStringLiteral("edit-redo")},
    };
    return names;
}

QIcon DorvikTheme::icon(const QString &symbol)
{
    return QIcon::fromTheme(symbolIconNames().value(symbol));
}

void DorvikTheme::setSymbol(QLabel &label, const QString &symbol, int size)
{
    label.setProperty(symbolProperty, symbol);
    label.setProperty(symbolSizeProperty, size);
    symbolRedrawer().follow(label);
}

std::optional<DorvikTheme::ColorScheme> DorvikTheme::preferredColorScheme(const QString &appearance)
{
    if (appearance == u"light")
        return ColorScheme::light;
    if (appearance == u"dark")
        return ColorScheme::dark;
    return std::nullopt;
}

QPalette DorvikTheme::palette(std::optional<ColorScheme> scheme, const DorvikThemeAccent &accent)
{
    QPalette palette = QApplication::style()->standardPalette();
    if (scheme)
        setSchemeColors(palette, *scheme == ColorScheme::dark);
    // The system's own palette fades its secondary text by half, which reads
    // by less than 4.5 to 1 on its window: the same rule as the schemes'.
    setSecondaryText(palette);
    // A highlight is a plate with text on it that its colour alone sets
    // apart: a menu's row, a chosen time, selected text.
    const DorvikPalette::InkedPlate highlight =
        DorvikPalette::standingTextPlate({accent.color}, palette);
    palette.setColor(QPalette::Highlight, highlight.stops.first());
    palette.setColor(QPalette::HighlightedText, highlight.ink);
    return palette;
}

void DorvikTheme::setSchemeColors(QPalette &palette, bool dark)
{
    const QColor window =
        dark ? QColor::fromRgb(0x1F, 0x20, 0x24) : QColor::fromRgb(0xF6, 0xF7, 0xF9);
    const QColor base = dark ? QColor::fromRgb(0x2A, 0x2B, 0x30) : QColor(Qt::white);
    const QColor text =
        dark ? QColor::fromRgb(0xEC, 0xEC, 0xEE) : QColor::fromRgb(0x1C, 0x1C, 0x1E);
    const QColor button =
        dark ? QColor::fromRgb(0x32, 0x33, 0x39) : QColor::fromRgb(0xEE, 0xEF, 0xF2);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    // setColor fills every group; disabled text needs its own faded colour.
    QColor disabled = text;
    disabled.setAlphaF(0.35f);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    // The style etches disabled text with the light colour; the standard
    // palette's near-white would draw it back bright on a dark menu.
    palette.setColor(QPalette::Disabled, QPalette::Light, window);
    // Links are blue whatever the accent, lighter on the dark window, where
    // the style's own dark blue is hard to read. A link is text, so the blue
    // then moves as little as it takes to read on every surface: the system
    // blue alone reads by less than 4.5 to 1 on the light window.
    const QColor link = DorvikPalette::standingOut(dark ? QColor::fromRgb(0x41, 0x9C, 0xFF)
                                                        : DorvikPalette::systemBlue(),
                                                   palette, DorvikPalette::minimumTextContrast);
    palette.setColor(QPalette::Link, link);
    palette.setColor(QPalette::LinkVisited, link);
}

void DorvikTheme::setSecondaryText(QPalette &palette)
{
    // The main text faded towards the window, but no further than it still
    // reads on every surface it is written on.
    palette.setColor(QPalette::PlaceholderText,
                     DorvikPalette::standingOutAt(palette.color(QPalette::WindowText), 0.55f,
                                                  palette, DorvikPalette::minimumTextContrast));
}

void DorvikTheme::applyColorScheme(std::optional<ColorScheme> scheme)
{
    AppliedLook &look = appliedLook();
    look.scheme = scheme;
    const QPalette chosen = palette(scheme, look.accent);
    // The icon theme first: the new palette makes every symbol draw again,
    // and it must find the variant meant for it.
    QIcon::setThemeName(DorvikPalette::isDark(chosen) ? QStringLiteral("breeze-dark")
                                                      : QStringLiteral("breeze"));
    QApplication::setPalette(chosen);
}

void DorvikTheme::applyThemeAccent(const DorvikThemeAccent &accent)
{
    AppliedLook &look = appliedLook();
    look.accent = accent;
    QApplication::setPalette(palette(look.scheme, accent));
}

const DorvikThemeAccent &DorvikTheme::themeAccent()
{
    return appliedLook().accent;
}

void DorvikTheme::makeSecondary(QWidget &widget)
{
    // A role, not a colour, so that the text follows a later palette change.
    widget.setForegroundRole(QPalette::PlaceholderText);
}

void DorvikTheme::setOneLineText(QLabel &label, const QString &text, int width)
{
    label.setTextFormat(Qt::PlainText);
    label.setText(QFontMetrics(label.font()).elidedText(text, Qt::ElideRight, width));
    label.setToolTip(text.toHtmlEscaped());
}

QLabel *DorvikTheme::plainLabel(const QString &text, TextStyle style, bool secondary,
                                QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font(style));
    label->setWordWrap(true);
    if (secondary)
        makeSecondary(*label);
    return label;
}
