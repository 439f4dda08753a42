#include "platform/TextOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace {

QString canonical(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// ASCII text is its own canonical form, and its UTF-16 units are its scalar
// values: day keys and remote IDs, which sorts compare most, need no copies.
bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

bool canonicallyEqual(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    return canonical(a) == canonical(b);
}

bool scalarOrderLess(const QString &a, const QString &b)
{
    if (isAscii(a) && isAscii(b))
        return a < b;
    return canonical(a).toUcs4() < canonical(b).toUcs4();
}

int localizedStandardCompare(const QString &a, const QString &b)
{
    // Opening a collator is costly and sorts call this for every pair; keep one
    // per thread and renew it when the default locale changes.
    thread_local std::optional<QCollator> collator;
    const QLocale locale;
    if (!collator || collator->locale() != locale) {
        collator.emplace(locale);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
        collator->setNumericMode(true);
    }
    return collator->compare(a, b);
}
