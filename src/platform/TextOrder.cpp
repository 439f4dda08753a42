#include "platform/TextOrder.h"

#include <QCollator>
#include <QLocale>

#include <optional>

namespace {

QString canonical(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

bool canonicallyEqual(const QString &a, const QString &b)
{
    return a == b || canonical(a) == canonical(b);
}

bool scalarOrderLess(const QString &a, const QString &b)
{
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
