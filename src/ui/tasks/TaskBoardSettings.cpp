#include "TaskBoardSettings.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString emptyArray = QStringLiteral("[]");

QString storedText(const Settings &settings, const QString &key)
{
    return settings.string(key).value_or(emptyArray);
}

// Exactly four texts, or the fallback.
QStringList fourTexts(const QString &text, const QStringList &fallback)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return fallback;
    const QJsonArray array = document.array();
    if (array.size() != 4)
        return fallback;
    QStringList result;
    for (const QJsonValue &value : array) {
        if (!value.isString())
            return fallback;
        result.append(value.toString());
    }
    return result;
}

void writeIfEmpty(Settings &settings, const QString &key, const QStringList &defaults)
{
    if (storedText(settings, key) != emptyArray)
        return;
    const QByteArray json =
        QJsonDocument(QJsonArray::fromStringList(defaults)).toJson(QJsonDocument::Compact);
    settings.setValue(key, QString::fromUtf8(json));
}

} // namespace

QString TaskBoardSettings::viewMode(const Settings &settings)
{
    return settings.string(SettingsKeys::taskBoardViewMode).value_or(matrixMode);
}

QStringList TaskBoardSettings::categories(const Settings &settings)
{
    return fourTexts(storedText(settings, SettingsKeys::taskBoardCategories), defaultCategories);
}

QStringList TaskBoardSettings::categoryColors(const Settings &settings)
{
    return fourTexts(storedText(settings, SettingsKeys::taskBoardCategoryColors),
                     defaultCategoryColors);
}

QStringList TaskBoardSettings::categorySorts(const Settings &settings)
{
    const QString ascending = QStringLiteral("dueAscending");
    return fourTexts(storedText(settings, SettingsKeys::taskBoardCategorySorts),
                     {ascending, ascending, ascending, ascending});
}

void TaskBoardSettings::writeDefaultsIfNeeded(Settings &settings)
{
    writeIfEmpty(settings, SettingsKeys::taskBoardCategories, defaultCategories);
    writeIfEmpty(settings, SettingsKeys::taskBoardCategoryColors, defaultCategoryColors);
}
