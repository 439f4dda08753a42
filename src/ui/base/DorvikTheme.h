#pragma once

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPalette>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

// Fonts, icons and the light or dark palette: the one place that turns the
// screens' text styles, symbol names and appearance setting into Qt values.
class DorvikTheme
{
public:
    enum class TextStyle {
        largeTitle,
        title,
        title2,
        title3,
        headline,
        body,
        callout,
        subheadline,
        footnote,
        caption,
        caption2,
    };
    enum class ColorScheme { light, dark };

    static inline const QString fontFamily = QStringLiteral("Noto Sans CJK JP");

    // The application font and the Breeze icon theme; once, at start-up.
    static void installApplicationLook();
    static QFont font(TextStyle style);
    // The icon for a symbol name of the screens; the names are in symbolIconNames().
    static QIcon icon(const QString &symbol);
    static const QHash<QString, QString> &symbolIconNames();

    // "light" and "dark" force that scheme; any other text follows the system.
    static std::optional<ColorScheme> preferredColorScheme(const QString &appearance);
    // The palette to give the application for a scheme; none means the
    // style's own palette, which follows the system.
    static QPalette palette(std::optional<ColorScheme> scheme);
    // What check boxes take instead of palette(scheme). The style fills a
    // box with Base and draws its edge a shade darker than Window: on the
    // dark window both all but vanish, so there the box is filled lighter.
    static QPalette checkBoxPalette(std::optional<ColorScheme> scheme);
    // Gives the application the palette of `scheme`, and its check boxes
    // theirs, with the icon variant that stays visible on it.
    static void applyColorScheme(std::optional<ColorScheme> scheme);

    // Secondary style: the placeholder text colour of the widget's palette.
    static void makeSecondary(QWidget &widget);
    // One line, elided at the end, with the full text in the tooltip.
    static void setOneLineText(QLabel &label, const QString &text, int width);
    // A label of plain text in `style` that wraps: remote text is never read
    // as markup.
    static QLabel *plainLabel(const QString &text, TextStyle style, bool secondary,
                              QWidget *parent);
};
