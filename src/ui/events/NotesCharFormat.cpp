/*
 * Converts between a run's style and a character format. Building one ends in the link setter,
 * which settles colour and drawn underline for linked and plain text alike; reading one back
 * prefers the stored underline to the drawn one.
 */
#include "ui/events/NotesCharFormat.h"

#include "ui/events/NotesLinkSafety.h"

#include <QFont>
#include <QPalette>

QTextCharFormat NotesCharFormat::make(const NotesRunStyle &style, const QFont &base,
                                      const QPalette &palette)
{
    QTextCharFormat format;
    QFont font = base;
    font.setBold(style.bold);
    font.setItalic(style.italic);
    format.setFont(font);
    // Stored before setLink runs, which reads it back through styleOf to choose the drawn
    // underline.
    format.setProperty(underlineProperty, style.underline);
    setLink(format, style.link, palette);
    return format;
}

NotesRunStyle NotesCharFormat::styleOf(const QTextCharFormat &format)
{
    NotesRunStyle style;
    style.bold = format.fontWeight() >= QFont::Bold;
    style.italic = format.fontItalic();
    // In a format without the property, the drawn underline counts as the notes' own.
    style.underline = format.hasProperty(underlineProperty) ? format.boolProperty(underlineProperty)
                                                            : format.fontUnderline();
    const QString href = format.anchorHref();
    if (!href.isEmpty())
        style.link = QUrl(href, QUrl::StrictMode);
    return style;
}

void NotesCharFormat::setUnderline(QTextCharFormat &format, bool underline)
{
    format.setProperty(underlineProperty, underline);
    // Turning underline off inside a link stores false but keeps the line drawn.
    format.setFontUnderline(underline || !format.anchorHref().isEmpty());
}

void NotesCharFormat::setLink(QTextCharFormat &format, const std::optional<QUrl> &link,
                              const QPalette &palette)
{
    const bool underline = styleOf(format).underline;
    if (link && isSafeLink(*link)) {
        format.setAnchor(true);
        format.setAnchorHref(link->toString(QUrl::FullyEncoded));
        format.setForeground(palette.color(QPalette::Link));
        format.setFontUnderline(true);
        return;
    }
    format.setAnchor(false);
    // styleOf takes any non-empty target for a link, so clearing the anchor flag alone would not
    // remove it.
    format.clearProperty(QTextFormat::AnchorHref);
    format.setForeground(palette.color(QPalette::WindowText));
    format.setFontUnderline(underline);
}
