#pragma once

#include "DorvikThemeAccent.h"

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
    // Shows `symbol` on `label` at `size`, drawn again whenever the label's
    // palette changes: a pixmap keeps the colours it was drawn in, so a dark
    // symbol would otherwise stay on a window that turned dark.
    static void setSymbol(QLabel &label, const QString &symbol, int size);
    static const QHash<QString, QString> &symbolIconNames();

    // "light" and "dark" force that scheme; any other text follows the system.
    static std::optional<ColorScheme> preferredColorScheme(const QString &appearance);
    // The palette to give the application for a scheme and an accent; no
    // scheme means the style's own palette, which follows the system. The
    // accent is the palette's highlight, so that everything drawn in the
    // highlight (selections, progress, ticks, completion marks) takes it;
    // the highlighted text is the ink that reads on it, and the highlight
    // moves off the accent only as far as that ink needs.
    static QPalette palette(std::optional<ColorScheme> scheme,
                            const DorvikThemeAccent &accent = DorvikThemeAccent::standard());
    // Give the application the palette of `scheme` or of `accent`, keeping
    // the other as last applied, with the icon variant that stays visible on
    // it. Every widget, open or not, follows at once.
    static void applyColorScheme(std::optional<ColorScheme> scheme);
    static void applyThemeAccent(const DorvikThemeAccent &accent);
    // The accent last applied: what accented surfaces show unless their
    // screen gives them one.
    static const DorvikThemeAccent &themeAccent();

    // Secondary style: the placeholder text colour of the widget's palette.
    static void makeSecondary(QWidget &widget);
    // One line, elided at the end, with the full text in the tooltip.
    static void setOneLineText(QLabel &label, const QString &text, int width);
    // A label of plain text in `style` that wraps: remote text is never read
    // as markup.
    static QLabel *plainLabel(const QString &text, TextStyle style, bool secondary,
                              QWidget *parent);

private:
    static void setSchemeColors(QPalette &palette, bool dark);
    static void setSecondaryText(QPalette &palette);
};
