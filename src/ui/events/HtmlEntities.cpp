#include "ui/events/HtmlEntities.h"

#include <QHash>

#include <optional>

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexDigitValue(QChar c)
{
    if (isDecimalDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

const QHash<QString, char32_t> &namedEntities()
{
    static const QHash<QString, char32_t> names{
        {QStringLiteral("amp"), U'&'},         {QStringLiteral("lt"), U'<'},
        {QStringLiteral("gt"), U'>'},          {QStringLiteral("quot"), U'"'},
        {QStringLiteral("apos"), U'\''},       {QStringLiteral("nbsp"), U'\u00A0'},
        {QStringLiteral("ndash"), U'\u2013'},  {QStringLiteral("mdash"), U'\u2014'},
        {QStringLiteral("hellip"), U'\u2026'}, {QStringLiteral("bull"), U'\u2022'},
        {QStringLiteral("copy"), U'\u00A9'},   {QStringLiteral("reg"), U'\u00AE'},
        {QStringLiteral("yen"), U'\u00A5'},
    };
    return names;
}

// A reference that is well formed but names nothing keeps its text; one that
// is not well formed is no reference at all. Both leave the text unchanged,
// so the scanner only needs to know where a well-formed one ends.
struct Reference
{
    qsizetype end = 0; // one past the semicolon
    std::optional<char32_t> scalar;
};

std::optional<char32_t> scalarOf(quint64 value)
{
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return char32_t(value);
}

// Digits of one base from `from`; the value saturates past 32 bits so that a
// long run still reads as "does not fit".
std::optional<Reference> numericReference(QStringView text, qsizetype from, int base)
{
    constexpr quint64 tooLarge = quint64(1) << 32;
    quint64 value = 0;
    qsizetype at = from;
    for (; at < text.size(); ++at) {
        const int digit = base == 16 ? hexDigitValue(text[at])
                                     : (isDecimalDigit(text[at]) ? text[at].unicode() - u'0' : -1);
        if (digit < 0)
            break;
        value = std::min(value * base + digit, tooLarge);
    }
    if (at == from || at >= text.size() || text[at] != u';')
        return std::nullopt;
    return Reference{at + 1, value < tooLarge ? scalarOf(value) : std::nullopt};
}

std::optional<Reference> namedReference(QStringView text, qsizetype from)
{
    qsizetype at = from;
    while (at < text.size() && isAsciiLetter(text[at]))
        ++at;
    if (at == from || at >= text.size() || text[at] != u';')
        return std::nullopt;
    const auto found = namedEntities().constFind(text.mid(from, at - from).toString());
    if (found == namedEntities().constEnd())
        return Reference{at + 1, std::nullopt};
    return Reference{at + 1, *found};
}

// The reference starting at the ampersand `at`, tried as hexadecimal, then
// decimal, then a name, as the alternatives of the reference grammar.
std::optional<Reference> referenceAt(QStringView text, qsizetype at)
{
    const qsizetype next = at + 1;
    if (next < text.size() && text[next] == u'#') {
        const bool hex =
            next + 1 < text.size() && (text[next + 1] == u'x' || text[next + 1] == u'X');
        if (hex) {
            if (auto reference = numericReference(text, next + 2, 16))
                return reference;
        }
        return numericReference(text, next + 1, 10);
    }
    return namedReference(text, next);
}

} // namespace

QString decodeHTMLEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString decoded;
    decoded.reserve(text.size());
    qsizetype copied = 0;
    qsizetype at = text.indexOf(u'&');
    while (at >= 0) {
        const std::optional<Reference> reference = referenceAt(text, at);
        if (reference && reference->scalar) {
            decoded.append(QStringView(text).mid(copied, at - copied));
            const char32_t scalar = *reference->scalar;
            decoded.append(QString::fromUcs4(&scalar, 1));
            copied = reference->end;
        }
        at = text.indexOf(u'&', reference ? reference->end : at + 1);
    }
    decoded.append(QStringView(text).mid(copied));
    return decoded;
}
